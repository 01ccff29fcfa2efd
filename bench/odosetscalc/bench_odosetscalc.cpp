// The odour-design wizard's calculation of a profile from descriptor words,
// as its Calculate button runs it on the GUI thread: a definitions file of
// 500 groups and a descriptor text of 200 words laid out under the wizard's
// template. Beside it, a plain pass that only opens the same file and lists
// its groups, so that the calculation's own cost shows as a ratio.
//
// Target: the calculation under 20 ms.

#include "BenchSupport.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "DescriptorVocabulary.h"
#include "GODGridModel.h"
#include "ODWizardPresenter.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {


QString definitionsPath()
{
    return Singleton<BrelvikConfig>::instance()->wizardIniPath();
}

// 500 groups: the built-in descriptor words, then made-up ones, each with
// three to six class weights.
QStringList writeDefinitions()
{
    QRandomGenerator random(7);
    QStringList words = descriptorWords();
    for (int i = words.size(); i < 500; ++i)
        words.append(QStringLiteral("MADEUP%1").arg(i));
    QByteArray ini;
    for (const QString &word : qAsConst(words)) {
        ini += '[' + word.toUtf8() + "]\n";
        const int keys = 3 + random.bounded(4);
        for (int k = 0; k < keys; ++k)
            ini += QByteArray(1, char('A' + random.bounded(26))) + '='
                + QByteArray::number(1 + random.bounded(100)) + '\n';
    }
    QFile file(definitionsPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
        qFatal("cannot write the definitions file");
    return words;
}

// 200 words: three in four defined, the others unknown, as typed text goes.
QString descriptorWordsText(const QStringList &defined)
{
    QRandomGenerator random(3);
    QStringList words;
    for (int i = 0; i < 200; ++i) {
        if (random.bounded(4) == 0)
            words.append(QStringLiteral("unknown%1").arg(random.bounded(1000)));
        else
            words.append(defined.at(random.bounded(defined.size())).toLower());
    }
    return words.join(QStringLiteral(", "));
}

struct Wizard
{
    std::unique_ptr<ODWizardPresenter> presenter;
    GODGridModel *grid = nullptr;
};

Wizard &wizard()
{
    static Wizard w = [] {
        Wizard made;
        made.presenter = std::make_unique<ODWizardPresenter>();
        made.presenter->createModel(QStringLiteral("GrdGODClass:GODGridModel"));
        made.presenter->init();
        made.grid = qobject_cast<GODGridModel *>(made.presenter->model(QStringLiteral("GrdGODClass")));
        const QStringList defined = writeDefinitions();
        made.presenter->insertAfterLabel(made.presenter->templateLabel(ODWizardPresenter::HeartNotesLabel),
                                         QLatin1Char(' ') + descriptorWordsText(defined));
        return made;
    }();
    return w;
}

void BM_OpenDefinitions(benchmark::State &state)
{
    wizard();
    for (auto _ : state) {
        QSettings definitions(definitionsPath(), QSettings::IniFormat);
        benchmark::DoNotOptimize(definitions.childGroups().size());
    }
}

void BM_CalculateOdosets(benchmark::State &state)
{
    Wizard &w = wizard();
    Command *calculate = w.presenter->command(QStringLiteral("CalculateOdosets"));
    for (auto _ : state) {
        calculate->execute();
        benchmark::DoNotOptimize(w.grid->total());
    }
}

} // namespace

BENCHMARK(BM_OpenDefinitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateOdosets)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Settings and data of the run stay in a folder of its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    auto *directory = new Value(data.path() + QLatin1Char('/'));
    directory->setObjectName(QStringLiteral("Directory"));
    Singleton<ValueRepository>::instance()->insert(QStringLiteral("Directory"), directory);
    // The wizard makes its formats folder when it starts: in the data folder,
    // not in the working folder.
    auto *formats = new Value(data.path() + QStringLiteral("/Formats/"));
    formats->setObjectName(QStringLiteral("FormatsDirectory"));
    Singleton<ValueRepository>::instance()->insert(QStringLiteral("FormatsDirectory"), formats);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
