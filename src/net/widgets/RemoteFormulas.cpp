/*
 * Builds the widget of the online formula page and sizes its list. Row heights are settled once,
 * in the constructor; column widths are set again whenever the HTTP service reports a list,
 * through sizeColumns.
 */
#include "RemoteFormulas.h"
#include "ui_RemoteFormulas.h"

#include "Factory.h"
#include "HighDpi.h"
#include "HttpService.h"
#include "WithHttpService.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>

BRELVIK_REGISTER_CLASS(QWidget, RemoteFormulas)

RemoteFormulas::RemoteFormulas(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::RemoteFormulas)
{
    ui->setupUi(this);
    ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    if (detectHighDpiMode()) {
        // A font 16 pixels high gives rows of 22; outside high-DPI mode the row heights are left
        // as setupUi made them.
        const int rowHeight = QFontMetrics(ui->tableView->font()).height() + 6;
        QHeaderView *rows = ui->tableView->verticalHeader();
        rows->setMinimumSectionSize(rowHeight);
        rows->setDefaultSectionSize(rowHeight);
    }
}

RemoteFormulas::~RemoteFormulas()
{
    delete ui;
}

void RemoteFormulas::onInitialized()
{
    withHttpService(this, [this](HttpService *service) {
        // Wired on every change of the Value, connected only once.
        connect(service, &HttpService::formulasListFromApi, this, &RemoteFormulas::sizeColumns,
                Qt::UniqueConnection);
    });
}

void RemoteFormulas::sizeColumns()
{
    // In high-DPI mode the widths double, so the first column gets 520 pixels; the last one
    // stretches over the width left over.
    static const int widths[] = { 260, 100, 180, 18 };
    const int factor = detectHighDpiMode() ? 2 : 1;
    QHeaderView *header = ui->tableView->horizontalHeader();
    for (int column = 0; column < 4; ++column)
        header->resizeSection(column, widths[column] * factor);
    header->setStretchLastSection(true);
}

void RemoteFormulas::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
