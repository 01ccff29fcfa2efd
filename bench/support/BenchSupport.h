#pragma once

#include "Odosets.h"
#include "RawMaterial.h"

#include <QHash>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>

// Writes a materials file of `records` records, the materials Ids 1 to
// `records` made by `material`, in large chunks; stops the process when the
// file cannot be created.
void writeMaterialsFile(const QString &path, int records,
                        const std::function<RawMaterial(int)> &material);

// Material `n` of the materials store's benchmark database: every text
// field filled as in a real catalogue, a two-class profile, stock references
// "0RM<n>" (every seventh one marked), one material in fifty hidden.
RawMaterial materialsStoreSample(int n);

// A line of /proc/self/status (such as "VmRSS:" or "VmHWM:") in MB; 0 when
// it cannot be read.
double processMemoryMB(const char *key);

// Sets the resident high-water mark ("VmHWM:") back to the current resident size.
void resetPeakMemory();

// Odour words for generated material texts: 24 common ones first, then
// rarer made-up ones ("note24" .. "note999"), so that two search words
// together match about one material in a hundred, as in a real catalogue.
const QStringList &odourVocabulary();

// `count` words drawn at random from `words`, joined by single blanks.
QString randomWords(QRandomGenerator &random, const QStringList &words, int count);

// `words` words of the vocabulary, joined by blanks. With `commonWords` above
// 0 every second word comes from the first `commonWords` entries.
QString odourSentence(QRandomGenerator &random, int words, int commonWords = 0);

// The guid of grid material i (0-based): spread over the whole 32-bit range.
inline RawMaterial::GUID gridMaterialGuid(int i)
{
    return 0x9E3779B9u * RawMaterial::GUID(i + 1);
}

// `count` materials for grid benchmarks by guid: Ids 1 to count, names
// "Material <Id>", stock references "RM<Id>" and a spread of prices.
QHash<RawMaterial::GUID, RawMaterial> gridMaterials(int count);

// Runs the benchmarks named on the command line with the `count` grid
// materials as the process's materials store (looked up by guid).
void runWithGridMaterials(int &argc, char **argv, int count);

// A normalised odour profile of 2 to 6 classes drawn at random, as the
// generated materials of the benchmarks carry.
Odosets randomProfile(QRandomGenerator &random);
