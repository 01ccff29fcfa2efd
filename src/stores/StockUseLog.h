#pragma once

#include "MaterialPair.h"
#include "StockFormula.h"

#include <QList>
#include <QString>

#include <functional>

// The log of formulas sent to stock ("STOCKUSE.DAT" in the stock folder), one
// line per formula, and the formulas last read from it. A formula's materials
// come from the process-wide materials source.
class StockUseLog
{
public:
    StockUseLog(const QString &folder, const QString &fileName);

    QString folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // Reads the log, numbering its formulas from 1.
    QList<StockFormula> read();
    QList<MaterialPair> materials(const StockFormula &formula);
    // The two marks change the formula read with the same number (and the
    // formula passed); false when there is no such formula.
    bool markDeducted(const StockFormula &formula);
    bool markCanceled(const StockFormula &formula, const QString &note);
    bool add(const StockFormula &formula);

private:
    QString logPath() const;
    StockFormula *cachedFormula(const StockFormula &formula);
    // Marks the cached entry and the caller's formula done now, then saves the log.
    bool markAndSave(const StockFormula &formula, const std::function<void(StockFormula &)> &mark);
    bool write();

    QString m_folder;
    QString m_fileName;
    QList<StockFormula> m_formulas;
};
