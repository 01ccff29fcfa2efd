/*
 * Answers yes-or-no questions about one material by comparing its stored texts, solubilities and
 * scores with fixed limits. Text tests on names go through one case-blind search, and both
 * application tests share one score check that differs only in the list it is handed. Empty texts,
 * short lists and unknown solvent numbers give false instead of an error. Nothing is stored
 * between calls.
 */
#include "MaterialFilters.h"

#include "RawMaterial.h"

namespace {

bool contains(const QString &text, const char *what)
{
    return text.contains(QLatin1String(what), Qt::CaseInsensitive);
}

// The bounds are tested before the read, so a short or empty list gives false. Application 5 reads
// index 4; a score of 4 fails and 5 passes.
bool suitsApplication(const QVector<short> &scores, int n)
{
    return n >= 1 && n <= scores.size() && scores.at(n - 1) > 4;
}

} // namespace

namespace MaterialFilters {

bool isSolubleIn(const RawMaterial &material, int solvent)
{
    switch (solvent) {
    case Water:
        return static_cast<double>(material.SolWater) > 0;
    case Ethanol:
        return static_cast<double>(material.SolEtOH) > 0;
    case PropyleneGlycol:
        return static_cast<double>(material.SolPG) > 0;
    case FixedOil:
        return static_cast<double>(material.SolFixOil) > 0;
    case DEP:
        return static_cast<double>(material.SolDEP) > 0;
    default:
        return false;
    }
}

bool isStockItem(const RawMaterial &material)
{
    return static_cast<const QString &>(material.StockRef6).contains(QLatin1Char('*'));
}

bool isQuenarisBase(const RawMaterial &material)
{
    return contains(material.Name, "QUENAR");
}

bool isNorvex(const RawMaterial &material)
{
    return contains(material.Name, "NORVEX");
}

bool isSolvent(const RawMaterial &material)
{
    const QString &code = material.CLass2;
    // The emptiness test must come first, because reading character 0 of an empty string is not
    // allowed.
    return !code.isEmpty() && code.at(0) == QLatin1Char('Z');
}

bool isNatural(const RawMaterial &material)
{
    const QString &origin = material.NaTid;
    const QString &name = material.Name;
    // The blank before OIL and RESINOID demands a preceding word: "Clove Oil" matches, "Foil" does
    // not.
    return (!origin.isEmpty() && origin.at(0) == QLatin1Char('1')) || contains(origin, "NATURAL")
        || contains(name, " OIL") || contains(name, "ABSOLUTE") || contains(name, "NATURAL")
        || contains(name, " RESINOID");
}

bool isFlavour(const RawMaterial &material)
{
    bool ok = false;
    const int number = static_cast<const QString &>(material.FEMA).trimmed().toInt(&ok, 10);
    // An empty or non-numeric text leaves ok false, so the number is used only after a successful
    // conversion.
    return ok && number >= 1 && number <= 9998;
}

bool suitsPerfumeApplication(const RawMaterial &material, int n)
{
    return suitsApplication(material.Perfume, n);
}

bool suitsFlavourApplication(const RawMaterial &material, int n)
{
    return suitsApplication(material.Flavour, n);
}

bool isSimilarTo(const RawMaterial &reference, const RawMaterial &candidate)
{
    // The reference's code gets a trailing blank, so that a one-letter code
    // has a blank as its second letter and an empty code a blank as its first.
    const QString r = static_cast<const QString &>(reference.CLass2).toUpper() + QLatin1Char(' ');
    const QString r1 = r.left(1);
    const QString r2 = r.mid(1, 1);
    const QString c = static_cast<const QString &>(candidate.CLass2).toUpper().left(2);

    if (r1 == c.left(1))
        return true;
    // Reached only when the main letters differ. For 'RW' against 'WR' both letters are found. A
    // reference 'R' needs a blank in the candidate's first two letters here, so 'WR' fails.
    return c.contains(r1) && c.contains(r2);
}

} // namespace MaterialFilters
