/*
 * Gives a stock record its data block: the default and the value constructor and reset() allocate
 * a new one, while copying and assigning share the existing one, which is freed with its last
 * holder.
 */
#include "StockInfo.h"

StockInfo::StockInfo()
    : d(new StockData)
{
}

// soluteRecord, solutePercent and dilutentRecord are no parameters and keep the defaults of
// StockData, so the percentage starts at 100.
StockInfo::StockInfo(double actualStock, double scheduledForUse, double onOrder,
                     double priceLastPurchase, double averagePrice, double priceForCalculations,
                     double minimumStockLevel, const QString &packingSizes, qint32 storageLife,
                     qint32 leadTime, const QString &accumulatedUse, double weighingAdjustment,
                     double minimumStockUse, const QString &reserved)
    : d(new StockData)
{
    d->actualStock = actualStock;
    d->scheduledForUse = scheduledForUse;
    d->onOrder = onOrder;
    d->priceLastPurchase = priceLastPurchase;
    d->averagePrice = averagePrice;
    d->priceForCalculations = priceForCalculations;
    d->minimumStockLevel = minimumStockLevel;
    d->packingSizes = packingSizes;
    d->storageLife = storageLife;
    d->leadTime = leadTime;
    d->accumulatedUse = accumulatedUse;
    d->weighingAdjustment = weighingAdjustment;
    d->minimumStockUse = minimumStockUse;
    d->reserved = reserved;
}

StockInfo::StockInfo(const StockInfo &other) = default;

StockInfo &StockInfo::operator=(const StockInfo &other) = default;

StockInfo::~StockInfo() = default;

void StockInfo::reset()
{
    d = new StockData;
}
