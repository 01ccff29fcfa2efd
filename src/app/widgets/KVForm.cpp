/*
 * Runs the start-up dialog from the first showing to entry or exit. The presenter's Enter command
 * leads to accept, which brings up the main window and then sets ProgramEntered; cancelling leads
 * to reject, which ends the program. The main window and splash are set from outside after
 * construction, and accept without a main window falls back to reject.
 */
#include "KVForm.h"

#include "AutoConnector.h"
#include "Command.h"
#include "KVPresenter.h"
#include "Presenter.h"
#include "Singleton.h"
#include "SplashScreen2.h"
#include "Value.h"
#include "ValueRepository.h"
#include "ui_KVForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMessageBox>
#include <QShowEvent>

namespace {

Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

} // namespace

KVForm::KVForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_KVForm)
{
    ui->setupUi(this);
    AutoConnector *binder = Singleton<AutoConnector>::instance();
    binder->uiConnector(this, true);
    // The presenter's "Enter" (the Enter Program button, or Return since it
    // is the default button) enters the program.
    if (Presenter *presenter = binder->presenters.value(QStringLiteral("KVPresenter")))
        connect(presenter->command(QStringLiteral("Enter")), &Command::triggered, this,
                &KVForm::accept);
}

KVForm::~KVForm()
{
    // The widgets are children of the form and go with it; the Ui object is no QObject and needs
    // its own delete.
    delete ui;
}

void KVForm::setMainWindow(QWidget *window)
{
    mainWindow = window;
}

void KVForm::setSplash(SplashScreen2 *s)
{
    splash = s;
    // Changing the flags hides a visible window, so this belongs before show.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
}

void KVForm::accept()
{
    if (!mainWindow) {
        reject();
        return;
    }
    hide();
    if (splash) {
        splash->setClosable(true);
        QCoreApplication::processEvents();
        splash->finish();
    } else {
        mainWindow->show();
    }
    global(QStringLiteral("ProgramEntered"))->setVarValue(Value(1));
    QDialog::accept();
}

void KVForm::reject()
{
    if (mainWindow && !mainWindow->close())
        return;
    if (splash)
        splash->close();
    // Needed because the application is set not to quit when its last window closes.
    QCoreApplication::quit();
    QDialog::reject();
}

void KVForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shown again for a change of database: the counts are those of now (a
    // restore or an import may have changed them), the row picked last stays.
    if (shownBefore && !event->spontaneous()) {
        if (auto *presenter = qobject_cast<KVPresenter *>(
                Singleton<AutoConnector>::instance()->presenters.value(QStringLiteral("KVPresenter"))))
            presenter->relist();
    }
    // Set after the test above, so the first showing keeps the list init has built; showings by
    // the window system, such as a restore from minimised, do not count.
    if (!event->spontaneous())
        shownBefore = true;
    if (splash)
        splash->clearMessage();
}

void KVForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void KVForm::closeEvent(QCloseEvent *event)
{
    // The base class calls reject for a visible dialog, so the window's close button takes the
    // same way out as Cancel.
    QDialog::closeEvent(event);
}

void KVForm::onErrorP(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, global(QStringLiteral("ErrorCaption"))->toString(),
                    text, QMessageBox::Ok, this);
    box.setModal(true);
    box.exec();
}
