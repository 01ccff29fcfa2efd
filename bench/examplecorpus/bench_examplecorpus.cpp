// The example corpus of the AI prompt with 500 of the user's odour
// description files in the formats folder, as every brief and every prompt
// preview loads it (the folder is scanned and read anew each time; the
// built-in examples come from their cache). Beside it, a plain pass that
// only lists the folder and reads each file's bytes, so the corpus's own
// cost shows as a ratio; the whole call should stay well under 100 ms.

#include "BenchSupport.h"
#include "CorpusExample.h"
#include "PerfumeFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int fileCount = 500;
QString formatsFolder;

void writeFormatsFolder(const QString &folder)
{
    QRandomGenerator random(60);
    for (int i = 0; i < fileCount; ++i) {
        PerfumeFormat format;
        format.setName(QStringLiteral("Own %1").arg(i));
        format.setFamily(QStringLiteral("Woody"));
        for (const QString &word : odourSentence(random, 8, 24).split(QLatin1Char(' ')))
            format.addDescriptor(word.left(15));
        format.setProfile(randomProfile(random));
        QFile file(folder + QStringLiteral("/own%1.brv").arg(i, 3, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(PerfumeFormat::brvBytes(format)) != PerfumeFormat::BrvSize)
            qFatal("cannot write the formats folder");
    }
}

// Lists the folder and reads every description file, parsing nothing.
void BM_ReadFilesOnly(benchmark::State &state)
{
    for (auto _ : state) {
        qint64 bytes = 0;
        const QStringList names =
            QDir(formatsFolder).entryList({ QStringLiteral("*.brv") }, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            QFile file(formatsFolder + QLatin1Char('/') + name);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadFilesOnly)->Unit(benchmark::kMillisecond);

void BM_LoadExampleCorpus(benchmark::State &state)
{
    builtinExampleCorpus(); // the cache is built once per process
    int examples = 0;
    for (auto _ : state) {
        const QList<CorpusExample> corpus = loadExampleCorpus(true, false, formatsFolder);
        examples = corpus.size();
        benchmark::DoNotOptimize(examples);
    }
    state.counters["examples"] = examples;
    if (examples <= fileCount)
        state.SkipWithError("the user's files did not join the corpus");
}
BENCHMARK(BM_LoadExampleCorpus)->Unit(benchmark::kMillisecond);

// The built-in examples alone: a copy of the cache.
void BM_BuiltinOnly(benchmark::State &state)
{
    builtinExampleCorpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(loadExampleCorpus(false, false, formatsFolder).size());
}
BENCHMARK(BM_BuiltinOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    formatsFolder = dir.path();
    writeFormatsFolder(formatsFolder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
