/*
 * Reads the maker's texts and addresses from the settings store and builds web addresses from
 * them. The page and PDF addresses all start from webSiteUrl, which takes host and port from the
 * setting and forces https. An invalid result there is passed on, so callers can test the final
 * address with isValid.
 */
#include "MakerTexts.h"

#include "BrelvikConfig.h"
#include "Singleton.h"

#include <QCoreApplication>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

namespace MakerTexts {

// The extern declarations in the header give these constants external linkage; a const array alone
// would be local to this file. Changing a key's text would lose the value already stored under it.
const char WebSiteKey[] = "WebSiteAddress";
const char PageTitleKey[] = "DataSheetTitle";
const char AuthorKey[] = "DataSheetAuthor";
const char CommentKey[] = "DataSheetComment";
const char FooterTextKey[] = "DataSheetFooterText";
const char CasLookupKey[] = "CasLookupAddress";
const char FemaLookupKey[] = "FemaLookupAddress";

namespace {

QString setting(const char *key, const QString &placeholder)
{
    const QVariant stored = Singleton<BrelvikConfig>::instance()->settings()->value(QLatin1String(key));
    // Only an absent key brings the placeholder; a text stored as empty is returned empty.
    return stored.isValid() ? stored.toString() : placeholder;
}

} // namespace

QString webSiteAddress()
{
    return setting(WebSiteKey, QStringLiteral("https://brelvik.example"));
}

QString pageTitle()
{
    return setting(PageTitleKey, QCoreApplication::translate("QObject", "Brelvik - Material Data Sheet"));
}

QString author()
{
    return setting(AuthorKey, QStringLiteral("Brelvik"));
}

QString comment()
{
    return setting(CommentKey, QCoreApplication::translate(
                                   "QObject", "Data sheet of a perfumery and flavour material"));
}

QString footerText()
{
    return setting(FooterTextKey, QCoreApplication::translate("QObject", "Brelvik - materials for perfumers and flavourists"));
}

QString casLookupAddress()
{
    return setting(CasLookupKey, QStringLiteral("https://cas.brelvik.example/lookup?cas="));
}

QString femaLookupAddress()
{
    return setting(FemaLookupKey, QStringLiteral("https://fema.brelvik.example/lookup?fema="));
}

QUrl webSiteUrl()
{
    const QUrl site = QUrl::fromUserInput(webSiteAddress().trimmed());
    QUrl url;
    if (site.host().isEmpty())
        return url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(site.host());
    // port() is -1 when the setting names none, and setPort(-1) leaves the port out.
    url.setPort(site.port());
    return url;
}

QUrl sitePageUrl(const QString &path)
{
    QUrl url = webSiteUrl();
    // An empty QUrl given a path would count as valid, and the missing host would no longer show.
    if (url.isValid())
        url.setPath(path);
    return url;
}

namespace {

// A page on the web site's host with one query item, the value percent-encoded
// here rather than by QUrlQuery, which would leave "+" (read as a blank by the
// server) and other sub-delimiters as they are.
QUrl sitePage(const QString &path, const QString &key, const QString &value)
{
    QUrl url = sitePageUrl(path);
    if (!url.isValid())
        return QUrl();
    QUrlQuery query;
    // The encoded bytes are plain ASCII, so fromLatin1 loses nothing. A+B becomes A%2BB.
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url;
}

} // namespace

QUrl productPageUrl(const QString &stockCode)
{
    return sitePage(QStringLiteral("/view.php"), QStringLiteral("pro_id"), stockCode);
}

QUrl linkRedirectorUrl(const QString &linkId)
{
    return sitePage(QStringLiteral("/kvlinks/kvlinks.php"), QStringLiteral("id"), linkId);
}

QString productPageAddress(const QString &stockCode)
{
    return productPageUrl(stockCode).toString(QUrl::FullyEncoded);
}

QUrl pdfLinkUrl(const QString &pdfLink)
{
    const QUrl site = webSiteUrl();
    if (!site.isValid())
        return QUrl();
    QString path = pdfLink.trimmed();
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    QUrl url = site;
    // setPath takes a "?" or "#" in the link as part of the path, so neither starts a query or
    // fragment.
    url.setPath(QLatin1Char('/') + path);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host() != site.host()
        || url.port() != site.port())
        return QUrl();
    return url;
}

} // namespace MakerTexts
