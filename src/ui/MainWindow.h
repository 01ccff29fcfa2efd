#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "RawMaterial.h"
#include "Value.h"

class QAction;
class QFont;
class QProgressBar;
class QSplashScreen;
class PrintActions;

namespace Ui {
class MainWindow;
}

// The program's only main window: the formula grid in the centre, the
// materials list and the material information along the top, the function
// dock with its named pages on the right, one tool bar and the status bar.
// Its form names the main presenter; binding the form ties the widgets and
// actions to the presenter's and the process-wide Values and Commands. It
// owns the service-area and stock windows, which it creates by class name
// and shows through their actions.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Gives every descendant widget, and then the window itself, the font's
    // family while each keeps its own point size.
    void applyFontFamily(const QFont &font);
    // Once: stores each descendant widget's point size in its dynamic
    // property "DefaultFontSize"; later calls only log.
    void recordDefaultFontSizes();

    // Page class name -> index in its stack (both stacks write here).
    const QHash<QString, int> &pageIndexes() const { return pages; }
    QWidget *serviceAreaWindow() const { return serviceArea; }
    QWidget *stockUsageWindow() const { return stockWindow; }
    PrintActions *printActions() const { return m_print; }
    int functionDockWidth() const { return dockedWidth; }

    // The start-up form and splash, shown again for a change of database.
    void setStartupWindows(QWidget *form, QSplashScreen *splash);

public slots:
    // Fixes the function dock's width for its floating or docked state; while
    // docked the dock and the tool stack below the top dock are exactly as
    // wide as the top dock's page stack.
    void functionDockFChanged(bool floating);
    void functionDockLChanged(Qt::DockWidgetArea area);

    // A passing message in the status bar.
    void showMessage(const QString &message);

    void onPrint(Value v);
    void onPdf(Value v);
    void onPdf2(QList<QList<QString>> t);
    void onPdf3(RawMaterial m);

    // Hides the window and brings back the splash and the start-up form so
    // that the user can choose another database.
    void changeDatabase();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createStatusBar();
    void createSecondaryWindows();
    void setupGrid();
    void applyHighDpiSizes();
    // The window named `className` from the widget factory, bound and shown
    // and hidden by `action`; null (and the action disabled) when the class
    // is not registered.
    QWidget *createSecondaryWindow(const QString &className, QAction *action);

    Ui::MainWindow *ui = nullptr;
    QPointer<QWidget> serviceArea;
    QPointer<QWidget> stockWindow;
    QHash<QString, int> pages;
    QList<QAction *> columnSortActions;
    QList<QAction *> sortMenuFormulaActions;
    int dockedWidth = 0;
    QProgressBar *progressBar = nullptr;
    bool defaultFontSizesRecorded = false;
    bool firstShowDone = false;
    PrintActions *m_print = nullptr;
    QPointer<QWidget> startupForm;
    QPointer<QSplashScreen> startupSplash;
};
