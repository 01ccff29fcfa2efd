#pragma once

#include <QString>

// The last AI composition of the odour-design wizard not yet turned into
// formulas: "runs/last_compose.json" under the data folder.

// The data folder followed by "runs/last_compose.json".
QString lastComposePath();
// Deletes the file; a missing file is no error.
void clearLastCompose();
