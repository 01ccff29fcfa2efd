/*
 * Shows the current material's name as a link and its odour profile as a chart. A published
 * profile arrives in onOdosetsModel(), which copies it into the panel's own model; a link id
 * arrives in onRMLink(), which stores it and restyles the name label. A click on that label
 * reaches eventFilter(), which reads the stored id and writes the page address to the repository's
 * URL value. The id is static and so common to all panels, while the model belongs to each one.
 */
#include "RMBriefInfo.h"

#include "ChartView.h"
#include "Factory.h"
#include "HighDpi.h"
#include "MakerTexts.h"
#include "Singleton.h"
#include "ValueRepository.h"
#include "ui_RMBriefInfo.h"

#include <QAbstractItemModel>
#include <QDebug>
#include <QEvent>
#include <QUrl>

BRELVIK_REGISTER_CLASS(QWidget, RMBriefInfo)

namespace {

QString &linkId()
{
    static QString id;
    return id;
}

// Only the roles the chart and its tool tips read.
void copyCell(const QAbstractItemModel *from, QStandardItemModel &to, int row, int column)
{
    const QModelIndex source = from->index(row, column);
    const QModelIndex target = to.index(row, column);
    // QStandardItemModel keeps one value for the edit and display roles, so the chart reads this
    // back as display text.
    to.setData(target, source.data(Qt::DisplayRole), Qt::EditRole);
    if (column == 0)
        to.setData(target, source.data(Qt::DecorationRole), Qt::DecorationRole);
    to.setData(target, source.data(Qt::ToolTipRole), Qt::ToolTipRole);
}

} // namespace

RMBriefInfo::RMBriefInfo(QWidget *parent)
    : QFrame(parent)
    , form(new Ui_RMBriefInfo)
    , model(10, 20, this)
{
    form->setupUi(this);
    setForegroundRole(QPalette::Dark);
    form->frame->setBackgroundRole(QPalette::Base);
    form->frame->setForegroundRole(QPalette::Base);

    form->chart->setModel(&model);
    form->chart->setFrameShadow(QFrame::Sunken);
    form->chart->setSelectionBehavior(QAbstractItemView::SelectRows);
    form->chart->setChartType(0);
    if (highDpiMode())
        applyHighDpiSizes();
    form->name->installEventFilter(this);
}

RMBriefInfo::~RMBriefInfo()
{
    delete form;
}

QString RMBriefInfo::productLinkId()
{
    return linkId();
}

void RMBriefInfo::applyHighDpiSizes()
{
    form->chart->setMinimumWidth(340);
    form->chart->setMinimumHeight(276);
    setMinimumHeight(300);
}

void RMBriefInfo::onOdosetsModel(Value v)
{
    if (highDpiMode())
        applyHighDpiSizes();
    // The value carries the model's address as a number. It must be the address of the
    // QAbstractItemModel itself, as reinterpret_cast adjusts nothing; 0 becomes a null pointer.
    const auto *source = reinterpret_cast<const QAbstractItemModel *>(
        quintptr(v.variant().toULongLong()));
    // Clearing comes before the null check, so a null source leaves an empty chart. Removing rows
    // keeps the 20 columns, so columns 0 and 1 exist in each row inserted below.
    model.removeRows(0, model.rowCount());
    if (!source)
        return;

    // The publisher owns the source; it stays untouched here.
    form->chart->setModel(nullptr);
    const int rows = source->rowCount();
    qDebug() << "RMBriefInfo: profile rows" << rows;
    for (int row = 0; row < rows; ++row) {
        model.insertRow(row);
        copyCell(source, model, row, 0);
        copyCell(source, model, row, 1);
    }
    // Setting the model counts its rows.
    form->chart->setModel(&model);
}

void RMBriefInfo::onRMLink(QString text)
{
    linkId() = text;
    QPalette palette = form->name->palette();
    // Taken from the panel's palette, since the label's own one is overwritten here on each call.
    const QColor colour = this->palette().color(text.isEmpty() ? QPalette::WindowText
                                                               : QPalette::Link);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setBrush(group, form->name->foregroundRole(), colour);
    form->name->setPalette(palette);
    if (text.isEmpty()) {
        form->name->setCursor(Qt::ArrowCursor);
        form->name->setToolTip(QString());
    } else {
        form->name->setCursor(Qt::PointingHandCursor);
        form->name->setToolTip(tr("See the raw material info on the %1 site")
                                   .arg(MakerTexts::webSiteUrl().host()));
    }
}

bool RMBriefInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == form->name
        && !linkId().isEmpty()) {
        const QUrl page = MakerTexts::productPageUrl(linkId());
        if (page.isValid()) {
            Value *url = (*Singleton<ValueRepository>::instance())[QStringLiteral("URL")];
            // Announced even when the address is the same: a second click
            // opens the page again.
            url->setVarValue(Value(page.toString(QUrl::FullyEncoded)));
        }
        // The release is consumed even when no valid page address results; with an empty id it
        // goes on to the label.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void RMBriefInfo::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    setWindowTitle(tr("Brief Raw Material Info"));
    form->name->setText(tr("Select a material first"));
    form->description->setText(QString());
    form->label_3->setText(tr("Stock Ref: "));
    form->label_4->setText(tr("Impact: "));
    form->label_5->setText(tr("Use levels: "));
}
