#pragma once

#include <QStringList>

// The descriptor words of odour descriptions (ROSE, VANILLA, ...), by which
// the odour-design definitions key their class weights.

// The 474 built-in words: upper-case A to Z, in alphabetical order, no repeats.
QStringList descriptorWords();

// For each word, in order, the built-in word it names, read through the
// installed translations of "GodDescriptors" and compared trimmed and without
// regard to case; a word that names none comes back exactly as given.
QStringList canonicalDescriptors(const QStringList &words);
