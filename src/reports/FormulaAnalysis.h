#pragma once

#include "Odosets.h"

#include <QString>
#include <QVector>

class Formula;
class RawMaterial;

// What the workbench tells the user about a formula as a perfume or flavour.
// Pure functions of the formula and of the materials in its lines; the
// quantities are taken in whatever unit the formula holds them.

// Application kinds: 0 perfume (20 applications), 1 flavour (14).
constexpr int perfumeKind = 0;
constexpr int flavourKind = 1;

// The translated name of an application; empty for any other kind or index.
QString applicationName(int kind, int index);

// The comma-separated names of the applications of `kind` in which every
// material (of positive quantity) that holds scores of the kind performs
// well; a sentence saying none is suitable; a sentence saying that the
// formula's materials carry no application data when none of them holds
// scores; or an empty text for a formula without lines or whose quantities
// sum to 0.
QString suitableApplicationsText(const Formula &formula, int kind);

struct FormulaTotals
{
    double lifeSum = 0.0;
    double impactSum = 0.0;
    double totalQuantity = 0.0;
    // Averages weighted by quantity; 0 when the quantities sum to 0.
    double averageLife = 0.0;
    double averageImpact = 0.0;
};

// Sums and averages over every line, quantities of any sign included. When
// given, `materials` and `quantities` are emptied and then receive each line's
// material and quantity in formula order.
FormulaTotals formulaTotals(const Formula &formula, QVector<RawMaterial> *materials = nullptr,
                            QVector<double> *quantities = nullptr);

// What the formula's materials cost: price times quantity over the lines of
// positive quantity; 0 without such lines.
double formulaCost(const Formula &formula);

// The formula's odour life in hours, its materials' lives weighted by
// quantity; 0 when the quantities sum to 0.
double formulaOdourLife(const Formula &formula);

// The formula's 26-class odour profile in percent: each material's profile
// weighted by quantity and impact (a negative quantity takes away). When no
// class ends up above 0 the raw sums are returned.
Odosets formulaOdourProfile(const Formula &formula);

struct FormulaOdour
{
    double impact = 0.0;
    double odourLife = 0.0;
    QString topNotes;
    QString intensity;
    QString heartNotes;
    QString baseNotes;
};

// Top, heart and base notes (category words in order of falling share, each
// followed by a blank), an intensity word, the average impact and odour life.
FormulaOdour describeFormulaOdour(const Formula &formula);

// Four lines, each ending with a line end: impact and odour life, top, heart
// and base notes.
QString odourSummaryText(const FormulaOdour &odour);

// The formula's score in each application of `kind` (the quantity-weighted
// mean of its materials' scores, truncated) and a remark: "Test stability"
// when a material scores 4 or less there; for flavours "No FEMA No." and a
// score of 0 when a material has no FEMA number. A score the material does not
// hold reads as 0; a material without any score of the kind takes no part in
// the mean. Writes nothing for a formula without lines or whose
// quantities sum to 0; vectors too short for the applications are lengthened.
void formulaApplicationScores(const Formula &formula, int kind, QVector<QString> &remarks,
                              QVector<int> &scores);
