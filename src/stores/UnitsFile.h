#pragma once

#include <QString>

class MeasureUnits;

// The units file ("MeasureUnits.ini"): one group per unit and the stored and
// displayed units. A null table means the process-wide one.
class UnitsFile
{
public:
    explicit UnitsFile(const QString &path = QString());

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // Fills the table from the file; a file without a usable unit restores
    // (and writes) the default units.
    bool read(MeasureUnits *units);
    // Replaces the whole file.
    bool write(MeasureUnits *units);

private:
    QString m_path;
};
