#pragma once

#include <QObject>
#include <QString>

#include "CurrencyFile.h"
#include "GodDefinitionsFile.h"
#include "IKVDatabase.h"
#include "StockFiles.h"
#include "StockUseLog.h"
#include "UnitsFile.h"

// The small-files store: the odour-design definitions of the wizard's INI
// file, the units file, the currency file, and per material a stock file
// ("STK<Id>.KVS") and a movements file ("InOut<Id>.KVS") in the stock folder,
// with the log of formulas sent to stock ("STOCKUSE.DAT"). Each of the five
// jobs is done by a class of its own; this one keeps the store's interface
// and the paths the program sets.
//
// On disk every stock quantity is in the stored unit; callers give and get
// them in the displayed unit. GUI thread only.
class KVFileDatabase : public QObject, public IKVDatabase
{
    Q_OBJECT

public:
    KVFileDatabase(const QString &godIni, const QString &stockDir, const QString &measureUnitsIni,
                   const QString &currencySettingsIni);

    Odosets readGodDefinition(const QString &name) override { return m_definitions.read(name); }
    QStringList godDefinitionNames() override { return m_definitions.names(); }
    // Refuses (false, nothing written) an empty name and the wizard's own
    // groups "GODVariables" and "GODSynonyms".
    bool saveGodDefinition(const QString &name, const Odosets &weights) override
    {
        return m_definitions.save(name, weights);
    }
    bool removeGodDefinition(const QString &name) override { return m_definitions.remove(name); }

    // False, and nothing deleted, when the backup generation could not be
    // written completely.
    bool clearStock() override { return m_stock.clearStock(); }
    bool readStockInfo(qint64 id, StockInfo &info, QList<StockInOut> &movements,
                       double defaultPrice) override
    {
        return m_stock.readStockInfo(id, info, movements, defaultPrice);
    }
    // Double quotes in the name, the stock code and the references are
    // written as single quotes. The caller's records stay as they are.
    bool writeStockInfo(qint64 id, const StockInfo &info, const QList<StockInOut> &movements,
                        const QString &name, const QString &stockCode) override
    {
        return m_stock.writeStockInfo(id, info, movements, name, stockCode);
    }
    QList<StockFormula> readStockFormulas() override { return m_stockUse.read(); }
    QList<MaterialPair> stockFormulaMaterials(const StockFormula &formula) override
    {
        return m_stockUse.materials(formula);
    }
    // The two marks change the cached formula of the same number (and the
    // formula passed); false when the cache holds no such formula.
    bool markStockFormulaDeducted(const StockFormula &formula) override
    {
        return m_stockUse.markDeducted(formula);
    }
    bool markStockFormulaCanceled(const StockFormula &formula, const QString &note) override
    {
        return m_stockUse.markCanceled(formula, note);
    }
    bool addStockFormula(const StockFormula &formula) override { return m_stockUse.add(formula); }
    bool appendStockUseLine(const QString &line) override { return m_stockUse.appendLine(line); }

    bool readMeasureUnits(MeasureUnits *units) override { return m_units.read(units); }
    bool writeMeasureUnits(MeasureUnits *units) override { return m_units.write(units); }
    bool readCurrencySettings(Currency *currency) override { return m_currency.read(currency); }
    bool writeCurrencySettings(Currency *currency) override { return m_currency.write(currency); }

    // See StockFiles::splitFields.
    static QStringList splitStockFields(const QString &text)
    {
        return StockFiles::splitFields(text);
    }

    QString godIni() const { return m_definitions.path(); }
    QString stockDir() const { return m_stock.folder(); }
    QString stockFileName() const { return m_stockUse.fileName(); }
    QString measureUnitsIni() const { return m_units.path(); }
    QString currencySettingsIni() const { return m_currency.path(); }
    QString directory() const { return m_directory; }

public slots:
    void setStockFileName(QString stockFileName);
    void setStockDir(QString stockDir);
    // Also reads the units file into the process-wide unit table.
    void setMeasureUnitsFile(QString measureUnitsIni);
    void setCurrencyFile(QString currencySettingsIni);
    void setDirectory(QString directory);

private:
    GodDefinitionsFile m_definitions;
    UnitsFile m_units;
    CurrencyFile m_currency;
    StockFiles m_stock;
    StockUseLog m_stockUse;
    QString m_directory;
};
