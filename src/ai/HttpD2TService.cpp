#include "HttpD2TService.h"

#include "AIPrompt.h"
#include "AIProvider.h"
#include "CorpusExample.h"

#include <QStringList>

namespace {

const int describeExampleLimit = 12;

QVariantMap textProperty()
{
    return QVariantMap { { QStringLiteral("type"), QStringLiteral("string") } };
}

// "perfumeApplication" as an integer: a number, or a text holding a whole number.
qint32 integerOf(const QVariant &value)
{
    if (value.userType() == QMetaType::QString) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? number : 0;
    }
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

} // namespace

QVariantMap targetSchema()
{
    QVariantMap target = textProperty();
    target.insert(QStringLiteral("description"),
                  QStringLiteral("Odosets 26-class target string, e.g. 'A=10 D=70 H=20'. Values "
                                 "should sum to ~100."));
    QVariantMap sex = textProperty();
    sex.insert(QStringLiteral("enum"), QVariantList { QStringLiteral("Male"),
                                                      QStringLiteral("Female"),
                                                      QStringLiteral("Unisex") });

    QVariantMap properties;
    properties.insert(QStringLiteral("target"), target);
    properties.insert(QStringLiteral("sex"), sex);
    for (const char *field : { "family", "name", "tone", "topNotes", "heartNotes", "baseNotes",
                               "market", "memo" })
        properties.insert(QString::fromLatin1(field), textProperty());

    return QVariantMap {
        { QStringLiteral("type"), QStringLiteral("object") },
        { QStringLiteral("properties"), properties },
        { QStringLiteral("required"), QVariantList { QStringLiteral("target") } },
        { QStringLiteral("additionalProperties"), false },
    };
}

HttpD2TService::HttpD2TService(AIProvider *provider, bool localEndpoint, bool includeUserFiles,
                               const QString &formatsDirectory)
    : m_provider(provider)
    , m_localEndpoint(localEndpoint)
    , m_includeUserFiles(includeUserFiles)
    , m_formatsDirectory(formatsDirectory)
{
}

IDescriptionToTarget::Result HttpD2TService::describe(const QString &brief)
{
    const QList<CorpusExample> corpus =
        loadExampleCorpus(m_localEndpoint, m_includeUserFiles, m_formatsDirectory);
    return describeFromPrompt(buildSystemPrompt(brief, corpus, describeExampleLimit, QString()));
}

IDescriptionToTarget::Result HttpD2TService::describeFromPrompt(const QString &prompt)
{
    Result result;
    if (!m_provider)
        return result;

    AIProvider::Request request;
    request.prompt = prompt;
    request.schema = targetSchema();
    result.prompt = prompt;

    const AIProvider::Result reply = m_provider->complete(request);
    result.rawResponse = reply.text;
    if (!reply.ok) {
        result.providerError = reply.error;
        return result;
    }
    if (reply.data.isEmpty())
        return result;

    const QVariantMap &data = reply.data;
    const QString target = data.value(QStringLiteral("target")).toString();
    if (!target.isEmpty())
        result.target = Odosets::fromString(target, false);
    result.sex = data.value(QStringLiteral("sex")).toString();
    result.perfumeApplication = integerOf(data.value(QStringLiteral("perfumeApplication")));
    result.family = data.value(QStringLiteral("family")).toString();
    result.name = data.value(QStringLiteral("name")).toString();
    result.tone = data.value(QStringLiteral("tone")).toString();
    result.topNotes = data.value(QStringLiteral("topNotes")).toString();
    result.heartNotes = data.value(QStringLiteral("heartNotes")).toString();
    result.baseNotes = data.value(QStringLiteral("baseNotes")).toString();
    result.market = data.value(QStringLiteral("market")).toString();
    result.memo = data.value(QStringLiteral("memo")).toString();
    return result;
}
