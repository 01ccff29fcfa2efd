/*
 * Writes and reads the text form of a formula: three quoted fields with material numbers,
 * quantities and memo, joined by quote-comma-quote. Numbers are padded into columns when written
 * but read as blank-separated tokens, so reading does not depend on the column width. The reader
 * finds both separators first, counts the tokens, and converts them when there are not too many. A
 * missing separator returns the parts in their initial state.
 */
#include "FormulaFile.h"

#include "FormulaData.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Closing quote, comma and opening quote: three characters, which separatorLength must match.
const char separator[] = "\",\"";
constexpr int separatorLength = 3;
constexpr int fieldWidth = 10;

// The C locale keeps "." as the decimal point whatever the user's settings. Grouped digits such as
// "1,000" are rejected, not read as 1000.
const QLocale &numberLocale()
{
    static const QLocale locale = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
        return c;
    }();
    return locale;
}

// Tokens that are no finite number are skipped: "12 x 7.5" passes on 12 and 7.5.
template<typename Append> void forEachNumber(const QString &text, Append append)
{
    const QLocale &locale = numberLocale();
    const int n = text.size();
    int i = 0;
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        const int begin = i;
        while (i < n && !text.at(i).isSpace())
            ++i;
        if (i == begin)
            break;
        bool ok = false;
        const double value = locale.toDouble(text.midRef(begin, i - begin), &ok);
        if (ok && std::isfinite(value))
            append(value);
    }
}

// Blank-separated tokens in text, counted without reading them.
int tokenCount(const char *text, int length)
{
    int count = 0;
    bool inToken = false;
    for (int i = 0; i < length; ++i) {
        const bool blank = text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r');
        if (!blank && !inToken)
            ++count;
        inToken = !blank;
    }
    return count;
}

// Numbers are right-aligned: "165" gets seven blanks in front. One of ten or more characters still
// gets a single blank, or it would run into its neighbour.
void appendField(QByteArray &out, const QString &number)
{
    if (number.size() < fieldWidth)
        out += QByteArray(fieldWidth - number.size(), ' ');
    else
        out += ' ';
    out += number.toLatin1();
}

} // namespace

QVector<qint32> splitToInts(const QString &text)
{
    QVector<qint32> numbers;
    forEachNumber(text, [&numbers](double value) {
        // Decimals are cut off, so "7.9" gives 7. The range is tested before the cast, since
        // converting a double that does not fit is undefined in C++.
        const double whole = std::trunc(value);
        if (whole >= double(std::numeric_limits<qint32>::min())
            && whole <= double(std::numeric_limits<qint32>::max()))
            numbers.append(qint32(whole));
    });
    return numbers;
}

QVector<double> splitToDoubles(const QString &text)
{
    QVector<double> numbers;
    forEachNumber(text, [&numbers](double value) { numbers.append(value); });
    return numbers;
}

// Gives six significant digits without trailing zeros or the leading zero. 0.05 is 5.00000e-02, so
// exponent -2 asks for 7 decimals: "0.0500000" is trimmed to "0.05" and ends as ".05".
QString formulaFileQuantity(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return QStringLiteral("0");
    // The decimal exponent after rounding to 6 significant digits.
    const QString scientific = QString::number(value, 'e', 5);
    // The exponent is taken from the rounded text because rounding can raise it: 9.999999 becomes
    // 1.00000e+01.
    const int exponent = scientific.midRef(scientific.indexOf(QLatin1Char('e')) + 1).toInt();
    QString text;
    if (exponent >= -15) {
        text = QString::number(value, 'f', std::max(0, 5 - exponent));
        // Zeros are trimmed just after a decimal point; 1000000 has none and must keep its zeros.
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    } else {
        text = QString::number(value, 'g', 6);
    }
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    return text;
}

QByteArray formulaFileBytes(const QVector<qint32> &ids, const QVector<double> &quantities,
                            const QString &memo)
{
    QByteArray out;
    out.reserve(8 + fieldWidth * (ids.size() + quantities.size()) + memo.size());
    out += '"';
    for (qint32 id : ids)
        appendField(out, QString::number(id));
    out += separator;
    for (double quantity : quantities)
        appendField(out, formulaFileQuantity(quantity));
    out += separator;
    out += memo.toUtf8();
    out += '"';
    return out;
}

FormulaFileParts parseFormulaFile(const QByteArray &bytes, bool withQuantities)
{
    FormulaFileParts parts;
    int size = bytes.indexOf('\0');
    if (size < 0)
        size = bytes.size();
    // This wraps the caller's bytes without copying them and is valid only while they exist.
    const QByteArray data = QByteArray::fromRawData(bytes.constData(), size);

    // The search starts at 1 to step over the opening quote.
    const int first = data.indexOf(separator, 1);
    if (first < 0)
        return parts;
    const int second = data.indexOf(separator, first + separatorLength);
    if (second < 0)
        return parts;

    // Counting comes before conversion, so an oversized field builds no list. The quantities are
    // counted only when they are wanted.
    parts.tooManyLines = tokenCount(data.constData() + 1, first - 1) > maxFormulaLines
        || (withQuantities
            && tokenCount(data.constData() + first + separatorLength,
                          second - first - separatorLength)
                > maxFormulaLines);
    if (!parts.tooManyLines)
        parts.ids = splitToInts(QString::fromLatin1(data.constData() + 1, first - 1));
    if (withQuantities && !parts.tooManyLines) {
        const int begin = first + separatorLength;
        parts.quantities
            = splitToDoubles(QString::fromLatin1(data.constData() + begin, second - begin));
    }
    // The memo is read even when there are too many lines.
    parts.memoOffset = second + separatorLength;
    // The last quote ends the memo, so quotes inside it are kept. If the last one belongs to the
    // separator, the closing quote is absent and the memo runs to the end of the data.
    int end = data.lastIndexOf('"');
    if (end < parts.memoOffset)
        end = size;
    parts.memo = QString::fromUtf8(data.constData() + parts.memoOffset, end - parts.memoOffset);
    return parts;
}
