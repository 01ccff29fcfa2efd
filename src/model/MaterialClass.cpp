/*
 * Derives the function letters of a class code from impact and odour life, and turns codes into
 * words. Updating a material runs functionLetters(), then withFunctionLetters(), then writes
 * CLass2 back. The text functions go the other way and take their words from functionWord().
 */
#include "MaterialClass.h"
#include "Conversions.h"

#include "Odosets.h"
#include "RawMaterial.h"

#include <QCoreApplication>

namespace {

const QChar Blank = QLatin1Char(' ');

// The words of a volatility and a function letter, joined by ", " when both
// have one.
QString joinWords(QString words, QChar function)
{
    if (function != Blank) {
        if (!words.isEmpty())
            words += QLatin1String(", ");
        words += MaterialClass::functionWord(function);
    }
    return words;
}

} // namespace

namespace MaterialClass {

FunctionLetters functionLetters(double impact, double hours)
{
    FunctionLetters letters;
    // The comparisons are negated so that a NaN, for which any comparison is false, ends here too.
    if (!(impact > 0) || !(hours > 0))
        return letters;

    // The order matters, as later rules overwrite earlier ones: impact 9.95 with 10 hours first
    // gets 'S', then 'B', and with 300 hours it ends as 'X'.
    if (impact < 10)
        letters.function = QLatin1Char('S');
    // A short life gives 'T' for impact 150 and 'M' for 250. This branch skips the blender rule,
    // so impact 110 gets 'B' at 8 hours but not at 3.
    if (hours < 5 && impact > 100) {
        letters.volatility = impact <= 200 ? QLatin1Char('T') : QLatin1Char('M');
    } else {
        if (impact > 200)
            letters.volatility = QLatin1Char('M');
        if (impact > 9.9 && impact < 120)
            letters.function = QLatin1Char('B');
    }
    if (hours > 200)
        letters.function = QLatin1Char('X');
    return letters;
}

QString withFunctionLetters(QString code, FunctionLetters letters)
{
    // Characters 3 and 4 must exist before they are assigned: "Ro" becomes "Ro  ".
    while (code.size() < 4)
        code += Blank;
    code[2] = letters.volatility;
    code[3] = letters.function;
    return code;
}

QString functionWord(QChar letter)
{
    switch (letter.unicode()) {
    case 'B':
        return translated(QT_TRANSLATE_NOOP("QObject", "blender"));
    case 'F':
        return translated(QT_TRANSLATE_NOOP("QObject", "floraliser"));
    case 'M':
        return translated(QT_TRANSLATE_NOOP("QObject", "modifier"));
    case 'S':
    case 'Z':
        return translated(QT_TRANSLATE_NOOP("QObject", "solvent"));
    case 'T':
        return translated(QT_TRANSLATE_NOOP("QObject", "top note"));
    case 'X':
        return translated(QT_TRANSLATE_NOOP("QObject", "fixative"));
    default:
        return QString();
    }
}

QString functionText(const RawMaterial &material)
{
    // Upper case is needed because functionWord() matches capitals only.
    const QString code = static_cast<const QString &>(material.CLass2).toUpper();
    QString result;
    if (code.size() >= 3 && code.at(2) != Blank)
        result += functionWord(code.at(2));
    if (code.size() >= 4 && code.at(3) != Blank)
        return joinWords(result, code.at(3));

    // Reached only when character 4 is missing or blank, so a stored letter wins over the odour
    // life.
    if (static_cast<double>(material.ClassHr) > 200) {
        if (!result.isEmpty())
            result += QLatin1String(", ");
        result += functionWord(QLatin1Char('X'));
    }
    return result;
}

QString updateFunctionCode(RawMaterial &material)
{
    // Blanks overwrite too: "RoMX" with impact 0 becomes "Ro  ".
    const FunctionLetters letters = functionLetters(material.Impact, material.ClassHr);
    material.CLass2 = withFunctionLetters(material.CLass2, letters);

    QString words;
    if (letters.volatility != Blank)
        words = functionWord(letters.volatility);
    return joinWords(words, letters.function);
}

QString classDescription(const QString &code)
{
    QString letters = code.toUpper().trimmed();
    // The padding keeps at(0) and at(1) below within range; blanks give no class line.
    if (letters.size() < 2)
        letters += QLatin1String("  ");

    QString text;
    for (int i = 0; i < 2; ++i) {
        const QChar c = letters.at(i);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            text += c;
            text += QLatin1String(" - ");
            text += Odosets::categoryName(c.toLatin1());
            text += QLatin1Char('\n');
        }
    }
    for (int i = 2; i < letters.size(); ++i) {
        text += functionWord(letters.at(i));
        text += QLatin1Char('\n');
    }
    // Removes the last line break; an empty text stays empty.
    text.chop(1);
    return text;
}

} // namespace MaterialClass
