#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "IKVDatabase.h"

// The small-files store: the odour-design definitions of the wizard's INI
// file, the units file, the currency file, and per material a stock file
// ("STK<Id>.KVS") and a movements file ("InOut<Id>.KVS") in the stock folder,
// with the log of formulas sent to stock ("STOCKUSE.DAT").
//
// On disk every stock quantity is in the stored unit; callers give and get
// them in the displayed unit. GUI thread only.
class KVFileDatabase : public QObject, public IKVDatabase
{
    Q_OBJECT

public:
    KVFileDatabase(const QString &godIni, const QString &stockDir, const QString &measureUnitsIni,
                   const QString &currencySettingsIni);

    Odosets readGodDefinition(const QString &name) override;
    QStringList godDefinitionNames() override;
    // Refuses (false, nothing written) an empty name and the wizard's own
    // groups "GODVariables" and "GODSynonyms".
    bool saveGodDefinition(const QString &name, const Odosets &weights) override;
    bool removeGodDefinition(const QString &name) override;

    // False, and nothing deleted, when the backup generation could not be
    // written completely.
    bool clearStock() override;
    bool readStockInfo(qint64 id, StockInfo &info, QList<StockInOut> &movements,
                       double defaultPrice) override;
    // Double quotes in the name, the stock code and the references are
    // written as single quotes. The caller's records stay as they are.
    bool writeStockInfo(qint64 id, const StockInfo &info, const QList<StockInOut> &movements,
                        const QString &name, const QString &stockCode) override;
    QList<StockFormula> readStockFormulas() override;
    QList<MaterialPair> stockFormulaMaterials(const StockFormula &formula) override;
    // The two marks change the cached formula of the same number (and the
    // formula passed); false when the cache holds no such formula.
    bool markStockFormulaDeducted(const StockFormula &formula) override;
    bool markStockFormulaCanceled(const StockFormula &formula, const QString &note) override;
    bool addStockFormula(const StockFormula &formula) override;

    bool readMeasureUnits(MeasureUnits *units) override;
    bool writeMeasureUnits(MeasureUnits *units) override;
    bool readCurrencySettings(Currency *currency) override;
    bool writeCurrencySettings(Currency *currency) override;

    // The fields of a stock file: the text between each pair of double
    // quotes, trimmed; between two fields every comma but the one just before
    // the opening quote is an empty field, and so is every comma after the
    // last field.
    static QStringList splitStockFields(const QString &text);

    QString godIni() const { return m_godIni; }
    QString stockDir() const { return m_stockDir; }
    QString stockFileName() const { return m_stockFileName; }
    QString measureUnitsIni() const { return m_measureUnitsIni; }
    QString currencySettingsIni() const { return m_currencySettingsIni; }
    QString directory() const { return m_directory; }

public slots:
    void setStockFileName(QString stockFileName);
    void setStockDir(QString stockDir);
    // Also reads the units file into the process-wide unit table.
    void setMeasureUnitsFile(QString measureUnitsIni);
    void setCurrencyFile(QString currencySettingsIni);
    void setDirectory(QString directory);

private:
    QString stockPath(const QString &name) const;
    StockFormula *cachedFormula(const StockFormula &formula);
    // Marks the cached entry and the caller's formula done now, then saves the log.
    bool markStockFormula(const StockFormula &formula,
                          const std::function<void(StockFormula &)> &mark);
    bool writeStockFormulas();

    QString m_godIni;
    QString m_stockDir;
    QString m_stockFileName;
    QList<StockFormula> m_stockFormulas;
    QString m_measureUnitsIni;
    QString m_currencySettingsIni;
    QString m_directory;
};
