/*
 * Collects a band's paragraphs as pieces that are either text or a placeholder, marked by a
 * variable of 0 or more. Placeholders get their numbers only when a page is painted or text() is
 * called, so one band serves all pages.
 */
#include "ReportPageBand.h"

#include <QStringList>

void ReportPageBand::addElement(const ReportTextElement &element, Qt::Alignment alignment)
{
    Paragraph paragraph;
    paragraph.alignment = alignment;
    paragraph.pieces.append(Piece { element, -1 });
    m_paragraphs.append(paragraph);
}

void ReportPageBand::addInlineElement(const ReportTextElement &element)
{
    lastParagraph().pieces.append(Piece { element, -1 });
}

void ReportPageBand::addVariable(Variable variable)
{
    lastParagraph().pieces.append(Piece { ReportTextElement(), int(variable) });
}

ReportPageBand::Paragraph &ReportPageBand::lastParagraph()
{
    // A band begun with an inline piece gets a left-aligned paragraph.
    if (m_paragraphs.isEmpty())
        m_paragraphs.append(Paragraph());
    return m_paragraphs.last();
}

QString ReportPageBand::text(int pageNumber, int pageCount) const
{
    QStringList lines;
    for (const Paragraph &paragraph : m_paragraphs) {
        QString line;
        // The pieces "Page ", PageNumber, "/" and PageCount give "Page 2/5" for page 2 of 5.
        for (const Piece &piece : paragraph.pieces) {
            if (piece.variable == PageNumber)
                line += QString::number(pageNumber);
            else if (piece.variable == PageCount)
                line += QString::number(pageCount);
            else
                line += piece.element.text();
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
