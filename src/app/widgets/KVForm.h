#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QCloseEvent;
class QEvent;
class QShowEvent;
class SplashScreen2;
class Ui_KVForm;

// The start-up form: the user picks a materials database and enters the
// program, or cancels and the program ends. Entering hides the form and has
// the splash show the main window. The form lives for the whole run and also
// shows the errors posted through the global Value "ErrorP".
class KVForm : public QDialog
{
    Q_OBJECT

public:
    explicit KVForm(QWidget *parent = nullptr);
    ~KVForm() override;

    void setMainWindow(QWidget *window);
    // Also makes the form a dialog window that stays on top.
    void setSplash(SplashScreen2 *splash);

public slots:
    void accept() override;
    // Closes the main window and the splash and quits; when the main window
    // refuses to close (its exit question was declined) the form stays.
    void reject() override;
    void onErrorP(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Ui_KVForm *ui;
    QPointer<QWidget> mainWindow;
    QPointer<SplashScreen2> splash;
    // Set once the form has been shown: a later showing (a change of
    // database) lists the databases again.
    bool shownBefore = false;
};
