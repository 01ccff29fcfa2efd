/*
 * Checks how the active engine in gSyn is switched between the rule-based synthesis and the
 * optimising one. A change of the global ClassicSynthesis value replaces the engine, stores the
 * choice in the settings and sets the two flags that depend on it. The slots share gSyn, the
 * settings and the value repository, and the first one needs a process in which no engine has been
 * installed yet. Later slots call the switching functions directly, and the last two hold engines
 * across switches.
 */
#include "../OdourDefinitions.h"
#include "../OdourTestMaterials.h"

#include "ActiveSynthesis.h"
#include "FormulaSynthesis.h"
#include "RuleBasedSynthesis.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

ValueRepository &values()
{
    return *Singleton<ValueRepository>::instance();
}

// Registers a global Value as the composition root does.
Value *globalValue(const QString &name, const QVariant &content)
{
    // An existing Value is changed in place, so connections made to it by earlier slots stay in
    // force.
    Value *value = values().find(name);
    if (!value) {
        value = new Value(content);
        value->setObjectName(name);
        values().insert(name, value);
    } else {
        value->setValue(content);
    }
    return value;
}

bool isClassic(const std::shared_ptr<IFormulaSynthesis> &engine)
{
    return dynamic_cast<RuleBasedSynthesis *>(engine.get()) != nullptr;
}

bool isOptimiser(const std::shared_ptr<IFormulaSynthesis> &engine)
{
    return dynamic_cast<FormulaSynthesis *>(engine.get()) != nullptr;
}

// Collects the messages sent while it lives (the log echoes every line).
class MessageCatcher
{
public:
    // Qt takes a plain function as handler, so the previous one sits in a static and only one
    // catcher may live at a time.
    MessageCatcher() { s_previous = qInstallMessageHandler(&MessageCatcher::handle); }
    ~MessageCatcher() { qInstallMessageHandler(s_previous); }
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { messages() << message; }
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class TestActiveSynthesis : public QObject
{
    Q_OBJECT

private:
    OdourDefinitions m_definitions;

private slots:
    void initTestCase() { QVERIFY(m_definitions.isValid()); }

    // Runs first, in a process whose store holds the classic choice.
    void startUpWiringFollowsTheStoredChoice()
    {
        // QtTest runs the slots in the order they are declared, so this one still finds gSyn
        // empty.
        QVERIFY(!gSyn.engine());
        Singleton<BrelvikConfig>::instance()->settings()->setValue("ClassicSynthesis", true);
        // Classic starts false and the new-synthesis flag true, both opposite to the stored
        // choice, so the checks below pass only if the installation corrects the flag.
        Value *classic = globalValue("ClassicSynthesis", false);
        Value *newSynthesis = globalValue("NewSynthesisEnabled", true);
        Value *budget = globalValue("BudgetTargetEnabled", false);

        installSynthesisEngine();
        QVERIFY(isClassic(gSyn.engine()));
        QCOMPARE(bool(*newSynthesis), false);
        QCOMPARE(bool(*budget), false);

        classic->setVarValue(Value(false));
        QVERIFY(isOptimiser(gSyn.engine()));
        QCOMPARE(bool(*newSynthesis), true);
        QCOMPARE(bool(*budget), true);
        QCOMPARE(Singleton<BrelvikConfig>::instance()->settings()->value("ClassicSynthesis").toBool(), false);

        // Holding the old engine keeps its address taken, so the later pointer comparison cannot
        // be fooled by a new engine built in the same place.
        const std::shared_ptr<IFormulaSynthesis> optimiser = gSyn.engine();
        classic->setVarValue(Value(true));
        QVERIFY(isClassic(gSyn.engine()));
        QCOMPARE(bool(*newSynthesis), false);
        QCOMPARE(bool(*budget), false);
        QCOMPARE(Singleton<BrelvikConfig>::instance()->settings()->value("ClassicSynthesis").toBool(), true);

        classic->setVarValue(Value(false));
        QVERIFY(isOptimiser(gSyn.engine()));
        QVERIFY2(gSyn.engine() != optimiser, "switching back makes a new engine");
        QCOMPARE(bool(*budget), true);
    }

    void theSwitchAlwaysAnnouncesTheNewState()
    {
        Value *newSynthesis = globalValue("NewSynthesisEnabled", true);
        QSignalSpy spy(newSynthesis, QOverload<bool>::of(&Value::valueChanged));
        // The second call asks for the engine already chosen and must still be announced: two
        // calls, two signals.
        selectSynthesisEngine(false);
        selectSynthesisEngine(false);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toBool(), true);
        selectSynthesisEngine(true);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2).at(0).toBool(), false);
    }

    void budgetFieldFollowsTheNewSynthesis_data()
    {
        QTest::addColumn<bool>("hasBudget");
        QTest::addColumn<bool>("hasNewSynthesis");
        QTest::addColumn<bool>("newSynthesis");
        QTest::addColumn<bool>("expected");
        QTest::newRow("new synthesis on") << true << true << true << true;
        QTest::newRow("new synthesis off") << true << true << false << false;
        QTest::newRow("no new-synthesis value: on") << true << false << false << true;
        QTest::newRow("no budget value: nothing") << false << true << true << false;
    }

    void budgetFieldFollowsTheNewSynthesis()
    {
        QFETCH(bool, hasBudget);
        QFETCH(bool, hasNewSynthesis);
        QFETCH(bool, newSynthesis);
        QFETCH(bool, expected);
        // The flag starts as the opposite of the expected result, so a row with a registered
        // budget value passes only if the update really writes it.
        Value *budget = globalValue("BudgetTargetEnabled", !expected);
        Value *flag = globalValue("NewSynthesisEnabled", newSynthesis);
        // The Value leaves the repository but stays alive, so the spy can go on watching it and
        // the pointer can be put back below.
        if (!hasBudget)
            values().take("BudgetTargetEnabled");
        if (!hasNewSynthesis)
            values().take("NewSynthesisEnabled");
        QSignalSpy spy(budget, QOverload<const Value &>::of(&Value::valueChanged));
        {
            MessageCatcher catcher;
            // The list is static and outlives the catcher, so messages left by an earlier row must
            // go first. A missing value has to be passed over silently.
            MessageCatcher::messages().clear();
            updateBudgetTargetEnabled();
            QCOMPARE(MessageCatcher::messages(), QStringList());
        }
        QCOMPARE(values().contains("BudgetTargetEnabled"), hasBudget);
        QCOMPARE(values().contains("NewSynthesisEnabled"), hasNewSynthesis);
        values().insert("BudgetTargetEnabled", budget);
        values().insert("NewSynthesisEnabled", flag);
        QCOMPARE(spy.count(), hasBudget ? 1 : 0);
        if (hasBudget)
            QCOMPARE(bool(*budget), expected);
    }

    void aHeldEngineOutlivesTheSwitch()
    {
        selectSynthesisEngine(false);
        std::shared_ptr<IFormulaSynthesis> held = gSyn.engine();
        // A weak pointer is no owner: after the switch `held` alone keeps the engine alive, and
        // its reset must end it, which shows that nothing else kept a reference.
        std::weak_ptr<IFormulaSynthesis> watch = held;
        selectSynthesisEngine(true);
        QVERIFY(isClassic(gSyn.engine()));
        QVERIFY(!watch.expired());
        const QList<RawMaterial> materials { odourMaterial(1, "Citrus", "C=100", 4) };
        IFormulaSynthesis::Constraints c;
        c.maxMaterials = 1;
        QCOMPARE(held->solveForTarget(profile("C=100"), materials, c).value(RawMaterial::GUID(materials[0].guid)),
                 100.0);
        held.reset();
        QVERIFY(watch.expired());
    }

    // Calls on a worker keep their engine while the GUI thread switches.
    void callsOnAnotherThreadSurviveSwitches()
    {
        QList<RawMaterial> materials;
        // C rises from 10 to 29 while R falls from 30 to 11 and the odour life grows from 4 to 99
        // hours, so no two materials are alike.
        for (int i = 0; i < 20; ++i) {
            RawMaterial m = odourMaterial(i + 1, QStringLiteral("M%1").arg(i), QStringLiteral("C=%1 R=%2").arg(10 + i).arg(30 - i), 4 + i * 5, 100);
            m.DoseFraMax = 10;
            materials << m;
        }
        const Odosets target = profile("C=50 R=50");
        IFormulaSynthesis::Constraints c;
        c.maxMaterials = 5;
        // The expected results come from separate engines on this thread. They must differ, or an
        // answer from the wrong engine would go unnoticed.
        const FormulaValues optimised = FormulaSynthesis().solveForTarget(target, materials, c);
        const FormulaValues classic = RuleBasedSynthesis().solveForTarget(target, materials, c);
        QVERIFY(optimised != classic);

        std::atomic<bool> stop { false };
        std::atomic<int> calls { 0 };
        std::atomic<int> wrong { 0 };
        std::thread worker([&] {
            while (!stop.load()) {
                // One copy serves both the call and the choice of the expected result, since
                // asking gSyn twice could straddle a switch. It also keeps the engine alive during
                // the call.
                const std::shared_ptr<IFormulaSynthesis> engine = gSyn.engine();
                const FormulaValues result = engine->solveForTarget(target, materials, c);
                if (result != (isClassic(engine) ? classic : optimised))
                    ++wrong;
                ++calls;
            }
        });
        for (int i = 0; i < 400; ++i)
            selectSynthesisEngine(i % 2 == 0);
        // The 400 switches may be over before the worker has done much, so at least 50 finished
        // calls are awaited.
        while (calls.load() < 50)
            QThread::msleep(1);
        // The join must come before the verdict is read and before the locals that the worker
        // refers to go out of scope.
        stop = true;
        worker.join();
        QCOMPARE(wrong.load(), 0);
    }
};

BRELVIK_TEST_MAIN(TestActiveSynthesis)
#include "tst_activesynthesis.moc"
