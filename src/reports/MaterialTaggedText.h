#pragma once

#include <QString>

class RawMaterial;

// The editable text form of a material: every field one "<Tag=>value" line,
// the lines grouped in titled sections between separator lines, and the
// reverse, which reads such a text back into a record.

// 39 equals signs and a line end: the frame of the heading and of every
// section title.
extern const QString sectionSeparator;

// The material as text. With `html` the text becomes a small HTML document
// (tags escaped, a title, one anchor per main section, line ends as <br>);
// with `technical` the section "Hidden" of the file-keeping fields is added.
QString toTaggedText(const RawMaterial &material, bool html, bool technical);

// Reads the tagged fields of `text` into `material` (through its setters, so
// copies sharing its values see them) and sets CreatedNow to now. A tag that
// the text lacks empties or zeroes its field. Prices are turned back from the
// displayed currency and unit into the stored ones.
void fromTaggedText(RawMaterial &material, const QString &text);
