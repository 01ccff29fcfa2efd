#pragma once

#include <QString>
#include <QUrl>

// The maker's texts and addresses written into the exported data sheet of a
// material. Each is a setting of the settings store under its key; until the
// user or the installation sets one, a placeholder under the reserved
// ".example" domain (or a neutral text) stands in.
namespace MakerTexts {

// Setting keys.
extern const char WebSiteKey[];       // scheme and host of the maker's web site
extern const char PageTitleKey[];     // title of the exported page
extern const char AuthorKey[];        // author named in the page's head
extern const char CommentKey[];       // description in the page's head
extern const char FooterTextKey[];    // alternative text of the footer image
extern const char CasLookupKey[];     // address a CAS number is appended to
extern const char FemaLookupKey[];    // address a FEMA number is appended to

QString webSiteAddress();
QString pageTitle();
QString author();
QString comment();
QString footerText();
QString casLookupAddress();
QString femaLookupAddress();

// The host (and port, if any) of the maker's web site: the HTTPS addresses
// below are always built on it, whatever scheme or path the setting carries.
QUrl webSiteUrl();

// A page of the maker's web site: https on its host with `path`.
QUrl sitePageUrl(const QString &path);

// The maker's product page of a stock code: https on the web site's host,
// "/view.php" and the query item "pro_id" with the code percent-encoded, so
// that no character of the code ("&", "#", "+", ...) can change the address.
// An invalid address when the setting names no host.
QUrl productPageUrl(const QString &stockCode);
QString productPageAddress(const QString &stockCode);

// The maker's link-redirector page of a picture: https on the web site's host,
// "/kvlinks/kvlinks.php" and the query item "id", percent-encoded like the
// product page's code.
QUrl linkRedirectorUrl(const QString &linkId);

// A material's PDF link on the maker's web site: https on its host with the
// path "/" + the link without its leading slashes. An invalid address when
// the result would not be an https address on that host (so a link such as
// "//elsewhere.example/x.pdf" names no other host).
QUrl pdfLinkUrl(const QString &pdfLink);

} // namespace MakerTexts
