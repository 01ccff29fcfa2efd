#pragma once

#include <QString>

// Tagged sections of a memo text: "<Tag=>content" pieces, as the materials
// file keeps a record's longer texts and as the editable text form of a
// material is written.

// Cuts the section "<Tag=>content" out of a memo text and answers its content
// (line feeds removed, trimmed). The tag matches regardless of case, also with
// its blanks written as '-'. The content ends before the next "<" or "===".
// A "Synonyms=" tag that is not found takes the untagged text at the start of
// the memo. When nothing is found the text stays as it is and the answer is empty.
QString takeTaggedSection(const QString &tag, QString &text);

// Like takeTaggedSection, answering the first character of the content: a blank
// when the content is empty, NUL when the character lies above U+00FF.
char taggedSectionChar(const QString &tag, QString &text);
