#pragma once

#include <QByteArray>
#include <QString>
#include <QTranslator>

// Translates every text of one context as "<prefix> <text>", so a test can
// see which texts a widget takes again from the translations.
class PrefixTranslator : public QTranslator
{
public:
    PrefixTranslator(const char *context, const QString &prefix)
        : m_context(context)
        , m_prefix(prefix)
    {
    }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (m_context == context)
            return m_prefix + QLatin1Char(' ') + QString::fromUtf8(sourceText);
        return QString();
    }
    bool isEmpty() const override { return false; }

private:
    QByteArray m_context;
    QString m_prefix;
};
