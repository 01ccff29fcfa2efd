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

    // Reads the log, numbering its formulas from 1. While the file is the
    // one last read or written here (same path, size and modification time,
    // same materials source) the formulas of that read come back again, with
    // the materials they have already looked up: the stock window reads the
    // log on every selection, and a log of thousands of formulas takes far
    // longer to parse than to check.
    QList<StockFormula> read();
    QList<MaterialPair> materials(const StockFormula &formula);
    // The two marks change the formula read with the same number (and the
    // formula passed); false when there is no such formula.
    bool markDeducted(const StockFormula &formula);
    bool markCanceled(const StockFormula &formula, const QString &note);
    bool add(const StockFormula &formula);
    // Appends one line as it stands (a printout's record of a batch) to the
    // log and, read like the other lines, to the formulas held. The formulas
    // held are brought up to the file first, so that a later rewrite from
    // them keeps every line. False, and nothing changed, when the log exists
    // but cannot be read or the new log cannot be written.
    bool appendLine(const QString &line);

private:
    QString logPath() const;
    StockFormula *cachedFormula(const StockFormula &formula);
    // Marks the cached entry and the caller's formula done now, then saves the log.
    bool markAndSave(const StockFormula &formula, const std::function<void(StockFormula &)> &mark);
    bool write();

    // What identifies the file as last read or written.
    struct Signature
    {
        QString path;
        qint64 size = -1;
        qint64 modified = 0;
        const void *source = nullptr;
        bool operator==(const Signature &other) const
        {
            return path == other.path && size == other.size && modified == other.modified
                && source == other.source;
        }
    };
    // The signature of the file now; an empty path when there is no file.
    Signature currentSignature() const;

    QString m_folder;
    QString m_fileName;
    QList<StockFormula> m_formulas;
    Signature m_read;
};
