#pragma once

#include "MeasureUnit.h"

#include <QList>
#include <QObject>

// The process-wide unit table with the displayed and the stored unit.
// Amounts are kept in the stored unit and shown in the displayed one.
// Reached through Singleton<MeasureUnits>::instance(); used on the GUI thread.
class MeasureUnits : public QObject
{
    Q_OBJECT
public:
    explicit MeasureUnits(QObject *parent = nullptr);

    MeasureUnit displayedUnit() const { return m_displayed; }
    MeasureUnit storedUnit() const { return m_stored; }

    double toDisplayed(double storedAmount) const;
    double toStored(double displayedAmount) const;

    // Select a unit. By record: always true; emits usedUnitsChanged() only
    // when the selection really changes (abbreviation or name).
    bool setDisplayedUnit(const MeasureUnit &unit);
    bool setStoredUnit(const MeasureUnit &unit);
    // By abbreviation: false (selection kept) when the unit found has
    // coefficient 0. An unknown abbreviation selects its stand-alone record.
    bool setDisplayedUnit(const QString &abbreviation);
    bool setStoredUnit(const QString &abbreviation);

    // The first table unit with exactly this abbreviation, or the
    // stand-alone record of the text.
    MeasureUnit unit(const QString &abbreviation) const;
    QList<MeasureUnit> units() const;
    int validUnitCount() const;

    // Adds a unit unless one with the same abbreviation (ignoring case and
    // surrounding blanks) is already in the table.
    void addUnit(const QString &abbreviation, const QString &name, double coefficient,
                 const QString &type);
    // Empties the table and selects the stand-alone "g" for both units.
    void clear();

    QList<MeasureUnit> otherUnits(const MeasureUnit &unit) const;
    QList<MeasureUnit> otherUnits(const QString &abbreviation) const;
    // The first table unit of coefficient 1, else the stand-alone "g".
    MeasureUnit baseUnit() const;

    QString displayedAbbreviation() const;
    QString storedAbbreviation() const;
    QString displayedName() const;
    QString translatedName(const MeasureUnit &unit) const;
    QString translate(const QString &text) const;

signals:
    void usedUnitsChanged();

private:
    bool select(MeasureUnit &selected, const MeasureUnit &unit);
    bool selectByAbbreviation(MeasureUnit &selected, const QString &abbreviation);

    MeasureUnit m_displayed;
    MeasureUnit m_stored;
};
