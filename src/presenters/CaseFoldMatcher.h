#pragma once

#include <QString>
#include <QVector>

// Finds a text inside other texts ignoring case, with the same answers as
// QStringMatcher with Qt::CaseInsensitive: every UTF-16 unit is compared by
// its simple case folding (the low half of a surrogate pair by the folding of
// the whole code point). Plain ASCII units are folded without the Unicode
// tables, which makes long fields of Latin text several times faster to scan.
class CaseFoldMatcher
{
public:
    void setPattern(const QString &pattern);
    QString pattern() const { return m_pattern; }

    // The first position of the pattern in the text, or -1; 0 for an empty
    // pattern.
    int indexIn(const QString &text) const;

private:
    QString m_pattern;
    QVector<uint> m_folded;
};
