// 5,000 picture downloads through the network service on its own thread,
// against the tests' fake server on 127.0.0.1 (on a thread of its own), each
// answered with a 20 KB body. Counters: the time to enqueue all requests on
// the calling thread (wall clock of the fastest and slowest round, and the
// thread's own CPU time), the time until the last picture has arrived there,
// and the extra resident memory at the peak. The baseline fetches the same 5,000
// addresses with a bare network access manager on the calling thread, so the
// cost of the queues, the thread hop and the signals shows as a ratio.

#include "BackgroundThread.h"
#include "BenchSupport.h"
#include "BrelvikConfig.h"
#include "FakeHttpServer.h"
#include "HttpService.h"
#include "Singleton.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

constexpr int pictureCount = 5000;
constexpr int answerTimeoutMsec = 15000;
FakeHttpServer *server = nullptr;

QString picturePath(int n)
{
    return QStringLiteral("pictures/%1.jpg").arg(n);
}

// CPU time of the calling thread, in ms: unlike the wall clock it does not
// count the time the thread waits for a core on a busy machine.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool waitFor(const int &received, int count)
{
    QDeadlineTimer deadline(answerTimeoutMsec);
    while (received < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return received >= count;
}

void BM_ServicePictureGets(benchmark::State &state)
{
    HttpService *service = Singleton<BackgroundThread<HttpService>>::instance()->object();
    int received = 0;
    int failed = 0;
    QObject receiver;
    QObject::connect(service, &HttpService::pictureFile, &receiver,
                     [&received](const QPair<QString, QByteArray> &) { ++received; });
    QObject::connect(service, &HttpService::networkError, &receiver,
                     [&failed](const QString &, const QString &) { ++failed; });
    double slowestEnqueueMs = 0;
    double fastestEnqueueMs = 1e9;
    double enqueueCpuMs = 0;
    double lastAnswerMs = 0;
    double peak = 0;
    for (auto _ : state) {
        received = 0;
        const double before = processMemoryMB("VmRSS:");
        resetPeakMemory();
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadCpuMs();
        for (int n = 0; n < pictureCount; ++n)
            service->getPictureFile(picturePath(n));
        enqueueCpuMs = qMax(enqueueCpuMs, threadCpuMs() - cpuStart);
        const double enqueued = clock.nsecsElapsed() / 1e6;
        slowestEnqueueMs = qMax(slowestEnqueueMs, enqueued);
        fastestEnqueueMs = qMin(fastestEnqueueMs, enqueued);
        if (!waitFor(received, pictureCount))
            state.SkipWithError("not every picture arrived within 15 s");
        lastAnswerMs = qMax(lastAnswerMs, clock.nsecsElapsed() / 1e6); // slowest round
        peak = qMax(peak, processMemoryMB("VmHWM:") - before);
    }
    state.counters["enqueue_slowest_ms"] = slowestEnqueueMs;
    state.counters["enqueue_fastest_ms"] = fastestEnqueueMs;
    state.counters["enqueue_cpu_ms"] = enqueueCpuMs; // the slowest round's thread CPU
    state.counters["last_answer_ms"] = lastAnswerMs;
    state.counters["peak_extra_MB"] = peak;
    state.counters["errors"] = failed;
    state.SetItemsProcessed(state.iterations() * pictureCount);
}
BENCHMARK(BM_ServicePictureGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// Enqueueing alone, on a service whose thread is not taking the requests: the
// calling thread's share without competition from the sending.
void BM_EnqueueOnly(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *service = new HttpService;
        state.ResumeTiming();
        for (int n = 0; n < pictureCount; ++n)
            service->getPictureFile(picturePath(n));
        state.PauseTiming();
        QCoreApplication::removePostedEvents(service);
        delete service;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * pictureCount);
}
BENCHMARK(BM_EnqueueOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BaselineManagerGets(benchmark::State &state)
{
    QNetworkAccessManager manager;
    int received = 0;
    QObject::connect(&manager, &QNetworkAccessManager::finished, [&received](QNetworkReply *reply) {
        reply->readAll();
        reply->deleteLater();
        ++received;
    });
    const QString site = server->address() + QLatin1Char('/');
    double peak = 0;
    for (auto _ : state) {
        received = 0;
        const double before = processMemoryMB("VmRSS:");
        resetPeakMemory();
        for (int n = 0; n < pictureCount; ++n)
            manager.get(QNetworkRequest(QUrl(site + picturePath(n))));
        if (!waitFor(received, pictureCount))
            state.SkipWithError("not every picture arrived within 15 s");
        peak = qMax(peak, processMemoryMB("VmHWM:") - before);
    }
    state.counters["peak_extra_MB"] = peak;
    state.SetItemsProcessed(state.iterations() * pictureCount);
}
BENCHMARK(BM_BaselineManagerGets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);

    QThread serverThread;
    server = new FakeHttpServer;
    // A picture is taken only when its bytes are one: a PNG signature, then filler.
    server->setDefaultAnswer(FakeHttpServer::Answer::ok(QByteArray("\x89PNG\r\n\x1a\n", 8)
                                                         + QByteArray(20 * 1024 - 8, 'j')));
    server->moveToThread(&serverThread);
    serverThread.start();
    bool listening = false;
    QMetaObject::invokeMethod(server, [&listening]() { listening = server->start(); },
                              Qt::BlockingQueuedConnection);
    if (!listening)
        qFatal("the fake server does not listen");
    Singleton<BrelvikConfig>::instance()->settings()->setValue("WebSiteAddress", server->address());

    auto *thread = Singleton<BackgroundThread<HttpService>>::instance();
    thread->start(QThread::LowPriority);
    QDeadlineTimer ready(5000);
    while (!thread->object() && !ready.hasExpired())
        QThread::msleep(1);
    if (!thread->object())
        qFatal("the service thread did not start");

    // One picture first, as the catalogue downloads come before the pictures
    // in the program: the network layer is set up outside the measured rounds.
    {
        int received = 0;
        QObject receiver;
        QObject::connect(thread->object(), &HttpService::pictureFile, &receiver,
                         [&received](const QPair<QString, QByteArray> &) { ++received; });
        thread->object()->getPictureFile(picturePath(0));
        if (!waitFor(received, 1))
            qFatal("the fake server does not answer");
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    thread->quit();
    thread->wait();
    QMetaObject::invokeMethod(server, [] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
