/*
 * Turns a brief into an odour target and the target into a formula, either directly or as two
 * steps handed to a runner. In the recorded form the steps pass their real results through one
 * shared ComposeResult, while the maps they return are only the record of the run. The solve step
 * reads what the describe step stored, so the order of the two is fixed.
 */
#include "MLCompose.h"

#include "AgentRunner.h"
#include "AgentStepSpec.h"
#include "RawMaterial.h"

#include <QSharedPointer>
#include <QVariantMap>

namespace {

// Takes the constraints by value and changes that copy, so the caller's object keeps its empty
// descriptors. Text that is already there wins over the brief.
IFormulaSynthesis::Constraints withDescriptors(IFormulaSynthesis::Constraints constraints,
                                               const QString &brief)
{
    if (constraints.descriptors.isEmpty())
        constraints.descriptors = brief;
    return constraints;
}

// Records a selection of the answer. Name, tone, notes, market and memo are not in the map; they
// reach the caller through the shared result.
QVariantMap describeOutput(const IDescriptionToTarget::Result &result)
{
    QVariantMap output;
    output.insert(QStringLiteral("target"), result.target.toString());
    output.insert(QStringLiteral("sex"), result.sex);
    output.insert(QStringLiteral("perfumeApplication"), result.perfumeApplication);
    output.insert(QStringLiteral("family"), result.family);
    if (!result.prompt.isEmpty())
        output.insert(QStringLiteral("prompt"), result.prompt);
    if (!result.rawResponse.isEmpty())
        output.insert(QStringLiteral("rawResponse"), result.rawResponse);
    // A provider error is entered twice: under its own name as data, and as "_error", the key
    // errorOutput also uses to report a failed step.
    if (!result.providerError.isEmpty()) {
        output.insert(QStringLiteral("providerError"), result.providerError);
        output.insert(QStringLiteral("_error"), result.providerError);
    }
    return output;
}

QVariantMap errorOutput(const QString &message)
{
    return { { QStringLiteral("_error"), message } };
}

} // namespace

ComposeResult mlComposeRecorded(IDescriptionToTarget *d2t, IFormulaSynthesis *synthesis,
                                const QString &brief, const QList<RawMaterial> &materials,
                                const IFormulaSynthesis::Constraints &constraints,
                                AgentRunner *runner)
{
    if (!runner)
        return mlCompose(d2t, synthesis, brief, materials, constraints);

    // The step functions hold the result too, so it lives as long as the
    // last of them.
    const auto shared = QSharedPointer<ComposeResult>::create();
    const IFormulaSynthesis::Constraints used = withDescriptors(constraints, brief);

    AgentStepSpec describe;
    describe.name = QStringLiteral("describeToTarget");
    describe.modelId = d2t ? QStringLiteral("ai/d2t") : QStringLiteral("null/d2t");
    // The brief is copied into the function, but the service is captured as a bare pointer, so it
    // must stay alive for as long as the runner may call the step.
    describe.function = [shared, d2t, brief](const QVariantMap &) {
        if (!d2t)
            return errorOutput(QStringLiteral("no IDescriptionToTarget configured"));
        shared->d2t = d2t->describe(brief);
        return describeOutput(shared->d2t);
    };

    AgentStepSpec solve;
    solve.name = QStringLiteral("solveForTarget");
    solve.modelId = QStringLiteral("formula-synthesis");
    solve.function = [shared, synthesis, materials, used](const QVariantMap &) {
        if (!synthesis)
            return errorOutput(QStringLiteral("no IFormulaSynthesis configured"));
        // The target comes from the shared result, not from the step's input map, where it would
        // be text. If the describe step had not run, this would solve for the default all-zero
        // target.
        shared->formula = synthesis->solveForTarget(shared->d2t.target, materials, used);
        // Only the number of entries is recorded; the formula itself stays in the shared result.
        return QVariantMap { { QStringLiteral("formulaCount"), shared->formula.count() } };
    };

    runner->start(QStringLiteral("describe"), brief, { describe, solve }, QVariantMap());
    // Returns a copy. After a run stopped at the description, its formula is still the default
    // empty one.
    return *shared;
}

ComposeResult mlCompose(IDescriptionToTarget *d2t, IFormulaSynthesis *synthesis,
                        const QString &brief, const QList<RawMaterial> &materials,
                        const IFormulaSynthesis::Constraints &constraints)
{
    // Starts with empty parts, so a null service simply leaves its part empty; without a
    // description service the synthesis still runs, on the all-zero target.
    ComposeResult result;
    if (d2t)
        result.d2t = d2t->describe(brief);
    if (synthesis)
        result.formula = synthesis->solveForTarget(result.d2t.target, materials,
                                                   withDescriptors(constraints, brief));
    return result;
}
