/*
 * Checks that an HttpService lives on the process-wide BackgroundThread, that withHttpService
 * hands it out both before and after that thread has started, and that its results come back on
 * the caller's thread. A fake HTTP server supplies the answers. The tests share the one thread and
 * its service, so those after helperWaitsForTheService need it to have run. Only the destructor
 * test uses a thread of its own.
 */
#include "BackgroundThread.h"
#include "BrelvikConfig.h"
#include "FakeHttpServer.h"
#include "HttpService.h"
#include "SampleOrder.h"
#include "Singleton.h"
#include "CoreTestMain.h"
#include "WithHttpService.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using Picture = QPair<QString, QByteArray>;

class TestBackgroundThread : public QObject
{
    Q_OBJECT

private slots:
    // In this order: the process-wide thread is started by the second
    // function and ended by the last.
    void initTestCase();
    void helperWaitsForTheService();
    void serviceLivesOnItsLowPriorityThread();
    void helperRunsAtOnceOnceTheServiceExists();
    void resultsReachTheCallersThread();
    void orderPostedFromTheCallersThread();
    void destructorEndsARunningThread();
    void quittingTheApplicationEndsTheThread();

private:
    // Each call returns the same instance, so what one test does to the thread is seen by the
    // next.
    BackgroundThread<HttpService> *thread()
    {
        return Singleton<BackgroundThread<HttpService>>::instance();
    }

    FakeHttpServer m_server;
    // Set by serviceLivesOnItsLowPriorityThread and read by the last test. A QPointer turns null
    // when its object is deleted, which is how that test sees the end of the service.
    QPointer<HttpService> m_service;
};

void TestBackgroundThread::initTestCase()
{
    QVERIFY(m_server.start());
    // Done before any test starts the thread, so the service never exists without the fake
    // server's address in the settings.
    Singleton<BrelvikConfig>::instance()->settings()->setValue("WebSiteAddress", m_server.address());
}

void TestBackgroundThread::helperWaitsForTheService()
{
    QVERIFY(thread()->parent() == nullptr);
    QVERIFY(!thread()->isRunning());
    QVERIFY(thread()->object() == nullptr);

    QObject context;
    QList<QPair<HttpService *, QThread *>> calls;
    withHttpService(&context, [&calls](HttpService *service) {
        calls.append({ service, QThread::currentThread() });
    });
    // This context is destroyed while its callback is still waiting for the service, so the
    // callback must be dropped and never run.
    auto gone = std::make_unique<QObject>();
    bool ranForGone = false;
    withHttpService(gone.get(), [&ranForGone](HttpService *) { ranForGone = true; });
    gone.reset();
    QCOMPARE(calls.size(), 0);

    // The spy has to be connected before start(), or the signal could be missed.
    QSignalSpy initialized(thread(), &BackgroundThreadBase::initialized);
    thread()->start(QThread::LowPriority);
    QVERIFY(initialized.wait(5000));
    QTRY_COMPARE(calls.size(), 1);
    // One more round of events gives a repeated call, or the call for the destroyed context, the
    // chance to show up before the checks below.
    QCoreApplication::processEvents();

    QCOMPARE(calls.size(), 1);
    QVERIFY(calls[0].first != nullptr);
    QCOMPARE(calls[0].first, thread()->object());
    // The service lives on the other thread, but the callback runs here, on the thread of its
    // context object.
    QCOMPARE(calls[0].second, QThread::currentThread());
    QVERIFY(!ranForGone);
}

void TestBackgroundThread::serviceLivesOnItsLowPriorityThread()
{
    HttpService *service = thread()->object();
    QVERIFY(service);
    m_service = service;
    QCOMPARE(service->thread(), static_cast<QThread *>(thread()));
    QVERIFY(service->parent() == nullptr);

    QThread::Priority priority = QThread::InheritPriority;
    QThread *runningOn = nullptr;
    // The lambda runs on the service's thread while this one waits, so its references to the
    // locals stay valid. Called from the service's own thread, a blocking connection would
    // deadlock.
    QVERIFY(QMetaObject::invokeMethod(
        service,
        [&priority, &runningOn]() {
            runningOn = QThread::currentThread();
            priority = runningOn->priority();
        },
        Qt::BlockingQueuedConnection));
    QCOMPARE(runningOn, static_cast<QThread *>(thread()));
    QCOMPARE(priority, QThread::LowPriority);
}

void TestBackgroundThread::helperRunsAtOnceOnceTheServiceExists()
{
    QObject context;
    HttpService *seen = nullptr;
    withHttpService(&context, [&seen](HttpService *service) { seen = service; });
    // No events are processed since the call, so this passes only if the callback ran inside
    // withHttpService.
    QCOMPARE(seen, thread()->object());
}

void TestBackgroundThread::resultsReachTheCallersThread()
{
    m_server.answer("/pictures/iris.jpg", FakeHttpServer::Answer::ok(QByteArray("\xff\xd8iris", 6)));
    HttpService *service = thread()->object();
    QList<QPair<Picture, QThread *>> received;
    QObject receiver;
    // The receiver belongs to this thread, so a signal emitted on the service's thread is queued
    // to it. The list is then touched by one thread only and needs no lock.
    connect(service, &HttpService::pictureFile, &receiver, [&received](const Picture &picture) {
        received.append({ picture, QThread::currentThread() });
    });
    service->getPictureFile("pictures/iris.jpg");
    // The same path is asked for twice on purpose: each request must bring its own result.
    service->getPictureFile("pictures/iris.jpg");
    QTRY_COMPARE(received.size(), 2);
    for (const auto &entry : received) {
        QCOMPARE(entry.first.first, m_server.address() + "/pictures/iris.jpg");
        QCOMPARE(entry.first.second, QByteArray("\xff\xd8iris", 6));
        QCOMPARE(entry.second, QThread::currentThread());
    }
}

void TestBackgroundThread::orderPostedFromTheCallersThread()
{
    // The form is built here and handed to the reply on the service thread.
    m_server.answer("/mission/send_order_new.php", FakeHttpServer::Answer::ok("accepted"));
    HttpService *service = thread()->object();
    QStringList results;
    QObject receiver;
    connect(service, &HttpService::orderResult, &receiver,
            [&results](const QString &result) { results.append(result); });
    const SampleOrder order("Ida", "ida@lab.example", "Oslo", "Birch", "Birch tar 1", 10, false,
                            "smoky", true, false, false, false, false, false, false, false,
                            false, false, "none");
    service->sendOrder(order);
    QTRY_COMPARE(results, QStringList { "accepted" });
    // The server also holds the picture requests of the test before, so the order is the last
    // entry.
    const FakeHttpServer::Request request = m_server.requests().last();
    QCOMPARE(request.part("chbCologne"),
             QByteArray(" Cologne 7 cc - 5% perfume in alcohol and water "));
    QCOMPARE(request.parts.size(), 9);
}

void TestBackgroundThread::destructorEndsARunningThread()
{
    auto own = std::make_unique<BackgroundThread<QObject>>();
    QSignalSpy initialized(own.get(), &BackgroundThreadBase::initialized);
    own->start();
    QVERIFY(initialized.wait(5000));
    // The signal carries the thread object itself as its argument.
    QCOMPARE(initialized.at(0).at(0).value<BackgroundThreadBase *>(),
             static_cast<BackgroundThreadBase *>(own.get()));
    QPointer<QObject> object = own->object();
    QVERIFY(object);
    own.reset(); // quits, waits for the loop to end and deletes the object
    QVERIFY(object.isNull());
}

void TestBackgroundThread::quittingTheApplicationEndsTheThread()
{
    QVERIFY(thread()->isRunning());
    QVERIFY(m_service);
    // quit() has no effect before exec() is running, so it is posted to be the loop's first work.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec(); // returns at once, emitting aboutToQuit
    // Nothing here tells the thread to stop. It must end because the application quits, and the
    // service must be deleted with it.
    QVERIFY(thread()->wait(5000));
    QVERIFY(thread()->object() == nullptr);
    QVERIFY(m_service.isNull());
}

BRELVIK_TEST_CORE_MAIN(TestBackgroundThread)
#include "tst_backgroundthread.moc"
