#pragma once

#include <QString>
#include <QVector>

class RawMaterial;

// The texts and numbers shown for a material: the odour sentence made from
// its class code, the stock code for links and orders, the origin, IFRA and
// solubility sentences, the remark and score lines of its applications and
// the number of its picture. Every describer only reads the material.
// Sentences are translated (context "QObject") on each call.
//
// RawMaterial offers each of them as a constant member of the same name.
namespace MaterialDescribers {

// Kinds of application.
enum ApplicationKind { PerfumeKind = 0, FlavourKind = 1 };

// Number of perfume and flavour applications.
constexpr int PerfumeApplications = 20;
constexpr int FlavourApplications = 14;

// The odour sentence of a class code, e.g. 'Rosey woody note ' for 'Rw'.
QString odourSummary(const QString &code);
QString odourSummary(const RawMaterial &material);

// SKU, or StockRef6 when there is no SKU. When StockRef6 marks a stock item,
// the SKU is given with a '*' (unless it has one already); every "**" of the
// result reads "*". The stored SKU is never changed.
QString stockCode(const RawMaterial &material);

// A copy of Perfume (kind 0) or Flavour (kind 1); empty for another kind.
QVector<short> applicationScores(const RawMaterial &material, int kind);

// Whether the material holds scores of the kind: a material whose scores of
// the kind's applications are all 0 has none recorded (a new material, or one
// whose source gives none), and its 0s grade nothing. A 0 among other scores
// is the grade "not recommended".
bool hasApplicationScores(const RawMaterial &material, int kind);

// The remark of one application, trimmed, or when it has none the grade text
// of its score (none when the material holds no scores of the kind). Empty
// for an index outside the kind's applications or a score outside 0..9. An
// entry missing from a short list reads as an empty remark and a score of 0.
QString applicationRemark(const RawMaterial &material, int kind, short index);

// For each of the 20 positions: the score, " - " and the remark as stored.
// Entries missing from short lists read as score 0 and an empty remark.
QVector<QString> applicationLines(const RawMaterial &material, int kind);

// The origin sentence of NaTid "1".."5", else NaTid as stored.
QString originText(const RawMaterial &material);

// The IFRA sentence of the first letter of IFRA (P, Q, R, S), else "-".
QString ifraText(const RawMaterial &material);

// e.g. "Ethanol, Fixed Oils and Propylene Glycol"; empty when soluble in none.
QString solubilityText(const RawMaterial &material);

// PicNo as a number, else a number derived from the main class letter
// (110 for 'A' .. 360 for 'Z'), or 101 without a class code.
int pictureNumber(const RawMaterial &material);

} // namespace MaterialDescribers
