#include "AIProvenance.h"

#include <QMap>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The endpoint as it may be shown and stored: user name, password, query and
// fragment left out. A text with none of these, or no URL at all, stays
// exactly as it is (the parser would re-encode a stray "%").
QString publicEndpoint(const QString &base)
{
    if (base.isEmpty())
        return base;
    const QUrl url(base, QUrl::TolerantMode);
    if (!url.isValid())
        return base;
    if (url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment())
        return base;
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

} // namespace

QString aiProvenanceMarker(const QString &provider, const QString &base, const QString &model,
                           const QDateTime &date)
{
    // One substitution of all four values, so that a "%2" or "%3" inside an
    // endpoint or a model name stays as it is.
    return QStringLiteral("<<<AI: provider=%1 base=%2 model=%3 date=%4>>>")
        .arg(provider, publicEndpoint(base), model, date.toString(Qt::ISODate));
}

QString prependProvenanceMarker(const QString &memo, const QString &marker)
{
    if (memo.startsWith(marker, Qt::CaseSensitive))
        return memo;
    if (!memo.isEmpty())
        return marker + QStringLiteral("\n\n") + memo;
    return marker;
}

AIProvenance parseProvenanceMarker(const QString &text)
{
    static const QRegularExpression markerPattern(QStringLiteral("<<<AI:\\s*([^>]+)>>>"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fieldPattern(QStringLiteral("(\\w+)=([^\\s]+)"));

    AIProvenance result;
    const QRegularExpressionMatch marker = markerPattern.match(text);
    if (!marker.hasMatch())
        return result;

    const QString body = marker.captured(1).trimmed();
    QMap<QString, QString> fields;
    auto it = fieldPattern.globalMatch(body);
    while (it.hasNext()) {
        const QRegularExpressionMatch field = it.next();
        fields.insert(field.captured(1), field.captured(2));
    }
    if (!fields.contains(QStringLiteral("provider")) || !fields.contains(QStringLiteral("date")))
        return result;

    result.provider = fields.value(QStringLiteral("provider"));
    result.base = fields.value(QStringLiteral("base"));
    result.model = fields.value(QStringLiteral("model"));
    result.date = QDateTime::fromString(fields.value(QStringLiteral("date")), Qt::ISODate);
    result.valid = !result.provider.isEmpty() && result.date.isValid();
    return result;
}
