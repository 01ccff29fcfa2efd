/*
 * Moves the two currency signs and the exchange rate between a Currency object and an INI file.
 * Reading and writing both swap a null argument for the shared instance, then check the file, and
 * return false with nothing changed when that check fails.
 */
#include "CurrencyFile.h"

#include "Currency.h"
#include "IniValueCheck.h"
#include "LegacyFiles.h"
#include "Singleton.h"

#include <QSettings>

namespace {

Currency *currencyOr(Currency *currency)
{
    return currency ? currency : Singleton<Currency>::instance();
}

} // namespace

CurrencyFile::CurrencyFile(const QString &path)
    : m_path(path)
{
}

bool CurrencyFile::read(Currency *currency)
{
    currency = currencyOr(currency);
    if (!IniValueCheck::fileIsSafe(findLegacyFile(m_path)))
        return false;
    const QSettings settings(findLegacyFile(m_path), QSettings::IniFormat);
    // A key missing from the file sets its default, "$" or 1, so a read replaces all three values
    // instead of keeping what the object held before.
    currency->setStoredSign(
        settings.value(QStringLiteral("StoredCurrencySign"), QStringLiteral("$")).toString());
    currency->setDisplayedSign(
        settings.value(QStringLiteral("DisplayedCurrencySign"), QStringLiteral("$")).toString());
    // Currency takes a rate that is not a positive number as 1.
    currency->setExchangeRate(
        settings.value(QStringLiteral("ExchangeRate"), 1).toString().toDouble());
    return true;
}

bool CurrencyFile::write(Currency *currency)
{
    currency = currencyOr(currency);
    if (!IniValueCheck::fileIsSafe(findLegacyFile(m_path)))
        return false;
    // Other keys in the file stay as they are. QSettings writes the values out when it goes out of
    // scope at the return.
    QSettings settings(findLegacyFile(m_path), QSettings::IniFormat);
    settings.setValue(QStringLiteral("StoredCurrencySign"), currency->storedSign());
    settings.setValue(QStringLiteral("DisplayedCurrencySign"), currency->displayedSign());
    settings.setValue(QStringLiteral("ExchangeRate"), currency->exchangeRate());
    return true;
}
