// Building the main window offscreen with every page class that is
// registered (target: under 300 ms): the form, the pages of both stacks, the
// binding to the main presenter and its models, the secondary windows, the
// grid set-up and the fonts. The first window also runs the presenter's
// init; later ones reuse the presenter. Baseline in the same process: the
// bare form alone, without pages, binding or set-up.
//
// With 50 advertisement pictures of 700 x 140 in the pictures folder, the
// picture box reads only their headers for their widths; beside it, reading
// the same headers and decoding the same pictures in full.

#include "BrelvikBuilder.h"
#include "ICredentialStore.h"
#include "MainWindow.h"
#include "TestEnvironment.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class NoSecrets : public ICredentialStore
{
public:
    QString read(const QString &) override { return QString(); }
    bool write(const QString &, const QString &) override { return true; }
    bool persistent() const override { return false; }
};

void BM_BaselineBareForm(benchmark::State &state)
{
    for (auto _ : state) {
        auto window = std::make_unique<QMainWindow>();
        Ui::MainWindow form;
        form.setupUi(window.get());
        benchmark::DoNotOptimize(form.tableView);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

void BM_MainWindow(benchmark::State &state)
{
    for (auto _ : state) {
        auto window = std::make_unique<MainWindow>();
        benchmark::DoNotOptimize(window->pageIndexes().size());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["target_ms"] = 300.0;
}

// The pictures folder with 50 pictures of 700 x 140, made once.
const QString &picturesFolder()
{
    static QTemporaryDir folder;
    static bool made = false;
    if (!made) {
        for (int n = 1; n <= 50; ++n) {
            QImage picture(700, 140, QImage::Format_RGB32);
            QPainter painter(&picture);
            QLinearGradient shade(0, 0, 700, 140);
            shade.setColorAt(0, QColor::fromHsv(n * 7, 120, 230));
            shade.setColorAt(1, Qt::white);
            painter.fillRect(picture.rect(), shade);
            painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(n));
            painter.end();
            picture.save(folder.filePath(QStringLiteral("%1.ADS").arg(n)), "JPG");
        }
        made = true;
    }
    static const QString path = folder.path();
    return path;
}

QStringList pictureFiles()
{
    QStringList files;
    for (int n = 1; n <= 50; ++n)
        files << picturesFolder() + QStringLiteral("/%1.ADS").arg(n);
    return files;
}

void BM_MainWindowWith50Pictures(benchmark::State &state)
{
    *(*Singleton<ValueRepository>::instance())[QStringLiteral("PicDir")] = picturesFolder();
    for (auto _ : state) {
        auto window = std::make_unique<MainWindow>();
        benchmark::DoNotOptimize(window->pageIndexes().size());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["target_ms"] = 300.0;
}

void BM_PictureHeaders(benchmark::State &state)
{
    const QStringList files = pictureFiles();
    for (auto _ : state) {
        int widest = 0;
        for (const QString &file : files) {
            QImageReader reader(file);
            reader.setDecideFormatFromContent(true);
            widest = qMax(widest, reader.size().width());
        }
        benchmark::DoNotOptimize(widest);
    }
}

void BM_PicturesDecoded(benchmark::State &state)
{
    const QStringList files = pictureFiles();
    for (auto _ : state) {
        int widest = 0;
        for (const QString &file : files)
            widest = qMax(widest, QImage(file).width());
        benchmark::DoNotOptimize(widest);
    }
}

} // namespace

BENCHMARK(BM_BaselineBareForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowWith50Pictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureHeaders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicturesDecoded)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment::isolate();
    QApplication app(argc, argv);
    QTemporaryDir program;
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Brelvik"));
    BrelvikBuilder::setProgramFolder(program.path());
    BrelvikBuilder::setCredentialStoreMaker([] { return std::make_unique<NoSecrets>(); });
    BrelvikBuilder::instance()->construct();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
