/*
 * Runs the odour design form, its presenter and its models together inside one shown host window.
 * Set-up goes from global values to materials, then to format files and their service, and last to
 * the form, which the factory creates by name and the AutoConnector binds. Nearly all tests share
 * that form, so the current page, grid contents and combo choices carry over from one to the next.
 * The start-state checks therefore depend on the slots running in declaration order, while the row
 * height test builds forms of its own.
 */
#include "../OdourGridTable.h"
#include "AutoConnector.h"
#include "ChartView.h"
#include "Factory.h"
#include "GODGridModel.h"
#include "GridStores.h"
#include "HighDpi.h"
#include "KVFileFormatsService.h"
#include "ODWizardPresenter.h"
#include "OdourDesign.h"
#include "PerfumeFormat.h"
#include "PerfumeModel.h"
#include "RecordUtils.h"
#include "RequiredChild.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "ValueCatalogue.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Gives the shared Value itself, so an assignment through the returned pointer changes what the
// bound form sees.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// An odour description file as the older program wrote it: the title
// (name/family) and one descriptor word.
QByteArray brvFile(const QString &title, const QString &word)
{
    // The record has a fixed size and starts as zero bytes. The title field takes bytes 0 to 29
    // and the word takes bytes 61 to 75; everything between and after them stays zero.
    QByteArray bytes(PerfumeFormat::BrvSize, '\0');
    writeFixedText(title, bytes.data(), 30);
    writeFixedText(word, bytes.data() + 61, 15);
    return bytes;
}

// Translates the form's texts by putting "XX " in front.
class MarkingTranslator : public QTranslator
{
public:
    // A QTranslator with no loaded file reports itself empty, and installTranslator() then returns
    // false without announcing a language change. Answering false here makes the installation
    // count.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        // Only texts looked up under the form's own context are marked. The null string returned
        // for other contexts means "no translation", so Qt goes on to other translators and
        // finally to the source text.
        if (qstrcmp(context, "OdourDesign") == 0)
            return QStringLiteral("XX ") + QString::fromUtf8(source);
        return QString();
    }
};

} // namespace

class TestOdourDesign : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<GridStores> stores;
    std::unique_ptr<KVFileFormatsService> formats;
    std::unique_ptr<QWidget> host;
    // Owned by host as a child widget, so it must not be used once host has been reset.
    QWidget *page = nullptr;

    template<class T> T *child(const char *name) const { return requiredChild<T>(page, name); }
    QStackedWidget *stack() const { return child<QStackedWidget>("stackedWidget"); }
    // Looks the presenter up by name after binding. A missing or differently typed entry gives
    // null, which boundOnPageZero() checks before the other tests rely on it.
    ODWizardPresenter *presenter() const
    {
        return qobject_cast<ODWizardPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("ODWizardPresenter"));
    }
    QSortFilterProxyModel *formatsProxy() const
    {
        return qobject_cast<QSortFilterProxyModel *>(presenter()->model("PerfumeDBProxy"));
    }
    void addMaterials();

private slots:
    void initTestCase();
    void cleanupTestCase();

    void boundOnPageZero();
    void pageButtons();
    void scopeTextsFromTheStore_data();
    void scopeTextsFromTheStore();
    void profileGridThroughTheDelegate();
    void gridTextIsRefused();
    void pieFollowsTheGridEdits();
    void formatsListedAndFiltered();
    void formatCaptionDoesNotFilter();
    void applicationLists();
    void rowHeights_data();
    void rowHeights();
    void languageChange();
};

void TestOdourDesign::addMaterials()
{
    struct Spec
    {
        const char *name, *stockRef, *natId, *fema;
    };
    // These rows fix the counts expected in scopeTextsFromTheStore(): 12 in all, three stock
    // references ending in an asterisk, two with a natId, four with a fema number, one name
    // starting with Quenaris and two with Norvex. Adding or changing a row means changing those
    // texts too.
    const Spec specs[] = {
        { "Linalool", "0LI00001*", "", "2635" },     { "Geraniol", "0GE00002*", "", "2507" },
        { "Vanillin", "0VA00003*", "", "3107" },     { "Hedione", "0HE00004", "", "" },
        { "Iso E Super", "0IS00005", "", "" },       { "Rose Absolute", "0RO00006", "1", "" },
        { "Lavender Oil", "0LA00007", "1", "2622" }, { "Quenaris Amber Base", "0QA00008", "", "" },
        { "Norvex Musk", "0NM00009", "", "" },       { "Norvex Cedar", "0NC00010", "", "" },
        { "Galaxolide", "0GA00011", "", "" },        { "Ambroxan", "0AM00012", "", "" },
    };
    qint64 id = 1;
    for (const Spec &s : specs) {
        RawMaterial m;
        m.Id = id++;
        m.Name = QString::fromLatin1(s.name);
        m.StockRef6 = QString::fromLatin1(s.stockRef);
        m.NaTid = QString::fromLatin1(s.natId);
        m.FEMA = QString::fromLatin1(s.fema);
        m.CLass2 = QStringLiteral("FA");
        m.calculateGuid();
        // QVERIFY returns from this helper only. A failed save is recorded as a failure, but
        // initTestCase() carries on after the call.
        QVERIFY(stores->materials->saveMaterial(m, false));
    }
}

void TestOdourDesign::initTestCase()
{
    // The global Values as the composition root makes them at start-up, and
    // the two paths it derives from the data folder.
    for (const CatalogueValue &value : fixedValueCatalogue())
        registerValue(QString::fromLatin1(value.name), value.startValue());
    // Both paths lie in the temporary folder and match the ones given to the formats service
    // below.
    registerValue("FormatsDirectory", dir.filePath("Formats"));
    registerValue("FormatsFile", dir.filePath("FormatDB.DAT"));

    stores = std::make_unique<GridStores>();
    addMaterials();

    const QString folder = dir.filePath("Formats");
    QVERIFY(QDir().mkpath(folder));
    // One format is written through PerfumeFormat and one as raw bytes, so the list test covers
    // both file kinds.
    PerfumeFormat saved;
    saved.setName("Rose Garden (rose)");
    saved.setFamily("Floral");
    QVERIFY(PerfumeFormat::save(folder + "/rose.kvc", saved));
    QFile brv(folder + "/amber.brv");
    QVERIFY(brv.open(QIODevice::WriteOnly));
    brv.write(brvFile("Amber Night/Amber", "amber"));
    // Closing flushes the bytes to disk before the service is given the folder.
    brv.close();
    formats = std::make_unique<KVFileFormatsService>(folder, dir.filePath("FormatDB.DAT"));
    setFormatsService(formats.get());

    host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(host.get());
    // The factory returns a plain QWidget, so the cast confirms that the name led to the right
    // class. The parent check confirms that host will delete it.
    page = Singleton<Factory<QWidget>>::instance()->create("OdourDesign", host.get());
    QVERIFY(qobject_cast<OdourDesign *>(page));
    QCOMPARE(page->parentWidget(), host.get());
    layout->addWidget(page);
    Singleton<AutoConnector>::instance()->uiConnector(page, true);
    host->resize(520, 560);
    host->show();
    // isVisible() is true only if all ancestors are shown as well, so the visibility checks in the
    // tests need this window on screen.
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
}

void TestOdourDesign::cleanupTestCase()
{
    // The form goes first, while the store and the formats service still exist. The global service
    // pointer is then cleared; the service object itself lives until the test class is destroyed.
    host.reset();
    setFormatsService(nullptr);
    stores.reset();
}

void TestOdourDesign::boundOnPageZero()
{
    QVERIFY(presenter());
    for (const char *name : { "PerfumeDB", "PerfumeDBProxy", "GrdGODClass", "GODPie" })
        QVERIFY2(presenter()->model(name), name);
    QVERIFY(qobject_cast<PerfumeModel *>(presenter()->model("PerfumeDB")));
    QCOMPARE(child<QTableView>("tableView_2")->model(), presenter()->model("PerfumeDBProxy"));
    QCOMPARE(child<QTableView>("tableView")->model(), presenter()->model("GrdGODClass"));
    QCOMPARE(child<ChartView>("chart")->model(), presenter()->model("GODPie"));
    QCOMPARE(stack()->currentIndex(), 0);
    // Read before any test has changed the page: the value's text is empty here, not "0".
    QCOMPARE(presenter()->value("PageIndex")->toString(), QString());
    QVERIFY(child<QPushButton>("pushButton_5")->isEnabled());
    QVERIFY(child<QLineEdit>("lineEdit")->isVisible());
    QVERIFY(!child<QTextEdit>("aiBriefEdit")->isVisible());
    QCOMPARE(page->windowTitle(), QString("The Graphic Odour Design Wizard"));
    QCOMPARE(child<QComboBox>("comboBox_4")->count(), 20);
    QCOMPARE(child<QComboBox>("comboBox_7")->count(), 14);
    // The labels count from 1 and the indexes from 0, so index 19 is the last of the 20 entries.
    QCOMPARE(child<QComboBox>("comboBox_4")->itemText(19), QString("20. Incense & joss sticks"));
    QCOMPARE(child<QSpinBox>("spinBox")->value(), 50);
    QVERIFY(child<QCheckBox>("checkBoxIfra")->isChecked());
}

void TestOdourDesign::pageButtons()
{
    child<QPushButton>("pushButton_5")->click();
    QCOMPARE(stack()->currentIndex(), 1);
    child<QPushButton>("pushButton_6")->click();
    QCOMPARE(stack()->currentIndex(), 0);
    // The link also runs from the widget to the value: moving the stack directly must update
    // PageIndex. The button then leads from page 5 straight back to page 0.
    stack()->setCurrentIndex(5);
    QCOMPARE(int(*presenter()->value("PageIndex")), 5);
    child<QPushButton>("pushButton_20")->click();
    QCOMPARE(stack()->currentIndex(), 0);
}

void TestOdourDesign::scopeTextsFromTheStore_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    // Both rows start from page 3, so Back must land on 2 and Next on 4.
    QTest::newRow("Back") << "pushButton_13" << 2;
    QTest::newRow("Next") << "pushButton_14" << 4;
}

void TestOdourDesign::scopeTextsFromTheStore()
{
    QFETCH(QString, button);
    // This local hides the member of the same name inside this function. child() is a member
    // function and still searches the form.
    QFETCH(int, page);
    // Blanking the texts first keeps the second data row from passing on captions left by the
    // first.
    for (const char *box : { "checkBox_2", "checkBox", "checkBox_Stock", "checkBox_Quen",
                             "checkBox_3", "checkBox_4" })
        child<QCheckBox>(box)->setText(QString());
    stack()->setCurrentIndex(3);
    child<QPushButton>(button.toLatin1().constData())->click();
    QCOMPARE(stack()->currentIndex(), page);
    QCOMPARE(child<QCheckBox>("checkBox_2")->text(), QString("Use all 12 materials in the database"));
    QCOMPARE(child<QCheckBox>("checkBox_Stock")->text(), QString("Stock 3 materials only"));
    QCOMPARE(child<QCheckBox>("checkBox_3")->text(), QString("Natural 2 materials only"));
    QCOMPARE(child<QCheckBox>("checkBox_4")->text(), QString("Flavour 4 materials only"));
    QCOMPARE(child<QCheckBox>("checkBox_Quen")->text(), QString("Quenaris 1 bases only"));
    QCOMPARE(child<QCheckBox>("checkBox")->text(), QString("Norvex 2 materials only"));
}

void TestOdourDesign::profileGridThroughTheDelegate()
{
    stack()->setCurrentIndex(2);
    QTableView *view = child<QTableView>("tableView");
    auto *grid = qobject_cast<GODGridModel *>(view->model());
    grid->clear();
    // Created after clear(), so the counts below cover the typed edits alone.
    QSignalSpy modified(grid, &GODGridModel::modified);
    auto type = [&](int row, int column, double number) {
        // Typing goes through the view's cell editor, so the delegate is tested together with the
        // model.
        typeIntoCell(view, grid->index(row, column), number);
    };
    type(0, 1, 12.5);
    QCOMPARE(grid->index(0, 1).data().toString(), QString("12.50"));
    // Row 13 holds the total. Each letter column has 13 rows, A to M on the left and N onwards on
    // the right, which puts N (index 13) at row 0, column 3. After it is typed the total is 12.5 +
    // 7.5 = 20.
    QCOMPARE(grid->index(13, 3).data().toDouble(), 12.5);
    QCOMPARE(modified.count(), 1);
    type(0, 3, 7.5); // N
    QCOMPARE(grid->rowData('N' - 'A'), 7.5);
    QCOMPARE(grid->index(13, 3).data().toDouble(), 20.0);
    QCOMPARE(modified.count(), 2);
    // A zero is shown as an empty cell, yet it still counts as a modification.
    type(0, 1, 0);
    QCOMPARE(grid->index(0, 1).data().toString(), QString());
    QCOMPARE(modified.count(), 3);
    // The class and total cells open no editor.
    for (const QModelIndex &cell : { grid->index(0, 0), grid->index(3, 2), grid->index(13, 3) }) {
        view->edit(cell);
        // A closed editor may linger as a hidden child of the viewport, so a hidden one is
        // accepted as well as none.
        const auto *editor = view->viewport()->findChild<QDoubleSpinBox *>();
        QVERIFY(!editor || !editor->isVisible());
    }
    QCOMPARE(modified.count(), 3);
}

void TestOdourDesign::gridTextIsRefused()
{
    auto *grid = qobject_cast<GODGridModel *>(presenter()->model("GrdGODClass"));
    // Letter index 4 is the same cell as row 4, column 1. The value is set before the spy exists,
    // so a refused edit must leave both the 2.00 and the signal count of 0 untouched.
    grid->setData(4, 2.0);
    QSignalSpy modified(grid, &GODGridModel::modified);
    QVERIFY(!grid->setData(grid->index(4, 1), "abc", Qt::EditRole));
    QCOMPARE(grid->index(4, 1).data().toString(), QString("2.00"));
    QCOMPARE(modified.count(), 0);
}

void TestOdourDesign::pieFollowsTheGridEdits()
{
    auto *grid = qobject_cast<GODGridModel *>(presenter()->model("GrdGODClass"));
    auto *pie = qobject_cast<QStandardItemModel *>(presenter()->model("GODPie"));
    auto *chart = child<ChartView>("chart");
    grid->clear();
    // The three values add up to 100 and are set in rising order. The pie lists the largest first,
    // so R with 60 comes at the top and A with 10 at the bottom, and letters without a value get
    // no row.
    grid->setData(0, 10);
    grid->setData(2, 30);
    grid->setData('R' - 'A', 60);
    QCOMPARE(pie->rowCount(), 3);
    QCOMPARE(pie->item(0, 0)->text(), QString("R - 60.0"));
    QCOMPARE(pie->item(2, 0)->text(), QString("A - 10.0"));
    QCOMPARE(chart->positiveRowCount(), 3);
    QCOMPARE(chart->positiveValueSum(), 100.0);
    // A valid rectangle shows that the slice has been laid out; the grab below also makes the
    // chart paint itself.
    QVERIFY(chart->visualRect(pie->index(0, 0)).isValid());
    stack()->setCurrentIndex(3);
    QVERIFY(!chart->grab().isNull());
}

void TestOdourDesign::formatsListedAndFiltered()
{
    QSortFilterProxyModel *proxy = formatsProxy();
    // The rows may arrive only once the event loop has run, so the count is polled instead of
    // compared once.
    QTRY_COMPARE(proxy->rowCount(), 2);
    // Sorted by family: Amber before Floral.
    QCOMPARE(proxy->index(0, 0).data().toString(), QString("Amber"));
    // Column 0 is the family and column 1 the name. The raw file's title "Amber Night/Amber" has
    // been split at the slash into these two.
    QCOMPARE(proxy->index(0, 1).data().toString(), QString("Amber Night"));
    QCOMPARE(proxy->index(1, 0).data().toString(), QString("Floral"));
    QCOMPARE(proxy->index(1, 1).data().toString(), QString("Rose Garden (rose)"));

    stack()->setCurrentIndex(0);
    QLineEdit *filter = child<QLineEdit>("lineEdit");
    filter->setFocus();
    filter->clear();
    // The odd mix of cases shows that the filter ignores case: "fLO" finds Floral and hides Amber.
    QTest::keyClicks(filter, "fLO");
    QCOMPARE(proxy->rowCount(), 1);
    QCOMPARE(proxy->index(0, 0).data().toString(), QString("Floral"));
    filter->clear();
    QCOMPARE(proxy->rowCount(), 2);
}

void TestOdourDesign::formatCaptionDoesNotFilter()
{
    QSortFilterProxyModel *proxy = formatsProxy();
    QTRY_COMPARE(proxy->rowCount(), 2);
    *global("Format") = QStringLiteral("Floral : Rose Garden");
    QCOMPARE(child<QLineEdit>("lineEdit")->text(), QString("Floral : Rose Garden"));
    QCOMPARE(proxy->rowCount(), 2);
    // The presenter keeps a Format value of its own, which the global one leaves empty.
    QCOMPARE(presenter()->value("Format")->toString(), QString());
}

void TestOdourDesign::applicationLists()
{
    // Widgets on a stack page that is not current are never visible, so page 4 has to be opened
    // before the checks.
    stack()->setCurrentIndex(4);
    // This disabled box fills the place while neither application is ticked. Each check box swaps
    // it for its own list, and a second click brings it back, so the second half starts from the
    // same state as the first.
    QComboBox *none = child<QComboBox>("comboBox");
    QComboBox *perfume = child<QComboBox>("comboBox_4");
    QComboBox *flavour = child<QComboBox>("comboBox_7");
    QVERIFY(none->isVisible());
    QVERIFY(!none->isEnabled());
    QVERIFY(!perfume->isVisible());
    QVERIFY(!flavour->isVisible());
    // An index of -1 means nothing is chosen yet. languageChange() later selects an entry in the
    // first list, so it has to run after this test.
    QCOMPARE(perfume->currentIndex(), -1);
    QCOMPARE(flavour->currentIndex(), -1);

    child<QCheckBox>("checkBox_5")->click();
    QVERIFY(perfume->isVisible());
    QVERIFY(!none->isVisible());
    child<QCheckBox>("checkBox_5")->click();
    QVERIFY(!perfume->isVisible());
    QVERIFY(none->isVisible());

    child<QCheckBox>("checkBox_6")->click();
    QVERIFY(flavour->isVisible());
    QVERIFY(!none->isVisible());
    child<QCheckBox>("checkBox_6")->click();
    QVERIFY(!flavour->isVisible());
    QVERIFY(none->isVisible());
}

void TestOdourDesign::rowHeights_data()
{
    screenDensityRows();
}

void TestOdourDesign::rowHeights()
{
    QFETCH(double, dpi);
    QFETCH(bool, large);
    // Declared outside the block so that the form outlives the ScreenDpi object. Only its
    // construction happens under the given density, and the heights are measured afterwards.
    std::unique_ptr<OdourDesign> form;
    {
        ScreenDpi screen(dpi);
        QCOMPARE(detectHighDpiMode(), large);
        form = std::make_unique<OdourDesign>();
    }
    compareRowHeight(requiredChild<QTableView>(form.get(), "tableView"), large, 18);
    compareRowHeight(requiredChild<QTableView>(form.get(), "tableView_2"), large, 19);
}

void TestOdourDesign::languageChange()
{
    QComboBox *perfume = child<QComboBox>("comboBox_4");
    // Retranslating rewrites the item texts, so a choice and a tick are made first to prove that
    // both survive it.
    perfume->setCurrentIndex(3);
    child<QCheckBox>("checkBox_7")->setChecked(true);
    MarkingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Qt posts the language change to the top-level windows, so the new texts appear only after
    // events have been processed.
    QTRY_COMPARE(child<QGroupBox>("groupBox")->title(),
             QString("XX 1st Step Graphic Odour Design's Wizard"));
    QCOMPARE(child<QLabel>("label")->text(), QString("XX Start a new formula in Column '1'"));
    // The source text begins with a space of its own, which gives two spaces after the mark.
    QCOMPARE(child<QPushButton>("pushButton_20")->text(), QString("XX  1st Step > "));
    QCOMPARE(child<QTextEdit>("textEdit")->statusTip(),
             QString("XX The descriptors from which to generate a formula"));
    QCOMPARE(perfume->itemText(3), QString("XX  4. Lipsticks"));
    QCOMPARE(child<QComboBox>("comboBox_7")->itemText(0),
             QString("XX  1. Baked food flavours (bread, cakes, cookies)"));
    QCOMPARE(perfume->currentIndex(), 3);
    QVERIFY(child<QCheckBox>("checkBox_7")->isChecked());
    // Taken out while the translator still exists; the wait that follows shows that the form
    // returns to its source texts.
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(child<QLabel>("label")->text(), QString("Start a new formula in Column '1'"));
}

BRELVIK_TEST_MAIN(TestOdourDesign)
#include "tst_odourdesign.moc"
