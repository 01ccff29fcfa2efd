/*
 * Checks how AutoConnector links a value or command to the slots named "on" plus its object name,
 * choosing the overloads by their signatures. Single sources are wired by connectValue() and
 * connectCommand(), and whole repositories by connectGlobals(). The receivers write each call into
 * a list, so the tests can compare which overloads ran and in what order. Wiring a value also
 * queues one initial call to the slot that takes a Value, so tests interested in later changes
 * first run the event loop and clear the list.
 */
#include "AutoConnector.h"
#include "Command.h"
#include "Presenter.h"
#include "CommandRepository.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDate>
#include <QMetaType>
#include <QtTest>

// A presenter that records every call of its on-slots as "slot:argument".
class Receiver : public Presenter
{
    Q_OBJECT

public:
    void init() override {}
    QStringList calls;
    QStringList senders; // object name of sender() for each call, "<none>" when null

private:
    // Must be called directly from the slot: sender() is valid only while a slot runs in answer to
    // a signal. It is null for the queued initial call.
    void record(const QString &entry)
    {
        calls << entry;
        senders << (sender() ? sender()->objectName() : QStringLiteral("<none>"));
    }

public slots:
    // The name after "@" tells a signalled change from the initial call, whose argument has no
    // object name.
    void onX(const Value &v)
    {
        record("Value:" + v.toString() + (v.objectName().isEmpty() ? "" : "@" + v.objectName()));
    }
    // Can be reached from a value and from a command when both are named X.
    void onX() { record("()"); }
    void onX(int v) { record("int:" + QString::number(v)); }
    void onX(bool v) { record(QString("bool:") + (v ? "true" : "false")); }
    void onX(double v) { record("double:" + QString::number(v)); }
    void onX(const QString &v) { record("QString:" + v); }
    // Has the right name but an argument type that is not in the signature table, so no entry is
    // expected from it.
    void onX(const QDate &) { record("QDate"); }
    void onX(double, int) { record("double,int"); }

    void onGo() { record("go()"); }
    void onGo(bool b) { record(QString("go:") + (b ? "true" : "false")); }

public:
    // Not a slot: must never be wired.
    Q_INVOKABLE void onY(const Value &) { record("invokable"); }
};

// Only the typed slots, no onX(Value).
class IntOnlyReceiver : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
public slots:
    // Without an overload for Value, this receiver gets no initial call.
    void onX(int v) { calls << "int:" + QString::number(v); }
};

class TestAutoConnector : public QObject
{
    Q_OBJECT

private:
    static AutoConnector *binder() { return Singleton<AutoConnector>::instance(); }

    // The object name decides which slots match: "X" leads to onX. The caller owns the returned
    // value.
    static Value *named(const QString &name, const QVariant &content)
    {
        auto *v = new Value(content);
        v->setObjectName(name);
        return v;
    }

private slots:
    void valueIsARegisteredMetaType()
    {
        // Called for its effect alone, so that the connector exists before the type is looked up
        // by name.
        binder();
        QVERIFY(QMetaType::type("Value") != QMetaType::UnknownType);
        // Six signatures for values: Value, none, int, QString, bool and double. Commands have
        // two: none and bool.
        QCOMPARE(binder()->valueSignatures.size(), 6);
        QCOMPARE(binder()->commandSignatures.size(), 2);
    }

    void changeReachesEverySlotOfTheTableInEmissionOrder()
    {
        QScopedPointer<Value> x(named("X", 1));
        Receiver r;
        binder()->connectValue(x.data(), &r);
        QCoreApplication::processEvents(); // deliver and drop the initial call
        r.calls.clear();
        r.senders.clear();

        // The text "7" reaches each overload converted to its type: 7 as int and double, true as
        // bool.
        x->setVarValue(Value(QStringLiteral("7")));
        // onX(Value) and onX() share the Value signal (row 1 before row 5); the
        // int slot runs before the bool slot whatever the table order; QDate and
        // two-argument slots are never wired.
        const QStringList expected { "Value:7@X", "()", "int:7", "QString:7", "bool:true", "double:7" };
        QCOMPARE(r.calls, expected);
        for (const QString &s : qAsConst(r.senders))
            QCOMPARE(s, QStringLiteral("X"));
    }

    void onlyTheValueSlotGetsTheInitialCall()
    {
        QScopedPointer<Value> x(named("X", QStringLiteral("rose")));
        Receiver r;
        binder()->connectValue(x.data(), &r);
        QVERIFY(r.calls.isEmpty()); // queued, not direct
        QTRY_COMPARE(r.calls, QStringList { "Value:rose" });
        // The initial call has no sender and its argument carries no name.
        QCOMPARE(r.senders, QStringList { "<none>" });

        // Shows that the initial call depends on the Value overload: nothing arrives after wiring,
        // yet the later change to 3 does.
        IntOnlyReceiver intOnly;
        binder()->connectValue(x.data(), &intOnly);
        QCoreApplication::processEvents();
        QVERIFY(intOnly.calls.isEmpty());
        x->setIntValue(3);
        QCOMPARE(intOnly.calls, QStringList { "int:3" });
    }

    void initialCallDeliversTheContentAtDeliveryTime()
    {
        QScopedPointer<Value> x(named("X", QStringLiteral("old")));
        Receiver r;
        binder()->connectValue(x.data(), &r);
        // Changed while the initial call is still waiting in the queue. The direct call brings
        // "new" with the name, and the queued one then reads the content afresh and brings "new"
        // without it.
        x->setStringValue("new");
        QCoreApplication::processEvents();
        // The direct change comes first; the initial call must not then put the
        // stale content back: the last thing the slot sees is the current content.
        const QStringList valueCalls = r.calls.filter(QRegularExpression("^Value:"));
        QCOMPARE(valueCalls, (QStringList { "Value:new@X", "Value:new" }));
    }

    void initialCallIsDroppedWhenAnEndIsDestroyed()
    {
        QScopedPointer<Value> x(named("X", 5));
        auto *r = new Receiver;
        binder()->connectValue(x.data(), r);
        // The receiver goes while its initial call is pending, and the call must go with it.
        delete r;
        QCoreApplication::processEvents(); // must not crash

        Receiver alive;
        auto *gone = named("X", 6);
        binder()->connectValue(gone, &alive);
        // The reverse case: the source dies first, and since the content is read only at delivery,
        // the living receiver must get no call.
        delete gone;
        QCoreApplication::processEvents();
        QVERIFY(alive.calls.isEmpty());
    }

    void wiringTwiceDoublesEveryCall()
    {
        QScopedPointer<Value> x(named("X", 0));
        QScopedPointer<Command> go(new Command("Go"));
        Receiver r;
        binder()->connectValue(x.data(), &r);
        // Connections are not checked for duplicates, so wiring the same pair again adds a second
        // set, including a second initial call. Each pair must be wired once to get single calls.
        binder()->connectValue(x.data(), &r);
        binder()->connectCommand(go.data(), &r);
        binder()->connectCommand(go.data(), &r);
        QTRY_COMPARE(r.calls.count("Value:0"), 2);
        r.calls.clear();
        x->setIntValue(2);
        QCOMPARE(r.calls.count("int:2"), 2);
        QCOMPARE(r.calls.count("()"), 2);
        r.calls.clear();
        go->execute();
        QCOMPARE(r.calls, (QStringList { "go()", "go()" }));
    }

    void commandReachesTriggeredAndCheckedSlots()
    {
        QScopedPointer<Command> go(new Command("Go"));
        Receiver r;
        binder()->connectCommand(go.data(), &r);
        QCoreApplication::processEvents();
        QVERIFY(r.calls.isEmpty()); // commands get no initial call
        go->execute();
        QCOMPARE(r.calls, QStringList { "go()" });
        r.calls.clear();
        // Checking the command runs both overloads, the one without arguments first. Executing it,
        // as above, runs that one alone.
        go->setChecked(true);
        QCOMPARE(r.calls, (QStringList { "go()", "go:true" }));
    }

    void commandAndValueOfOneNameShareTheParameterlessSlot()
    {
        QScopedPointer<Value> x(named("X", 0));
        QScopedPointer<Command> cx(new Command("X"));
        Receiver r;
        binder()->connectValue(x.data(), &r);
        binder()->connectCommand(cx.data(), &r);
        QCoreApplication::processEvents();
        r.calls.clear();
        // One entry is expected: executing carries no bool, so onX(bool) stays silent, and the
        // value of the same name is not involved.
        cx->execute();
        QCOMPARE(r.calls, QStringList { "()" });
    }

    void invokableMethodsAreNotSlots()
    {
        QScopedPointer<Value> y(named("Y", 1));
        Receiver r;
        // The method onY has a matching name and argument but is only invokable, so neither the
        // initial call nor the later change may reach it.
        binder()->connectValue(y.data(), &r);
        QCoreApplication::processEvents();
        y->change();
        QVERIFY(r.calls.isEmpty());
    }

    void connectGlobalsWiresTheRepositories()
    {
        Value *g = named("X", QStringLiteral("global"));
        // Entered before connectGlobals() runs, which wires what the tables hold at that moment.
        Singleton<ValueRepository>::instance()->insert("X", g);
        auto *cmd = new Command("Go");
        Singleton<CommandRepository>::instance()->insert("Go", cmd);
        // A null entry must be passed over without breaking the wiring of the others.
        Singleton<CommandRepository>::instance()->insert("Null", nullptr);

        Receiver r;
        binder()->connectGlobals(&r);
        QTRY_VERIFY(r.calls.contains("Value:global"));
        r.calls.clear();
        g->setStringValue("changed");
        QVERIFY(r.calls.contains("QString:changed"));
        cmd->execute();
        QVERIFY(r.calls.contains("go()"));

        // A Value that enters the table later is not wired to this receiver.
        Value *late = named("X", 0);
        // Takes the place of the first value under "X". The receiver has no link to the newcomer
        // until it is wired again, so the change to 9 goes unnoticed.
        Singleton<ValueRepository>::instance()->insert("X", late);
        r.calls.clear();
        late->setIntValue(9);
        QVERIFY(r.calls.isEmpty());
    }
};

BRELVIK_TEST_MAIN(TestAutoConnector)
#include "tst_autoconnector.moc"
