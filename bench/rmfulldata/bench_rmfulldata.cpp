// Marking the material search text in the full material data page: a data
// sheet of about 200 KB of HTML with 2,000 hits (target: under 100 ms).
// Baseline in the same process: putting the same sheet into the page, which
// the page does for every material it shows. Both off screen and on screen.

#include "MaterialTaggedText.h"
#include "RMFullData.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

// Two hits of "rose" in every three sentences, in every long section.
QString roseProse(int sentences)
{
    static const QStringList sentence {
        "A soft, green floral note with a fresh rose heart and a dry woody base.",
        "Blends with rose absolute, geranium and ionones; a little goes a long way.",
        "Stable in soap and detergents; slight discolouration in creams over time.",
    };
    QStringList out;
    for (int i = 0; i < sentences; ++i)
        out << sentence.at(i % 3);
    return out.join(' ');
}

const QString &sheet()
{
    static const QString html = [] {
        RawMaterial m;
        m.Id = 4711;
        m.Name = "Rose oxide";
        m.StockRef6 = "4711";
        for (Property<QString> *field :
             { &m.Synonyms, &m.OdourDescription, &m.PerfumeUses, &m.FlavourUses, &m.BlendsWith,
               &m.TherapyUses, &m.TherapyNotes, &m.GNotes })
            *field = roseProse(375);
        m.calculateGuid();
        return toTaggedText(m, true, false);
    }();
    return html;
}

// The page on screen (shown) or not yet shown: on screen the text edit lays
// the sheet out again after the marks, which costs most of the time.
struct Page
{
    explicit Page(bool shown)
    {
        page.resize(456, 600);
        if (shown)
            page.show();
        text = page.findChild<QTextEdit *>("textEdit");
        (*Singleton<ValueRepository>::instance())["SearchMaterial"]->setStringValue("rose");
    }
    RMFullData page;
    QTextEdit *text = nullptr;
};

int hits(QTextDocument *document)
{
    int n = 0;
    for (QTextCursor c = document->find("rose"); !c.isNull(); c = document->find("rose", c))
        ++n;
    return n;
}

void BM_Highlight(benchmark::State &state)
{
    Page p(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        p.text->setHtml(sheet());
        state.ResumeTiming();
        p.page.onHighlightRmInfo();
    }
    state.counters["htmlKB"] = sheet().toUtf8().size() / 1024.0;
    state.counters["hits"] = hits(p.text->document());
}

void BM_ShowSheet(benchmark::State &state)
{
    Page p(state.range(0) != 0);
    for (auto _ : state)
        p.text->setHtml(sheet());
    state.counters["htmlKB"] = sheet().toUtf8().size() / 1024.0;
}

} // namespace

// 0: not shown, 1: on screen.
BENCHMARK(BM_ShowSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Highlight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment::isolate();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
