// The main window's side of the materials list, over 10,000 and 50,000
// materials (targets at 10,000: under 50 ms a keystroke, under 100 ms a
// filtering):
// - one keystroke of the type-ahead search: the field's text changes, the
//   list is ranked again under the new word and the first fitting visible
//   name is made current;
// - the window's pass after a filtering of the list, with half the rows
//   hidden: rows hidden and shown, the field's text found again, the loop
//   file written, the count set.
// Baseline in the same process: one plain pass over the names that reads
// each row's display text from the list's model and compares it with the
// word, ignoring case. The counters "*_per_pass" are the ratios.

#include "BrelvikBuilder.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "MaterialsModel.h"
#include "TestEnvironment.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const char *const syllables[] = { "ros", "amb", "cit", "lin", "mus", "van", "ger", "ber" };

QList<RawMaterial> someMaterials(int count, bool halfHidden)
{
    QList<RawMaterial> list;
    list.reserve(count);
    for (int n = 1; n <= count; ++n) {
        RawMaterial m;
        m.Id = n;
        m.Name = QStringLiteral("%1%2 %3 absolute")
                     .arg(QLatin1String(syllables[n % 8]), QLatin1String(syllables[(n / 8) % 8]))
                     .arg(n);
        m.StockRef6 = QString::number(n);
        m.Hidden = halfHidden && n % 2 == 0;
        m.calculateGuid();
        list << m;
    }
    return list;
}

struct Window
{
    std::unique_ptr<MainWindow> window { new MainWindow };
    // Pages have widgets of these names too: the list and its field are the top dock's.
    QWidget *topDock = window->findChild<QWidget *>(QStringLiteral("topDock"));
    QListView *list = topDock->findChild<QListView *>(QStringLiteral("listView"));
    QLineEdit *field = topDock->findChild<QLineEdit *>(QStringLiteral("material"));

    void fill(int count, bool halfHidden)
    {
        auto *proxy = qobject_cast<QAbstractProxyModel *>(window->materialsListModel());
        auto *model = proxy ? qobject_cast<MaterialsModel *>(proxy->sourceModel()) : nullptr;
        if (!model)
            return;
        model->setMaterials(someMaterials(count, halfHidden));
        window->onMaterialsFilter();
    }
};

// Made on first use, gone before the application object.
std::unique_ptr<Window> window;

Window &theWindow()
{
    if (!window)
        window.reset(new Window);
    return *window;
}

// One pass over the list's names, comparing each with `word`.
double namePassMs(QAbstractItemModel *model, const QString &word)
{
    QElapsedTimer timer;
    timer.start();
    int fits = 0;
    const int rows = model->rowCount();
    for (int i = 0; i < rows; ++i)
        fits += model->index(i, 0).data().toString().contains(word, Qt::CaseInsensitive);
    benchmark::DoNotOptimize(fits);
    return timer.nsecsElapsed() / 1e6;
}

void BM_TypeAheadKeystroke(benchmark::State &state)
{
    Window &w = theWindow();
    w.fill(int(state.range(0)), false);
    const double passMs = namePassMs(w.list->model(), QStringLiteral("ambros 12"));
    // Typing and correcting: every keystroke gives a new word.
    const QString typed = QStringLiteral("ambros 12");
    int step = 0;
    double totalMs = 0;
    int keys = 0;
    for (auto _ : state) {
        const int length = 1 + step % typed.size();
        ++step;
        QElapsedTimer timer;
        timer.start();
        w.field->setText(typed.left(length));
        totalMs += timer.nsecsElapsed() / 1e6;
        ++keys;
    }
    state.counters["rows"] = w.list->model()->rowCount();
    state.counters["target_ms"] = 50.0;
    state.counters["pass_ms"] = passMs;
    state.counters["keystroke_per_pass"] = totalMs / keys / passMs;
    w.field->setText(QString());
}

void BM_MaterialsFilter(benchmark::State &state)
{
    Window &w = theWindow();
    w.fill(int(state.range(0)), true);
    w.field->setText(QStringLiteral("linros"));
    const double passMs = namePassMs(w.list->model(), QStringLiteral("linros"));
    double totalMs = 0;
    int passes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        w.window->onMaterialsFilter();
        totalMs += timer.nsecsElapsed() / 1e6;
        ++passes;
    }
    state.counters["target_ms"] = 100.0;
    state.counters["pass_ms"] = passMs;
    state.counters["filter_per_pass"] = totalMs / passes / passMs;
    w.field->setText(QString());
}

} // namespace

BENCHMARK(BM_TypeAheadKeystroke)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaterialsFilter)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment::isolate();
    QApplication app(argc, argv);
    QTemporaryDir program;
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Brelvik"));
    BrelvikBuilder::setProgramFolder(program.path());
    BrelvikBuilder::setCredentialStoreMaker([] { return std::make_unique<MainWindowFixture::NoSecrets>(); });
    BrelvikBuilder::instance()->construct();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window.reset();
    return 0;
}
