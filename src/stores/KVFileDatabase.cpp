/*
 * Passes the configured paths on to the member objects that do the file work; of the setters, just
 * the units one also reads its file at once.
 */
#include "KVFileDatabase.h"

#include "MeasureUnits.h"
#include "Singleton.h"

KVFileDatabase::KVFileDatabase(const QString &godIni, const QString &stockDir,
                               const QString &measureUnitsIni, const QString &currencySettingsIni)
    : m_definitions(godIni)
    , m_units(measureUnitsIni)
    , m_currency(currencySettingsIni)
    , m_stock(stockDir)
    , m_stockUse(stockDir, QStringLiteral("STOCKUSE.DAT"))
{
}

void KVFileDatabase::setStockFileName(QString stockFileName)
{
    m_stockUse.setFileName(stockFileName);
}

void KVFileDatabase::setStockDir(QString stockDir)
{
    // The stock files and the use log each keep their own copy of the folder, so both must change
    // together.
    m_stock.setFolder(stockDir);
    m_stockUse.setFolder(stockDir);
}

void KVFileDatabase::setMeasureUnitsFile(QString measureUnitsIni)
{
    m_units.setPath(measureUnitsIni);
    m_units.read(Singleton<MeasureUnits>::instance());
}

void KVFileDatabase::setCurrencyFile(QString currencySettingsIni)
{
    m_currency.setPath(currencySettingsIni);
}

void KVFileDatabase::setDirectory(QString directory)
{
    m_directory = directory;
}
