#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

// The caller's description of one step of an agent run. The function gets the
// working map (the run's input plus the output of every step before) and
// answers its result; a non-empty text under "_error" makes the step fail.
struct AgentStepSpec
{
    using Function = std::function<QVariantMap(const QVariantMap &working)>;

    QString name;
    QString modelId;
    Function function;
};
