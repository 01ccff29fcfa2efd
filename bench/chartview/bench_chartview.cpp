// One paint of a chart view into a 400 x 300 image: the legend of 26 rows,
// the pie of 26 slices and their labels (target: under 2 ms). Baseline in
// the same process: the same view over an empty model, which paints only
// its background.

#include "ChartView.h"
#include "Odosets.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The 26 odour classes with shares adding up to 100.
std::unique_ptr<QStandardItemModel> fullProfile()
{
    auto model = std::make_unique<QStandardItemModel>(0, 2);
    double left = 100;
    for (int i = 0; i < 26; ++i) {
        const double value = i == 25 ? left : 1 + (i % 5);
        left -= value;
        auto *label = new QStandardItem(QString(QChar('A' + i)) + "-" + QString::number(value));
        label->setData(Odosets::colors.at(i), Qt::DecorationRole);
        model->appendRow({ label, new QStandardItem(QString::number(value)) });
    }
    return model;
}

void paintInto(benchmark::State &state, QAbstractItemModel *model, int kind)
{
    ChartView view;
    view.setFrameShape(QFrame::NoFrame);
    view.setChartType(kind);
    view.setModel(model);
    view.resize(400, 300);
    view.show();
    QCoreApplication::processEvents();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["target_ms"] = 2.0;
}

void BM_BaselineEmptyChart(benchmark::State &state)
{
    QStandardItemModel empty(0, 2);
    paintInto(state, &empty, 0);
}

void BM_PieOf26Slices(benchmark::State &state)
{
    auto model = fullProfile();
    paintInto(state, model.get(), 0);
}

void BM_BarsOf26Slices(benchmark::State &state)
{
    auto model = fullProfile();
    paintInto(state, model.get(), 2);
}

} // namespace

BENCHMARK(BM_BaselineEmptyChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PieOf26Slices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarsOf26Slices)->Unit(benchmark::kMillisecond);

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
