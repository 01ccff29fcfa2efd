#pragma once

#include <QString>
#include <QStringList>

class Formula;

// The formula block of the CSV and text exports of a formula, one CSV record a
// line: name and code, the memo (without the private notes when
// `cutPrivateNotes`), the odour summary, the suggested applications, the
// column titles, one record of ten fields for each line whose amount in the
// stored unit is above 0, and the total of those amounts. Writes no file.
QString formulaExportText(const Formula &formula, bool cutPrivateNotes);

// One CSV field: the text in double quotes, its own double quotes doubled.
QString csvField(const QString &text);

// The fields as one CSV record (quoted, joined by commas), without line end.
QString csvRecord(const QStringList &fields);
