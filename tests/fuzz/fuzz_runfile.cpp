// Agent run files: the JSON form of version 2 and the binary form of
// version 1, read whole; what a read gives is written and read once more.
#include "FuzzSupport.h"
#include "RunFiles.h"

namespace {

// The runs folder the run files are written in.
QString runsFolder()
{
    return Fuzz::scratch() + QStringLiteral("/data/runs/");
}

AgentRun sampleRun()
{
    AgentRun run;
    run.id = QStringLiteral("3f2c9a4e-5b1d-4c7e-9a0f-1e2d3c4b5a69");
    run.kind = QStringLiteral("describe");
    run.userBrief = QStringLiteral("bergamot, then a soft musk");
    run.status = QStringLiteral("done");
    run.startedAt = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12, 345));
    run.finishedAt = QDateTime(QDate(12026, 3, 4), QTime(10, 11, 12, 345));
    AgentStep step;
    step.name = QStringLiteral("describeToTarget");
    step.status = QStringLiteral("ok");
    step.input = { { QStringLiteral("description"), QStringLiteral("fresh citrus") } };
    step.output = { { QStringLiteral("target"), QStringLiteral("0,0,12.5") },
                    { QStringLiteral("nested"), QVariantMap { { QStringLiteral("deep"), 0.25 } } } };
    step.startedAt = QDateTime(QDate(-501, 12, 31), QTime(1, 2, 3, 4));
    run.steps = { step };
    run.finalOutput = step.output;
    return run;
}

} // namespace

void writeSeeds(const QString &dir)
{
    const AgentRun run = sampleRun();
    Fuzz::addSeed(dir, QStringLiteral("binary"), binaryRunFile(run));
    if (writeRunFile(run, runsFolder()))
        Fuzz::addSeed(dir, QStringLiteral("json"), Fuzz::readFile(runFilePath(run, runsFolder())));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Fuzz::writeScratch(QStringLiteral("input.run"), Fuzz::bytes(data, size));
    const AgentRun run = readRunFile(path);
    if (!run.id.isEmpty() && writeRunFile(run, runsFolder()))
        readRunFile(runFilePath(run, runsFolder()));
    Fuzz::clearScratch();
    return 0;
}
