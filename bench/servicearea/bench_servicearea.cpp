// Typing in the search field of the service area, over 1,000, 5,000 and
// 20,000 materials: every keystroke runs the presenter's quick find (the
// parallel material filter marking the rows) and the dialog's row filter
// hiding the marked ones. The baseline is one plain pass over the same
// materials that looks for the word in each name; the counter
// "find_per_scan" is the ratio, "find_ms" the time of one keystroke.

#include "AutoConnector.h"
#include "BenchSupport.h"
#include "CommandRepository.h"
#include "FakeMainWindow.h"
#include "Factory.h"
#include "KVFileRMService.h"
#include "MaterialsModel.h"
#include "SAPresenter.h"
#include "ServiceArea.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueCatalogue.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

QTemporaryDir *workDir = nullptr;
FakeMainWindow *mainWindow = nullptr;

Value &global(const char *name)
{
    return *(*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

const char *const Words[] = { "woody", "citrus", "floral", "musky", "green", "fruity", "spicy" };

RawMaterial sampleMaterial(int n)
{
    RawMaterial m;
    m.Id = n;
    m.Name = QStringLiteral("Material %1 %2").arg(n).arg(QLatin1String(Words[n % 7]));
    m.StockRef6 = QStringLiteral("0RM%1").arg(n, 6, 10, QLatin1Char('0'));
    m.CLass2 = n % 20 ? "RM" : "Z";
    m.Synonyms = QStringLiteral("Synonym %1; %2 note").arg(n).arg(QLatin1String(Words[(n / 7) % 7]));
    m.OdourDescription = QStringLiteral("A %1 and %2 odour with a long dry-down")
                             .arg(QLatin1String(Words[(n / 3) % 7]), QLatin1String(Words[(n / 5) % 7]));
    m.CasNo = "60-12-8";
    m.ArtPrice = 12.5 + n % 100;
    return m;
}

// One materials file, store and list per size, kept for the run; dropped
// before the application and the thread pool go, since a store hands its
// release to the pool.
struct Database
{
    std::unique_ptr<KVFileRMService> store;
    std::unique_ptr<MaterialsModel> model { new MaterialsModel };
};
std::map<int, Database> databases;

Database &database(int records)
{
    Database &db = databases[records];
    if (!db.store) {
        const QString path = workDir->filePath(QStringLiteral("USR%1.DAT").arg(records));
        writeMaterialsFile(path, records, sampleMaterial);
        db.store.reset(new KVFileRMService(workDir->filePath("ModifiedMaterials.ini"), path,
                                           "Backups", "BACKUP.DAT", "UpdateOptions.ini"));
        db.model->setMaterials(db.store->loadMaterials());
    }
    return db;
}

// The bound dialog, made once, as the main window makes it.
ServiceArea *dialog()
{
    static ServiceArea *made = nullptr;
    if (!made) {
        made = qobject_cast<ServiceArea *>(
            Singleton<Factory<QWidget>>::instance()->create(QStringLiteral("ServiceArea"),
                                                            mainWindow));
        Singleton<AutoConnector>::instance()->uiConnector(made, true);
        made->findChild<QListView *>(QStringLiteral("materials"))->resize(300, 600);
    }
    return made;
}

SAPresenter *presenter()
{
    return qobject_cast<SAPresenter *>(
        Singleton<AutoConnector>::instance()->presenters.value(QStringLiteral("SAPresenter")));
}

int plainScan(const QList<RawMaterial> &materials, const QString &word)
{
    int found = 0;
    for (const RawMaterial &m : materials)
        found += m.Name.value().contains(word, Qt::CaseInsensitive) ? 1 : 0;
    return found;
}

void BM_PlainScan(benchmark::State &state)
{
    Database &db = database(int(state.range(0)));
    const QList<RawMaterial> all = db.store->allMaterials();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainScan(all, QStringLiteral("woody")));
}

void BM_QuickFind(benchmark::State &state)
{
    Database &db = database(int(state.range(0)));
    setRmService(db.store.get());
    global("MaterialsList") = static_cast<qulonglong>(reinterpret_cast<quintptr>(db.model.get()));
    ServiceArea *area = dialog();
    SAPresenter *sa = presenter();
    if (!area || !sa) {
        state.SkipWithError("no service area");
        return;
    }
    Value *field = sa->value(QStringLiteral("Material"));

    const QList<RawMaterial> all = db.store->allMaterials();
    QElapsedTimer scan;
    scan.start();
    for (int i = 0; i < 10; ++i)
        benchmark::DoNotOptimize(plainScan(all, QStringLiteral("woody")));
    const double scanMs = scan.nsecsElapsed() / 1e6 / 10;

    // Two texts by turns, so every keystroke is a change of the field.
    const QString texts[] = { QStringLiteral("wood"), QStringLiteral("woody") };
    double totalMs = 0;
    int keystrokes = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        *field = texts[keystrokes % 2];
        totalMs += t.nsecsElapsed() / 1e6;
        ++keystrokes;
    }
    state.counters["found"] = int(global("Status2"));
    state.counters["find_ms"] = totalMs / keystrokes;
    state.counters["scan_ms"] = scanMs;
    state.counters["find_per_scan"] = totalMs / keystrokes / scanMs;
    *field = QString();
    setRmService(nullptr);
}

} // namespace

BENCHMARK(BM_PlainScan)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickFind)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const CatalogueValue &value : fixedValueCatalogue())
        registerValue(QString::fromLatin1(value.name), value.startValue());
    for (const char *name : { "MaterialsFilter", "LoadAll", "LoadFound", "ServiceArea" })
        Singleton<CommandRepository>::instance()->quietly(QLatin1String(name));
    QTemporaryDir dir;
    workDir = &dir;
    FakeMainWindow window;
    mainWindow = &window;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete dialog();
    databases.clear();
    mainWindow = nullptr;
    workDir = nullptr;
    return 0;
}
