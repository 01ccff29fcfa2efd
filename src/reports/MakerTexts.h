#pragma once

#include <QString>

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

// The maker's product page of a stock code: the web site, "/view.php" and the
// query "pro_id=" with the code percent-encoded, so that no character of the
// code can change the address.
QString productPageAddress(const QString &stockCode);

} // namespace MakerTexts
