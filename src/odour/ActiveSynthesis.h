#pragma once

#include "IFormulaSynthesis.h"

#include <memory>
#include <mutex>

// The process-wide synthesis engine, `gSyn`. The engine is held through a
// shared pointer: a caller takes a copy with engine() and keeps it for the
// length of its call, so replacing the engine meanwhile (on another thread)
// never deletes one still in use; the old engine goes when its last copy does.
class ActiveSynthesis
{
public:
    constexpr ActiveSynthesis() = default;
    ActiveSynthesis(const ActiveSynthesis &) = delete;
    ActiveSynthesis &operator=(const ActiveSynthesis &) = delete;

    // The current engine; null before the first selectSynthesisEngine.
    std::shared_ptr<IFormulaSynthesis> engine() const;
    // Makes `engine` current at once.
    void replace(std::shared_ptr<IFormulaSynthesis> engine);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<IFormulaSynthesis> m_engine;
};

extern ActiveSynthesis gSyn;

// Puts a new RuleBasedSynthesis (classic) or FormulaSynthesis into gSyn and
// sets the global Value "NewSynthesisEnabled" to !classic (always emitting).
void selectSynthesisEngine(bool classic);

// Sets the global Value "BudgetTargetEnabled", when it exists, to the global
// "NewSynthesisEnabled" (true when that one does not exist). Creates nothing.
void updateBudgetTargetEnabled();

// The start-up wiring of the engine choice: binds "ClassicSynthesis" to the
// settings store (default false), selects the engine it names, follows its
// changes, brings "BudgetTargetEnabled" in step and keeps it so.
void installSynthesisEngine();
