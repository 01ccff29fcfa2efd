/*
 * Turns a brief, or a ready prompt, into target fields by way of an AI provider. `describe` only
 * gathers examples and builds the prompt; `describeFromPrompt` does the rest for both entries:
 * redaction, the schema, the provider call and the reading of the reply. The result is filled step
 * by step, so an early return still carries what was known by then. Reply texts pass through a
 * clean-up before they are stored, apart from the raw response and the target, which is parsed.
 */
#include "HttpD2TService.h"

#include "AIPrompt.h"
#include "AIProvider.h"
#include "CorpusExample.h"
#include "PayloadRedaction.h"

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
    // Text is trimmed and must be a whole number: " 12 " gives 12, while "12.5" gives 0. A missing
    // key arrives as an invalid variant, fails the conversion further down and also gives 0.
    if (value.userType() == QMetaType::QString) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? number : 0;
    }
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0085)
        || c == QChar(QChar::LineSeparator) || c == QChar(QChar::ParagraphSeparator);
}

// A reply text becomes a formula name, a memo line or a list row: with
// `keepLines` every line break becomes "\n" and every other control
// character goes; without, every line break (a CR LF pair counting as one)
// and every other control character becomes one blank.
QString cleanReplyText(const QString &text, bool keepLines)
{
    // For example, "Rose", CR LF, "Musk", a tab and "Oud" become "Rose Musk Oud" without
    // `keepLines`; with it, one "\n" stands after "Rose" and the tab vanishes, leaving "MuskOud".
    QString clean;
    clean.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Tested before the control category, because CR, LF and U+0085 belong to that category
        // too and would otherwise be dropped from a memo.
        if (isLineBreak(c)) {
            // Skips the LF of a CR LF pair, so that the pair yields one break or blank instead of
            // two.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            clean += keepLines ? QLatin1Char('\n') : QLatin1Char(' ');
        } else if (c.category() == QChar::Other_Control) {
            if (!keepLines)
                clean += QLatin1Char(' ');
        } else {
            clean += c;
        }
    }
    return clean;
}

QString lineOf(const QVariantMap &data, const char *key)
{
    return cleanReplyText(data.value(QLatin1String(key)).toString(), false);
}

} // namespace

QVariantMap targetSchema()
{
    // Each property starts from its own copy of the plain text type, so the description and the
    // enum added here don't reach the other fields.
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
    // The user's folder, where allowed, is read again for each brief, so changed files count from
    // the next call on.
    const QList<CorpusExample> corpus =
        loadExampleCorpus(m_localEndpoint, m_includeUserFiles, m_formatsDirectory);
    return describeFromPrompt(buildSystemPrompt(brief, corpus, describeExampleLimit, QString()));
}

IDescriptionToTarget::Result HttpD2TService::describeFromPrompt(const QString &prompt)
{
    Result result;
    // Without a provider nothing is sent, and the result's prompt stays empty too.
    if (!m_provider)
        return result;

    // A cloud provider gets the prompt as the consent preview showed it,
    // without record identities.
    AIProvider::Request request;
    request.prompt = m_localEndpoint ? prompt : redactIdentifiers(prompt);
    request.schema = targetSchema();
    result.prompt = request.prompt;

    const AIProvider::Result reply = m_provider->complete(request);
    // Stored before the success check, so that a failed call keeps any text the provider returned.
    result.rawResponse = reply.text;
    if (!reply.ok) {
        result.providerError = reply.error;
        return result;
    }
    // A successful reply without structured data ends here with no provider error; the caller sees
    // just the prompt and the raw response.
    if (reply.data.isEmpty())
        return result;

    const QVariantMap &data = reply.data;
    const QString target = data.value(QStringLiteral("target")).toString();
    // An absent or empty target is not parsed, which leaves the result's default in place while
    // the other fields are still read.
    if (!target.isEmpty())
        result.target = Odosets::fromString(target, false);
    result.sex = lineOf(data, "sex");
    result.perfumeApplication = integerOf(data.value(QStringLiteral("perfumeApplication")));
    result.family = lineOf(data, "family");
    result.name = lineOf(data, "name");
    result.tone = lineOf(data, "tone");
    result.topNotes = lineOf(data, "topNotes");
    result.heartNotes = lineOf(data, "heartNotes");
    result.baseNotes = lineOf(data, "baseNotes");
    result.market = lineOf(data, "market");
    result.memo = cleanReplyText(data.value(QStringLiteral("memo")).toString(), true);
    return result;
}
