#pragma once

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QMetaType>
#include <QSharedData>
#include <QString>

// The values of one stock movement; the four quantities are in the displayed
// weight unit while in memory.
class InOutData : public QSharedData
{
public:
    virtual ~InOutData() = default;

    qint64 materialId = -1;
    QDateTime dateTime;
    double stockIn = 0.0;
    double stockOut = 0.0;
    double price = 0.0;
    double waste = 0.0;
    double balance = 0.0;
    QString reference;
};

// One dated movement of a material's stock. Copies share one block
// explicitly: setters write the shared block and are seen through every copy.
class StockInOut
{
public:
    // An empty movement of the material: no date, all amounts 0, no reference.
    explicit StockInOut(qint64 materialId = -1);
    StockInOut(qint64 materialId, const QDateTime &dateTime, double stockIn, double stockOut,
               double price, double waste, double balance, const QString &reference);
    StockInOut(const StockInOut &other);
    StockInOut &operator=(const StockInOut &other);
    virtual ~StockInOut();

    qint64 materialId() const { return d->materialId; }
    QDateTime dateTime() const { return d->dateTime; }
    void setDateTime(const QDateTime &dateTime) { d->dateTime = dateTime; }
    QDate date() const { return d->dateTime.date(); }
    // Keeps the time of day.
    void setDate(const QDate &date);
    QTime time() const { return d->dateTime.time(); }
    // Keeps the date.
    void setTime(const QTime &time);
    double stockIn() const { return d->stockIn; }
    void setStockIn(double value) { d->stockIn = value; }
    double stockOut() const { return d->stockOut; }
    void setStockOut(double value) { d->stockOut = value; }
    double price() const { return d->price; }
    void setPrice(double value) { d->price = value; }
    double waste() const { return d->waste; }
    void setWaste(double value) { d->waste = value; }
    double balance() const { return d->balance; }
    void setBalance(double value) { d->balance = value; }
    QString reference() const { return d->reference; }
    void setReference(const QString &reference) { d->reference = reference; }

    // No material, no date, no amounts, no reference (waste is not looked at).
    bool isEmpty() const;

    // Same material, same calendar day, equal in, out, waste and balance.
    bool operator==(const StockInOut &other) const;
    bool operator!=(const StockInOut &other) const { return !(*this == other); }

    // The stored line without line end, every field in double quotes:
    // "dd-MM-yyyy@hh:mm:ss",in,out,price,waste,balance,reference; the old form
    // "dd-MM-yyyy",in,out,waste,balance,reference. Amounts have two decimals,
    // the price two to six, an amount or price of 0 an empty field.
    QString toLine(bool oldForm = false) const;

    // An amount as the stored lines write it.
    static QString amountText(double value);
    // The price as the stored line writes it: a price of a gram is often
    // below a cent, so it keeps up to six decimals, and at least two.
    static QString priceText(double value);

private:
    QExplicitlySharedDataPointer<InOutData> d;
};

Q_DECLARE_METATYPE(StockInOut)
