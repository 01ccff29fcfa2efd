#pragma once

#include "RawMaterial.h"

#include <QString>

#include <functional>

// Writes a materials file of `records` records, the materials Ids 1 to
// `records` made by `material`, in large chunks; stops the process when the
// file cannot be created.
void writeMaterialsFile(const QString &path, int records,
                        const std::function<RawMaterial(int)> &material);

// A line of /proc/self/status (such as "VmRSS:" or "VmHWM:") in MB; 0 when
// it cannot be read.
double processMemoryMB(const char *key);

// Sets the resident high-water mark ("VmHWM:") back to the current resident size.
void resetPeakMemory();
