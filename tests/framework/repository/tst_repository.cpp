#include "CommandRepository.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "ValueRepository.h"

#include <QMutex>
#include <QtTest>

namespace {

QStringList warnings;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        warnings << text;
}

// The echo of the statement `Logger() << "not found key: " << key`.
QString missEcho(const QString &key)
{
    return "\"not found key:    " + key + "   \"";
}

} // namespace

class TestRepository : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void tablesAreProcessWide();
    void valueMissLogsOnceAndKeepsTheNewValue_data();
    void valueMissLogsOnceAndKeepsTheNewValue();
    void quietMissCreatesTheSameEntryWithoutLogging();
    void commandMissCreatesANamedCommand();
    void registeredEntriesAreFoundWithoutLogging();
    void registeringAgainReplacesTheEntry();

private:
    QtMessageHandler m_previous = nullptr;
};

void TestRepository::initTestCase()
{
    m_previous = qInstallMessageHandler(captureMessage);
}

void TestRepository::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestRepository::init()
{
    warnings.clear();
}

void TestRepository::tablesAreProcessWide()
{
    QVERIFY(Singleton<ValueRepository>::instance());
    QCOMPARE(Singleton<ValueRepository>::instance(), Singleton<ValueRepository>::instance());
    QCOMPARE(Singleton<CommandRepository>::instance(), Singleton<CommandRepository>::instance());
}

void TestRepository::valueMissLogsOnceAndKeepsTheNewValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("name") << "FormulasDir";
    QTest::newRow("empty name") << "";
    QTest::newRow("unicode name") << QString::fromUtf8("Ylang\u2013Ylang");
}

void TestRepository::valueMissLogsOnceAndKeepsTheNewValue()
{
    QFETCH(QString, key);
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    const int before = values.entries.size();

    Value *value = values[key];
    QVERIFY(value);
    QCOMPARE(warnings, QStringList { missEcho(key) });
    QCOMPARE(value->toString(), key);
    QCOMPARE(value->isEmpty(), key.isEmpty());
    QVERIFY(value->objectName().isEmpty());
    QVERIFY(!value->parent());
    QCOMPARE(values.entries.size(), before + 1);

    QCOMPARE(values[key], value);
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(values.entries.size(), before + 1);
}

void TestRepository::quietMissCreatesTheSameEntryWithoutLogging()
{
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    Value *value = values.quietly("MemoHtml");
    QVERIFY(value);
    QCOMPARE(value->toString(), QStringLiteral("MemoHtml"));
    QVERIFY(warnings.isEmpty());
    QCOMPARE(values["MemoHtml"], value);
    QCOMPARE(values.quietly("MemoHtml"), value);
    QVERIFY(warnings.isEmpty());
}

void TestRepository::commandMissCreatesANamedCommand()
{
    CommandRepository &commands = *Singleton<CommandRepository>::instance();
    Command *command = commands["SaveFormula"];
    QVERIFY(command);
    QCOMPARE(warnings, QStringList { missEcho("SaveFormula") });
    QCOMPARE(command->objectName(), QStringLiteral("SaveFormula"));
    QVERIFY(command->isEnabled());
    QVERIFY(!command->isChecked());
    QVERIFY(!command->isToggleMode());
    QVERIFY(!command->parent());
    QCOMPARE(commands["SaveFormula"], command);
    QCOMPARE(warnings.size(), 1);
}

void TestRepository::registeredEntriesAreFoundWithoutLogging()
{
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    auto *directory = new Value(QStringLiteral("/home/perfumer/.Brelvik/"));
    directory->setObjectName("Directory");
    values.entries["Directory"] = directory;
    QCOMPARE(values["Directory"], directory);
    QCOMPARE(values["Directory"]->toString(), QStringLiteral("/home/perfumer/.Brelvik/"));
    // Keys are exact and case-sensitive.
    QVERIFY(values["directory"] != directory);
    QCOMPARE(warnings, QStringList { missEcho("directory") });
}

void TestRepository::registeringAgainReplacesTheEntry()
{
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    Value old(1);
    Value replacement(2);
    values.entries["Counter"] = &old;

    int oldSignals = 0;
    connect(values["Counter"], qOverload<int>(&Value::valueChanged), this,
            [&oldSignals] { ++oldSignals; });
    values.entries["Counter"] = &replacement;

    QCOMPARE(values["Counter"], &replacement);
    values["Counter"]->setIntValue(5);
    QCOMPARE(oldSignals, 0);
    old.setIntValue(5);
    QCOMPARE(oldSignals, 1);
    QVERIFY(warnings.isEmpty());

    // The table does not own its entries; take these stack objects out again.
    values.entries.remove("Counter");
}

BRELVIK_TEST_MAIN(TestRepository)
#include "tst_repository.moc"
