// The saved-formulas presenter: a re-list (the synchronous index read, the
// model's setFormulas and the refilter) over 10,000 and 50,000 index entries,
// and a deep search from its start to the list shown over 1,000 and 10,000
// formula files beside the store's own search over the same files (warm).
#include "FormulaFile.h"
#include "FormulasModel.h"
#include "KVFileFormulasService.h"
#include "LookupMaterials.h"
#include "OpenFormulaPresenter.h"
#include "RecordUtils.h"
#include "ServicePointers.h"
#include "ValueCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The searched word occurs neither in the word list below nor in the material names made from it,
// so only the memos that get it on purpose can match: 10 of 1,000 files, 100 of 10,000.
const QString needle = QStringLiteral("sandalwood");
const QStringList words = { "rose", "amber", "musk", "citrus", "green", "woody", "fresh",
                            "powder", "jasmine", "vetiver", "iris", "spicy", "soft", "heart" };

// Materials 1 to 500, the same range the formula files draw their ids from, so each ingredient can
// be looked up. The table is static because the lookup services are given its address.
QHash<qint64, RawMaterial> &materials()
{
    static QHash<qint64, RawMaterial> table = [] {
        QHash<qint64, RawMaterial> t;
        for (int id = 1; id <= 500; ++id) {
            RawMaterial m;
            m.Id = id;
            m.Name = words.at(id % words.size()) + QStringLiteral(" %1").arg(id);
            m.calculateGuid();
            t.insert(id, m);
        }
        return t;
    }();
    return table;
}

// A formula folder of `count` entries; with files, one .KVF per entry.
struct Folder
{
    QTemporaryDir dir;
    std::unique_ptr<KVFileFormulasService> store;

    // Writes the index, and the formula files if asked for, then opens the store on them. The
    // fixed seed gives the same folder contents in every run.
    Folder(int count, bool files)
    {
        QRandomGenerator random(7);
        const QString formulasDir = dir.filePath(QStringLiteral("formulas"));
        const QString indexFile = dir.filePath(QStringLiteral("USRFORM.DAT"));
        QDir().mkpath(formulasDir);
        // Slots of 100 bytes, zero-filled, the last one a byte short. The fields written below end
        // at offset 95 of their slot, so they stay inside the array even there.
        QByteArray index(count * 100 - 1, '\0');
        for (int n = 1; n <= count; ++n) {
            const QString code = QStringLiteral("F%1").arg(n, 7, 10, QLatin1Char('0'));
            // Entry n starts at (n - 1) * 100: entry 3 at byte 200, its name at 200, its code at
            // 225 and its blank text at 255.
            char *slot = index.data() + (n - 1) * 100;
            // Random numbers make the names unordered and partly repeated, so the list does not
            // arrive sorted by name.
            writeFixedText(QStringLiteral("FORMULA %1").arg(random.bounded(count)), slot, 25);
            writeFixedText(code, slot + 25, 8);
            writeFixedText(QString(), slot + 55, 40);
            if (!files)
                continue;
            QVector<qint32> ids;
            QVector<double> quantities;
            for (int i = 0; i < 20; ++i) {
                ids << qint32(1 + random.bounded(500));
                quantities << random.bounded(1000) / 10.0;
            }
            QString memo;
            for (int i = 0; i < 40; ++i)
                memo += words.at(random.bounded(words.size())) + QLatin1Char(' ');
            // Each word before it ends with a space, so the needle stands as a word of its own at
            // the end of the memo.
            if (n % 100 == 0)
                memo += needle;
            QFile file(formulasDir + QLatin1Char('/') + code + QStringLiteral(".KVF"));
            file.open(QIODevice::WriteOnly);
            file.write(formulaFileBytes(ids, quantities, memo));
        }
        QFile file(indexFile);
        file.open(QIODevice::WriteOnly);
        file.write(index);
        // Closed here, not at the end of the scope, so that the buffered bytes are on file before
        // the store reads the index.
        file.close();
        store = std::make_unique<KVFileFormulasService>(formulasDir, indexFile);
        // A first read outside any timing.
        store->formulas();
    }
};

Folder &folder(int count, bool files)
{
    // Kept by count and by whether files exist: 10,000 entries without files and 10,000 with them
    // are two folders.
    static QMap<QPair<int, bool>, Folder *> folders;
    // A reference to the map's own slot, null on first use; assigning to it below stores the new
    // folder for later calls.
    Folder *&f = folders[qMakePair(count, files)];
    if (!f)
        f = new Folder(count, files);
    return *f;
}

// The proxy model is created before init. Both callers set the formulas service before they call
// this.
std::unique_ptr<OpenFormulaPresenter> makePresenter()
{
    auto presenter = std::make_unique<OpenFormulaPresenter>();
    presenter->createProxyModel(QStringLiteral("Formulas:FormulasModel:FormulasProxyModel"));
    presenter->init();
    return presenter;
}

void BM_Relist(benchmark::State &state)
{
    Folder &f = folder(int(state.range(0)), false);
    setFormulasService(f.store.get());
    auto presenter = makePresenter();
    // The first listing fills an empty model. Done here, it leaves each timed one to replace a
    // list of the same size.
    presenter->onRelist();
    for (auto _ : state)
        presenter->onRelist();
    state.counters["rows"] = presenter->model(QStringLiteral("FormulasProxy"))->rowCount();
    setFormulasService(nullptr);
}

// The baseline of the re-list: the store's index read alone.
void BM_IndexRead(benchmark::State &state)
{
    Folder &f = folder(int(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.store->formulas().size());
}

void BM_StoreDeepSearch(benchmark::State &state)
{
    Folder &f = folder(int(state.range(0)), true);
    setRmService(new LookupMaterials(&materials()));
    int found = 0;
    for (auto _ : state) {
        // result() blocks until the search has finished, so the whole search falls inside the
        // timing.
        found = f.store->deepSearchFormulas(needle).result().size();
        state.PauseTiming();
        // Events posted to this thread meanwhile are delivered outside the timing and do not pile
        // up over the rounds.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["found"] = found;
}

void BM_PresenterDeepSearch(benchmark::State &state)
{
    Folder &f = folder(int(state.range(0)), true);
    setRmService(new LookupMaterials(&materials()));
    setFormulasService(f.store.get());
    auto presenter = makePresenter();
    presenter->onRelist();
    for (auto _ : state) {
        *presenter->value(QStringLiteral("Formula")) = needle;
        // Only starts the search. The loop after it runs the event loop until the presenter
        // reports the end, and sleeps between events instead of spinning.
        presenter->onFormulasDeepSearch();
        while (presenter->searchRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.counters["found"]
            = presenter->model(QStringLiteral("FormulasProxy"))->rowCount();
    setFormulasService(nullptr);
}

BENCHMARK(BM_IndexRead)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Relist)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall-clock time matters most for the searches: while the main thread waits for a result, its
// processor time stands still.
BENCHMARK(BM_StoreDeepSearch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PresenterDeepSearch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The named values must be registered before a benchmark makes a presenter, which looks them
    // up by name.
    for (const CatalogueValue &value : fixedValueCatalogue())
        registerValue(QString::fromLatin1(value.name), value.startValue());
    benchmark::Initialize(&argc, argv);
    // Arguments that the library did not take end the run with code 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
