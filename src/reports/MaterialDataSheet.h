#pragma once

#include <QString>

class Odosets;
class RawMaterial;

// The formatted HTML data sheet of a material. The in-program form is shown in
// the information panel; the export form is a page for a web browser with the
// material's picture, a bar chart of its odour profile (drawn by the page's
// "graph26.js"), navigation links, notes and the maker's banner and footer.
// Every field text is HTML-escaped; the description keeps its <br>, <b> and
// <i> tags. An invalid material gives an empty text.
QString toHtmlPage(const RawMaterial &material, bool exportVariant);

// Appends to `page` one chart call per class of the profile that is not 0:
// "g.addRow(value); g.addlabl("description"); g.addclr(index);", back to back.
void appendOdosetsChart(const Odosets &profile, QString &page);
