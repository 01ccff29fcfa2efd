#pragma once

#include <QColor>
#include <QString>

// One run of text in a report, with its own look: point size (0 keeps the
// report's 10 points), font family (empty keeps the report's), italic and
// colour (invalid keeps black). Line ends in the text start new lines.
class ReportTextElement
{
public:
    ReportTextElement() = default;
    explicit ReportTextElement(const QString &text)
        : m_text(text)
    {
    }

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    qreal pointSize() const { return m_pointSize; }
    void setPointSize(qreal size) { m_pointSize = size; }

    QString fontFamily() const { return m_family; }
    void setFontFamily(const QString &family) { m_family = family; }

    bool italic() const { return m_italic; }
    void setItalic(bool italic) { m_italic = italic; }

    QColor textColor() const { return m_color; }
    void setTextColor(const QColor &color) { m_color = color; }

private:
    QString m_text;
    qreal m_pointSize = 0;
    QString m_family;
    bool m_italic = false;
    QColor m_color;
};
