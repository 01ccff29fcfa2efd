/*
 * Holds one stock movement in an explicitly shared block and writes it as a line of quoted fields.
 * The two value constructors make a new block, while copying and assigning only share the existing
 * one. toLine() formats its numbers with amountText() and priceText(), and StockInOutModel cuts
 * its cell texts out of that line, so a change of field order or rounding here also changes the
 * table.
 */
#include "StockInOut.h"

#include <QStringList>

StockInOut::StockInOut(qint64 materialId)
    : d(new InOutData)
{
    d->materialId = materialId;
}

StockInOut::StockInOut(qint64 materialId, const QDateTime &dateTime, double stockIn,
                       double stockOut, double price, double waste, double balance,
                       const QString &reference)
    : d(new InOutData)
{
    d->materialId = materialId;
    d->dateTime = dateTime;
    d->stockIn = stockIn;
    d->stockOut = stockOut;
    d->price = price;
    d->waste = waste;
    d->balance = balance;
    d->reference = reference;
}

StockInOut::StockInOut(const StockInOut &other) = default;

StockInOut &StockInOut::operator=(const StockInOut &other) = default;

StockInOut::~StockInOut() = default;

void StockInOut::setDate(const QDate &date)
{
    // If no date and time was set before, the old time is invalid and QDateTime uses midnight
    // instead.
    d->dateTime = QDateTime(date, d->dateTime.time());
}

void StockInOut::setTime(const QTime &time)
{
    // A time alone makes no valid QDateTime: without a date, toLine() still writes an empty date
    // field.
    d->dateTime = QDateTime(d->dateTime.date(), time);
}

bool StockInOut::isEmpty() const
{
    return d->materialId == -1 && !d->dateTime.isValid() && d->stockIn == 0.0 && d->stockOut == 0.0
        && d->price == 0.0 && d->balance == 0.0 && d->reference.isEmpty();
}

bool StockInOut::operator==(const StockInOut &other) const
{
    // Time of day, price and reference may differ between equal movements. The amounts are
    // compared exactly, not as rounded for the line.
    return d->materialId == other.d->materialId && d->dateTime.date() == other.d->dateTime.date()
        && d->stockIn == other.d->stockIn && d->stockOut == other.d->stockOut
        && d->waste == other.d->waste && d->balance == other.d->balance;
}

QString StockInOut::amountText(double value)
{
    // Tested before rounding, so 0.001 gives "0.00" and not an empty text.
    if (value == 0.0)
        return QString();
    return QString::number(value, 'f', 2);
}

QString StockInOut::priceText(double value)
{
    if (value == 0.0)
        return QString();
    QString text = QString::number(value, 'f', 6);
    const int point = text.indexOf(QLatin1Char('.'));
    int end = text.size();
    // Trailing zeros go until two decimals are left: 0.012500 becomes "0.0125", 2.500000 becomes
    // "2.50".
    while (end > point + 3 && text.at(end - 1) == QLatin1Char('0'))
        --end;
    text.truncate(end);
    return text;
}

QString StockInOut::toLine(bool oldForm) const
{
    QStringList fields;
    // The old form has neither time of day nor price, so a line written that way cannot give them
    // back.
    if (oldForm) {
        fields << (d->dateTime.isValid() ? d->dateTime.date().toString(QStringLiteral("dd-MM-yyyy"))
                                         : QString())
               << amountText(d->stockIn) << amountText(d->stockOut) << amountText(d->waste)
               << amountText(d->balance) << d->reference;
    } else {
        fields << (d->dateTime.isValid()
                       ? d->dateTime.toString(QStringLiteral("dd-MM-yyyy@hh:mm:ss"))
                       : QString())
               << amountText(d->stockIn) << amountText(d->stockOut) << priceText(d->price)
               << amountText(d->waste) << amountText(d->balance) << d->reference;
    }
    return QLatin1Char('"') + fields.join(QStringLiteral("\",\"")) + QLatin1Char('"');
}
