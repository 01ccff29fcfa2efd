#pragma once

#include <QByteArray>
#include <QString>
#include <QTranslator>

// A translator that knows one text: the private-notes marker of formula memos,
// translated as `translation`. Install it before the markers are first used;
// they are fixed once for the process.
class PrivateNotesTranslator : public QTranslator
{
public:
    explicit PrivateNotesTranslator(const QString &translation)
        : m_translation(translation)
    {
    }

    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        if (QByteArray(sourceText) == "<===== Private Notes : (not printed) =====>")
            return m_translation;
        return QString();
    }
    bool isEmpty() const override { return false; }

private:
    QString m_translation;
};
