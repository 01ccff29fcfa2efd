// The memo, search and full material data pages inside the real main window,
// over its main presenter, formula grid and materials list.

#include "Command.h"
#include "CommandRepository.h"
#include "FormulaGridModel.h"
#include "LogCapture.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "ModalAnswer.h"
#include "MaterialsModel.h"
#include "PrefixTranslator.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestMaterials.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The value the running program itself uses under this name, not a copy: assigning to the result
// changes the program's state. The pointer from the repository is used without a test, so the name
// must be one it knows.
Value &global(const QString &name)
{
    return *(*Singleton<ValueRepository>::instance())[name];
}

// Like global(), but for the program's commands, which the tests run or switch without going
// through a menu.
Command &globalCommand(const QString &name)
{
    return *(*Singleton<CommandRepository>::instance())[name];
}

// Searches all descendants and returns null if none fits. Names such as "textEdit" and "label"
// occur on more than one page of the window, so callers pass the page as parent wherever the name
// alone could find the wrong widget.
template<class T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

// The cases share one window, and with it the grid, the list and the global values. Each therefore
// sets up its own contents first, by fillGrid() or setMaterials(), and relies on nothing that an
// earlier case has left.
class TestInfoPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void memoShowsTheColumnOnDisplay();
    void memoStaysWithItsColumn();
    void memoTypedIsNotLostInItsOwnColumn();
    void pdfOfTheFormulaOnDisplay();
    void memoLowerBoxesAreReadOnly();
    void memoCaptionAfterALanguageChange();
    void searchHidesTheMarkedRows();
    void dataPageShowsTheCurrentMaterial();
    void screenshot();

private:
    // The window, built once: the presenters that its form makes live as
    // long as the program, as in the program itself.
    MainWindow *shownWith(const char *pageAction);
    // The model is taken from the view of the real window, so the tests change the very grid that
    // its presenter works on.
    FormulaGridModel *grid() const
    {
        return qobject_cast<FormulaGridModel *>(child<QTableView>(m_window.get(), "tableView")->model());
    }
    // The list shows a proxy, which filters or orders; the materials themselves are set on the
    // model behind it. Null if either model is of another type.
    MaterialsModel *materials() const
    {
        auto *proxy = qobject_cast<QAbstractProxyModel *>(m_window->materialsListModel());
        return proxy ? qobject_cast<MaterialsModel *>(proxy->sourceModel()) : nullptr;
    }
    // Clicks the cell of formula column c (1 to 10) in the given row.
    void clickColumn(int c, int row = 0);
    // Two formulas in columns 1 and 2 over three materials; column 3 empty.
    void fillGrid();
    QStringList memoTexts() const;

    // Declared before the window, and so destroyed after it: the program's folder outlives the
    // window that works in it.
    QTemporaryDir m_program;
    std::unique_ptr<MainWindow> m_window;
};

// The program's parts must stand before the window is built, because the window's form makes
// presenters that work with them. FirstTime is emptied before the window first appears.
void TestInfoPages::initTestCase()
{
    MainWindowFixture::constructProgram(m_program.path());
    MainWindowFixture::normalScreen();
    global("FirstTime") = QString();
    m_window = MainWindowFixture::shown();
}

void TestInfoPages::init()
{
    // No question about importing an old installation.
    global("FirstTime") = QString();
    MainWindowFixture::stopImportOffer(m_window.get());
}

void TestInfoPages::cleanupTestCase()
{
    // The window is closed here, while the application is still running, and what its closing sets
    // off gets time to finish before the test ends.
    m_window.reset();
    MainWindowFixture::settleAfterClose();
}

// Switches the page by triggering the window's own action. The return value is the window, not the
// page, so a test that depends on the page being up checks its visibility itself.
MainWindow *TestInfoPages::shownWith(const char *pageAction)
{
    child<QAction>(m_window.get(), pageAction)->trigger();
    return m_window.get();
}

void TestInfoPages::clickColumn(int c, int row)
{
    auto *view = child<QTableView>(m_window.get(), "tableView");
    // Formula columns count from 1 and stand behind other columns of the table, hence the offset.
    const QModelIndex index = view->model()->index(row, c + FormulaGridModel::FormulaColumnOffset);
    // A cell outside the view has no visible spot to click, so it is scrolled in before its
    // rectangle is asked for.
    view->scrollTo(index);
    // Item views receive the mouse on their viewport, and visualRect() is in the viewport's
    // coordinates as well.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

void TestInfoPages::fillGrid()
{
    FormulaGridModel *g = grid();
    QVERIFY(g);
    g->removeRows(0, g->rowCount());
    // All columns are cleared, names and memos alike, since an earlier case may have left some
    // behind. Columns 3 and up stay that way.
    for (int c = 1; c <= FormulaGridModel::FormulaColumns; ++c)
        g->setFormulaName(c, QString(), QString(), QString(), false);
    RawMaterial rose = makeTestMaterial(7, "Rose oxide");
    rose.OdourDescription = "green rosy";
    // makeRow() takes the material, the formula column and the quantity. Column 1 thus gets 12 of
    // material 7 and 40 of material 9, 52 in all, and column 2 gets 30 of material 8.
    g->insertRow(0, g->makeRow(rose, 1, 12.0));
    g->insertRow(1, g->makeRow(makeTestMaterial(8, "Vanillin"), 2, 30.0));
    g->insertRow(2, g->makeRow(makeTestMaterial(9, "Linalool"), 1, 40.0));
    g->setFormulaName(1, "ROSE", "ROS00042", "first memo", false);
    g->setFormulaName(2, "LILY", "LIL00007", "second memo", false);
    g->calculateParameters();
    // The grid was filled behind the presenter's back: one click shows
    // column 1, and the memos are put back as they were.
    clickColumn(1);
    g->setFormulaMemo(1, "first memo");
    g->setFormulaMemo(2, "second memo");
    // The global value follows the text box, as memoStaysWithItsColumn() checks, so it has to
    // agree with the memo just put back into column 1.
    global("FormulaMemo") = QString("first memo");
}

// Gives the caption, the memo that can be typed, and then the three completed texts. The order
// matters, because the callers pick the texts by position.
QStringList TestInfoPages::memoTexts() const
{
    QWidget *memo = m_window->findChild<QWidget *>("Memo");
    return { child<QLabel>(memo, "label_4")->text(), child<QTextEdit>(memo, "textEdit_4")->toPlainText(),
             child<QTextEdit>(memo, "textEdit")->toPlainText(),
             child<QTextEdit>(memo, "textEdit_2")->toPlainText(),
             child<QTextEdit>(memo, "textEdit_3")->toPlainText() };
}

void TestInfoPages::memoShowsTheColumnOnDisplay()
{
    QVERIFY(shownWith("acMemo"));
    QWidget *memo = m_window->findChild<QWidget *>("Memo");
    QVERIFY(memo);
    QVERIFY(memo->isVisible());
    fillGrid();

    // fillGrid() leaves column 1 on display, so going to column 2 first makes sure that there is a
    // change to see.
    clickColumn(2);
    QStringList shown = memoTexts();
    // The caption joins the name and the code that fillGrid() gave to the column.
    QCOMPARE(shown.at(0), QString("LILY: LIL00007"));
    QCOMPARE(shown.at(1), QString("second memo"));
    // The completed texts are the presenter's, as it wrote them.
    QCOMPARE(shown.at(2), global("MemoDescription").toString());
    QCOMPARE(shown.at(3), global("MemoSuggestedP").toString());
    QCOMPARE(shown.at(4), global("MemoSuggestedF").toString());
    // Without this, the comparison with the presenter's text would also pass if both were empty.
    QVERIFY(!shown.at(2).isEmpty());

    clickColumn(1);
    shown = memoTexts();
    QCOMPARE(shown.at(0), QString("ROSE: ROS00042"));
    QCOMPARE(shown.at(1), QString("first memo"));
    QCOMPARE(shown.at(2), global("MemoDescription").toString());

    // A column without a formula keeps what was shown.
    clickColumn(3);
    // All five texts must stay those of column 1, the caption included.
    QCOMPARE(memoTexts(), shown);
}

void TestInfoPages::memoStaysWithItsColumn()
{
    QVERIFY(shownWith("acMemo"));
    fillGrid();
    auto *edit = child<QTextEdit>(m_window->findChild<QWidget *>("Memo"), "textEdit_4");

    clickColumn(1);
    // With everything selected, the first key replaces the old memo.
    edit->selectAll();
    QTest::keyClicks(edit, "smells of roses");
    // The typed text reaches the global value with the keys, before the column is left. It is the
    // way back through column 2 that shows it has been stored with column 1.
    QCOMPARE(global("FormulaMemo").toString(), QString("smells of roses"));
    clickColumn(2);
    QCOMPARE(edit->toPlainText(), QString("second memo"));
    clickColumn(1);
    QCOMPARE(edit->toPlainText(), QString("smells of roses"));
    QCOMPARE(grid()->formulaMemo(1), QString("smells of roses"));

    // Typed while an empty column is selected, the memo is still column 1's.
    clickColumn(3);
    // Typing goes in at the cursor, which has to stand behind the existing text first.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, ", soft");
    // From one empty column to another and then to a filled one: neither empty column may receive
    // the memo, and column 2 must not either.
    clickColumn(4);
    clickColumn(2);
    QCOMPARE(edit->toPlainText(), QString("second memo"));
    QCOMPARE(grid()->formulaMemo(3), QString());
    QCOMPARE(grid()->formulaMemo(4), QString());
    clickColumn(1);
    QCOMPARE(edit->toPlainText(), QString("smells of roses, soft"));
    QCOMPARE(grid()->formulaMemo(2), QString("second memo"));
}

void TestInfoPages::memoTypedIsNotLostInItsOwnColumn()
{
    QVERIFY(shownWith("acMemo"));
    fillGrid();
    auto *edit = child<QTextEdit>(m_window->findChild<QWidget *>("Memo"), "textEdit_4");

    // A memo read from a file with Windows line ends is shown, not edited:
    // looking at the columns changes neither memo nor the modified mark.
    grid()->setFormulaMemo(2, "second memo\r\nwith two lines");
    // Cleared after the setup, so that the mark can only come from the clicks that follow.
    grid()->setModified(false);
    clickColumn(2);
    QCOMPARE(edit->toPlainText(), QString("second memo\nwith two lines"));
    clickColumn(1);
    QCOMPARE(grid()->formulaMemo(2), QString("second memo\r\nwith two lines"));
    QVERIFY(!grid()->isModified());

    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    // Return is typed as a key of its own; it arrives in the memo as "\n".
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "top coat");
    // Another quantity of the same formula.
    clickColumn(1, 2);
    QCOMPARE(edit->toPlainText(), QString("first memo\ntop coat"));
    QCOMPARE(grid()->formulaMemo(1), QString("first memo\ntop coat"));
    QVERIFY(grid()->isModified()); // Exit offers to save the typed memo

    // A change of the formula shows its figures again, and its memo with them.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, ", two layers");
    const double total = grid()->total(1);
    // Raises the quantity of the third material from 40 to 41, so the total of column 1 goes up by
    // 1, from 52 to 53. The memo typed just before has not been stored by a click yet and must
    // survive the figures being shown again.
    QVERIFY(grid()->setData(grid()->index(2, 1 + FormulaGridModel::FormulaColumnOffset), 41.0, Qt::EditRole));
    // Waits until the new total is there, as the checks after it are about the state that follows
    // the change.
    QTRY_COMPARE(grid()->total(1), total + 1);
    QCOMPARE(edit->toPlainText(), QString("first memo\ntop coat, two layers"));
    // The memo must also be in the formula record itself, not just in what formulaMemo() returns.
    QCOMPARE(QString(grid()->formula(1).Memo), QString("first memo\ntop coat, two layers"));
    // Column 2 has been looked at but never typed in, so it still has its original line ends.
    QCOMPARE(grid()->formulaMemo(2), QString("second memo\r\nwith two lines"));
}

// From the menu command to the file: the amount question, the file dialog
// and the stock-use log, with the memo just typed.
void TestInfoPages::pdfOfTheFormulaOnDisplay()
{
    QVERIFY(shownWith("acMemo"));
    fillGrid();
    auto *edit = child<QTextEdit>(m_window->findChild<QWidget *>("Memo"), "textEdit_4");
    clickColumn(1);
    edit->moveCursor(QTextCursor::End);
    // Typed and not followed by a click on any column: the document has to include it all the
    // same.
    QTest::keyClicks(edit, " for the show");

    const QDir stock(global("StockDir").toString());
    QVERIFY(QDir().mkpath(stock.path()));
    // Log and counter are removed so that their absence after the cancelled round means something,
    // and so that the second round starts counting at 0.
    QFile::remove(stock.filePath("STOCKUSE.DAT"));
    QFile::remove(stock.filePath("WSCount.dat"));
    QTemporaryDir out;
    // The file dialog starts in this folder, so the bare file name given later ends up here and
    // not in a folder of the user.
    global("LastSaveDirectory") = out.path();

    {
        // The answers have to be in place before the command runs, because it waits in its
        // dialogs. The block ends both before the next round sets up its own.
        ModalAnswer<QInputDialog> amount([](QInputDialog *dialog) { dialog->accept(); });
        // The amount is accepted and the file refused, so the command gets as far as the finished
        // document but writes nothing.
        ModalAnswer<QFileDialog> cancel([](QFileDialog *dialog) { dialog->reject(); });
        globalCommand("PdfFormulaMono1").execute();
        QVERIFY(amount.seen());
        QVERIFY(cancel.seen());
    }
    QVERIFY(global("Pdf").toString().contains("first memo for the show"));
    // A cancelled file is no batch: neither the log nor the counter may be written.
    QVERIFY(!stock.exists("STOCKUSE.DAT"));
    QVERIFY(!stock.exists("WSCount.dat"));

    {
        ModalAnswer<QInputDialog> amount([](QInputDialog *dialog) { dialog->accept(); });
        ModalAnswer<QFileDialog> save([](QFileDialog *dialog) {
            // "fileNameEdit" is the name field of Qt's own file dialog. The name has no ending,
            // yet the file is expected as "rose batch.pdf".
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText("rose batch");
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base class is virtual and still runs the file dialog's own version.
            static_cast<QDialog *>(dialog)->accept();
        });
        // The batch that came out is the formula's material at once: no
        // question follows the file.
        ModalAnswer<QMessageBox> question([](QMessageBox *box) { box->reject(); });
        globalCommand("PdfFormulaMono1").execute();
        QVERIFY(amount.seen());
        QVERIFY(save.seen());
        QTRY_VERIFY(stock.exists("STOCKUSE.DAT"));
        // Gives a question that comes after the log entry the time to appear before its absence is
        // checked.
        QTest::qWait(200);
        QVERIFY(!question.seen());
    }
    // The size of a missing file is 0, so this covers both that the file exists and that it has
    // contents.
    QVERIFY(QFileInfo(out.filePath("rose batch.pdf")).size() > 0);
    QFile log(stock.filePath("STOCKUSE.DAT"));
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    // The line break at the end of the log would leave an empty last piece, which is skipped so
    // that the pieces can be counted as entries.
    const QStringList logged = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // One batch, one line. In it the counter stands at characters 9 to 12, and the materials
    // follow as id and amount: 7 with 12 and 9 with 40. Material 8 belongs to column 2 and is not
    // among them.
    QCOMPARE(logged.size(), 1);
    // The first batch, counter 0, with both materials of the formula.
    QVERIFY2(logged.at(0).mid(9, 4) == ".000" && logged.at(0).contains("#7=12.0000#9=40.0000"),
             qPrintable(logged.at(0)));
}

void TestInfoPages::memoLowerBoxesAreReadOnly()
{
    QVERIFY(shownWith("acMemo"));
    fillGrid();
    clickColumn(1);
    QWidget *memo = m_window->findChild<QWidget *>("Memo");
    QVERIFY(!child<QTextEdit>(memo, "textEdit_4")->isReadOnly());
    // The flag alone is not enough for this test: each box also gets real keys, and its text must
    // come through unchanged. In a box that took them, five letters less one Backspace would
    // remain.
    for (const char *name : { "textEdit", "textEdit_2", "textEdit_3" }) {
        auto *box = child<QTextEdit>(memo, name);
        QVERIFY(box->isReadOnly());
        const QString before = box->toPlainText();
        box->setFocus();
        QTest::keyClicks(box, "typed");
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->toPlainText(), before);
    }
}

void TestInfoPages::memoCaptionAfterALanguageChange()
{
    QVERIFY(shownWith("acMemo"));
    fillGrid();
    clickColumn(1);
    auto *caption = child<QLabel>(m_window->findChild<QWidget *>("Memo"), "label_4");
    QCOMPARE(caption->text(), QString("ROSE: ROS00042"));

    // Covers just the texts of the memo page. The caption and a fixed label are compared, as the
    // caption is the one that the presenter also writes.
    PrefixTranslator translator("Memo", "[de]");
    QCoreApplication::installTranslator(&translator);
    // Setting the form's texts again replaces the formula's title by the caption's default. The
    // change is waited for, as it reaches the page through the event loop.
    QTRY_COMPARE(caption->text(), QString("[de] Memo:"));
    QCOMPARE(child<QLabel>(m_window->findChild<QWidget *>("Memo"), "label_3")->text(),
             QString("[de] Description *auto completed"));
    // Removing the translator is a language change as well: it brings back the untranslated
    // default, not the title.
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(caption->text(), QString("Memo:"));

    // Until the presenter writes the title again.
    clickColumn(2);
    QCOMPARE(caption->text(), QString("LILY: LIL00007"));
}

void TestInfoPages::searchHidesTheMarkedRows()
{
    QVERIFY(shownWith("acSearchRM"));
    MaterialsModel *model = materials();
    QVERIFY(model);
    QList<RawMaterial> list;
    const char *names[] = { "Rose oxide", "Rose absolute", "Rose base #3", "Vanillin", "Ambrox",
                            "Linalool", "Geraniol", "Citronellol" };
    qint64 id = 1;
    for (const char *name : names)
        list << makeTestMaterial(id++, QString::fromLatin1(name));
    // The list is chosen so that "rose" occurs in names and in descriptions, while material 6 has
    // just "rosy", which does not contain it.
    list[3].OdourDescription = "sweet, a little like rose petals";
    list[6].OdourDescription = "rosy, sweet";
    list[7].OdourDescription = "rose, sweet citrus";
    model->setMaterials(list);
    // Run after the materials have been exchanged, so that the list follows the new contents.
    globalCommand("MaterialsFilter").execute();

    QWidget *page = m_window->findChild<QWidget *>("Search");
    QVERIFY(page && page->isVisible());
    auto *list2 = child<QListView>(m_window.get(), "listView");
    // The search hides rows of the view and leaves the model alone, so the hidden flag has to be
    // asked for each row. Sorting makes the result independent of the order in the list.
    const auto visible = [list2] {
        QStringList names;
        for (int i = 0; i < list2->model()->rowCount(); ++i) {
            if (!list2->isRowHidden(i))
                names << list2->model()->index(i, 0).data().toString();
        }
        names.sort();
        return names;
    };
    QCOMPARE(visible().size(), 8);

    auto find = [page](const QString &text) {
        child<QLineEdit>(page, "lineEdit")->setText(text);
        QTest::mouseClick(child<QPushButton>(page, "pushButton"), Qt::LeftButton);
    };
    child<QComboBox>(page, "comboBox")->setCurrentIndex(0);
    find("rose");
    // Two are found by name and two by description, upper and lower case alike. "Rose base #3"
    // stays hidden although its name contains the word.
    QCOMPARE(visible(), (QStringList { "Citronellol", "Rose absolute", "Rose oxide", "Vanillin" }));
    QCOMPARE(global("Status2").variant().toInt(), 4);
    find("sweet");
    // The second search works on what the first has left. Geraniol is sweet too, but it was hidden
    // by "rose" and stays so.
    QCOMPARE(visible(), (QStringList { "Citronellol", "Vanillin" }));
    QCOMPARE(child<QLabel>(page, "label")->text(), QString("2 records found for: SWEET"));

    // Load All lists everything again, and the next search starts afresh.
    QTest::mouseClick(child<QToolButton>(page, "toolButton"), Qt::LeftButton);
    QCOMPARE(visible().size(), 8);
    find("sweet");
    // After everything has been loaded again, the same word finds Geraniol as well: three
    // materials instead of two.
    QCOMPARE(visible(), (QStringList { "Citronellol", "Geraniol", "Vanillin" }));
}

void TestInfoPages::dataPageShowsTheCurrentMaterial()
{
    QVERIFY(shownWith("acViewRMData"));
    MaterialsModel *model = materials();
    RawMaterial rose = makeTestMaterial(1, "Rose oxide");
    rose.OdourDescription = "green, rosy and geranium-like";
    model->setMaterials({ rose, makeTestMaterial(2, "Vanillin") });
    globalCommand("MaterialsFilter").execute();
    QWidget *page = m_window->findChild<QWidget *>("RMFullData");
    QVERIFY(page && page->isVisible());
    auto *text = child<QTextEdit>(page, "textEdit");
    // With no material selected, the page asks for one instead of staying blank.
    QCOMPARE(text->toPlainText(), QString("Select a material from the list to display its data"));

    auto *list = child<QListView>(m_window.get(), "listView");
    const QModelIndex first = list->model()->index(0, 0);
    // Makes sure that the row about to be clicked really is the material with the description
    // searched for below.
    QCOMPARE(first.data().toString(), QString("Rose oxide"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    QTRY_VERIFY(text->toPlainText().contains("geranium-like"));
    // The word to mark is handed over in a global value, which must be set before the command
    // reads it.
    global("SearchMaterial") = QString("ros");
    globalCommand("HighlightRmInfo").execute();
    // The word "rosy" comes from the description, and "ros" covers its first three letters.
    QTextCursor marked = text->document()->find("rosy");
    QVERIFY(!marked.isNull());
    QTextCursor inside(text->document());
    // charFormat() describes the character before the cursor. Two places into the word that is the
    // "o", well inside the marked letters, so the edges of the marking play no part.
    inside.setPosition(marked.selectionStart() + 2);
    QCOMPARE(inside.charFormat().background(), QBrush(Qt::yellow));
}

// INFOPAGES_SCREENSHOT=<seconds> shows the three pages in turn, filled,
// each for that long.
void TestInfoPages::screenshot()
{
    // The result is 0 when the variable is not set or is not a number, so an ordinary run skips
    // this slot.
    const int seconds = qEnvironmentVariableIntValue("INFOPAGES_SCREENSHOT");
    if (seconds <= 0)
        QSKIP("set INFOPAGES_SCREENSHOT to look at the pages");
    m_window->move(0, 0);
    m_window->resize(1700, 1000);
    fillGrid();
    clickColumn(1);
    shownWith("acMemo");
    // Waits with the event loop running, so the page is painted and can be used meanwhile.
    QTest::qWait(seconds * 1000);

    QList<RawMaterial> list;
    qint64 id = 1;
    for (const char *name : { "Rose oxide", "Rose absolute", "Vanillin", "Ambrox", "Linalool",
                              "Geraniol", "Citronellol", "Phenyl ethyl alcohol" })
        list << makeTestMaterial(id++, QString::fromLatin1(name));
    // The word also occurs inside "primrose" here and in capitals among the synonyms below, so the
    // marking can be looked at in these places too.
    list[0].OdourDescription = "green, rosy and geranium-like, with a primrose sweetness";
    list[0].Synonyms = "cis-Rose oxide; ROSE OXIDE laevo";
    list[6].OdourDescription = "rose, sweet citrus";
    materials()->setMaterials(list);
    globalCommand("MaterialsFilter").execute();
    shownWith("acSearchRM");
    QWidget *page = m_window->findChild<QWidget *>("Search");
    child<QLineEdit>(page, "lineEdit")->setText("rose");
    QTest::mouseClick(child<QPushButton>(page, "pushButton"), Qt::LeftButton);
    QTest::qWait(seconds * 1000);

    shownWith("acViewRMData");
    globalCommand("MaterialInfoFormatted").setChecked(false);
    auto *list2 = child<QListView>(m_window.get(), "listView");
    // The row is found by its text, so the order of the list does not matter.
    for (int row = 0; row < list2->model()->rowCount(); ++row) {
        const QModelIndex index = list2->model()->index(row, 0);
        if (index.data().toString() == "Rose oxide")
            QTest::mouseClick(list2->viewport(), Qt::LeftButton, {}, list2->visualRect(index).center());
    }
    // Word first, then the command, as in dataPageShowsTheCurrentMaterial(); the material has to
    // be on display by then to have its text marked.
    global("SearchMaterial") = QString("rose");
    globalCommand("HighlightRmInfo").execute();
    QTest::qWait(seconds * 1000);
}

BRELVIK_TEST_MAIN(TestInfoPages)
#include "tst_infopages.moc"
