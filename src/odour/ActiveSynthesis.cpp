/*
 * Holds the engine in use behind a mutex and switches it as the settings Values change. A change
 * of ClassicSynthesis runs selectSynthesisEngine, which swaps the engine and then writes
 * NewSynthesisEnabled; the signal of that Value runs updateBudgetTargetEnabled, which carries it
 * on to BudgetTargetEnabled. installSynthesisEngine sets up this chain.
 */
#include "ActiveSynthesis.h"

#include "BrelvikConfig.h"
#include "FormulaSynthesis.h"
#include "RuleBasedSynthesis.h"
#include "Singleton.h"
#include "ValueRepository.h"

#include <QObject>

ActiveSynthesis gSyn;

std::shared_ptr<IFormulaSynthesis> ActiveSynthesis::engine() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_engine;
}

void ActiveSynthesis::replace(std::shared_ptr<IFormulaSynthesis> engine)
{
    std::shared_ptr<IFormulaSynthesis> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = std::move(m_engine);
        m_engine = std::move(engine);
    }
    // `previous` is released here, outside the lock; the engine itself goes
    // when no caller holds it any more.
}

void selectSynthesisEngine(bool classic)
{
    if (classic)
        gSyn.replace(std::make_shared<RuleBasedSynthesis>());
    else
        gSyn.replace(std::make_shared<FormulaSynthesis>());
    // The engine is swapped before this Value is set, so whoever reacts to its signal already gets
    // the new engine from gSyn.
    Value *enabled = (*Singleton<ValueRepository>::instance())[QStringLiteral("NewSynthesisEnabled")];
    enabled->setVarValue(Value(!classic));
}

void updateBudgetTargetEnabled()
{
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    Value *budget = values.find(QStringLiteral("BudgetTargetEnabled"));
    if (!budget)
        return;
    const Value *newSynthesis = values.find(QStringLiteral("NewSynthesisEnabled"));
    const bool enabled = newSynthesis ? bool(*newSynthesis) : true;
    budget->setVarValue(Value(enabled));
}

void installSynthesisEngine()
{
    ValueRepository &values = *Singleton<ValueRepository>::instance();
    Value *classic = values[QStringLiteral("ClassicSynthesis")];
    Singleton<BrelvikConfig>::instance()->bind(classic, false);
    selectSynthesisEngine(bool(*classic));
    QObject::connect(classic, QOverload<bool>::of(&Value::valueChanged), &selectSynthesisEngine);
    // NewSynthesisEnabled is not connected yet when the engine is first selected, so this first
    // update is made by hand.
    updateBudgetTargetEnabled();
    Value *newSynthesis = values[QStringLiteral("NewSynthesisEnabled")];
    QObject::connect(newSynthesis, QOverload<const Value &>::of(&Value::valueChanged),
                     [] { updateBudgetTargetEnabled(); });
}
