/*
 * Builds a small page in code: a read-only table above a checkable button, in a tight vertical
 * layout. The page does no data work itself; it hangs names on its widgets as dynamic properties
 * for others to act on. Texts are kept apart from the construction, so that a language change can
 * set them again without rebuilding anything.
 */
#include "ApplicationPerfomance.h"

#include "Factory.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

BRELVIK_REGISTER_CLASS(QWidget, ApplicationPerfomance)

ApplicationPerfomance::ApplicationPerfomance(QWidget *parent)
    : QWidget(parent)
    , form(new Form)
{
    setupForm();
}

ApplicationPerfomance::~ApplicationPerfomance()
{
    // Frees just the struct of pointers; the widgets and the layout are children of the page and
    // go with it.
    delete form;
}

void ApplicationPerfomance::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ApplicationPerfomance"));
    resize(400, 300);
    // The property names and values are plain strings that the compiler cannot check, so a change
    // here must be matched wherever they are read.
    setProperty("Presenter", QStringLiteral("PerfPresenter"));

    form->verticalLayout = new QVBoxLayout(this);
    form->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    form->verticalLayout->setSpacing(1);
    form->verticalLayout->setContentsMargins(1, 1, 1, 1);

    auto *table = new QTableView(this);
    form->tableView = table;
    table->setObjectName(QStringLiteral("tableView"));
    QFont font = table->font();
    font.setPointSize(8);
    font.setKerning(false);
    table->setFont(font);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the table for the next widget instead of walking through its cells.
    table->setTabKeyNavigation(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setDefaultSectionSize(200);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setMinimumSectionSize(16);
    // The header is hidden but still sets the height of the rows.
    table->verticalHeader()->setDefaultSectionSize(18);
    table->setProperty("Model", QStringLiteral("PerfGrid"));
    table->setProperty("ItemActivated", QStringLiteral("SelectedCell"));
    form->verticalLayout->addWidget(table);

    auto *button = new QPushButton(this);
    form->pushButton = button;
    button->setObjectName(QStringLiteral("pushButton"));
    button->setCheckable(true);
    button->setChecked(false);
    button->setProperty("Command", QStringLiteral("VHeaders"));
    form->verticalLayout->addWidget(button);

    // Comes last because it writes to the button created above.
    retranslate();
}

void ApplicationPerfomance::retranslate()
{
    setWindowTitle(tr("Form"));
    form->pushButton->setText(tr("View in Column '0' by clicking product above"));
    const QString tip = tr("View/Close application data to left of the formula - Click on the product above");
    form->pushButton->setStatusTip(tip);
    form->pushButton->setWhatsThis(tip);
}

void ApplicationPerfomance::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
