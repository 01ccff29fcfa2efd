#include "MakerTexts.h"

#include "BrelvikConfig.h"
#include "Singleton.h"

#include <QCoreApplication>
#include <QSettings>
#include <QUrl>

namespace MakerTexts {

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

QString productPageAddress(const QString &stockCode)
{
    return webSiteAddress() + QLatin1String("/view.php?pro_id=")
           + QString::fromLatin1(QUrl::toPercentEncoding(stockCode));
}

} // namespace MakerTexts
