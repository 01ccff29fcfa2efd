#include "RMFullData.h"

#include "Factory.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"
#include "ui_RMFullData.h"

#include <QBrush>
#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

BRELVIK_REGISTER_CLASS(QWidget, RMFullData)

namespace {

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// True when a run of the document carries the anchor name.
bool hasAnchor(const QTextDocument *document, const QString &name)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(name))
                return true;
        }
    }
    return false;
}

} // namespace

RMFullData::RMFullData(QWidget *parent)
    : QWidget(parent)
    , form(new Ui_RMFullData)
{
    form->setupUi(this);
    form->textEdit->document()->setUndoRedoEnabled(false);
    connect(form->textEdit->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &RMFullData::onPosition);
    // The main presenter assigns Status1 right after each new material text.
    connect(globalValue(QStringLiteral("Status1")), qOverload<const Value &>(&Value::valueChanged),
            this, &RMFullData::onTextChanged);
}

RMFullData::~RMFullData()
{
    delete form;
}

void RMFullData::onPosition(int value)
{
    if (!restoring && value != 0)
        savedPosition = value;
}

void RMFullData::onTextChanged()
{
    QScrollBar *bar = form->textEdit->verticalScrollBar();
    if (savedPosition == 0) {
        bar->setValue(0);
        return;
    }
    restoring = true;
    bar->setValue(savedPosition);
    restoring = false;
}

void RMFullData::scrollToSection(const QString &anchor)
{
    // The text edit scrolls to the top for a name it lacks; the reader's
    // place is kept instead.
    if (hasAnchor(form->textEdit->document(), anchor))
        form->textEdit->scrollToAnchor(anchor);
}

void RMFullData::onAnchorSyn()
{
    scrollToSection(QStringLiteral("Synonyms"));
}

void RMFullData::onAnchorOdour()
{
    scrollToSection(QStringLiteral("Odour"));
}

void RMFullData::onAnchorClass()
{
    scrollToSection(QStringLiteral("Physical"));
}

void RMFullData::onAnchorPerf()
{
    scrollToSection(QStringLiteral("Perfumery"));
}

void RMFullData::onAnchorFlav()
{
    scrollToSection(QStringLiteral("Flavour"));
}

void RMFullData::onAnchorSafe()
{
    scrollToSection(QStringLiteral("Safe"));
}

void RMFullData::onAnchorStab()
{
    scrollToSection(QStringLiteral("Stability"));
}

void RMFullData::onAnchorRegul()
{
    scrollToSection(QStringLiteral("Regulatory"));
}

void RMFullData::onAnchorNotes()
{
    scrollToSection(QStringLiteral("Notes"));
}

void RMFullData::onHighlightRmInfo()
{
    QTextDocument *document = form->textEdit->document();
    const QString searched = globalValue(QStringLiteral("SearchMaterial"))->toString();
    // An empty text marks nothing; a search never matches across paragraphs.
    if (searched.isEmpty() || searched.contains(QChar::ParagraphSeparator))
        return;

    // Every non-overlapping occurrence, in any case, not whole words only.
    // The raw text has the document's positions; one pass over it finds what
    // a search of the document match by match would, without building each
    // paragraph's text again for every match.
    const QString text = document->toRawText();
    QTextCursor found(document);
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (int at = text.indexOf(searched, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(searched, at + searched.size(), Qt::CaseInsensitive)) {
        found.setPosition(at);
        found.setPosition(at + searched.size(), QTextCursor::KeepAnchor);
        // The match takes the format of its last character, in black on yellow.
        QTextCharFormat format = found.charFormat();
        format.setForeground(QBrush(Qt::black, Qt::SolidPattern));
        format.setBackground(QBrush(Qt::yellow, Qt::SolidPattern));
        found.mergeCharFormat(format);
    }
    edit.endEditBlock();
}

void RMFullData::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        form->retranslateUi(this);
}
