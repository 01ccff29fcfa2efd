// The table report of a 500-material formula written to an A4 PDF file
// (target: under 1 s), beside a baseline in the same process: the same rows
// as plain lines of one text document printed to PDF by QTextDocument itself.

#include "Formula.h"
#include "FormulaPrintout.h"
#include "PrintActions.h"
#include "ReportDocument.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Borrowed from main(), which sets it before any benchmark runs; both benchmarks dereference it
// without a check.
QTemporaryDir *workDir = nullptr;

// The fixed seed gives the same prices and amounts on every run, so timings stay comparable
// between runs.
Formula formulaOfSize(int lines)
{
    QRandomGenerator random(11);
    QList<MaterialPair> pairs;
    pairs.reserve(lines);
    for (int i = 1; i <= lines; ++i) {
        RawMaterial m;
        m.Id = i;
        m.Name = QStringLiteral("Material %1 of the accord").arg(i);
        m.StockRef6 = QStringLiteral("*R%1").arg(i, 5, 10, QLatin1Char('0'));
        m.CLass2 = QStringLiteral("FLab");
        // From 1 up to, but not including, 101, so no material is free of charge.
        m.ArtPrice = 1 + random.bounded(100.0);
        m.calculateGuid();
        pairs.append(MaterialPair(m, 0.01 + random.bounded(20.0)));
    }
    Formula f(QStringLiteral("BENCH"), QStringLiteral("BEN00001"));
    f.Data = pairs;
    f.Memo = QStringLiteral("A long-lasting floral accord for soap.");
    return f;
}

// The static is filled on the first call and then shared, so both benchmarks print identical rows.
// In a full run the baseline is registered first and makes that call ahead of its loop, which
// keeps building the table out of both timings.
const QList<QList<QString>> &rows500()
{
    static const QList<QList<QString>> rows = [] {
        ValueRepository &values = *Singleton<ValueRepository>::instance();
        values.quietly(QStringLiteral("User"))->setVarValue(Value(QStringLiteral("Bench")));
        values.quietly(QStringLiteral("CompanyWebSite"))
            ->setVarValue(Value(QStringLiteral("www.example.org")));
        values.quietly(QStringLiteral("StockRefInGrid"))->setVarValue(Value(false));
        return formulaPrintTable(formulaOfSize(500), 1000.0, 1.0);
    }();
    return rows;
}

// Joining the cells with tabs and the rows with newlines happens before the loop; only layout and
// PDF writing are timed.
void BM_BaselinePlainDocumentPdf500(benchmark::State &state)
{
    QStringList lines;
    for (const QList<QString> &row : rows500())
        lines << row.join(QLatin1Char('\t'));
    const QString text = lines.join(QLatin1Char('\n'));
    const QString path = workDir->filePath(QStringLiteral("baseline.pdf"));
    for (auto _ : state) {
        // A new document each round, because a QTextDocument keeps its layout and a reused one
        // would skip part of the work.
        QTextDocument document;
        document.setPlainText(text);
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        document.print(&writer);
    }
}
BENCHMARK(BM_BaselinePlainDocumentPdf500)->Unit(benchmark::kMillisecond);

void BM_FormulaTableReportPdf500(benchmark::State &state)
{
    PrintActions actions(nullptr);
    const QString path = workDir->filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        // The unique_ptr owns the report, so each round also pays for creating and deleting it.
        std::unique_ptr<ReportDocument> report(actions.formulaTableReport(rows500()));
        if (!report->exportToPdf(path))
            state.SkipWithError("the PDF file could not be written");
    }
}
BENCHMARK(BM_FormulaTableReportPdf500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; a platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Lives until main() returns, after the last benchmark; its destructor then removes both PDF
    // files.
    QTemporaryDir dir;
    workDir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
