#pragma once

#include <QString>

// Two text tables from which a blank tagged-text material record is
// composed; filled once at start-up by the composition root.

constexpr int materialSectionCount = 21;
constexpr int materialTagCount = 178;
constexpr int endMarkerIndex = 19;

// Index 0 empty; every other entry but the end marker (index 19) is a title
// block: 39 "=", a line end, the translated title, a line end, 39 "=", a line
// end. Index 19 holds only the translated end marker.
extern QString materialSectionTitles[materialSectionCount];

// The field tags of the tagged-text material format by index, untranslated
// ("<Record-Number=>" at 1, the odour classes "A=" to "Z=" at 19 to 44);
// indexes no field uses stay empty.
extern QString materialTagTable[materialTagCount];

void fillMaterialTextTables();
