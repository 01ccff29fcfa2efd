#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "MaterialPair.h"
#include "Odosets.h"
#include "StockFormula.h"
#include "StockInOut.h"
#include "StockInfo.h"

class Currency;
class MeasureUnits;

// The small files of the program: odour-design definitions, the units file,
// the currency file and the stock files. The one implementation is
// KVFileDatabase; everything is called on the GUI thread.
class IKVDatabase
{
public:
    // The weights of a definition; all zero when there is none.
    virtual Odosets readGodDefinition(const QString &name) = 0;
    virtual QStringList godDefinitionNames() = 0;
    // Keeps only the non-zero weights.
    virtual bool saveGodDefinition(const QString &name, const Odosets &weights) = 0;
    virtual bool removeGodDefinition(const QString &name) = 0;

    // Backs the stock folder up, then deletes every stock and movements file.
    virtual bool clearStock() = 0;
    // Quantities come in the displayed unit; prices as stored.
    virtual bool readStockInfo(qint64 id, StockInfo &info, QList<StockInOut> &movements,
                               double defaultPrice)
        = 0;
    virtual bool writeStockInfo(qint64 id, const StockInfo &info,
                                const QList<StockInOut> &movements, const QString &name,
                                const QString &stockCode)
        = 0;
    virtual QList<StockFormula> readStockFormulas() = 0;
    virtual QList<MaterialPair> stockFormulaMaterials(const StockFormula &formula) = 0;
    virtual bool markStockFormulaDeducted(const StockFormula &formula) = 0;
    virtual bool markStockFormulaCanceled(const StockFormula &formula, const QString &note) = 0;
    virtual bool addStockFormula(const StockFormula &formula) = 0;
    // Appends a printout's line to the stock-formulas log as it stands, and
    // its formula to those the store holds.
    virtual bool appendStockUseLine(const QString &line) = 0;

    virtual bool readMeasureUnits(MeasureUnits *units) = 0;
    virtual bool writeMeasureUnits(MeasureUnits *units) = 0;
    virtual bool readCurrencySettings(Currency *currency) = 0;
    virtual bool writeCurrencySettings(Currency *currency) = 0;

    virtual ~IKVDatabase() = default;
};
