#pragma once

#include "CorpusExample.h"

#include <QList>
#include <QString>

// The descriptor words of the odour-design definitions file at `path` with
// their class weights, one line per word, then the synonyms; empty when the
// file is missing or holds neither.
QString godVocabularyAppendix(const QString &path);

// The prompt that asks an AI provider for the odour target of `brief`: the
// 26 classes, the reply fields with an example reply, the vocabulary
// appendix when there is one, the first `maxExamples` examples of the corpus
// (every one when `maxExamples` is below 1), the brief and a closing line.
QString buildSystemPrompt(const QString &brief, const QList<CorpusExample> &corpus,
                          int maxExamples, const QString &appendix);
