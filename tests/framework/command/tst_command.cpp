/*
 * Pins down which signals a Command emits, in what order, and which state it is left in. Each row
 * of sequences_data() names a starting state, one operation and the expected outcome; sequences()
 * builds the command, attaches a CommandLog, runs the operation and compares. The log is attached
 * after the starting state is set, so signals from the setup do not count. newCommand() covers the
 * defaults and the slots that are called by name.
 */
#include "Command.h"
#include "TestEnvironment.h"

#include <QtTest>

namespace {

// Records every signal of a Command, in emission order.
class CommandLog : public QObject
{
public:
    // The connections are direct within one thread, so the entries follow the order of emission.
    // Passing this as context ends them with the log, which must not outlive its use of the
    // entries list.
    explicit CommandLog(Command &command)
    {
        connect(&command, &Command::triggered, this, [this] { entries << "triggered"; });
        connect(&command, &Command::enabledChanged, this,
                [this](bool b) { entries << QString("enabled:") + (b ? "true" : "false"); });
        connect(&command, &Command::checkedChanged, this,
                [this](bool b) { entries << QString("checked:") + (b ? "true" : "false"); });
        connect(&command, &Command::textChanged, this,
                [this](const QString &t) { entries << "text:" + t; });
    }

    QStringList entries;
};

} // namespace

class TestCommand : public QObject
{
    Q_OBJECT

private slots:
    void newCommand();
    void sequences_data();
    void sequences();
};

void TestCommand::newCommand()
{
    QObject owner;
    // The command is declared after its parent and so is destroyed first, which removes it from
    // the parent's children. In the opposite order the parent would try to delete an object on the
    // stack.
    Command command("Save", &owner);
    QCOMPARE(command.objectName(), QStringLiteral("Save"));
    QCOMPARE(command.parent(), &owner);
    QVERIFY(command.isEnabled());
    QVERIFY(!command.isChecked());
    QVERIFY(!command.isToggleMode());

    // Bound by name, so both forms of setEnabled must be invokable slots.
    const QMetaObject *meta = command.metaObject();
    // The name would be that of the base class if Command lacked its own meta-object, and the slot
    // lookups below depend on that meta-object.
    QCOMPARE(meta->className(), "Command");
    QVERIFY(meta->indexOfSlot("setEnabled(bool)") >= 0);
    QVERIFY(meta->indexOfSlot("setEnabled()") >= 0);
    // The command starts enabled, so it is disabled first to make the effect of the call without
    // an argument visible.
    command.setEnabled(false);
    QVERIFY(QMetaObject::invokeMethod(&command, "setEnabled"));
    QVERIFY(command.isEnabled());
}

void TestCommand::sequences_data()
{
    // The columns give the starting state, the operation with its argument, the signals in order,
    // and the final checked and enabled flags. The argument is ignored by operations that take
    // none.
    QTest::addColumn<bool>("toggleMode");
    QTest::addColumn<bool>("initiallyChecked");
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("argument");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");

    const bool plain = false;
    const bool toggle = true;
    QTest::newRow("execute") << plain << false << "execute" << false << QStringList { "triggered" }
                             << false << true;
    // Executing in toggle mode reports the checked state but does not flip it: it starts as true,
    // is announced as true and stays true.
    QTest::newRow("execute in toggle mode")
        << toggle << true << "execute" << false << QStringList { "triggered", "checked:true" }
        << true << true;
    QTest::newRow("setChecked") << plain << false << "setChecked" << true
                                << QStringList { "triggered", "checked:true" } << true << true;
    // Toggle mode adds one more checked signal than the row above has, so listeners have to cope
    // with hearing the same state twice.
    QTest::newRow("setChecked in toggle mode")
        << toggle << false << "setChecked" << true
        << QStringList { "triggered", "checked:true", "checked:true" } << true << true;
    // The state goes from true to false here, yet outside toggle mode no checked signal announces
    // it.
    QTest::newRow("setToggled") << plain << true << "setToggled" << false
                                << QStringList { "triggered" } << false << true;
    QTest::newRow("setToggled in toggle mode")
        << toggle << true << "setToggled" << false << QStringList { "triggered", "checked:false" }
        << false << true;
    // Setting the same value again is not filtered out; the second call emits its signal too.
    QTest::newRow("setEnabled false twice")
        << plain << false << "setEnabledTwice" << false
        << QStringList { "enabled:false", "enabled:false" } << false << false;
    QTest::newRow("setEnabled in toggle mode does not trigger")
        << toggle << false << "setEnabled" << false << QStringList { "enabled:false" } << false
        << false;
    // The enabled flag does not block execute(), so a caller that wants disabled commands to stay
    // idle has to check it.
    QTest::newRow("disabled still executes")
        << plain << false << "disableThenExecute" << false
        << QStringList { "enabled:false", "triggered" } << false << false;
    QTest::newRow("setText") << plain << false << "setText" << false << QStringList { "text:Save" }
                             << false << true;
    QTest::newRow("setCheckedSilently")
        << toggle << false << "setCheckedSilently" << true << QStringList() << true << true;
    // Switching the mode emits nothing and leaves the checked state as it was.
    QTest::newRow("setToggleMode")
        << plain << true << "setToggleMode" << true << QStringList() << true << true;
}

void TestCommand::sequences()
{
    QFETCH(bool, toggleMode);
    QFETCH(bool, initiallyChecked);
    QFETCH(QString, op);
    QFETCH(bool, argument);
    QFETCH(QStringList, expected);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);

    Command command("Action");
    // The silent setter prepares the state without triggering the command.
    command.setCheckedSilently(initiallyChecked);
    command.setToggleMode(toggleMode);
    CommandLog log(command);

    if (op == "execute") {
        command.execute();
    } else if (op == "setChecked") {
        command.setChecked(argument);
    } else if (op == "setToggled") {
        command.setToggled(argument);
    } else if (op == "setEnabled") {
        command.setEnabled(argument);
    } else if (op == "setEnabledTwice") {
        command.setEnabled(argument);
        command.setEnabled(argument);
    } else if (op == "disableThenExecute") {
        command.setEnabled(false);
        command.execute();
    } else if (op == "setText") {
        command.setText("Save");
    } else if (op == "setCheckedSilently") {
        command.setCheckedSilently(argument);
    } else if (op == "setToggleMode") {
        command.setToggleMode(argument);
        QVERIFY(command.isToggleMode());
    } else {
        // A misspelled operation name in a row fails here instead of passing as an operation
        // without signals.
        QFAIL("unknown operation");
    }

    // Comparing whole lists catches missing, extra and reordered signals alike.
    QCOMPARE(log.entries, expected);
    QCOMPARE(command.isChecked(), checked);
    QCOMPARE(command.isEnabled(), enabled);
}

BRELVIK_TEST_MAIN(TestCommand)
#include "tst_command.moc"
