#pragma once

#include <QObject>
#include <QString>

// The process-wide currency: the sign of the stored prices, the sign shown to
// the user and the exchange rate between them (displayed units for one stored
// unit). Reached through Singleton<Currency>::instance(); used on the GUI thread.
class Currency : public QObject
{
    Q_OBJECT
public:
    explicit Currency(QObject *parent = nullptr);

    QString storedSign() const { return m_storedSign; }
    QString displayedSign() const { return m_displayedSign; }
    void setStoredSign(const QString &sign) { m_storedSign = sign; }
    void setDisplayedSign(const QString &sign) { m_displayedSign = sign; }

    double exchangeRate() const { return m_exchangeRate; }
    // Emits currencyChanged(), also when the rate stays the same. A rate that
    // is not a positive number is taken as 1 and logged.
    void setExchangeRate(double rate);

    // A price in the stored currency per stored unit, as a price in the
    // displayed currency per displayed unit.
    double toDisplayedPrice(double storedPrice) const;
    // The reverse: a price in the displayed currency per displayed unit, as a
    // price in the stored currency per stored unit.
    double toStoredPrice(double displayedPrice) const;
    // An amount in the displayed currency, in the stored currency (no unit change).
    double toStoredCurrency(double displayedAmount) const;

    // Text of the currency menu entry.
    QString menuTitle() const;

signals:
    void currencyChanged();

private:
    double m_exchangeRate;
    QString m_storedSign;
    QString m_displayedSign;
};
