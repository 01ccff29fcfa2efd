#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// The ".KVF" formula file: one double quote, the material Ids, the separator
// "\",\"", the quantities (in the stored unit), the separator, the memo as it
// is (quotes, commas and line ends unescaped), one closing double quote.
// Every number stands right-aligned in a field of 10 characters with at least
// one blank before it.

// Numbers of a list separated by blanks. Each token is read as a whole number
// in the C locale (sign, decimal point and exponent allowed); tokens that do
// not read, or are not finite, are dropped. splitToInts truncates toward zero
// and drops numbers outside the 32-bit range.
QVector<qint32> splitToInts(const QString &text);
QVector<double> splitToDoubles(const QString &text);

// A quantity as the file writes it: plain decimal notation with 6 significant
// digits (whole numbers keep all their digits), a leading "0." shortened to
// "."; the exponent form only for magnitudes below 1e-15.
QString formulaFileQuantity(double value);

// The whole file for the given lines and memo (the memo as it is to be
// stored, i.e. with the untranslated private-notes marker).
QByteArray formulaFileBytes(const QVector<qint32> &ids, const QVector<double> &quantities,
                            const QString &memo);

// A formula file taken apart. The memo is everything after the second
// separator up to the file's final double quote (to the end when there is
// none). `memoOffset` is the byte position where the memo starts in the bytes
// given; -1 when the file lacks its two separators, which makes it unreadable.
struct FormulaFileParts
{
    QVector<qint32> ids;
    QVector<double> quantities;
    QString memo;
    int memoOffset = -1;
    // More Ids or quantities than a formula may have lines: both lists are
    // left empty, the memo is read.
    bool tooManyLines = false;

    bool isValid() const { return memoOffset > 0; }
};

// Only the bytes before the first zero byte count. The lists are read only
// when they hold at most maxFormulaLines numbers each. With `withQuantities`
// false, the quantity list is left empty.
FormulaFileParts parseFormulaFile(const QByteArray &bytes, bool withQuantities = true);
