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
//
// - XColdStart: the same cold start on a real X display (run it through
//   bench/startup/xvfb-startup.sh, which starts a private Xvfb), timed from
//   the start of the process to the X server's map of its main window, as an
//   XMapWatch sees it. Each iteration is one round: the minimal window, the
//   program over the shipped database, the program over 30,000 materials.
//   The figures are the medians of the per-round ratios to the minimal
//   window (targets: 3 and 5). BRELVIK_BENCH_PROGRAM names another build of
//   the program to time (an earlier one, for a before and after).

#include "BenchSupport.h"
#include "XMapWatch.h"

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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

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

    // With a watch, the run is shown on its X display, and the moment its
    // main window was mapped is its step "mapped".
    Run run(const QString &mode, bool minimal, XMapWatch *watch = nullptr) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = dir.path();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        if (watch)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        else if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("BRELVIK_EXIT_WHEN_SHOWN"), mode);
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        Run result;
        const double cpuBefore = childrenCpuMs();
        if (watch)
            watch->forgetEarlierMaps();
        result.started = nowNs();
        if (minimal)
            process.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(minimalMode) });
        else
            process.start(program(), QStringList());
        if (watch && process.waitForStarted(30000)) {
            if (const qint64 mapped = watch->waitForNormalWindow(process.processId(), 60000))
                result.shown["mapped"] = mapped;
        }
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

    static QString program()
    {
        const QString other = qEnvironmentVariable("BRELVIK_BENCH_PROGRAM");
        return other.isEmpty() ? QStringLiteral(BRELVIK_PROGRAM) : other;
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

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_XColdStart(benchmark::State &state)
{
    XMapWatch watch;
    if (!watch.isOpen()) {
        state.SkipWithError("no X display: run bench/startup/xvfb-startup.sh");
        return;
    }
    Home &shipped = home(0);
    Home &large = home(30000);
    if (!shipped.ready || !large.ready) {
        state.SkipWithError("the program did not start");
        return;
    }
    const auto mappedMs = [&watch](const Home &h, bool minimal) {
        const Run run = h.run(QStringLiteral("window"), minimal, &watch);
        const auto mapped = run.shown.find("mapped");
        return run.ok && mapped != run.shown.end() ? (mapped->second - run.started) / 1e6 : 0.0;
    };
    std::vector<double> minimalMs, shippedMs, largeMs, shippedRatios, largeRatios;
    for (auto _ : state) {
        const double m = mappedMs(shipped, true);
        const double a = mappedMs(shipped, false);
        const double b = mappedMs(large, false);
        if (m <= 0 || a <= 0 || b <= 0) {
            state.SkipWithError("a run showed no main window");
            return;
        }
        minimalMs.push_back(m);
        shippedMs.push_back(a);
        largeMs.push_back(b);
        shippedRatios.push_back(a / m);
        largeRatios.push_back(b / m);
        state.SetIterationTime(a / 1e3);
    }
    state.counters["minimal_ms"] = median(minimalMs);
    state.counters["shipped_ms"] = median(shippedMs);
    state.counters["30000_ms"] = median(largeMs);
    state.counters["shipped_per_minimal"] = median(shippedRatios);
    state.counters["30000_per_minimal"] = median(largeRatios);
    state.counters["best_shipped_per_minimal"] = *std::min_element(shippedRatios.begin(), shippedRatios.end());
    state.counters["best_30000_per_minimal"] = *std::min_element(largeRatios.begin(), largeRatios.end());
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

// Rounds of three runs each; the medians of at least eight rounds count.
BENCHMARK(BM_XColdStart)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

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
