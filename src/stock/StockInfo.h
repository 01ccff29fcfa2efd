#pragma once

#include <QExplicitlySharedDataPointer>
#include <QMetaType>
#include <QSharedData>
#include <QString>

// The values of one stock record. Quantities are in the displayed weight unit
// while in memory; prices in the stored currency per stored weight unit.
class StockData : public QSharedData
{
public:
    virtual ~StockData() = default;

    double actualStock = 0.0;
    double scheduledForUse = 0.0;
    double onOrder = 0.0;
    double priceLastPurchase = 0.0;
    double averagePrice = 0.0;
    double priceForCalculations = 0.0;
    double minimumStockLevel = 1000.0;
    QString packingSizes = QStringLiteral("1,5,10,25,50,100,180");
    qint32 storageLife = 350;
    qint32 leadTime = 90;
    QString accumulatedUse = QStringLiteral("0/0");
    double weighingAdjustment = 1.0;
    double minimumStockUse = 0.1;
    QString reserved;
    QString soluteRecord;
    double solutePercent = 100.0;
    QString dilutentRecord;
};

// The stock record of one material. Copies share one block explicitly: every
// setter writes the shared block, so a change is seen through every copy. Only
// the constructors and reset() give a record a block of its own.
class StockInfo
{
public:
    StockInfo();
    // The fourteen stored values of a stock line, in this order.
    StockInfo(double actualStock, double scheduledForUse, double onOrder, double priceLastPurchase,
              double averagePrice, double priceForCalculations, double minimumStockLevel,
              const QString &packingSizes, qint32 storageLife, qint32 leadTime,
              const QString &accumulatedUse, double weighingAdjustment, double minimumStockUse,
              const QString &reserved);
    StockInfo(const StockInfo &other);
    StockInfo &operator=(const StockInfo &other);
    virtual ~StockInfo();

    double actualStock() const { return d->actualStock; }
    void setActualStock(double value) { d->actualStock = value; }
    double scheduledForUse() const { return d->scheduledForUse; }
    void setScheduledForUse(double value) { d->scheduledForUse = value; }
    double onOrder() const { return d->onOrder; }
    void setOnOrder(double value) { d->onOrder = value; }
    double priceLastPurchase() const { return d->priceLastPurchase; }
    void setPriceLastPurchase(double value) { d->priceLastPurchase = value; }
    double averagePrice() const { return d->averagePrice; }
    void setAveragePrice(double value) { d->averagePrice = value; }
    double priceForCalculations() const { return d->priceForCalculations; }
    void setPriceForCalculations(double value) { d->priceForCalculations = value; }
    double minimumStockLevel() const { return d->minimumStockLevel; }
    void setMinimumStockLevel(double value) { d->minimumStockLevel = value; }
    QString packingSizes() const { return d->packingSizes; }
    void setPackingSizes(const QString &value) { d->packingSizes = value; }
    qint32 storageLife() const { return d->storageLife; }
    void setStorageLife(qint32 value) { d->storageLife = value; }
    qint32 leadTime() const { return d->leadTime; }
    void setLeadTime(qint32 value) { d->leadTime = value; }
    QString accumulatedUse() const { return d->accumulatedUse; }
    void setAccumulatedUse(const QString &value) { d->accumulatedUse = value; }
    double weighingAdjustment() const { return d->weighingAdjustment; }
    void setWeighingAdjustment(double value) { d->weighingAdjustment = value; }
    double minimumStockUse() const { return d->minimumStockUse; }
    void setMinimumStockUse(double value) { d->minimumStockUse = value; }
    QString reserved() const { return d->reserved; }
    void setReserved(const QString &value) { d->reserved = value; }
    QString soluteRecord() const { return d->soluteRecord; }
    void setSoluteRecord(const QString &value) { d->soluteRecord = value; }
    double solutePercent() const { return d->solutePercent; }
    void setSolutePercent(double value) { d->solutePercent = value; }
    QString dilutentRecord() const { return d->dilutentRecord; }
    void setDilutentRecord(const QString &value) { d->dilutentRecord = value; }

    // Actual stock minus what is scheduled for use; never stored.
    double stockAvailable() const { return d->actualStock - d->scheduledForUse; }

    // A new block with the defaults; former copies keep the old block.
    void reset();

private:
    QExplicitlySharedDataPointer<StockData> d;
};

Q_DECLARE_METATYPE(StockInfo)
