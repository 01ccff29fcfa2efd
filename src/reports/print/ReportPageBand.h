#pragma once

#include "ReportTextElement.h"

#include <QList>

// The header or the footer of every page of a report: paragraphs of text
// elements, each paragraph with its alignment, and inline pieces appended to
// the last paragraph, among them the page number and the page count, which
// are filled in for each page as it is painted.
class ReportPageBand
{
public:
    enum Variable { PageNumber, PageCount };

    struct Piece
    {
        ReportTextElement element;
        // -1 for plain text, else a Variable.
        int variable = -1;
    };
    struct Paragraph
    {
        Qt::Alignment alignment = Qt::AlignLeft;
        QList<Piece> pieces;
    };

    // Starts a new paragraph with the element.
    void addElement(const ReportTextElement &element, Qt::Alignment alignment = Qt::AlignLeft);
    // Appends to the last paragraph (starts one when there is none).
    void addInlineElement(const ReportTextElement &element);
    void addVariable(Variable variable);

    bool isEmpty() const { return m_paragraphs.isEmpty(); }
    const QList<Paragraph> &paragraphs() const { return m_paragraphs; }

    // The band's text for one page, paragraphs on their own lines.
    QString text(int pageNumber, int pageCount) const;

private:
    Paragraph &lastParagraph();

    QList<Paragraph> m_paragraphs;
};
