/*
 * Works out from material names which solutions belong to a material and what a solution is made
 * of. A solution is recognised by "%" or " in " in its name, and its solvent by a table of known
 * phrases, with the fixed oils tried when no phrase fits. Taking a solution apart uses the same
 * solvent search on the whole name and looks the solute up by the text in front of the percentage.
 * The stores are just asked, and results are returned as materials, which may be empty.
 */
#include "Dilutions.h"

#include "IRMService.h"
#include "MaterialLists.h"
#include "RMFilter.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtDebug>

namespace {

struct DiluentRow
{
    QStringList names; // any of them in the solution's name decides
    QString stockNumber; // looked up with materialForSku
    qint64 fallbackId; // materialById when the stock number is unknown; 0 for none
};

// Stock numbers and Ids of the maker's standard database.
const QList<DiluentRow> &diluentRows()
{
    // The rows are tried from the top and the first one with a phrase in the name decides, so a
    // new phrase must not also occur in names meant for a later row.
    static const QList<DiluentRow> rows = {
        { { QStringLiteral("in DPG"), QStringLiteral("Dipropylene Glycol") },
          QStringLiteral("0ZW00165"),
          103 },
        { { QStringLiteral("in DEP"), QStringLiteral("Diethyl Phthalate") },
          QStringLiteral("0ZX00143"),
          85 },
        { { QStringLiteral("in BB") }, QStringLiteral("0ZN00054"), 27 },
        { { QStringLiteral("in PEA") }, QStringLiteral("3RM00358"), 238 },
        { { QStringLiteral("in TEC") }, QStringLiteral("0ZC00449"), 0 },
        { { QStringLiteral("in BA") }, QStringLiteral("0ZN00053"), 0 },
        { { QStringLiteral("in MMB") }, QStringLiteral("0ZH20962"), 0 },
        { { QStringLiteral("in IPM") }, QStringLiteral("0ZZ00239"), 0 },
        { { QStringLiteral("in IPP") }, QStringLiteral("0ZZ00240"), 0 },
        { { QStringLiteral("in PG") }, QStringLiteral("0ZP00365"), 0 },
    };
    return rows;
}

// "Almond (Fixed Oil)" -> "Almond"; "Jojoba - Fixed Oil, cold pressed" -> "Jojoba".
QString fixedOilKey(const QString &name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(.+) - Fixed Oil.+")));
    const QRegularExpressionMatch match = pattern.match(name);
    QString key = match.hasMatch() ? match.captured(1) : name;
    key.remove(QStringLiteral("(Fixed Oil)"));
    key.remove(QStringLiteral("Fixed Oil"));
    return key.trimmed();
}

// Two records with GUIDs are compared by GUID alone. The record Id counts when at least one of
// them has none.
bool sameMaterial(const RawMaterial &a, const RawMaterial &b)
{
    if (a.guid != 0u && b.guid != 0u)
        return a.guid == b.guid;
    return qint64(a.Id) == qint64(b.Id);
}

} // namespace

namespace Dilutions {

QList<RawMaterial> dilutionsOf(IRMService &store, const RawMaterial &material)
{
    const QString name = material.Name;
    // A name with "%" is itself a solution, so it has no dilutions of its own.
    if (name.contains(QLatin1Char('%')))
        return {};
    const QList<RawMaterial> visible = store.visibleMaterials();
    const QList<RawMaterial> solvents
        = RMFilter(visible).apply(RMFilter::SolventOnly, -1).materials();
    // A solvent's name also occurs in the names of what is dissolved in it. Without this test
    // "Vanillin 10% in Dipropylene Glycol" would count as a dilution of Dipropylene Glycol.
    for (const RawMaterial &solvent : solvents) {
        if (sameMaterial(solvent, material))
            return {};
    }
    QList<RawMaterial> result;
    for (const RawMaterial &candidate : visible) {
        const QString candidateName = candidate.Name;
        if (candidateName.contains(name, Qt::CaseInsensitive)
            && candidateName.contains(QLatin1Char('%')))
            result.append(candidate);
    }
    return result;
}

RawMaterial diluentOf(IRMService &store, const RawMaterial &solution)
{
    const QString name = solution.Name;
    for (const DiluentRow &row : diluentRows()) {
        bool named = false;
        for (const QString &text : row.names)
            named = named || name.contains(text, Qt::CaseInsensitive);
        if (!named)
            continue;
        // Once a phrase has matched, the search ends here: a row without a fallback Id returns the
        // material as looked up, even an invalid one, and the fixed oils are not tried.
        const RawMaterial found = store.materialForSku(row.stockNumber);
        if (!found.isValid() && row.fallbackId > 0)
            return store.materialById(row.fallbackId);
        return found;
    }

    // Otherwise a fixed oil.
    const QList<RawMaterial> solvents
        = RMFilter(store.allMaterials()).apply(RMFilter::SolventOnly, -1).materials();
    for (const RawMaterial &oil : solvents) {
        if (name.contains(fixedOilKey(oil.Name), Qt::CaseInsensitive))
            return oil;
    }
    qWarning() << "Diluent of the solution not found: " << solution;
    return RawMaterial();
}

// For "Vanillin 10% in DPG" the part before " in " is "Vanillin 10%", which gives 10 percent and
// the solute name "Vanillin"; the diluent then comes from the "in DPG" row.
DilutionParts parseDilution(IRMService &store, const RawMaterial &material)
{
    DilutionParts parts;
    parts.solute = material;
    const QString name = material.Name;
    if (!name.contains(QLatin1String(" in "), Qt::CaseInsensitive)) {
        parts.percent = 100.0;
        return parts;
    }
    const QString first = name.split(QStringLiteral(" in ")).first();
    // Decimals count: "Vanillin 0.1% in DPG" is 0.1 %, not 1 %.
    static const QRegularExpression percentage(QStringLiteral("(\\d+(?:\\.\\d+)?)%"));
    const QRegularExpressionMatch match = percentage.match(first);
    QString soluteName;
    if (match.hasMatch()) {
        parts.percent = match.captured(1).toDouble();
        soluteName = first.left(match.capturedStart()).trimmed();
    } else {
        // With no percentage the whole part before " in " is the solute's name: "Rose in DPG"
        // gives "Rose" at 0 percent.
        parts.percent = 0.0;
        soluteName = first.trimmed();
    }
    parts.solute = store.materialByName(soluteName, false);
    // The whole name is passed on, because the table phrases include the word "in" that the split
    // removed.
    parts.diluent = diluentOf(store, material);
    return parts;
}

} // namespace Dilutions
