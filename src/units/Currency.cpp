/*
 * Converts prices and amounts between the stored and the displayed currency with one exchange
 * rate, and takes the unit part of a price from the MeasureUnits singleton. setExchangeRate()
 * keeps the rate finite and above 0, which the divisions rely on.
 */
#include "Currency.h"

#include "Logger.h"
#include "MeasureUnits.h"
#include "Singleton.h"

#include <QCoreApplication>
#include <cmath>

Currency::Currency(QObject *parent)
    : QObject(parent)
    , m_exchangeRate(1.0)
    , m_storedSign(QStringLiteral("$"))
    , m_displayedSign(QStringLiteral("$"))
{
}

void Currency::setExchangeRate(double rate)
{
    // A rate of 0 or less would show every price as 0 or negative and make
    // the reverse conversion divide by zero.
    if (!std::isfinite(rate) || rate <= 0.0) {
        Logger() << "Invalid exchange rate, 1 is used instead:" << rate;
        rate = 1.0;
    }
    m_exchangeRate = rate;
    emit currencyChanged();
}

double Currency::toDisplayedPrice(double storedPrice) const
{
    // A price per unit scales inversely to an amount, hence toStored(). With g stored, kg
    // displayed (coefficient 1000) and rate 1.5, 2 per g becomes 3 and then 3000 per kg.
    return Singleton<MeasureUnits>::instance()->toStored(storedPrice * m_exchangeRate);
}

double Currency::toStoredPrice(double displayedPrice) const
{
    return Singleton<MeasureUnits>::instance()->toDisplayed(displayedPrice) / m_exchangeRate;
}

double Currency::toStoredCurrency(double displayedAmount) const
{
    return displayedAmount / m_exchangeRate;
}

QString Currency::menuTitle() const
{
    if (m_storedSign == m_displayedSign)
        return QCoreApplication::translate("QObject", "&Currency Sign (%1)").arg(m_storedSign);
    return QCoreApplication::translate("QObject", "&Currency Sign (%1/%2)")
        .arg(m_storedSign, m_displayedSign);
}
