/*
 * Fills a form with the program's name, version and build data and turns one of its widgets into a
 * link. The form is set up first, then the computed texts are laid over it, and a language change
 * repeats both steps in that order. Build stamp and revision are looked up by name in a shared
 * repository on each pass.
 */
#include "AboutDialog.h"
#include "ui_AboutDialog.h"

#include "MakerTexts.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QLocale>
#include <QMouseEventTransition>
#include <QPixmap>
#include <QState>
#include <QStateMachine>

namespace {

// Callers dereference the answer at once, so the name must lead to a value.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);

    // The link: a release of the left button over the address opens the site.
    auto *machine = new QStateMachine(this);
    machine->setObjectName(QStringLiteral("linkMachine"));
    auto *state = new QState(machine);
    // The transition has no target state, so the machine stays in its single state and the next
    // click triggers it again.
    auto *release = new QMouseEventTransition(ui->url, QEvent::MouseButtonRelease, Qt::LeftButton);
    state->addTransition(release);
    connect(release, &QAbstractTransition::triggered, this, &AboutDialog::showUrl);
    machine->setInitialState(state);
    machine->start();

    applyTexts();

    // The logo at twice the size of its picture.
    const QPixmap logo = ui->logo->pixmap(Qt::ReturnByValue);
    if (!logo.isNull())
        ui->logo->setPixmap(
            logo.scaled(logo.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->logo->setScaledContents(false);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::applyTexts()
{
    ui->label->setText(QCoreApplication::applicationName() + QLatin1Char('\n') + tr("Version")
                       + QLatin1Char(' ') + QCoreApplication::applicationVersion());
    onBuilt(global(QStringLiteral("Built"))->toString());
    const QUrl site = MakerTexts::webSiteUrl();
    // Without a host the form's own text stays in place.
    if (!site.host().isEmpty())
        ui->url->setText(site.host());
}

void AboutDialog::showUrl()
{
    const QUrl site = MakerTexts::sitePageUrl(QStringLiteral("/"));
    if (site.isValid())
        QDesktopServices::openUrl(site);
}

void AboutDialog::onBuilt(QString built)
{
    // For example "22 3 5 9 7" becomes "2203050907", 5 March 2022, 09:07.
    built.replace(QLatin1Char(' '), QLatin1Char('0'));
    // A two-digit year is read in the 1900s: a stamp beginning with 22 lies in 2022.
    QDateTime stamp = QDateTime::fromString(built, QStringLiteral("yyMMddHHmm"));
    // A stamp that cannot be parsed stays invalid and leaves the date blank in the label.
    if (stamp.isValid())
        stamp = stamp.addYears(100);
    const QString revision = global(QStringLiteral("Revision"))->toString();
    ui->label_3->setText(tr("Built on:") + QLatin1Char(' ')
                         + QLocale().toString(stamp, QLocale::LongFormat) + QLatin1Char('\n')
                         + tr("Revision:") + QLatin1Char(' ') + revision + QLatin1Char('\n'));
}

void AboutDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // This puts the form's original texts back, so applyTexts has to follow it.
        ui->retranslateUi(this);
        applyTexts();
    }
}
