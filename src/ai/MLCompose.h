#pragma once

#include "FormulaValues.h"
#include "IDescriptionToTarget.h"
#include "IFormulaSynthesis.h"

#include <QList>
#include <QString>

class AgentRunner;
class RawMaterial;

// What composing a formula from a brief gave: the description step's answer
// and the synthesised formula (empty when no synthesis ran).
struct ComposeResult
{
    IDescriptionToTarget::Result d2t;
    FormulaValues formula;
};

// Composes a formula from a brief in one blocking call: the description
// service gives the odour target, the synthesis engine the formula. With a
// runner both steps are recorded as a "describe" run ("describeToTarget",
// "solveForTarget"); a failed description then stops the run before the
// synthesis. Without a runner this is mlCompose. The services and the runner
// are borrowed; any of them may be null. An empty descriptor text of the
// constraints is filled with the brief.
ComposeResult mlComposeRecorded(IDescriptionToTarget *d2t, IFormulaSynthesis *synthesis,
                                const QString &brief, const QList<RawMaterial> &materials,
                                const IFormulaSynthesis::Constraints &constraints,
                                AgentRunner *runner);
// The same two steps unrecorded; the synthesis runs even after a failed
// description, for the all-zero target.
ComposeResult mlCompose(IDescriptionToTarget *d2t, IFormulaSynthesis *synthesis,
                        const QString &brief, const QList<RawMaterial> &materials,
                        const IFormulaSynthesis::Constraints &constraints);
