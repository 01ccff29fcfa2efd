/*
 * Keeps the process-wide unit table and the two selected units, stored and displayed, between
 * which amounts are converted. The table is filled through addUnit() and should be so before a
 * selection by abbreviation, because unit() answers an unknown abbreviation with a stand-alone
 * record of coefficient 1. Both selections go through select(), which emits usedUnitsChanged()
 * only for a real change. The selected units' texts are translated when read, not when stored.
 */
#include "MeasureUnits.h"

#include <QCoreApplication>

namespace {

// The one table of the process; it outlives any use of the object.
QList<MeasureUnit> &table()
{
    static QList<MeasureUnit> units;
    return units;
}

// Names of the default units, so that the translation catalogues carry them.
const char *const defaultUnitTexts[] = {
    QT_TRANSLATE_NOOP("QObject", "g"),  QT_TRANSLATE_NOOP("QObject", "grams"),
    QT_TRANSLATE_NOOP("QObject", "kg"), QT_TRANSLATE_NOOP("QObject", "kilograms"),
    QT_TRANSLATE_NOOP("QObject", "lb"), QT_TRANSLATE_NOOP("QObject", "pounds"),
    QT_TRANSLATE_NOOP("QObject", "oz"), QT_TRANSLATE_NOOP("QObject", "ounces"),
    QT_TRANSLATE_NOOP("QObject", "l"),  QT_TRANSLATE_NOOP("QObject", "liters"),
    QT_TRANSLATE_NOOP("QObject", "ml"), QT_TRANSLATE_NOOP("QObject", "milliliters"),
    QT_TRANSLATE_NOOP("QObject", "cc"), QT_TRANSLATE_NOOP("QObject", "cubic centimeters"),
};

QString normalised(const QString &abbreviation)
{
    return abbreviation.toUpper().trimmed();
}

} // namespace

MeasureUnits::MeasureUnits(QObject *parent)
    : QObject(parent)
{
    for (const char *text : defaultUnitTexts)
        translate(QLatin1String(text));
}

double MeasureUnits::toDisplayed(double storedAmount) const
{
    // With g stored (1) and kg displayed (1000) the divisor is 1000, so 2500 becomes 2.5. Both
    // coefficients must be non-zero.
    return storedAmount / ((1.0 / m_stored.coefficient()) * m_displayed.coefficient());
}

double MeasureUnits::toStored(double displayedAmount) const
{
    // The same factor multiplied: 2.5 kg becomes 2500 g. Currency also uses this for prices per
    // unit, which scale the other way.
    return ((1.0 / m_stored.coefficient()) * m_displayed.coefficient()) * displayedAmount;
}

bool MeasureUnits::select(MeasureUnit &selected, const MeasureUnit &unit)
{
    if (selected == unit)
        return true;
    selected = unit;
    emit usedUnitsChanged();
    return true;
}

bool MeasureUnits::selectByAbbreviation(MeasureUnit &selected, const QString &abbreviation)
{
    const MeasureUnit found = unit(abbreviation);
    // Only a table entry with coefficient 0 is refused; an abbreviation missing from the table has
    // coefficient 1 here and is accepted.
    if (!found.isValid())
        return false;
    return select(selected, found);
}

bool MeasureUnits::setDisplayedUnit(const MeasureUnit &unit)
{
    return select(m_displayed, unit);
}

bool MeasureUnits::setStoredUnit(const MeasureUnit &unit)
{
    return select(m_stored, unit);
}

bool MeasureUnits::setDisplayedUnit(const QString &abbreviation)
{
    return selectByAbbreviation(m_displayed, abbreviation);
}

bool MeasureUnits::setStoredUnit(const QString &abbreviation)
{
    return selectByAbbreviation(m_stored, abbreviation);
}

MeasureUnit MeasureUnits::unit(const QString &abbreviation) const
{
    for (const MeasureUnit &u : table()) {
        // The match is exact, unlike in addUnit(): "KG" does not find "kg".
        if (u.abbreviation() == abbreviation)
            return u;
    }
    return MeasureUnit(abbreviation);
}

QList<MeasureUnit> MeasureUnits::units() const
{
    return table();
}

int MeasureUnits::validUnitCount() const
{
    int count = 0;
    for (const MeasureUnit &u : table()) {
        if (u.isValid())
            ++count;
    }
    return count;
}

void MeasureUnits::addUnit(const QString &abbreviation, const QString &name, double coefficient,
                           const QString &type)
{
    // Case and outer spaces are ignored, so " KG " after "kg" is a duplicate; the first entry
    // stays and the new one is dropped.
    const QString key = normalised(abbreviation);
    for (const MeasureUnit &u : table()) {
        if (normalised(u.abbreviation()) == key)
            return;
    }
    // Ids count from 1 in order of adding. They stay unique because entries are only appended or
    // all cleared together.
    table().append(MeasureUnit(abbreviation, name, coefficient, table().size() + 1, type));
}

void MeasureUnits::clear()
{
    // The table is shared, so this empties it for every MeasureUnits object; only this object's
    // selections return to g, and no signal is emitted.
    table().clear();
    m_displayed = MeasureUnit();
    m_stored = MeasureUnit();
}

QList<MeasureUnit> MeasureUnits::otherUnits(const MeasureUnit &unit) const
{
    QList<MeasureUnit> result;
    if (!unit.isValid())
        return result;
    for (const MeasureUnit &u : table()) {
        if (u.abbreviation() != unit.abbreviation() && u.isValid())
            result.append(u);
    }
    return result;
}

QList<MeasureUnit> MeasureUnits::otherUnits(const QString &abbreviation) const
{
    // An unknown abbreviation is valid with coefficient 1, so it yields every usable unit of the
    // table.
    return otherUnits(unit(abbreviation));
}

MeasureUnit MeasureUnits::baseUnit() const
{
    for (const MeasureUnit &u : table()) {
        // If several units have coefficient 1, the one added first is returned.
        if (u.coefficient() == 1.0)
            return u;
    }
    return MeasureUnit();
}

QString MeasureUnits::displayedAbbreviation() const
{
    return translate(m_displayed.abbreviation());
}

QString MeasureUnits::storedAbbreviation() const
{
    return translate(m_stored.abbreviation());
}

QString MeasureUnits::displayedName() const
{
    return translate(m_displayed.name());
}

QString MeasureUnits::translatedName(const MeasureUnit &unit) const
{
    return translate(unit.name());
}

QString MeasureUnits::translate(const QString &text) const
{
    const QByteArray key = text.toLatin1();
    const QString translated = QCoreApplication::translate("QObject", key.constData());
    // Without a translation the catalogue echoes the key read as UTF-8; a
    // custom symbol outside ASCII then keeps its own characters instead of
    // coming back as '?' or a replacement character.
    if (translated == QString::fromUtf8(key))
        return text;
    return translated;
}
