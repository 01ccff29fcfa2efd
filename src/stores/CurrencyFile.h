#pragma once

#include <QString>

class Currency;

// The currency file: the stored and displayed signs and the exchange rate.
// A null currency means the process-wide one.
class CurrencyFile
{
public:
    explicit CurrencyFile(const QString &path = QString());

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    bool read(Currency *currency);
    bool write(Currency *currency);

private:
    QString m_path;
};
