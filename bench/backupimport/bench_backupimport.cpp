// Importing every material of a backup into the current database through the
// service area: 5,000 backup materials over a store of 5,000, each one
// replacing the material of its Id, all saved in one save batch of the
// store. The baseline, in the same process, is 100 single saves of the same
// store (each its own write); the counter "import_per_100_singles" is the
// ratio, "import_ms" the time of the whole import (target: under a second).

#include "AutoConnector.h"
#include "BenchSupport.h"
#include "Command.h"
#include "CommandRepository.h"
#include "DatabaseList.h"
#include "Factory.h"
#include "FakeMainWindow.h"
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
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds a temporary user folder with a live materials file and a backup file, binds the service
// area dialog and its presenter to a store over the live file, and times the presenter's import.
// main fills the value and command repositories and the two shared pointers before the benchmark
// calls setup, which builds everything once and then hands back the same object. main takes the
// store and dialog down itself, because that static object outlives the application, the window
// and the temporary folder.
constexpr int Materials = 5000;

QTemporaryDir *workDir = nullptr;
FakeMainWindow *mainWindow = nullptr;

// The lookup result is dereferenced unchecked, so the name must already be known to the
// repository; main registers the catalogue values first.
Value &global(const char *name)
{
    return *(*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

Command &globalCommand(const char *name)
{
    return *(*Singleton<CommandRepository>::instance())[QString::fromLatin1(name)];
}

// The Id stays that of the sample with the same n, so the import finds a material to replace. The
// guid is recalculated after the name has changed.
RawMaterial backupMaterial(int n)
{
    RawMaterial m = materialsStoreSample(n);
    m.Name = QStringLiteral("Backup ") + QString(m.Name);
    m.calculateGuid();
    return m;
}

// A set store or a non-empty error marks the setup as done. The dialog and presenter are plain
// pointers that this struct does not delete.
struct Setup
{
    std::unique_ptr<KVFileRMService> store;
    MaterialsModel model;
    ServiceArea *dialog = nullptr;
    SAPresenter *presenter = nullptr;
    QString error;
};

Setup &setup()
{
    static Setup s;
    if (s.store || !s.error.isEmpty())
        return s;
    const QString data = workDir->path() + QStringLiteral("/data/");
    const QString folder = data + QStringLiteral("User/USR1/");
    QDir().mkpath(folder + QStringLiteral("FORMULAS"));
    QDir().mkpath(data + QStringLiteral("Recovery"));
    writeMaterialsFile(folder + QStringLiteral("USR1.DAT"), Materials, materialsStoreSample);
    writeMaterialsFile(data + QStringLiteral("Recovery/USR1.000"), Materials, backupMaterial);

    // Folder values end in a slash because paths are joined by plain concatenation: Directory +
    // "User/" + "USR1" is the folder written above.
    global("Directory") = data;
    global("UserDirName") = QStringLiteral("User/");
    global("UsrName") = QStringLiteral("USR1");
    global("MaterialsFileSuffix") = QStringLiteral(".DAT");
    global("MaterialsFile") = folder + QStringLiteral("USR1.DAT");
    global("FormulasFile") = folder + QStringLiteral("USR1FORM.DAT");
    global("FormulasDir") = folder + QStringLiteral("FORMULAS/");
    databaseFolders() = QStringList { QStringLiteral("USR1") };

    s.store = std::make_unique<KVFileRMService>(folder + QStringLiteral("ModifiedMaterials.ini"),
                                                folder + QStringLiteral("USR1.DAT"), "Backups",
                                                "BACKUP.DAT", "UpdateOptions.ini");
    s.store->setFile(folder + QStringLiteral("USR1.DAT"));
    setRmService(s.store.get());
    s.model.setMaterials(s.store->loadMaterials());
    // The model travels as an integer address, which stays valid because s is static.
    global("MaterialsList") = static_cast<qulonglong>(reinterpret_cast<quintptr>(&s.model));

    SAPresenter::setStartTimers(0, 0);
    s.dialog = qobject_cast<ServiceArea *>(
        Singleton<Factory<QWidget>>::instance()->create(QStringLiteral("ServiceArea"), mainWindow));
    Singleton<AutoConnector>::instance()->uiConnector(s.dialog, true);
    s.presenter = qobject_cast<SAPresenter *>(
        Singleton<AutoConnector>::instance()->presenters.value(QStringLiteral("SAPresenter")));
    if (!s.dialog || !s.presenter) {
        s.error = QStringLiteral("no service area");
        return s;
    }
    QCoreApplication::processEvents();
    s.presenter->setRecoveryDir(data + QStringLiteral("Recovery/"));
    *s.presenter->value(QStringLiteral("BackupListIndex")) = 0;
    // The backup loads while events are processed, so the loop keeps the event loop turning, up to
    // 10 ms a pass. It also ends after 60,000 ms, hence the second look at the database number
    // below.
    QElapsedTimer wait;
    wait.start();
    while ((s.presenter->isLoadingBackup()
            || global("SASelectedDbNumber").variant().toInt() != 0)
           && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (global("SASelectedDbNumber").variant().toInt() != 0)
        s.error = QStringLiteral("the backup did not load");
    globalCommand("RSelectAll").setChecked(true);
    return s;
}

void BM_SelectAllImport(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toUtf8().constData());
        return;
    }

    // 100 single saves of backup materials, each written on its own.
    const QList<RawMaterial> some = s.store->allMaterials().mid(0, 100);
    QElapsedTimer singles;
    singles.start();
    for (const RawMaterial &m : some)
        s.store->replaceMaterial(m);
    const double singlesMs = singles.nsecsElapsed() / 1e6;

    double totalMs = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // A direct call by name: import runs on this thread inside the call, so the timer covers
        // the slot until it returns.
        QMetaObject::invokeMethod(s.presenter, "import", Qt::DirectConnection);
        totalMs += t.nsecsElapsed() / 1e6;
        ++runs;
    }
    // Sections count from 0, so this takes the third word of the last run's status: "a b 5000 c"
    // gives 5000, and a word that is no number gives 0.
    const QString status = s.presenter->value(QStringLiteral("Status"))->toString();
    state.counters["imported"] = status.section(QLatin1Char(' '), 2, 2).toInt();
    state.counters["import_ms"] = totalMs / runs;
    state.counters["singles_100_ms"] = singlesMs;
    // With 2,400 ms over 3 runs and 400 ms for the singles, the mean is 800 ms and the ratio 2.
    state.counters["import_per_100_singles"] = totalMs / runs / singlesMs;
}

} // namespace

// The second and third iterations import the same backup over materials the first has already
// replaced.
BENCHMARK(BM_SelectAllImport)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Must precede the QApplication, which chooses its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const CatalogueValue &value : fixedValueCatalogue())
        registerValue(QString::fromLatin1(value.name), value.startValue());
    for (const char *name : { "MaterialsFilter", "LoadAll", "LoadFound", "ServiceArea",
                              "ShowProgress", "RSelectAll", "ServiceRestoreMaterialFilter" })
        Singleton<CommandRepository>::instance()->quietly(QLatin1String(name));
    QTemporaryDir dir;
    workDir = &dir;
    FakeMainWindow window;
    mainWindow = &window;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // If a benchmark filter left the import out, this call does the whole setup now, so workDir
    // and mainWindow must still be set.
    Setup &s = setup();
    delete s.dialog;
    // Unregistered before the store is destroyed, so the shared service pointer never refers to a
    // dead store.
    setRmService(nullptr);
    // The store hands its memory back through the thread pool: before it goes.
    s.store.reset();
    mainWindow = nullptr;
    workDir = nullptr;
    return 0;
}
