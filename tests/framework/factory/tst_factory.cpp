#include "CommandRepository.h"
#include "Constructor.h"
#include "Factory.h"
#include "LogCapture.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "ValueRepository.h"

#include <QAbstractItemModel>
#include <QAtomicInt>
#include <QStringListModel>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

// Test doubles: a creatable base with two derived classes, a widget and a
// model; each takes its parent as its base does.
class Part : public QObject
{
public:
    using QObject::QObject;
};

class RosePart : public Part
{
public:
    using Part::Part;
};

class JasminePart : public Part
{
public:
    using Part::Part;
};

class SamplePage : public QWidget
{
public:
    using QWidget::QWidget;
};

class SampleModel : public QStringListModel
{
public:
    using QStringListModel::QStringListModel;
};

// The tests create these classes by the plain class name as text, from the factory of the base
// class given first.
BRELVIK_REGISTER_CLASS(Part, RosePart)
BRELVIK_REGISTER_CLASS(QWidget, SamplePage)
BRELVIK_REGISTER_CLASS(QAbstractItemModel, SampleModel)

namespace {

// A process-wide object whose construction is slow enough for concurrent
// first calls to overlap.
struct SlowService
{
    // Counts before sleeping, so a second thread that got into the constructor during the 50 ms
    // would show up as a count of 2.
    SlowService()
    {
        constructions.fetchAndAddOrdered(1);
        QThread::msleep(50);
    }
    static QAtomicInt constructions;
};
QAtomicInt SlowService::constructions;

// Stands in for the composition root: registers one global Value and one
// Command, and records the order of the steps.
class SampleBuilder : public Constructor
{
public:
    // Grows with each step and is never cleared. As the builder is a singleton, construct() may
    // run just once per process for the list to hold three entries.
    QStringList steps;

protected:
    void createValues() override
    {
        steps << "values";
        auto *value = new Value(QStringLiteral("User/"));
        value->setObjectName("UserDirName");
        Singleton<ValueRepository>::instance()->insert("UserDirName", value);
    }
    void createCommands() override
    {
        steps << "commands";
        Singleton<CommandRepository>::instance()->insert("Quit", new Command("Quit"));
    }
    void createServices() override
    {
        steps << "services";
        // Services see the Values and Commands of the earlier steps.
        Singleton<ValueRepository>::instance()->insert(
            "ServicesSawUserDir",
            new Value(Singleton<ValueRepository>::instance()->contains("UserDirName")));
    }
};

} // namespace

class TestFactory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void singletonConstructsOnceUnderConcurrentFirstCalls();
    void createsANewObjectWithTheParent();
    void widgetCreatorsTakeOnlyWidgetParents();
    void unknownNameGivesNullAndLogs_data();
    void unknownNameGivesNullAndLogs();
    void registeringAgainReplacesTheCreator();
    void constructRunsTheStepsInOrder();

private:
    // Collects the warnings of the running test.
    std::unique_ptr<LogCapture> m_log;
};

void TestFactory::init()
{
    // QtTest calls init() before and cleanup() after each test function and data row, so the log
    // holds no warnings of an earlier one.
    m_log = std::make_unique<LogCapture>();
}

void TestFactory::cleanup()
{
    m_log.reset();
}

void TestFactory::singletonConstructsOnceUnderConcurrentFirstCalls()
{
    const int threadCount = 8;
    // Holds the threads in a spin loop until all eight are started, so that their first calls to
    // instance() fall close together.
    std::atomic<bool> go { false };
    std::vector<SlowService *> seen(threadCount, nullptr);
    std::vector<QThread *> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.push_back(QThread::create([&go, &seen, t] {
            while (!go.load())
                QThread::yieldCurrentThread();
            // Each thread writes its own element, and the vector is not resized meanwhile, so no
            // lock is needed; wait() below makes the values visible here.
            seen[t] = Singleton<SlowService>::instance();
        }));
        threads.back()->start();
    }
    go.store(true);
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(60000));
        delete thread;
    }

    QCOMPARE(SlowService::constructions.loadAcquire(), 1);
    QVERIFY(seen[0]);
    for (SlowService *object : seen)
        QCOMPARE(object, seen[0]);
    QCOMPARE(Singleton<SlowService>::instance(), seen[0]);
    QCOMPARE(SlowService::constructions.loadAcquire(), 1);
}

void TestFactory::createsANewObjectWithTheParent()
{
    Factory<Part> &parts = *Singleton<Factory<Part>>::instance();
    // Deletes both parts as its children at the end of the test, so they need no delete of their
    // own.
    QObject owner;
    Part *first = parts.create("RosePart", &owner);
    Part *second = parts.create("RosePart", &owner);
    // The test classes have no Q_OBJECT, which qobject_cast would need, hence dynamic_cast.
    QVERIFY(dynamic_cast<RosePart *>(first));
    QVERIFY(dynamic_cast<RosePart *>(second));
    QVERIFY(first != second);
    QCOMPARE(first->parent(), &owner);
    QCOMPARE(second->parent(), &owner);

    QObject modelOwner;
    QAbstractItemModel *model
        = Singleton<Factory<QAbstractItemModel>>::instance()->create("SampleModel", &modelOwner);
    QVERIFY(dynamic_cast<SampleModel *>(model));
    QCOMPARE(model->parent(), &modelOwner);
    QVERIFY(m_log->all().isEmpty());
}

void TestFactory::widgetCreatorsTakeOnlyWidgetParents()
{
    Factory<QWidget> &widgets = *Singleton<Factory<QWidget>>::instance();
    QWidget form;
    QWidget *page = widgets.create("SamplePage", &form);
    QVERIFY(dynamic_cast<SamplePage *>(page));
    QCOMPARE(page->parentWidget(), &form);

    QObject notAWidget;
    // A QWidget can only have another widget as its parent. With a plain QObject the factory still
    // creates the page but leaves it without a parent, so the caller has to delete it.
    QWidget *orphan = widgets.create("SamplePage", &notAWidget);
    QVERIFY(orphan);
    QVERIFY(!orphan->parent());
    delete orphan;
}

void TestFactory::unknownNameGivesNullAndLogs_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("unregistered") << "TulipPart";
    QTest::newRow("wrong case") << "rosepart";
    QTest::newRow("empty") << "";
}

void TestFactory::unknownNameGivesNullAndLogs()
{
    QFETCH(QString, name);
    Factory<Part> &parts = *Singleton<Factory<Part>>::instance();
    // Compared with the size afterwards instead of a fixed number, because other tests add names
    // to the same factory. A failed lookup must not leave an entry behind.
    const int before = parts.size();
    QObject owner;
    QCOMPARE(parts.create(name, &owner), static_cast<Part *>(nullptr));
    // The outer quotes belong to the logged text. The list has one element, so a second warning
    // would fail as well.
    QCOMPARE(m_log->all(),
             QStringList { "\"Factory: error creating object:    " + name + "   \"" });
    QCOMPARE(parts.size(), before);
    QVERIFY(owner.children().isEmpty());
}

void TestFactory::registeringAgainReplacesTheCreator()
{
    Factory<Part> &parts = *Singleton<Factory<Part>>::instance();
    // The name need not be that of the class. The second registration under "Flower" also returns
    // true and wins, so create() gives a RosePart.
    QVERIFY(Factory<Part>::registerClass<JasminePart>("Flower"));
    QVERIFY(Factory<Part>::registerClass<RosePart>("Flower"));
    QObject owner;
    QVERIFY(dynamic_cast<RosePart *>(parts.create("Flower", &owner)));
}

void TestFactory::constructRunsTheStepsInOrder()
{
    SampleBuilder &builder = *Singleton<SampleBuilder>::instance();
    QVERIFY(!builder.parent());
    builder.construct();
    QCOMPARE(builder.steps, (QStringList { "values", "commands", "services" }));
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    QCOMPARE(values["UserDirName"]->toString(), QStringLiteral("User/"));
    // True only if "UserDirName" was already in the repository when createServices() ran, which
    // shows the order by its effect and not just by the recorded steps.
    QCOMPARE(values["ServicesSawUserDir"]->variant(), QVariant(true));
    QCOMPARE((*Singleton<CommandRepository>::instance())["Quit"]->objectName(),
             QStringLiteral("Quit"));
    QVERIFY(m_log->all().isEmpty());
}

BRELVIK_TEST_MAIN(TestFactory)
#include "tst_factory.moc"
