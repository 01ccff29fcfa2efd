/*
 * Drives the stock window through real widgets: simulated clicks and keys go in, and the results
 * are read back from the widgets, from the stock database and from the lines of STOCKUSE.DAT. The
 * set-up fills a temporary directory with four materials and three formulas, hands both stores to
 * the program's global services and binds one window to its presenter. The test slots share that
 * window and its data and run in the order declared, so later ones build on earlier bookings and
 * selections. Dialogs are answered by a handler armed before the click that opens them, since a
 * modal dialog can hold up the click until it closes.
 */
#include "../StockTestSetup.h"
#include "AutoConnector.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "FakeMainWindow.h"
#include "KVFileDatabase.h"
#include "KVFileRMService.h"
#include "MaterialsModel.h"
#include "ModalAnswer.h"
#include "MeasureUnits.h"
#include "Currency.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "StockDataModel.h"
#include "StockDialog.h"
#include "StockFormula.h"
#include "StockGui.h"
#include "StockPresenter.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TextShownInFull.h"
#include "Value.h"
#include "ValueCatalogue.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QInputDialog>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Returns the repository's own entry rather than a copy, so a test can write `*global(name) = x`
// and the window reacts to the new value.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// Empty parts are dropped, so the final newline adds no extra entry and an index counts the
// non-empty lines from 0.
QStringList fileLines(const QString &path)
{
    return QString::fromUtf8(fileBytes(path)).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestStockGui : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Members are destroyed in reverse order, so the fake main window goes first, then the list
    // and both stores, and the temporary directory holding their files goes last.
    std::unique_ptr<KVFileRMService> materials;
    std::unique_ptr<KVFileDatabase> stock;
    std::unique_ptr<MaterialsModel> list;
    std::unique_ptr<FakeMainWindow> main;
    // Does not own the window: it turns null when the window is deleted, which cleanupTestCase
    // does by hand.
    QPointer<StockGui> window;

    QString stockDir() const { return dir.filePath("Stock"); }
    // Gives null if the registered object is not a StockPresenter. initTestCase verifies the
    // result once after binding, and the later tests use it without checking again.
    StockPresenter *presenter() const
    {
        return qobject_cast<StockPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("StockPresenter"));
    }
    // A wrong name or widget type aborts the whole run through qFatal, so callers can use the
    // result without a null check.
    template<class T = QWidget> T *find(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    // Unlike find, this returns null when nothing matches. It searches the window's own quantity
    // dialog, which can still be asked after it has been closed, as the last check of
    // quantityDialog does.
    template<class T = QWidget> T *inDialog(const char *name) const
    {
        return window->stockDialog()->findChild<T *>(QString::fromLatin1(name));
    }
    QPushButton *okButton() const
    {
        return inDialog<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok);
    }

    // Writes through the open materials service, so openMaterialsIn has to come first. The
    // returned record is reused as an ingredient and as an entry of the list model.
    RawMaterial add(qint64 id, const QString &name, double price, const QString &stockRef)
    {
        return saveStockMaterial(*materials, id, name, price, stockRef);
    }

    // Selects a material as a user would, by a click in the middle of its row. The whole text must
    // match, so "ROSE" does not pick "ROSE OXIDE". On a missing name QFAIL leaves just this
    // helper, and the calling test runs on with the failure recorded.
    void clickMaterial(const QString &name)
    {
        auto *view = find<QListView>("materials");
        QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data().toString() == name) {
                // Scrolling comes first because the rectangle of a row out of view lies outside
                // the viewport, and a click there would miss it.
                view->scrollTo(index);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(index).center());
                QCoreApplication::processEvents();
                return;
            }
        }
        QFAIL("no such material in the list");
    }

    // Finished formulas stay in the model as hidden rows, so rowCount alone would not show that
    // one has left the list.
    int shownFormulaRows() const
    {
        auto *view = find<QTableView>("formulasList");
        int shown = 0;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            shown += view->isRowHidden(row) ? 0 : 1;
        return shown;
    }

    // Reads the movements back from the database, so a booking counts once it has been stored,
    // whatever the grid shows.
    QList<StockInOut> booked(qint64 id)
    {
        StockInfo info;
        QList<StockInOut> moves;
        stock->readStockInfo(id, info, moves, 0.0);
        return moves;
    }

    // What a run of the quantity dialog showed when it opened.
    struct Run
    {
        QString title, reference, suffix;
        // The defaults for OK and the quantity are the opposite of what an opened dialog should
        // show (OK off, quantity 0), so values that were never read fail the comparison.
        bool priceShown = false, okEnabled = true;
        double quantity = -1;
    };

    // Presses the button; the dialog that opens is read, then `act` answers it.
    Run pressForDialog(const char *button, const std::function<void(StockDialog *)> &act)
    {
        // Filled by reference from the handler while the click below is being processed. If no
        // StockDialog turns up, the title becomes "(no dialog)" and a comparison of titles fails
        // with a readable text.
        Run run;
        bool opened = false;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<StockDialog *>(modal);
            if (!dialog) {
                // Another kind of dialog is closed too, otherwise the click would keep waiting on
                // it.
                modal->close();
                return;
            }
            opened = true;
            run.title = dialog->windowTitle();
            run.reference = inDialog<QLineEdit>("leReference")->text();
            // Visibility has to be read while the dialog is open, because the children of a hidden
            // dialog are reported as not visible.
            run.priceShown = inDialog<QWidget>("sbPrice")->isVisible()
                && inDialog<QWidget>("lblPrice")->isVisible();
            run.quantity = inDialog<QDoubleSpinBox>("sbQuantity")->value();
            run.suffix = inDialog<QDoubleSpinBox>("sbQuantity")->suffix();
            run.okEnabled = okButton()->isEnabled();
            act(dialog);
        });
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
        QCoreApplication::processEvents();
        if (!opened)
            run.title = QStringLiteral("(no dialog)");
        return run;
    }

    // Asks the database instead of the grid, which tells a stored edit from one that is merely
    // displayed.
    StockInfo storedInfo(qint64 id)
    {
        StockInfo info;
        QList<StockInOut> moves;
        stock->readStockInfo(id, info, moves, 0.0);
        return info;
    }

    // Goes to the grid's amount in the row, opens its editor with F2 and
    // types the text; Enter commits it.
    void typeIntoGrid(int row, const QString &text)
    {
        auto *view = find<QTableView>("stockData");
        const QModelIndex cell = view->model()->index(row, 0);
        view->scrollTo(cell);
        view->setFocus();
        view->setCurrentIndex(cell);
        QTest::keyClick(view, Qt::Key_F2);
        // The view creates its editor as a child of the viewport when editing starts, so it can be
        // looked up right after F2. A null here means that the cell did not open for editing.
        QDoubleSpinBox *editor = view->viewport()->findChild<QDoubleSpinBox *>();
        QVERIFY(editor);
        // The old amount is selected so that the typed text replaces it instead of being added to
        // its digits.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    double shownAmount(int row) const
    {
        return find<QTableView>("stockData")->model()->index(row, 0).data().toDouble();
    }

    void typeQuantity(const QString &text)
    {
        auto *spin = inDialog<QDoubleSpinBox>("sbQuantity");
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, text);
    }

private slots:
    // The order counts: values and directories first, then the stores, then the list, and the
    // window last, because creating and binding it may already use any of them.
    void initTestCase()
    {
        for (const CatalogueValue &value : fixedValueCatalogue())
            registerValue(QString::fromLatin1(value.name), value.startValue());
        QDir(dir.path()).mkpath("Stock");
        registerValue("StockDir", stockDir());
        registerValue("StockDocDir", dir.filePath("Docs"));

        // Fixes the unit and the rate, so the amounts and prices in the tests can be compared with
        // the numbers as entered.
        useGramsAtRateOne();
        materials = openMaterialsIn(dir.path());
        const QList<RawMaterial> records { add(1, "ROSE OXIDE", 9, "RO1"), add(2, "ROSE", 2.5, "R2"),
                                           add(3, "LINALOOL", 0.5, "L3"),
                                           add(4, "HEDIONE", 1.25, "H4") };
        stock = std::make_unique<KVFileDatabase>(QString(), stockDir(), QString(), QString());
        setKvDatabase(stock.get());

        // A fixed date keeps the records independent of the day the test runs.
        const QDateTime sent(QDate(2026, 3, 5), QTime(10, 30));
        QFile file(stockDir() + "/STOCKUSE.DAT");
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const StockFormula &f :
             { StockFormula("ROSE.12", { { records[2], 10 }, { records[3], 20 } }, sent, false,
                            false, QDateTime(), QString(), 0),
               StockFormula("ROSE.11", { { records[2], 3 } }, sent.addDays(-1), true, false, sent,
                            QString(), 0),
               StockFormula("LILY.2", { { records[3], 4 } }, sent.addDays(1), false, false,
                            QDateTime(), QString(), 0) })
            file.write(f.toLine().toUtf8() + '\n');
        file.close();

        // The window gets this model by its address, stored as a number in the MaterialsList
        // value. The model must therefore stay alive for as long as the window does, and the
        // changes made to it here reach the window.
        list = std::make_unique<MaterialsModel>();
        list->setMaterials(records);
        *global("MaterialsList") = quint64(quintptr(list.get()));

        // The main presenter's command, as the program has it before the window is bound.
        (*Singleton<CommandRepository>::instance())[QStringLiteral("MaterialsFilter")];
        main = std::make_unique<FakeMainWindow>();
        window = qobject_cast<StockGui *>(
            Singleton<Factory<QWidget>>::instance()->create("StockGui", main.get()));
        QVERIFY(window);
        // Connects the window to its presenter, and presenter() can be relied on only after this
        // call.
        Singleton<AutoConnector>::instance()->uiConnector(window, true);
        QVERIFY(presenter());
        // The formula list is filled after a delay. Making it short keeps the run quick, and the
        // tests still wait for the rows with QTRY_COMPARE.
        presenter()->setPendingListDelay(1);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
        presenter()->onStockDir(QString());
        QCoreApplication::processEvents();
    }

    void cleanupTestCase()
    {
        // The window goes while the stores still exist. After that the global pointers are
        // cleared, so they do not outlast the stores, which are destroyed with this object.
        delete window;
        setKvDatabase(nullptr);
        setRmService(nullptr);
    }

    // The four rows are the four records saved in initTestCase, which shows that the list reached
    // the view through the binding.
    void formIsBound()
    {
        QCOMPARE(window->objectName(), QStringLiteral("Stock"));
        QCOMPARE(window->minimumSize(), QSize(780, 400));
        QCOMPARE(find<QListView>("materials")->model()->rowCount(), 4);
        QVERIFY(!window->windowIcon().isNull());
        QVERIFY(!find<QPushButton>("btnLoadAll")->icon().isNull());
    }

    void quantityDialog()
    {
        clickMaterial("ROSE");
        QCOMPARE(qint64(presenter()->material().Id), qint64(2));
        QCOMPARE(find<QLineEdit>("material")->text(), QStringLiteral("ROSE"));
        // The search field shows the choice without narrowing the list.
        QCOMPARE(find<QListView>("materials")->model()->rowCount(), 4);

        Run in = pressForDialog("btnIn", [this](StockDialog *dialog) {
            typeQuantity("12.5");
            // If OK stayed disabled, clicking it would leave the dialog open and the test hanging.
            // Rejecting instead ends the dialog, and the missing booking then fails the test
            // below.
            if (okButton()->isEnabled())
                QTest::mouseClick(okButton(), Qt::LeftButton);
            else
                dialog->reject();
        });
        QCOMPARE(in.title, QStringLiteral("Stock In"));
        QVERIFY(in.priceShown);
        QCOMPARE(in.reference, QStringLiteral("Order No."));
        // The dialog opens at quantity 0 with OK off. Typing 12.5 switches OK on, and exactly that
        // amount is booked, with the default reference.
        QCOMPARE(in.quantity, 0.0);
        QVERIFY(!in.okEnabled);
        QCOMPARE(in.suffix, QStringLiteral(" grams"));
        QCOMPARE(booked(2).size(), 1);
        QCOMPARE(booked(2).at(0).stockIn(), 12.5);
        QCOMPARE(booked(2).at(0).reference(), QStringLiteral("Order No."));
        QCOMPARE(find<QTableView>("inOutGrid")->model()->rowCount(), 1);

        // A second press opens the dialog again; Cancel books nothing.
        Run again = pressForDialog("btnIn", [this](StockDialog *) {
            typeQuantity("3");
            QTest::mouseClick(inDialog<QDialogButtonBox>("buttonBox")->button(
                                  QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        QCOMPARE(again.title, QStringLiteral("Stock In"));
        // OK is off again at the second opening, so the 12.5 typed the first time does not carry
        // over.
        QVERIFY(!again.okEnabled);
        QCOMPARE(booked(2).size(), 1);

        // Noted inside the handler and checked after it. A failing QVERIFY in the lambda would
        // return before reject() and leave the dialog open.
        bool emptyDisables = false, oneCharEnables = false;
        Run out = pressForDialog("btnOut", [&](StockDialog *dialog) {
            typeQuantity("2");
            auto *reference = inDialog<QLineEdit>("leReference");
            reference->selectAll();
            QTest::keyClick(reference, Qt::Key_Delete);
            emptyDisables = !okButton()->isEnabled();
            QTest::keyClicks(reference, "7");
            oneCharEnables = okButton()->isEnabled();
            dialog->reject();
        });
        // Taking stock out hides the price and suggests another reference. The quantity of 2 is
        // valid throughout, so the reference alone decides here whether OK is enabled: off when
        // empty, on with the single character "7".
        QCOMPARE(out.title, QStringLiteral("Stock Out"));
        QVERIFY(!out.priceShown);
        QCOMPARE(out.reference, QStringLiteral("W/S No."));
        QVERIFY(emptyDisables);
        QVERIFY(oneCharEnables);
        QCOMPARE(booked(2).size(), 1);

        // The unit is shared by the whole program, so it is put back to grams before any
        // comparison can leave the test early.
        Singleton<MeasureUnits>::instance()->setDisplayedUnit(QStringLiteral("kg"));
        Run kilos = pressForDialog("btnOut", [](StockDialog *dialog) { dialog->reject(); });
        Singleton<MeasureUnits>::instance()->setDisplayedUnit(QStringLiteral("g"));
        QCOMPARE(kilos.suffix, QStringLiteral(" kilograms"));
        QCOMPARE(inDialog<QWidget>("sbQuantity")->statusTip(),
                 QStringLiteral("Quantity in grams (10 Kgs = 10000)"));
    }

    void pendingFormulas()
    {
        auto *view = find<QTableView>("formulasList");
        QTRY_COMPARE(view->model()->rowCount(), 3);
        // All three formulas are in the model, but ROSE.11 is hidden, which leaves ROSE.12 and
        // LILY.2.
        QCOMPARE(shownFormulaRows(), 2);

        int row = -1;
        // The row is looked up by name because the view's order need not be that of the file.
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data().toString() == "LILY.2")
                row = r;
        QVERIFY(row >= 0);
        const QModelIndex cell = view->model()->index(row, 1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QCoreApplication::processEvents();
        // A click on one cell selects the whole row, so the number of selected cells equals the
        // number of columns.
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), view->model()->columnCount());
        // A double click, which often starts editing in a table, must not open an editor in this
        // list.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QVERIFY(view->viewport()->findChildren<QLineEdit *>().isEmpty());
        QVERIFY(find<QPushButton>("pushButton_8")->isEnabled());
        QVERIFY(find<QLineEdit>("leFormula")->text().startsWith("LILY.2 W/S"));

        // An edit of the grid not yet followed by another selection is kept
        // by the removal, which reloads the material on show.
        QCOMPARE(qint64(presenter()->material().Id), qint64(2));
        typeIntoGrid(StockDataModel::OnOrderRow, "777");
        QCOMPARE(shownAmount(StockDataModel::OnOrderRow), 777.0);

        // Remove with the default answer.
        QString caption;
        whenModal([&](QWidget *modal) {
            caption = modal->windowTitle();
            // Accepting the input dialog untouched takes the answer it proposes, which is the
            // "Formula Not Made" looked for in the file below.
            if (auto *input = qobject_cast<QInputDialog *>(modal))
                input->accept();
            else
                modal->close();
        });
        QTest::mouseClick(find<QPushButton>("pushButton_8"), Qt::LeftButton);
        QTRY_VERIFY(!caption.isEmpty());
        QCOMPARE(caption, QStringLiteral("Remove LILY.2 from Pending File"));
        QTRY_COMPARE(shownFormulaRows(), 1);
        // LILY.2 keeps its place as the third line. Removal rewrites the line with the mark "&!"
        // and the reason instead of deleting it, so the indexes of the other lines stay valid.
        const QString removed = fileLines(stockDir() + "/STOCKUSE.DAT").at(2);
        QVERIFY2(removed.startsWith("&!") && removed.contains("Formula Not Made"),
                 qPrintable(removed));
        // Both sides are checked: the edit reached the database, and the reload after the removal
        // did not put an older amount back in the grid.
        QCOMPARE(storedInfo(2).onOrder(), 777.0);
        QCOMPARE(shownAmount(StockDataModel::OnOrderRow), 777.0);

        // With HEDIONE on show and edited, confirm the batch of ROSE: the
        // edit is kept, and the window names the batch it now shows.
        clickMaterial("HEDIONE");
        QCOMPARE(find<QLabel>("label")->text(), QStringLiteral("HEDIONE"));
        typeIntoGrid(StockDataModel::OnOrderRow, "555");

        // Confirm the other one.
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data().toString() == "ROSE.12")
                row = r;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
        QCoreApplication::processEvents();
        whenModal([](QWidget *modal) {
            // A message box reports the button that was clicked, so Yes is clicked here instead of
            // calling accept().
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                box->button(QMessageBox::Yes)->click();
            else
                modal->close();
        });
        QTest::mouseClick(find<QPushButton>("pushButton_7"), Qt::LeftButton);
        QTRY_COMPARE(shownFormulaRows(), 0);
        // ROSE.12 is the first line, and a confirmed formula is marked "&&" where a removed one
        // has "&!".
        QVERIFY(fileLines(stockDir() + "/STOCKUSE.DAT").at(0).startsWith("&&"));
        // One movement for each ingredient, 3 and 4. ROSE had the stock-in of 12.5 from
        // quantityDialog and now has the batch as well, which makes 2.
        QCOMPARE(booked(3).size(), 1);
        QCOMPARE(booked(4).size(), 1);
        QCOMPARE(booked(2).size(), 2); // the batch taken into ROSE, not ROSE OXIDE
        QVERIFY(booked(1).isEmpty());
        QCOMPARE(storedInfo(4).onOrder(), 555.0);
        QCOMPARE(storedInfo(2).onOrder(), 777.0);

        // Confirming moves the window from HEDIONE (4) to the batch's material (2). The name,
        // reference, price, search field and grid must all follow, or the next booking would go to
        // a material other than the one named.
        QCOMPARE(qint64(presenter()->material().Id), qint64(2));
        QCOMPARE(find<QLabel>("label")->text(), QStringLiteral("ROSE"));
        QCOMPARE(find<QLabel>("label_2")->text(), QStringLiteral("R2"));
        QCOMPARE(find<QLabel>("label_4")->text(), QStringLiteral("2.5000"));
        QCOMPARE(find<QLineEdit>("material")->text(), QStringLiteral("ROSE"));
        QCOMPARE(shownAmount(StockDataModel::OnOrderRow), 777.0);
        // A stock-in now goes to ROSE, the material named.
        pressForDialog("btnIn", [this](StockDialog *) {
            typeQuantity("4");
            QTest::mouseClick(okButton(), Qt::LeftButton);
        });
        // ROSE goes from 2 movements to 3, while HEDIONE keeps the single one from the batch.
        QCOMPARE(booked(2).size(), 3);
        QCOMPARE(booked(4).size(), 1);
    }

    // The edits in pendingFormulas were followed by a removal or a confirmation. Here the database
    // is read straight after Enter, with no further action that could have stored the amount.
    void gridEditIsStoredAtOnce()
    {
        clickMaterial("LINALOOL");
        typeIntoGrid(StockDataModel::MinimumStockLevelRow, "250");
        // Nothing else happens: quitting now loses nothing.
        QCOMPARE(storedInfo(3).minimumStockLevel(), 250.0);
        QCOMPARE(shownAmount(StockDataModel::MinimumStockLevelRow), 250.0);
    }

    void displayScale_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QList<int>>("widths"); // Date, In, Out, Price, Waste
        QTest::newRow("96") << 96.0 << QList<int> { 100, 48, 48, 58, 52 };
        // The widths follow from the 96 dpi row times about 2.1, with fractions dropped: 58 * 2.1
        // = 121.8 gives 121, and 52 * 2.1 = 109.2 gives 109. The 250 dpi row corresponds to a
        // factor of 2.5.
        QTest::newRow("150") << 150.0 << QList<int> { 210, 100, 100, 121, 109 };
        QTest::newRow("250") << 250.0 << QList<int> { 250, 120, 120, 145, 130 };
    }

    void displayScale()
    {
        QFETCH(double, dpi);
        QFETCH(QList<int>, widths);
        window->setDisplayScale(StockGui::displayScaleFor(dpi));
        auto *grid = find<QTableView>("inOutGrid");
        // The widths are copied before the scale goes back to 1.0, so a failed comparison does not
        // leave the shared window enlarged for the tests that follow.
        const QList<int> shown { grid->columnWidth(0), grid->columnWidth(1), grid->columnWidth(2),
                                 grid->columnWidth(3), grid->columnWidth(4) };
        window->setDisplayScale(1.0);
        QCOMPARE(shown, widths);
    }

    void summaryAndSynonyms()
    {
        *global("StockDocDir") = QStringLiteral("C://Stock//Docs");
        QVERIFY(find<QPushButton>("btnSummary")->statusTip().endsWith("C:/Stock/Docs"));

        // No file at the path: nothing is reported. A written summary is
        // reported with its path and buttons to open it.
        QString title, message, path;
        bool canOpen = false;
        // One handler is armed for both steps. The title must still be empty after the path
        // without a file, and is filled once the written file is announced.
        whenModal([&](QWidget *modal) {
            title = modal->windowTitle();
            if (auto *label = modal->findChild<QLabel *>("lblMessage"))
                message = label->text();
            if (auto *label = modal->findChild<QLabel *>("lblFilePath"))
                path = label->text();
            if (auto *open = modal->findChild<QPushButton *>("btnOpenFile"))
                canOpen = open->isEnabled();
            modal->close();
        });
        *global("StockSummaryFile") = dir.filePath("Docs/none.csv");
        // Gives a wrongly opened dialog time to appear. There is no event to wait for when nothing
        // should happen.
        QTest::qWait(50);
        QCOMPARE(title, QString());

        QVERIFY(QDir().mkpath(dir.filePath("Docs")));
        const QString written = dir.filePath("Docs/summary.csv");
        // The file is written and closed before its path is assigned, so the path names an
        // existing file by the time the window reacts to it.
        QFile file(written);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Name;Stock\n");
        file.close();
        *global("StockSummaryMessage") = QStringLiteral("Summary written:");
        *global("StockSummaryFile") = written;
        QTRY_COMPARE(title, QStringLiteral("Summary of the stock"));
        QCOMPARE(message, QStringLiteral("Summary written:"));
        QCOMPARE(path, written);
        QVERIFY(canOpen);

        auto *button = find<QPushButton>("btnSynonym");
        const QSize before = window->size();
        // Toggled twice, so the test works from either starting state. The switch changes the
        // width by one pixel in one direction and back in the other, and leaves the height alone.
        button->setChecked(!button->isChecked());
        const QSize toggled = window->size();
        button->setChecked(!button->isChecked());
        QCOMPARE(toggled.height(), before.height());
        QCOMPARE(qAbs(toggled.width() - before.width()), 1);
        QCOMPARE(window->size(), before);
        QCOMPARE(find<QWidget>("textEdit")->isVisible(), button->isChecked());

        // A size below the minimum of 780 by 400 is asked for, and the window must not shrink past
        // it.
        window->resize(300, 200);
        QVERIFY(window->width() >= 780 && window->height() >= 400);
    }

    // However the window goes, it comes back at the size and place it had.
    void geometryKeptHoweverItGoes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "close";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("main window's action") << "hide";
    }
    void geometryKeptHoweverItGoes()
    {
        QFETCH(QString, how);
        auto settings = [] { return Singleton<BrelvikConfig>::instance()->settings(); };
        // Stored entries are removed first, so finding the geometry later proves that this way of
        // leaving wrote it.
        settings()->remove("Stock_geometry");
        settings()->remove("Stock_position");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Each way gets its own width: "close" 950, "escape" 960 and "hide" 940. A size left over
        // from another row would not match.
        const QSize size(900 + 10 * how.size(), 600);
        window->resize(size);
        window->move(70, 40);
        QTRY_COMPARE(window->size(), size);
        bool finished = false;
        // Closing and Escape end the dialog and emit finished(), while hiding it directly does
        // not. Geometry saved on that signal alone would thus be missed in the "hide" case.
        auto connection = connect(window, &QDialog::finished, this, [&] { finished = true; });
        if (how == "close")
            window->close();
        else if (how == "escape")
            QTest::keyClick(window, Qt::Key_Escape);
        else
            window->setVisible(false);
        disconnect(connection);
        QVERIFY(!window->isVisible());
        QCOMPARE(finished, how != "hide");
        QVERIFY(settings()->contains("Stock_geometry"));

        // A second window restores the saved geometry when it is created, without being shown. It
        // is declared after its main window and so destroyed before it, which avoids a double
        // deletion if it is a child of that window.
        FakeMainWindow other;
        std::unique_ptr<QWidget> again(Singleton<Factory<QWidget>>::instance()->create("StockGui", &other));
        QCOMPARE(again->size(), size);
        QCOMPARE(again->pos(), window->pos());
        // The shared window is shown again because the tests that follow use it.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Opened for the first time, the window shows its status line's hint in
    // full, and a longer one too.
    void firstOpeningShowsTheContent()
    {
        auto settings = [] { return Singleton<BrelvikConfig>::instance()->settings(); };
        // Without stored entries the window has to choose its own size, as on a first start.
        settings()->remove("Stock_geometry");
        settings()->remove("Stock_position");
        FakeMainWindow other;
        std::unique_ptr<QWidget> fresh(Singleton<Factory<QWidget>>::instance()->create("StockGui", &other));
        fresh->show();
        QVERIFY(QTest::qWaitForWindowExposed(fresh.get()));
        auto *status = fresh->findChild<QLabel *>("statusText");
        QVERIFY(status);
        // The layout may settle after the window is exposed, so the check is repeated until it
        // holds. On failure the label's size is printed.
        QTRY_VERIFY2(textShownInFull(status),
                     qPrintable(QString("%1 x %2").arg(status->width()).arg(status->height())));
        // The doubled text may need more room, so the label has to adapt while the window is
        // already open.
        status->setText(status->text() + " " + status->text());
        QTRY_VERIFY2(textShownInFull(status),
                     qPrintable(QString("%1 x %2").arg(status->width()).arg(status->height())));
    }

    void reloadedListHidesBinAndMarks()
    {
        auto *view = find<QListView>("materials");
        // The extra letter narrows the list, which gives the reload a filter to undo.
        QTest::keyClicks(find<QLineEdit>("material"), "X");
        QVERIFY(view->model()->rowCount() < 4);
        // The model is shared with the window, but these changes are judged only after the
        // MaterialsFilter command has run.
        list->material(list->indexOfId(4)).Hidden = true; // HEDIONE in the recycle bin
        list->setData(list->indexOfId(3), true, MaterialsModel::MarkRole); // LINALOOL marked
        (*Singleton<CommandRepository>::instance())[QStringLiteral("MaterialsFilter")]->execute();
        // All four rows are back in the model, so the search text no longer narrows it. The binned
        // and the marked material are left out by hiding their rows in the view.
        QCOMPARE(view->model()->rowCount(), 4);
        QStringList shown;
        for (int row = 0; row < 4; ++row)
            if (!view->isRowHidden(row))
                shown << view->model()->index(row, 0).data().toString();
        // The names come in alphabetical order, although ROSE OXIDE has the lower id and was added
        // first.
        QCOMPARE(shown, QStringList({ "ROSE", "ROSE OXIDE" }));
        list->material(list->indexOfId(4)).Hidden = false;
        list->clearMarks();
    }
};

// The generated moc file is included at the end because the Q_OBJECT class is defined in this
// source file and not in a header.
BRELVIK_TEST_MAIN(TestStockGui)
#include "tst_stockgui.moc"
