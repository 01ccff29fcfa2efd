// The two background searches of the formula store over 10,000 formula files,
// from a cold and from a warm page cache, beside `grep -rl` over the same
// folder.
#include "FormulaFile.h"
#include "IRMService.h"
#include "KVFileFormulasService.h"
#include "LookupMaterials.h"
#include "RecordUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int formulaCount = 10000;
constexpr int materialCount = 2000;
const QString needle = QStringLiteral("sandalwood");

const QStringList words = { "rose",   "amber",   "musk",    "citrus", "green", "woody", "fresh",
                            "powder", "jasmine", "vetiver", "iris",   "spicy", "soft",  "heart",
                            "top",    "base",    "accord",  "trial",  "dry",   "sweet" };

// Builds the whole test store on disk in its constructor: the materials in memory, one file per
// formula, and an index with one slot per formula. The searches and grep then run over the same
// folder.
struct Data
{
    QTemporaryDir dir;
    QString formulasDir;
    QString indexFile;
    QStringList files;
    QHash<qint64, RawMaterial> materials;
    int withNeedle = 0;

    Data()
    {
        // The fixed seed gives the same materials and formulas on every run, so timings can be
        // compared between runs.
        QRandomGenerator random(42);
        formulasDir = dir.filePath(QStringLiteral("formulas"));
        indexFile = dir.filePath(QStringLiteral("USRFORM.DAT"));
        QDir().mkpath(formulasDir);

        for (int id = 1; id <= materialCount; ++id) {
            RawMaterial m;
            m.Id = id;
            m.Name = words.at(random.bounded(words.size())) + QLatin1Char(' ')
                + words.at(random.bounded(words.size())) + QStringLiteral(" %1").arg(id);
            m.StockRef6 = QStringLiteral("SR%1").arg(id);
            m.CasNo = QStringLiteral("%1-00-%2").arg(id).arg(id % 10);
            m.calculateGuid();
            materials.insert(id, m);
        }

        // Slots are 100 bytes apart and the buffer is one byte short of 10,000 full slots. The
        // last slot starts at 999900 and its last field ends at offset 95, so every write still
        // fits in the 999999 bytes.
        QByteArray index(formulaCount * 100 - 1, '\0');
        for (int n = 1; n <= formulaCount; ++n) {
            // Seven padded digits after the F make 8 characters, F0000001 for n = 1, which fills
            // the 8-byte code field and also names the formula's file.
            const QString code = QStringLiteral("F%1").arg(n, 7, 10, QLatin1Char('0'));
            char *slot = index.data() + (n - 1) * 100;
            writeFixedText(QStringLiteral("FORMULA %1").arg(n), slot, 25);
            writeFixedText(code, slot + 25, 8);
            writeFixedText(QString(), slot + 55, 40);

            // Gives 10 to 39 lines, since bounded(30) stops at 29. Ids fall in 1 to 2000, so each
            // exists in materials, and one may occur twice in a formula.
            const int lines = 10 + random.bounded(30);
            QVector<qint32> ids;
            QVector<double> quantities;
            for (int i = 0; i < lines; ++i) {
                ids << qint32(1 + random.bounded(materialCount));
                quantities << random.bounded(1000) / 10.0;
            }
            QString memo;
            const int memoWords = 20 + random.bounded(60);
            for (int i = 0; i < memoWords; ++i)
                memo += words.at(random.bounded(words.size())) + QLatin1Char(' ');
            // The needle is not among the words, so exactly 100 of the 10,000 memos contain it:
            // those of formulas 100, 200 and so on.
            if (n % 100 == 0) {
                memo += needle;
                ++withNeedle;
            }
            const QString path = formulasDir + QLatin1Char('/') + code + QStringLiteral(".KVF");
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(formulaFileBytes(ids, quantities, memo));
            files << path;
        }
        QFile file(indexFile);
        file.open(QIODevice::WriteOnly);
        file.write(index);
        // Closing hands the buffered index to the system, and the sync after it writes dirty pages
        // to disk. POSIX_FADV_DONTNEED does not drop dirty pages, so without the sync a first cold
        // run could still find files in memory.
        file.close();
        ::sync();
    }

    // Drops the files from the page cache, so the next read goes to the disk.
    void evict() const
    {
        for (const QString &path : files) {
            // The advice needs an open descriptor; offset 0 with length 0 covers the file to its
            // end. A file that cannot be opened is skipped.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            if (fd >= 0) {
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                ::close(fd);
            }
        }
    }
};

Data &data()
{
    // Built on the first call, so the files are written only once a benchmark runs, and then
    // shared by all of them.
    static Data d;
    return d;
}

KVFileFormulasService &store()
{
    // Made once and kept until the process ends. Calling data() first ensures the files exist
    // before the service is given their paths.
    static KVFileFormulasService *s = [] {
        Data &d = data();
        auto *service = new KVFileFormulasService(d.formulasDir, d.indexFile);
        setRmService(new LookupMaterials(&d.materials));
        // Listing the formulas here keeps this first call out of the timed loops, as search()
        // calls store() before its loop starts.
        service->formulas();
        return service;
    }();
    return *s;
}

void search(benchmark::State &state, bool cold, bool byMaterial)
{
    KVFileFormulasService &s = store();
    int found = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            data().evict();
            state.ResumeTiming();
        }
        // Both searches return a future; result() blocks until the search is done, so the timed
        // span covers all of it.
        QFuture<QList<Formular>> future
            = byMaterial ? s.formulasWithMaterial(77) : s.deepSearchFormulas(needle);
        found = future.result().size();
        // Events the search posted to this thread are handled off the clock, so they do not pile
        // up into the next pass.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["found"] = found;
    // kIsRate divides by the elapsed time: 5 passes in 2 s give 10,000 * 5 / 2 = 25,000 files/s.
    state.counters["files/s"] = benchmark::Counter(double(formulaCount) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

void grep(benchmark::State &state, bool cold)
{
    Data &d = data();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            d.evict();
            state.ResumeTiming();
        }
        // Starting the process is part of the measured time. Its output goes to the null device,
        // so no time is spent collecting it here.
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("grep"), { QStringLiteral("-rl"), needle, d.formulasDir });
        process.waitForFinished(-1);
        // grep exits with 0 when it finds a match and 1 when it finds none, so only higher codes
        // or a crash count as failure.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1)
            state.SkipWithError("grep failed");
    }
    state.counters["files/s"] = benchmark::Counter(double(formulaCount) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

void BM_DeepSearchCold(benchmark::State &state)
{
    search(state, true, false);
}
void BM_DeepSearchWarm(benchmark::State &state)
{
    search(state, false, false);
}
void BM_MaterialSearchWarm(benchmark::State &state)
{
    search(state, false, true);
}
void BM_GrepRlCold(benchmark::State &state)
{
    grep(state, true);
}
void BM_GrepRlWarm(benchmark::State &state)
{
    grep(state, false);
}

// Real time is used because the work happens on other threads or in a child process, which this
// thread's CPU time would miss. The cold runs come first; the warm ones evict nothing and profit
// from files already read.
BENCHMARK(BM_DeepSearchCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepRlCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeepSearchWarm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaterialSearchWarm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepRlWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left is an error. The program then
    // ends before the test files are created.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
