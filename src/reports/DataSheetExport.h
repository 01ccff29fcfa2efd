#pragma once

#include <QString>

class RawMaterial;

// Writes the export form of a material's data sheet as "index.html" (UTF-8)
// into a fresh folder under the system's temporary folder, unpacks the
// page's support files (":/rm.zip": bar images, chart script, pictures) next
// to it and sets the global Value "URL" to the page's file address, which the
// main window opens in the web browser. Answers that address, or an empty
// text (and sets nothing) for an invalid material or when the page could not
// be written.
QString exportDataSheet(const RawMaterial &material);
