/*
 * Loads the table of measure units from an INI file and saves it back. Each unit is a group named
 * after it, and one more group holds the abbreviations of the displayed and stored units. Reading
 * empties the table, fills it from the groups and falls back to a built-in set when no valid unit
 * results; that set is also written out if the file was readable. Both directions work on the
 * shared units when given null.
 */
#include "UnitsFile.h"

#include "IniValueCheck.h"
#include "LegacyFiles.h"
#include "Logger.h"
#include "MeasureUnits.h"
#include "Singleton.h"

#include <QSettings>

#include <cmath>

namespace {

// A group whose name contains this text, in any case, is not read as a unit.
const QString UsedUnits = QStringLiteral("UsedUnits");

// Coefficients of usable units lie well within this range; anything beyond it
// (or not a number) would turn every converted quantity into 0, infinity or
// garbage.
constexpr double minCoefficient = 1e-9;

constexpr double maxCoefficient = 1e9;

MeasureUnits *unitsOr(MeasureUnits *units)
{
    return units ? units : Singleton<MeasureUnits>::instance();
}

} // namespace

UnitsFile::UnitsFile(const QString &path)
    : m_path(path)
{
}

// False means that the file was not readable; the table is filled even then, with the built-in
// units.
bool UnitsFile::read(MeasureUnits *units)
{
    units = unitsOr(units);
    units->clear();
    // A file that cannot be read safely is neither read nor replaced by the
    // default units: they are used for this run only.
    const bool readable = IniValueCheck::fileIsSafe(findLegacyFile(m_path));
    if (readable) {
        QSettings settings(findLegacyFile(m_path), QSettings::IniFormat);
        const QStringList groups = settings.childGroups();
        for (const QString &group : groups) {
            if (group.trimmed().isEmpty() || group.contains(UsedUnits, Qt::CaseInsensitive))
                continue;
            settings.beginGroup(group);
            const QString type = settings.value(QStringLiteral("Type")).toString();
            const QString abbreviation = settings.value(QStringLiteral("Abbreviation")).toString();
            // A missing coefficient counts as 1, while a text that is no number gives 0.
            const double coefficient = settings.contains(QStringLiteral("Coefficient"))
                ? settings.value(QStringLiteral("Coefficient")).toString().toDouble()
                : 1.0;
            // Closed before the check, since the continue below would otherwise leave the group
            // open and the next one would be looked up inside it.
            settings.endGroup();
            // 0 (or a text that is no number) marks an unusable unit, which is
            // kept; a coefficient that would break conversions is not.
            if (coefficient != 0.0
                && !(std::isfinite(coefficient) && coefficient >= minCoefficient
                     && coefficient <= maxCoefficient)) {
                // Coefficients such as -5, 1e12 or nan end up here. No group is open any more, so
                // the key has to carry the group name.
                Logger() << "readMeasureUnits: unit ignored, its coefficient is unusable:" << group
                         << settings.value(group + QStringLiteral("/Coefficient")).toString();
                continue;
            }
            units->addUnit(abbreviation, group, coefficient, type);
        }
        settings.beginGroup(UsedUnits);
        units->setDisplayedUnit(
            settings.value(QStringLiteral("Displayed"), QStringLiteral("g")).toString());
        units->setStoredUnit(
            settings.value(QStringLiteral("Stored"), QStringLiteral("g")).toString());
        settings.endGroup();
    }

    // Units that were read but do not count as valid are cleared, so that they do not stand among
    // the built-in ones.
    if (units->validUnitCount() == 0) {
        units->clear();
        // The coefficients count grams or milliliters in one unit, so 2 lb make 907.2 g.
        units->addUnit(QStringLiteral("g"), QStringLiteral("grams"), 1.0, QStringLiteral("weight"));
        units->addUnit(QStringLiteral("kg"), QStringLiteral("kilograms"), 1000.0,
                       QStringLiteral("weight"));
        units->addUnit(QStringLiteral("lb"), QStringLiteral("pounds"), 453.6,
                       QStringLiteral("weight"));
        units->addUnit(QStringLiteral("oz"), QStringLiteral("ounces"), 28.35,
                       QStringLiteral("weight"));
        units->addUnit(QStringLiteral("l"), QStringLiteral("liters"), 1000.0,
                       QStringLiteral("volume"));
        units->addUnit(QStringLiteral("ml"), QStringLiteral("milliliters"), 1.0,
                       QStringLiteral("volume"));
        units->addUnit(QStringLiteral("cc"), QStringLiteral("cubic centimeters"), 1.0,
                       QStringLiteral("volume"));
        units->setDisplayedUnit(QStringLiteral("g"));
        units->setStoredUnit(QStringLiteral("g"));
        if (readable)
            write(units);
    }
    return readable;
}

bool UnitsFile::write(MeasureUnits *units)
{
    units = unitsOr(units);
    if (!IniValueCheck::fileIsSafe(findLegacyFile(m_path)))
        return false;
    QSettings settings(findLegacyFile(m_path), QSettings::IniFormat);
    // Drops the groups of units no longer in the table, which would come back at the next read.
    settings.clear();
    const QList<MeasureUnit> table = units->units();
    for (const MeasureUnit &unit : table) {
        // The name is stored only as the group name, which is where read() takes it from.
        settings.beginGroup(unit.name());
        settings.setValue(QStringLiteral("Abbreviation"), unit.abbreviation());
        settings.setValue(QStringLiteral("Coefficient"), unit.coefficient());
        settings.setValue(QStringLiteral("Type"), unit.type());
        settings.endGroup();
    }
    settings.beginGroup(UsedUnits);
    settings.setValue(QStringLiteral("Stored"), units->storedUnit().abbreviation());
    settings.setValue(QStringLiteral("Displayed"), units->displayedUnit().abbreviation());
    settings.endGroup();
    return true;
}
