/*
 * Exercises ODWizardPresenter without a form: a test binds the models by name, runs init, then
 * looks at the presenter's values, models, commands and log lines. Inputs such as the formats
 * folder and the formula grid's address travel through named values in one shared repository, so
 * they outlive a single test. Formats come from a replaceable service that is called on a pool
 * thread, and the results reach the list through the event loop. A service therefore has to be set
 * before init, and running loads have to end before it goes away.
 */
#include "Command.h"
#include "CoreTestMain.h"
#include "Factory.h"
#include "FormulaGridModel.h"
#include "GODGridModel.h"
#include "IFormatsService.h"
#include "LogCapture.h"
#include "ODWizardPresenter.h"
#include "PerfumeModel.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAtomicInt>
#include <QDir>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

// Returns the shared Value itself and not a copy, so an assignment through the pointer changes
// what the presenter reads under that name.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// The family is the same for each format, so the name alone tells one load's answer from
// another's.
PerfumeFormat named(const QString &name)
{
    PerfumeFormat format;
    format.setName(name);
    format.setFamily(QStringLiteral("Floral"));
    return format;
}

// Answers a list named after the number of the call; the call numbered
// `blocked` waits until it is released.
class ScriptedFormats : public IFormatsService
{
public:
    // Runs on a pool thread. The number is taken before the wait, so a test can see from `calls`
    // that a load has begun while it is still held. With `blocked` at 0 the first call takes 0 and
    // waits, while the second takes 1 and answers "load 1" at once.
    QList<PerfumeFormat> formats() override
    {
        const int call = calls.fetchAndAddOrdered(1);
        if (call == blocked)
            gate.acquire();
        return { named(QStringLiteral("load %1").arg(call)) };
    }
    QAtomicInt calls;
    // Numbers start at 0, so -1 matches no call and nothing waits by default. It is a plain int
    // read by the worker, so set it before the first load starts.
    int blocked = -1;
    // Starts with no permits, so acquire() waits until the test calls release().
    QSemaphore gate;
};

const char *const allModels[] = { "PerfumeDB", "GrdGODClass", "GODPie" };

// A presenter bound as a form would bind it: the models first, then init.
std::unique_ptr<ODWizardPresenter> boundPresenter(const QStringList &skip = {})
{
    // The part before the colon is the key for model(), the part after it the class. The formats
    // go through createProxyModel, which also provides a second model under "PerfumeDBProxy". A
    // key in `skip` is left out, to let init run without that model.
    auto presenter = std::make_unique<ODWizardPresenter>();
    if (!skip.contains("PerfumeDB"))
        presenter->createProxyModel(QStringLiteral("PerfumeDB:PerfumeModel"));
    if (!skip.contains("GrdGODClass"))
        presenter->createModel(QStringLiteral("GrdGODClass:GODGridModel"));
    if (!skip.contains("GODPie"))
        presenter->createModel(QStringLiteral("GODPie"));
    presenter->init();
    return presenter;
}

QString emptyTemplate()
{
    // The text is compared character by character, so the trailing blanks, as after "<Memo>", and
    // the 35 signs of each separator count.
    const QString sep = QString(35, '=') + "\n";
    return "<Name>               <Date>\n" + sep + "<Perfumer>\n" + sep
        + "<Family>               <Gender>\n" + sep + "<Odour Description>\n"
        + "1. List Main Descriptors and Heart Notes first:\n" + "2. Then Top Notes:\n"
        + "3. Then Base Notes:\n\n\n" + sep + "<Tone>\n" + sep + "<Product>\n"
        + "Function:  Ingredients:  Packaging:  Color:  \nMarket:  Country:  Demograph:  Age:  \n"
        + sep + "<Memo> \n" + sep;
}

} // namespace

class TestODWizardPresenter : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase();
    void cleanup();

    void createdByName();
    void initPreparesTheWizard();
    void missingModelsAreLogged_data();
    void missingModelsAreLogged();
    void pageButtons_data();
    void pageButtons();
    void pieFollowsTheGrid();
    void formulaGridAddress();
    void formatsFolderIsCreated();
    void formatsLoadFillsTheList();
    void olderLoadFinishingLateIsDropped();
};

// Keeps the folder and the database file inside a temporary directory. An address of 0 stands for
// no formula grid.
void TestODWizardPresenter::initTestCase()
{
    *global("FormatsDirectory") = dir.filePath("Formats");
    *global("FormatsFile") = dir.filePath("FormatDB.DAT");
    *global("FormulaGrid") = qulonglong(0);
}

// The order matters: first the workers end, then the results they queued are delivered, and then
// the service pointer is cleared. A load still running here would otherwise reach into the next
// test.
void TestODWizardPresenter::cleanup()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    setFormatsService(nullptr);
}

void TestODWizardPresenter::createdByName()
{
    // The parent owns the created presenter and deletes it at the end of the test.
    QObject parent;
    Presenter *presenter
        = Singleton<Factory<Presenter>>::instance()->create("ODWizardPresenter", &parent);
    QVERIFY(qobject_cast<ODWizardPresenter *>(presenter));
    QCOMPARE(presenter->objectName(), QString("ODWizardPresenter"));
    QCOMPARE(presenter->parent(), &parent);
}

void TestODWizardPresenter::initPreparesTheWizard()
{
    // The spy has to exist before the presenter is bound, because the address is published during
    // that step; the count of 1 below also rules out a second publication.
    QSignalSpy pages(global("PerfumeDB"), qOverload<const Value &>(&Value::valueChanged));
    auto presenter = boundPresenter();
    // The text is empty while the number reads 0, so the wizard starts on its first page without a
    // stored page number.
    QCOMPARE(presenter->value("PageIndex")->toString(), QString());
    QCOMPARE(int(*presenter->value("PageIndex")), 0);
    QCOMPARE(presenter->value("GODMatsText")->toString(), emptyTemplate());
    QCOMPARE(presenter->templateLabel(ODWizardPresenter::ToneLabel), QString("<Tone>"));
    // A number that has no label gives an empty string.
    QCOMPARE(presenter->templateLabel(13), QString());
    QCOMPARE(presenter->value("PerfumeAppVisible")->variant().toBool(), false);
    QCOMPARE(presenter->value("FlavourAppVisible")->variant().toBool(), false);
    QCOMPARE(pages.count(), 1);
    // The model is published as its address in integer form, so the expected value goes through
    // the same casts.
    QCOMPARE(global("PerfumeDB")->variant().toULongLong(),
             qulonglong(quintptr(presenter->model("PerfumeDB"))));

    auto *proxy = qobject_cast<QSortFilterProxyModel *>(presenter->model("PerfumeDBProxy"));
    QVERIFY(proxy);
    QCOMPARE(proxy->filterCaseSensitivity(), Qt::CaseInsensitive);
    QCOMPARE(proxy->sortCaseSensitivity(), Qt::CaseInsensitive);
    QCOMPARE(proxy->sortColumn(), 0);
    *presenter->value("Format") = QStringLiteral("ROS");
    // Assigning Format is enough to move its text into the proxy's filter.
    QCOMPARE(proxy->filterRegExp().pattern(), QString("ROS"));
}

void TestODWizardPresenter::missingModelsAreLogged_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("line");
    QTest::newRow("formats") << "PerfumeDB" << "Critical error: No model for perfume formats db!";
    QTest::newRow("grid") << "GrdGODClass"
                          << "Critical error: No model for Odoset grid view in GOD wizard!";
    QTest::newRow("pie") << "GODPie" << "Critical error: No model for pie view in GOD wizard!";
}

void TestODWizardPresenter::missingModelsAreLogged()
{
    QFETCH(QString, missing);
    QFETCH(QString, line);
    // Capturing starts before the presenter is built, since the lines are written while it is
    // being set up.
    LogCapture log;
    auto presenter = boundPresenter({ missing });
    for (const char *name : allModels) {
        const QString other = QString::fromLatin1(name);
        const QString otherLine = other == "PerfumeDB" ? "perfume formats db"
            : other == "GrdGODClass"                     ? "Odoset grid view"
                                                         : "pie view";
        // Only the model left out may be reported: with GODPie skipped the expected counts are 0,
        // 0 and 1.
        QCOMPARE(log.containing(otherLine).size(), other == missing ? 1 : 0);
    }
    QCOMPARE(log.containing(line).size(), 1);
    // The published address goes back to 0, so one left by an earlier presenter does not stay
    // behind.
    if (missing == "PerfumeDB")
        QCOMPARE(global("PerfumeDB")->variant().toULongLong(), qulonglong(0));
    // Nothing reaches the pie from the grid unless both exist.
    auto *grid = qobject_cast<GODGridModel *>(presenter->model("GrdGODClass"));
    // disconnect() returns true only if there was a connection to break, which makes it a probe
    // for the link from grid to pie. The link must exist when just the formats are left out and
    // must not when the pie is.
    if (grid)
        QCOMPARE(QObject::disconnect(grid, &GODGridModel::modified, presenter.get(), nullptr),
                 missing != "GODPie");
    // The wizard still moves between its pages.
    presenter->command("Next_1")->execute();
    QCOMPARE(int(*presenter->value("PageIndex")), 1);
}

// Pages count from 0. Next_n leads to page n and Back_n to page n - 2, so Back_4 gives 2; Next_6
// wraps round to 0.
void TestODWizardPresenter::pageButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::newRow("Next_1") << "Next_1" << 1;
    QTest::newRow("Back_2") << "Back_2" << 0;
    QTest::newRow("Next_3") << "Next_3" << 3;
    QTest::newRow("Back_4") << "Back_4" << 2;
    QTest::newRow("Next_5") << "Next_5" << 5;
    QTest::newRow("Back_6") << "Back_6" << 4;
    QTest::newRow("Next_6") << "Next_6" << 0;
}

void TestODWizardPresenter::pageButtons()
{
    QFETCH(QString, button);
    QFETCH(int, page);
    auto presenter = boundPresenter();
    *presenter->value("PageIndex") = 3;
    // Created after the page is set to 3, so it counts the command's change alone. The Next_3 row
    // assigns 3 over 3 and still expects one signal.
    QSignalSpy changes(presenter->value("PageIndex"), qOverload<int>(&Value::valueChanged));
    presenter->command(button)->execute();
    QCOMPARE(int(*presenter->value("PageIndex")), page);
    QCOMPARE(changes.count(), 1);
}

void TestODWizardPresenter::pieFollowsTheGrid()
{
    auto presenter = boundPresenter();
    auto *grid = qobject_cast<GODGridModel *>(presenter->model("GrdGODClass"));
    auto *pie = qobject_cast<QStandardItemModel *>(presenter->model("GODPie"));
    QVERIFY(grid && pie);
    // Rows are letter offsets: 0 is A, 2 is C and 'R' - 'A' is 17. The values are entered in
    // rising order, while the pie lists them from the largest down and leaves out the zero
    // letters.
    grid->setData(0, 10);
    grid->setData(2, 30);
    grid->setData('R' - 'A', 60);
    QCOMPARE(pie->rowCount(), 3);
    QCOMPARE(pie->columnCount(), 2);
    const QStringList texts = { "R - 60.0", "C - 30.0", "A - 10.0" };
    const QStringList tips = { "Rose", "Citrus", "aliFATic" };
    const QList<char> letters = { 'R', 'C', 'A' };
    for (int row = 0; row < 3; ++row) {
        const QStandardItem *slice = pie->item(row, 0);
        QCOMPARE(slice->text(), texts.at(row));
        QCOMPARE(slice->toolTip(), tips.at(row));
        QCOMPARE(slice->data(Qt::DecorationRole).value<QColor>(),
                 Odosets::colors.at(letters.at(row) - 'A'));
        QCOMPARE(pie->item(row, 1)->toolTip(), tips.at(row));
    }
    // The second column shows two decimals where the slice label shows one; the plain number is
    // kept under UserRole.
    QCOMPARE(pie->item(0, 1)->text(), QString("60.00"));
    QCOMPARE(pie->item(0, 0)->data(Qt::UserRole).toDouble(), 60.0);

    grid->clear();
    // Clearing the grid leaves the old slices in place. The next setData rebuilds the pie from the
    // grid, so just B remains.
    QCOMPARE(pie->rowCount(), 3);
    grid->setData(1, 5);
    QCOMPARE(pie->rowCount(), 1);
    QCOMPARE(pie->item(0, 0)->text(), QString("B - 5.0"));
}

// The grid is taken from the address the main presenter publishes; an
// address of anything but a grid is not taken for one.
void TestODWizardPresenter::formulaGridAddress()
{
    // Declared before the presenter, so the grid outlives it.
    FormulaGridModel grid;
    *global("FormulaGrid") = qulonglong(quintptr(&grid));
    auto presenter = boundPresenter();
    QCOMPARE(quintptr(presenter->formulaGrid()), quintptr(&grid));

    presenter.reset();

    QObject other;
    *global("FormulaGrid") = qulonglong(quintptr(&other));
    // The answer is stored and the address reset before the check, because a failing QVERIFY
    // returns at once and would leave later tests with the address of a destroyed local.
    const bool taken = boundPresenter()->formulaGrid() != nullptr;
    *global("FormulaGrid") = qulonglong(0);
    QVERIFY(!taken);
}

void TestODWizardPresenter::formatsFolderIsCreated()
{
    // Several levels of this path do not exist yet, so the presenter has to create the parents
    // too.
    const QString folder = dir.filePath("Deep/Er/Formats");
    *global("FormatsDirectory") = folder;
    auto presenter = boundPresenter();
    QVERIFY(QDir(folder).exists());
    QCOMPARE(presenter->formatsFolder(), folder);
    *global("FormatsDirectory") = dir.filePath("Formats");
}

void TestODWizardPresenter::formatsLoadFillsTheList()
{
    ScriptedFormats formats;
    // Set before the presenter is bound, as init already starts a load.
    setFormatsService(&formats);
    auto presenter = boundPresenter();
    auto *model = qobject_cast<PerfumeModel *>(presenter->model("PerfumeDB"));
    // init returns before the list is filled; the retry runs the event loop until the worker's
    // answer arrives.
    QTRY_COMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 1).data().toString(), QString("load 0"));
}

void TestODWizardPresenter::olderLoadFinishingLateIsDropped()
{
    ScriptedFormats formats;
    formats.blocked = 0; // the load started by init
    setFormatsService(&formats);
    // Whatever fails, the held load ends before the service goes.
    const auto release = qScopeGuard([&formats] {
        formats.gate.release();
        QThreadPool::globalInstance()->waitForDone();
    });
    auto presenter = boundPresenter();
    auto *model = qobject_cast<PerfumeModel *>(presenter->model("PerfumeDB"));
    // Until the first load has taken number 0, a second one could take it and be the one held.
    QTRY_COMPARE(formats.calls.loadAcquire(), 1); // the first load is held
    QVERIFY(QMetaObject::invokeMethod(presenter.get(), "onFormatsFile", Q_ARG(QString, QString())));
    QTRY_COMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 1).data().toString(), QString("load 1"));
    // Lets load 0 finish after load 1 has already filled the list.
    formats.gate.release();
    QThreadPool::globalInstance()->waitForDone();
    // The end of the worker is not enough, as its answer would still come through the event loop.
    // Nothing is expected to change, so there is no condition to poll and a set wait is used.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 1).data().toString(), QString("load 1"));
}

BRELVIK_TEST_CORE_MAIN(TestODWizardPresenter)
#include "tst_odwizardpresenter.moc"
