#pragma once

#include "RawMaterial.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>

// Writes a materials file of `records` records, the materials Ids 1 to
// `records` made by `material`, in large chunks; stops the process when the
// file cannot be created.
void writeMaterialsFile(const QString &path, int records,
                        const std::function<RawMaterial(int)> &material);

// A line of /proc/self/status (such as "VmRSS:" or "VmHWM:") in MB; 0 when
// it cannot be read.
double processMemoryMB(const char *key);

// Odour words: a few common ones and many rarer ones, so that two search
// words together match about one material in a hundred, as in a real
// catalogue.
const QStringList &odourWords();

// `count` words drawn at random from `words`, joined by single blanks.
QString randomWords(QRandomGenerator &random, const QStringList &words, int count);

// `words` odour words drawn at random, joined by single blanks.
QString odourSentence(QRandomGenerator &random, int words);
