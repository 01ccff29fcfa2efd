// The program's start-up, each run in a process of its own (the program's
// builder runs once per process): the built program started with a data
// folder of its own, and BRELVIK_EXIT_WHEN_SHOWN set so that it reports the
// moments its start-up form and its main window are shown and then ends.
//
// - EntryToForm: from the start of the process to the start-up form shown
//   (target under 0.5 s).
// - EnterToWindow: from Enter on the shown form to the main window shown with
//   the materials listed (target under 0.5 s with 30,000 materials).
// - ColdStart: from the start of the process to the shown main window,
//   entering the database at once, against MinimalWindow: a process of this
//   benchmark that only makes a QApplication and shows an empty QMainWindow,
//   measured in the same run (target under 3 times the minimal window).
// The databases: the shipped one (seeded by the program's first run) and the
// materials store's benchmark database of 30,000 records.

#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

const char minimalMode[] = "--minimal-window";

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The helper mode: the least a Qt Widgets program does to show a window.
int minimalWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    QTimer::singleShot(0, [] {
        std::fprintf(stderr, "shown window %lld\n", static_cast<long long>(nowNs()));
        std::fflush(stderr);
        QCoreApplication::quit();
    });
    return app.exec();
}

// User and system time of the ended child processes so far, in ms.
double childrenCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The moments one run reported, in ns of the steady clock, and the processor
// time of the whole process (start to end, on a busy machine steadier than
// the clock).
struct Run
{
    qint64 started = 0;
    double cpuMs = 0;
    std::map<QByteArray, qint64> shown;
    bool ok = false;
};

// A HOME of its own: the program's first run there seeds the data folder.
class Home
{
public:
    explicit Home(int materials)
    {
        if (!run(QStringLiteral("window"), false).ok)
            return;
        if (materials > 0) {
            const QString database = dir.path() + QStringLiteral("/.Brelvik/User/USR1/");
            writeMaterialsFile(database + QStringLiteral("USR1.DAT"), materials,
                               materialsStoreSample);
            QFile loop(database + QStringLiteral("USR1LOOP.DAT"));
            if (loop.open(QIODevice::WriteOnly | QIODevice::Truncate))
                loop.write(QByteArray::number(materials));
        }
        // Once more, so that what a first start over the database leaves is in place.
        ready = run(QStringLiteral("window"), false).ok;
    }

    bool ready = false;

    Run run(const QString &mode, bool minimal) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = dir.path();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("BRELVIK_EXIT_WHEN_SHOWN"), mode);
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        Run result;
        const double cpuBefore = childrenCpuMs();
        result.started = nowNs();
        if (minimal)
            process.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(minimalMode) });
        else
            process.start(QStringLiteral(BRELVIK_PROGRAM), QStringList());
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished(5000);
            return result;
        }
        const QByteArray errors = process.readAllStandardError();
        for (const QByteArray &line : errors.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3 && parts.at(0) == "shown")
                result.shown[parts.at(1)] = parts.at(2).toLongLong();
        }
        result.cpuMs = childrenCpuMs() - cpuBefore;
        result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!result.ok)
            std::fprintf(stderr, "The run failed (exit %d):\n%s\n", process.exitCode(),
                         errors.right(2000).constData());
        return result;
    }

private:
    QTemporaryDir dir;
};

Home &home(int materials)
{
    static std::map<int, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home> &h = homes[materials];
    if (!h)
        h = std::make_unique<Home>(materials);
    return *h;
}

double minimalMs = 0;

// Times the span from `from` ("" for the process's start) to `to` of each run.
void timeRuns(benchmark::State &state, int materials, const QString &mode, const QByteArray &from,
              const QByteArray &to, bool minimal = false)
{
    Home &h = home(materials);
    if (!h.ready) {
        state.SkipWithError("the program did not start");
        return;
    }
    double total = 0;
    double cpu = 0;
    for (auto _ : state) {
        const Run run = h.run(mode, minimal);
        const auto end = run.shown.find(to);
        const auto begin = from.isEmpty() ? run.shown.end() : run.shown.find(from);
        if (!run.ok || end == run.shown.end() || (!from.isEmpty() && begin == run.shown.end())) {
            state.SkipWithError("the run did not report its steps");
            return;
        }
        const qint64 start = from.isEmpty() ? run.started : begin->second;
        const double seconds = (end->second - start) / 1e9;
        total += seconds;
        cpu += run.cpuMs;
        state.SetIterationTime(seconds);
    }
    state.counters["process_cpu_ms"] = cpu / double(state.iterations());
    const double meanMs = total * 1000 / double(state.iterations());
    if (minimal) {
        minimalMs = meanMs;
        return;
    }
    const bool coldStart = from.isEmpty() && mode == QLatin1String("window");
    if (coldStart && minimalMs > 0)
        state.counters["per_minimal"] = meanMs / minimalMs;
    state.counters["target_ms"] = coldStart ? 3 * minimalMs : 500;
}

void BM_MinimalWindow(benchmark::State &state)
{
    timeRuns(state, 0, QStringLiteral("window"), QByteArray(), "window", true);
}

void BM_EntryToForm(benchmark::State &state)
{
    timeRuns(state, int(state.range(0)), QStringLiteral("form"), QByteArray(), "form");
}

void BM_EnterToWindow(benchmark::State &state)
{
    timeRuns(state, int(state.range(0)), QStringLiteral("window"), "enter", "window");
}

void BM_ColdStart(benchmark::State &state)
{
    timeRuns(state, int(state.range(0)), QStringLiteral("window"), QByteArray(), "window");
}

// Argument: 0 for the shipped database, else the materials of the benchmark database.
BENCHMARK(BM_MinimalWindow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryToForm)->Arg(0)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterToWindow)
    ->Arg(0)
    ->Arg(30000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStart)
    ->Arg(0)
    ->Arg(30000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], minimalMode) == 0)
        return minimalWindow(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
