#pragma once

#include <QChar>
#include <QString>

class RawMaterial;

// The class code of a material (its field CLass2), characters counted from 1:
//   1  main odour class, an upper-case letter 'A'..'Z'
//   2  second odour class, a lower-case letter 'a'..'z'
//   3  volatility letter: 'T' top note, 'M' modifier, or a blank
//   4  function letter: 'X' fixative, 'B' blender, 'S' solvent, or a blank
// Stored codes may be shorter, and may also carry 'F' (floraliser),
// 'Z' (solvent) and 'K' (chemical character) as function letters.
//
// RawMaterial offers these as RawMaterial::functionWord (static),
// functionText, updateFunctionCode and RawMaterial::classDescription (static).
namespace MaterialClass {

// Characters 3 and 4 of a class code as the odour impact and odour life
// decide them; a blank where the rule gives no letter.
struct FunctionLetters
{
    QChar volatility = QLatin1Char(' ');
    QChar function = QLatin1Char(' ');
};

// The function-letter rule, for an odour impact and an odour life in hours.
// Both letters stay blank unless both numbers are above 0 (a NaN is not).
FunctionLetters functionLetters(double impact, double hours);

// `code` extended with blanks to four characters, with characters 3 and 4
// replaced by `letters`; characters after the fourth are kept.
QString withFunctionLetters(QString code, FunctionLetters letters);

// The translated word of a function letter ("blender", "fixative", ...);
// empty for a letter without a word. Case-sensitive.
QString functionWord(QChar letter);

// The words of characters 3 and 4 of the material's code (in any case),
// joined by ", "; "fixative" is added for an odour life above 200 hours when
// character 4 is missing or blank.
QString functionText(const RawMaterial &material);

// Sets characters 3 and 4 of the material's CLass2 by functionLetters() of
// its Impact and ClassHr, and answers the words of the two new letters
// joined by ", ". Writes the record's value block; nothing else changes.
QString updateFunctionCode(RawMaterial &material);

// One line per class letter of the code ("R - Rose") and one per further
// character (its function word, possibly empty), separated by "\n".
QString classDescription(const QString &code);

} // namespace MaterialClass
