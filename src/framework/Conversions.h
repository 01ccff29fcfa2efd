#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// Conversions between numbers, codes, dates and the texts the program shows.
// Numbers are always written with a decimal point, whatever the locale.

// A text of the shared "QObject" translation context, in the installed language.
QString translated(const char *text);

// The number in fixed notation with `decimals` digits after the point; a
// fraction of only zeros is dropped, and with more than three decimals two
// trailing zeros are cut once (1.2 with four decimals gives "1.20").
QString formatNumber(const QVariant &value, int decimals);

// The tone aspect a modification changes ("top note" ... "smoothness"),
// translated; a null text for an unknown index.
QString toneName(int index);

// The wording of a performance grade 0 (worst) to 9 (best), translated; an
// empty text for any other grade.
QString performanceText(int grade);

// The size of the file in bytes (0 when it does not exist).
qint64 fileSize(const QString &path);

// A date read by the first of the usual readings that gives a valid date: text
// form, ISO, the locale's short and long forms, then year-first and day-first
// numeric forms. Invalid when none fits.
QDate parseDate(const QString &text);

// Rounds halves toward plus infinity: 2.5 gives 3, -2.5 gives -2.
double roundHalfUp(double value);

// The formula column an object name belongs to, from its last two characters
// ("CalculateTotal12" gives 12), else from its last digit, else 0.
int columnFromName(const QString &name);

// The next worksheet number, eight digits: two-digit year, day of the year
// (three digits) and the worksheet counter, the Value "WS" (three digits).
// Every call advances the counter, which runs from 1 to 999 and then starts
// again at 1.
QString nextWorksheetNumber();
