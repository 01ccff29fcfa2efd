#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

#include <utility>

// A translator that knows a few texts of the context "QObject", each source
// text with its translation; every other text stays untranslated.
class CoreFixedTranslator : public QTranslator
{
public:
    explicit CoreFixedTranslator(QHash<QString, QString> translations)
        : m_translations(std::move(translations))
    {
    }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QObject") != 0)
            return QString();
        return m_translations.value(QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return false; }

private:
    QHash<QString, QString> m_translations;
};
