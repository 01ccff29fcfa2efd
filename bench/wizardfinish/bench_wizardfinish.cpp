// Finish of the odour-design wizard on a database of 20,000 materials: one
// formula from the profile into column 1, and ten AI variations (four
// variants in three longevity versions, cut to ten) into columns 1 to 10,
// each also stored twice (the new formula, then its lines and memo).
//
// Beside the two whole operations, their stages apart: the candidate scan,
// one synthesis, the grid writes of one column and the two saves of one
// variation. The baseline is a plain pass that reads what every synthesis
// reads of every material; the targets are 0.5 s for one formula and 3 s
// for ten variations.

#include "ActiveSynthesis.h"
#include "BenchSupport.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Formula.h"
#include "FormulaGridModel.h"
#include "FormulaSynthesis.h"
#include "GODGridModel.h"
#include "KVFileFormulasService.h"
#include "KVFileRMService.h"
#include "LastCompose.h"
#include "MeasureUnits.h"
#include "ODWizardPresenter.h"
#include "RMFilter.h"
#include "Request.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "UndoStack.h"
#include "Value.h"
#include "ValueCatalogue.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const int materialCount = 20000;

Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

RawMaterial generated(int n)
{
    QRandomGenerator random(quint32(n) * 2654435761u);
    RawMaterial m;
    m.Id = n;
    m.Name = odourSentence(random, 2) + QStringLiteral(" %1").arg(n);
    m.StockRef6 = QStringLiteral("0RM%1%2").arg(n, 6, 10, QLatin1Char('0')).arg(n % 4 ? "" : "*");
    m.CLass2 = QString(QChar('A' + random.bounded(26))) + QChar('A' + random.bounded(26));
    m.Synonyms = odourSentence(random, 6);
    m.OdourDescription = odourSentence(random, 40, 24);
    m.Class = randomProfile(random);
    m.Impact = 10 + random.bounded(990);
    m.ClassHr = 1 + random.bounded(500);
    m.DoseFraMax = 1 + random.bounded(40);
    m.KVPrice = 5 + random.bounded(2000);
    return m;
}

QJsonObject variant(const char *gender, const char *family, const char *target)
{
    return QJsonObject { { "gender", gender },      { "family", family },
                         { "sex", gender },         { "resFamily", family },
                         { "target", target },      { "tone", "radiant warm" },
                         { "topNotes", "citrus" },  { "heartNotes", "rose jasmine" },
                         { "baseNotes", "musk amber" } };
}

// The program around the wizard: the stores in a temporary data folder, the
// global Values at their defaults, the active engine and the wizard itself.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<KVFileRMService> materials;
    std::unique_ptr<KVFileFormulasService> formulas;
    std::unique_ptr<FormulaGridModel> grid;
    std::unique_ptr<ODWizardPresenter> wizard;
    QList<RawMaterial> visible;

    Fixture()
    {
        for (const CatalogueValue &value : fixedValueCatalogue())
            registerValue(QString::fromLatin1(value.name), value.startValue());
        registerValue(QStringLiteral("Directory"), dir.path() + QLatin1Char('/'));
        registerValue(QStringLiteral("FormatsDirectory"), dir.filePath("Formats"));
        registerValue(QStringLiteral("FormatsFile"), dir.filePath("FormatDB.DAT"));

        MeasureUnits *units = Singleton<MeasureUnits>::instance();
        units->addUnit(QStringLiteral("g"), QStringLiteral("gram"), 1, QStringLiteral("weight"));
        units->setStoredUnit(QStringLiteral("g"));
        units->setDisplayedUnit(QStringLiteral("g"));

        writeMaterialsFile(dir.filePath("USR1.DAT"), materialCount, generated);
        materials = std::make_unique<KVFileRMService>(
            dir.filePath("ModifiedMaterials.ini"), dir.filePath("USR1.DAT"), dir.filePath("Backups"),
            dir.filePath("BACKUP.DAT"), dir.filePath("UpdateOptions.ini"));
        materials->loadMaterials();
        setRmService(materials.get());
        visible = materials->visibleMaterials();
        QDir(dir.path()).mkpath(QStringLiteral("Formulas"));
        formulas = std::make_unique<KVFileFormulasService>(dir.filePath("Formulas"),
                                                          dir.filePath("USR1FORM.DAT"));
        // Archive and recovery copies of saved formulas stay in the run's folder.
        formulas->setArchiveDir(dir.filePath("Archive"));
        formulas->setRecoveryDir(dir.filePath("Recovery"));
        setFormulasService(formulas.get());
        gSyn.replace(std::make_shared<FormulaSynthesis>());

        FormulaGridModel::registerTypes();
        newGrid();
        wizard = std::make_unique<ODWizardPresenter>();
        wizard->createModel(QStringLiteral("GrdGODClass:GODGridModel"));
        wizard->init();
        wizard->setCompletionDelay(0);
        // The user's answer to every question is yes.
        QObject::connect(wizard.get(), &Presenter::request, [](Request *request) {
            if (request->kind == Request::Question)
                request->accept();
            else
                request->reject();
        });
        qobject_cast<GODGridModel *>(wizard->model(QStringLiteral("GrdGODClass")))
            ->setOdosets(Odosets::fromString("C=20 F=10 J=15 R=20 V=10 W=15 X=10", false));

        const QJsonArray variants { variant("Female", "Floral", "R=40 J=30 M=20 C=10"),
                                    variant("Male", "Woody", "W=50 X=20 S=15 K=15"),
                                    variant("Unisex", "Fresh", "C=45 G=25 H=20 L=10"),
                                    variant("Female", "Oriental", "V=40 Q=30 S=20 X=10") };
        QDir().mkpath(dir.filePath("runs"));
        QFile file(lastComposePath());
        if (!file.open(QIODevice::WriteOnly)
            || file.write(QJsonDocument(QJsonObject { { "variants", variants } }).toJson()) < 0)
            qFatal("cannot write the composition");
        file.close();
        if (!wizard->loadLastCompose())
            qFatal("composition not read");
    }

    // An empty grid for the wizard to write into.
    void newGrid()
    {
        auto fresh = std::make_unique<FormulaGridModel>();
        fresh->undoStack()->setFileName(dir.filePath("HISTORY.DAT"));
        QObject::connect((*Singleton<CommandRepository>::instance())[QStringLiteral("SortOdosets")],
                         &Command::triggered, fresh.get(), qOverload<>(&FormulaGridModel::sort));
        const Value address(qulonglong(quintptr(fresh.get())));
        *global(QStringLiteral("FormulaGrid")) = address;
        if (wizard)
            QMetaObject::invokeMethod(wizard.get(), "onFormulaGrid", Qt::DirectConnection,
                                      Q_ARG(Value, address));
        grid = std::move(fresh);
    }

    IFormulaSynthesis::Constraints constraints() const
    {
        IFormulaSynthesis::Constraints c;
        c.maxMaterials = 50;
        c.respectIFRA = true;
        c.noteBias = 1.5;
        c.topNotes = QStringLiteral("citrus");
        c.heartNotes = QStringLiteral("rose jasmine");
        c.baseNotes = QStringLiteral("musk amber");
        return c;
    }
};

Fixture &fixture()
{
    static Fixture *made = new Fixture;
    return *made;
}

void useAI(bool on)
{
    *global(QStringLiteral("UseAIDescribe")) = on;
    *global(QStringLiteral("GenerateAllVariants")) = true;
    *global(QStringLiteral("GenerateLongevityVariants")) = on;
}

// Lets the closing messages of the last run go by, outside the timing.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void BM_ReadFields(benchmark::State &state)
{
    const QList<RawMaterial> &list = fixture().visible;
    for (auto _ : state) {
        double sum = 0;
        for (const RawMaterial &m : list) {
            const Odosets &classes = m.Class.value();
            sum += classes[0] * double(m.Impact) + double(m.ClassHr) + m.Name.value().size()
                + m.OdourDescription.value().size() + m.Synonyms.value().size();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["materials"] = list.size();
}

// The candidate search: the visible list through the scope filter.
void BM_Scan(benchmark::State &state)
{
    Fixture &f = fixture();
    const auto options = QFlags<RMFilter::Option>(int(state.range(0)));
    int found = 0;
    for (auto _ : state) {
        found = RMFilter(f.materials->visibleMaterials()).apply(options, 0).materials().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["candidates"] = found;
}

void BM_Synthesis(benchmark::State &state)
{
    Fixture &f = fixture();
    const Odosets target = Odosets::fromString("R=40 J=30 M=20 C=10", false);
    const IFormulaSynthesis::Constraints c = f.constraints();
    int count = 0;
    for (auto _ : state) {
        count = gSyn.engine()->solveForTarget(target, f.visible, c).count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["materials"] = count;
}

// One column's grid writes: the wizard's column change, the memo, the empty
// rows, the sort by odour class and the column figures.
void BM_GridWrites(benchmark::State &state)
{
    Fixture &f = fixture();
    const FormulaValues values = ODWizardPresenter::scaledAmounts(
        gSyn.engine()->solveForTarget(Odosets::fromString("R=40 J=30 M=20 C=10", false), f.visible,
                                      f.constraints()),
        100);
    Command *sort = (*Singleton<CommandRepository>::instance())[QStringLiteral("SortOdosets")];
    for (auto _ : state) {
        state.PauseTiming();
        f.newGrid();
        state.ResumeTiming();
        f.grid->setWizardFormula(values, 1);
        f.grid->setFormulaMemo(1, QStringLiteral("Variant: Female · Floral Light\nrose"));
        f.grid->removeEmptyRows();
        sort->execute();
        f.grid->calculateParameters();
    }
    state.counters["lines"] = values.count();
}

// One variation's saves: the new formula, then its lines and memo.
void BM_Saves(benchmark::State &state)
{
    Fixture &f = fixture();
    f.newGrid();
    f.grid->setWizardFormula(
        ODWizardPresenter::scaledAmounts(
            gSyn.engine()->solveForTarget(Odosets::fromString("W=50 X=20 S=15 K=15", false),
                                          f.visible, f.constraints()),
            100),
        1);
    f.grid->setFormulaMemo(1, QStringLiteral("Variant: Male · Woody Long\nwood"));
    for (auto _ : state) {
        Formula formula(QStringLiteral("SPRING (MALE · WOODY LONG)"), QString());
        if (!f.formulas->saveFormula(formula))
            state.SkipWithError("save failed");
        f.grid->openFormula(formula, 1);
        Formula stored = f.grid->formula(1);
        if (!f.formulas->saveFormula(stored))
            state.SkipWithError("save failed");
    }
}

void BM_CreateFormula(benchmark::State &state)
{
    Fixture &f = fixture();
    useAI(false);
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        f.newGrid();
        state.ResumeTiming();
        f.wizard->createFormula();
    }
    settle();
    state.counters["lines"] = f.grid->columnValues(1).count();
}

void BM_CreateFormulaVariants(benchmark::State &state)
{
    Fixture &f = fixture();
    useAI(true);
    int columns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        f.newGrid();
        state.ResumeTiming();
        f.wizard->createFormulaVariants(QStringLiteral("Spring"));
    }
    settle();
    for (int c = 1; c <= FormulaGridModel::FormulaColumns; ++c)
        columns += f.grid->formulaCode(c).isEmpty() ? 0 : 1;
    state.counters["columns"] = columns;
    useAI(false);
}

BENCHMARK(BM_ReadFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Arg(0)->Arg(int(RMFilter::StockOnly | RMFilter::AllergenFree))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Synthesis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridWrites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Saves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateFormula)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateFormulaVariants)->Unit(benchmark::kMillisecond);

// The wizard's progress lines and the log's echoes would drown the figures.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg || type == QtCriticalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The wizard reads the settings: never the user's own.
    TestEnvironment::isolate();
    qInstallMessageHandler(quiet);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
