/*
 * Checks the two process-wide tables that map names to Value and Command objects. Looking up an
 * unknown name creates the entry and logs one warning, while quietly() creates it without the
 * warning; later lookups return the same object. The tables are singletons and are not emptied
 * between tests, so each test works with names of its own, and a name used twice would spoil the
 * checks for a first miss. A LogCapture that is renewed around each test supplies the warnings to
 * compare.
 */
#include "CommandRepository.h"
#include "LogCapture.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "ValueRepository.h"

#include <QMutex>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// The echo of the statement `Logger() << "not found key: " << key`.
QString missEcho(const QString &key)
{
    // The quotes and the runs of spaces are part of the logged text and are compared exactly: four
    // spaces before the key and three after it.
    return "\"not found key:    " + key + "   \"";
}

} // namespace

class TestRepository : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void entriesAreSeenFromEveryThread();
    void valueMissLogsOnceAndKeepsTheNewValue_data();
    void valueMissLogsOnceAndKeepsTheNewValue();
    void quietMissCreatesTheSameEntryWithoutLogging();
    void commandMissCreatesANamedCommand();
    void registeredEntriesAreFoundWithoutLogging();
    void registeringAgainReplacesTheEntry();

private:
    // Collects the warnings of the running test.
    std::unique_ptr<LogCapture> m_log;
};

// Qt Test calls this before each test function and before each data row, so every row starts with
// an empty log.
void TestRepository::init()
{
    m_log = std::make_unique<LogCapture>();
}

// Also runs after a failed test, so a capture does not reach into the next one. Entries in the
// tables stay.
void TestRepository::cleanup()
{
    m_log.reset();
}

void TestRepository::entriesAreSeenFromEveryThread()
{
    // What one thread registers or creates through the accessors, another
    // finds through them: one table of each kind for the whole process.
    QThread *worker = QThread::create([] {
        // Allocated on the heap because the table keeps the pointer and the object has to outlive
        // the worker thread.
        auto *stockDir = new Value(QStringLiteral("/home/perfumer/.Brelvik/Stock/"));
        stockDir->setObjectName("StockDir");
        Singleton<ValueRepository>::instance()->insert("StockDir", stockDir);
        Singleton<CommandRepository>::instance()->insert("Quit", new Command("Quit"));
        (*Singleton<ValueRepository>::instance())["FormulasFile"];
    });
    worker->start();
    // The worker has to be finished before its entries are read and before it is deleted, as a
    // running QThread must not be destroyed.
    QVERIFY(worker->wait(10000));
    delete worker;
    const QStringList fromWorker = m_log->all();

    ValueRepository &values = *Singleton<ValueRepository>::instance();
    QCOMPARE(values["StockDir"]->toString(), QStringLiteral("/home/perfumer/.Brelvik/Stock/"));
    QCOMPARE(values["FormulasFile"]->toString(), QStringLiteral("FormulasFile"));
    QCOMPARE((*Singleton<CommandRepository>::instance())["Quit"]->objectName(),
             QStringLiteral("Quit"));
    // With a separate table per thread, the lookup of FormulasFile above would create a second
    // entry with the same text. Only the extra warning would tell, so the log has to be unchanged
    // since the worker ended.
    QCOMPARE(m_log->all(), fromWorker);
}

void TestRepository::valueMissLogsOnceAndKeepsTheNewValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("name") << "FormulasDir";
    QTest::newRow("empty name") << "";
    // The dash lies outside Latin-1, so a narrowing of the key in the table or in the log would
    // show.
    QTest::newRow("unicode name") << QString::fromUtf8("Ylang\u2013Ylang");
}

void TestRepository::valueMissLogsOnceAndKeepsTheNewValue()
{
    QFETCH(QString, key);
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    // Entries of other tests may already be in the table, so sizes are compared with this start
    // value instead of fixed numbers.
    const int before = values.size();

    Value *value = values[key];
    QVERIFY(value);
    QCOMPARE(m_log->all(), QStringList { missEcho(key) });
    // A new Value holds its own key as text. For the empty key this makes it an empty Value, which
    // is still a proper entry.
    QCOMPARE(value->toString(), key);
    QCOMPARE(value->isEmpty(), key.isEmpty());
    QVERIFY(value->objectName().isEmpty());
    QVERIFY(!value->parent());
    QCOMPARE(values.size(), before + 1);

    QCOMPARE(values[key], value);
    QCOMPARE(m_log->all().size(), 1);
    QCOMPARE(values.size(), before + 1);
}

void TestRepository::quietMissCreatesTheSameEntryWithoutLogging()
{
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    Value *value = values.quietly("MemoHtml");
    QVERIFY(value);
    QCOMPARE(value->toString(), QStringLiteral("MemoHtml"));
    QVERIFY(m_log->all().isEmpty());
    // The normal lookup now finds the entry made quietly, so it has nothing to warn about.
    QCOMPARE(values["MemoHtml"], value);
    QCOMPARE(values.quietly("MemoHtml"), value);
    QVERIFY(m_log->all().isEmpty());
}

void TestRepository::commandMissCreatesANamedCommand()
{
    CommandRepository &commands = *Singleton<CommandRepository>::instance();
    Command *command = commands["SaveFormula"];
    QVERIFY(command);
    QCOMPARE(m_log->all(), QStringList { missEcho("SaveFormula") });
    // Unlike a new Value, whose object name stays empty, a new Command is named after its key.
    QCOMPARE(command->objectName(), QStringLiteral("SaveFormula"));
    QVERIFY(command->isEnabled());
    QVERIFY(!command->isChecked());
    QVERIFY(!command->isToggleMode());
    QVERIFY(!command->parent());
    QCOMPARE(commands["SaveFormula"], command);
    QCOMPARE(m_log->all().size(), 1);
}

void TestRepository::registeredEntriesAreFoundWithoutLogging()
{
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    auto *directory = new Value(QStringLiteral("/home/perfumer/.Brelvik/"));
    directory->setObjectName("Directory");
    values.insert("Directory", directory);
    QCOMPARE(values["Directory"], directory);
    QCOMPARE(values["Directory"]->toString(), QStringLiteral("/home/perfumer/.Brelvik/"));
    // Keys are exact and case-sensitive.
    QVERIFY(values["directory"] != directory);
    // The lookup in lower case is a miss that creates an entry of its own; the two exact lookups
    // before it logged nothing.
    QCOMPARE(m_log->all(), QStringList { missEcho("directory") });
}

void TestRepository::registeringAgainReplacesTheEntry()
{
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    Value old(QStringLiteral("/data/Kestova/"));
    Value replacement(QStringLiteral("/home/perfumer/.Brelvik/"));
    values.insert("BackupsDirectory", &old);

    QStringList heardByOld;
    // The connection belongs to the object found now, not to the name, so replacing the entry does
    // not move it to the replacement.
    connect(values["BackupsDirectory"], qOverload<const QString &>(&Value::valueChanged), this,
            [&heardByOld](const QString &text) { heardByOld << text; });
    values.insert("BackupsDirectory", &replacement);

    QCOMPARE(values["BackupsDirectory"]->toString(), QStringLiteral("/home/perfumer/.Brelvik/"));
    values["BackupsDirectory"]->setStringValue(QStringLiteral("/mnt/backups/"));
    QCOMPARE(replacement.toString(), QStringLiteral("/mnt/backups/"));
    // The earlier Value is neither changed nor disconnected.
    QCOMPARE(old.toString(), QStringLiteral("/data/Kestova/"));
    QVERIFY(heardByOld.isEmpty());
    old.setStringValue(QStringLiteral("/data/old/"));
    QCOMPARE(heardByOld, QStringList { "/data/old/" });
    QVERIFY(m_log->all().isEmpty());

    // The table does not own its entries; take these stack objects out again.
    QCOMPARE(values.take("BackupsDirectory"), &replacement);
    // find() returns null for a missing name, whereas the bracket lookup would create the entry
    // again.
    QVERIFY(!values.find("BackupsDirectory"));
}

BRELVIK_TEST_MAIN(TestRepository)
#include "tst_repository.moc"
