/*
 * Checks the HTTP transport's post() against two fake servers, one plain and one with TLS. A test
 * scripts the server's answer, makes the call, compares the response's ok, status, body and error,
 * and in most cases looks at what reached the server. Local and cloud endpoints have separate
 * time-outs; the cloud case is made by sending a request for an outside host name through the
 * plain server as a proxy. The plain server is shared, so init() clears its answers and requests
 * and waits for old connections to close.
 */
#include "CoreTestMain.h"
#include "FakeHttpServer.h"
#include "HttpAITransport.h"
#include "LogCapture.h"
#include "ProxyThrough.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTest>

#include <thread>

using Answer = FakeHttpServer::Answer;

namespace {

// Short time-outs, so a silent server fails the call quickly.
const int shortLocalMsec = 400;
// Differs from the local value so that the error text shows which limit was applied: 0.3 s for
// cloud, 0.4 s for local.
const int shortCloudMsec = 300;

const QMap<QString, QString> jsonHeaders { { "content-type", "application/json" } };

} // namespace

class TestHttpAITransport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void post_data();
    void post();
    void headersAndBodyReachTheServer();
    void cancelFromAnotherThread();
    void certificateErrorIsReportedAndLogged();

private:
    FakeHttpServer m_server;
    // Used by the certificate test alone.
    FakeHttpServer m_tlsServer;
};

void TestHttpAITransport::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_tlsServer.startTls());
    // Requests must go straight to the fake servers; only the cloud rows of post() put a proxy in
    // between.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void TestHttpAITransport::init()
{
    // Runs before each data row too. A leftover request would upset checks such as the
    // requestCount() of 1 in post().
    m_server.clearAnswers();
    m_server.clearRequests();
    // The connections of the previous test's transport are gone.
    QTRY_COMPARE(m_server.openConnections(), 0);
}

void TestHttpAITransport::post_data()
{
    QTest::addColumn<Answer>("answer");
    // Through the fake server as a proxy, to a host name outside this machine.
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<bool>("ok");
    // 0 means that no status was received, as after a time-out.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The exact error, or with a leading "~" a text the error must contain.
    QTest::addColumn<QString>("error");

    QTest::newRow("200") << Answer::ok("{\"answer\":1}") << false << true << 200
                         << QByteArray("{\"answer\":1}") << QString();
    // 100 ms is well inside the local limit of 400 ms, so this delay must not count as a time-out.
    QTest::newRow("201 after a short delay")
        << Answer::delayed(100, Answer::withStatus(201, "made")) << false << true << 201
        << QByteArray("made") << QString();
    // ok is false, yet status and body are kept, unlike a time-out, which gives 0 and an empty
    // body.
    QTest::newRow("404 keeps the server's body")
        << Answer::withStatus(404, "no such model") << false << false << 404
        << QByteArray("no such model") << QString("~Not Found");
    QTest::newRow("500") << Answer::withStatus(500, "overloaded") << false << false << 500
                         << QByteArray("overloaded") << QString("~Internal Server Error");
    QTest::newRow("local server never answers")
        << Answer::silence() << false << false << 0 << QByteArray()
        << QString("timeout after 0.4 s (local endpoint)");
    // The answer is due at 900 ms, past the limit of 400 ms, so post() returns first and the test
    // then waits for the late answer.
    QTest::newRow("local answer comes after the time-out")
        << Answer::delayed(900, Answer::ok("late")) << false << false << 0 << QByteArray()
        << QString("timeout after 0.4 s (local endpoint)");
    QTest::newRow("cloud host never answers")
        << Answer::silence() << true << false << 0 << QByteArray()
        << QString("timeout after 0.3 s (cloud endpoint)");
    // The length is above 2147483647, the largest signed 32-bit value, so it must be held in 64
    // bits to be seen as too large. The status has arrived and is kept; the partial body is not.
    QTest::newRow("reply declaring 2.2 GB")
        << Answer::declaring(2200000000LL, "{\"content\":") << false << false << 200 << QByteArray()
        << QString("the reply is larger than the limit of 32 MB");
    // Without a declared length the excess can be noticed only while the bytes arrive. The body is
    // two bytes over the limit.
    QTest::newRow("reply streaming past the limit without a length")
        << Answer::chunkedBody(QByteArray(HttpAITransport::MaxReplyBytes + 2, 'a')) << false
        << false << 200 << QByteArray() << QString("the reply is larger than the limit of 32 MB");
    QTest::newRow("cloud host answers") << Answer::ok("via proxy") << true << true << 200
                                        << QByteArray("via proxy") << QString();
}

void TestHttpAITransport::post()
{
    QFETCH(Answer, answer);
    QFETCH(bool, cloud);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);

    m_server.setDefaultAnswer(answer);
    // The .invalid domain is reserved and never resolves, so the cloud request can get an answer
    // only through the proxy.
    const QString url = cloud ? QStringLiteral("http://api.example.invalid/v1/messages")
                              : m_server.address() + QStringLiteral("/v1/messages");
    // Set only in the cloud rows, and dropped as soon as the call returns.
    std::unique_ptr<ProxyThrough> proxy;
    if (cloud)
        proxy.reset(new ProxyThrough(m_server));

    HttpAITransport transport(nullptr, AICancelFlag(), shortLocalMsec, shortCloudMsec);
    const AITransport::Response response = transport.post(url, "{}", jsonHeaders);
    proxy.reset();
    // A call that timed out has aborted its reply, which closes the
    // connection (one that was answered is kept open for the next call).
    // A reply over the size limit was aborted too.
    if (response.error.startsWith("timeout"))
        QTRY_COMPARE(m_server.openConnections(), 0);
    else if (!response.error.contains("limit"))
        QCOMPARE(m_server.openConnections(), 1);

    QCOMPARE(response.ok, ok);
    QCOMPARE(response.status, status);
    QCOMPARE(response.body, body);
    // "~Not Found" passes for any error containing "Not Found". Without the "~" the match is
    // exact, so an empty text demands that there is no error.
    if (error.startsWith('~'))
        QVERIFY2(response.error.contains(error.mid(1)), qPrintable(response.error));
    else
        QCOMPARE(response.error, error);

    // The request reached the fake server, and only it.
    QCOMPARE(m_server.requestCount(), 1);
    // A request through a proxy carries the full URL as its target and a direct one just the path,
    // so this also proves which way it went.
    QCOMPARE(QString::fromUtf8(m_server.requests().at(0).target),
             cloud ? url : QStringLiteral("/v1/messages"));

    // A late answer to an aborted reply finds its socket gone and harms nothing.
    if (answer.delayMsec > 0 && !ok)
        QTest::qWait(answer.delayMsec);
}

void TestHttpAITransport::headersAndBodyReachTheServer()
{
    m_server.answer("/v1/messages", Answer::ok("fine"));
    QMap<QString, QString> headers;
    headers.insert("content-type", "application/json");
    // The value goes beyond ASCII on purpose: it must arrive as UTF-8, where the last letter takes
    // two bytes.
    headers.insert("x-custom", QString::fromUtf8("caf\u00e9"));

    HttpAITransport transport;
    const AITransport::Response response =
        transport.post(m_server.address() + "/v1/messages", "{\"a\":1}", headers);
    QVERIFY2(response.ok, qPrintable(response.error));

    QCOMPARE(m_server.requestCount(), 1);
    const FakeHttpServer::Request request = m_server.requests().at(0);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, QByteArray("{\"a\":1}"));
    QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    QCOMPARE(request.header("x-custom"), QString::fromUtf8("caf\u00e9").toUtf8());
}

void TestHttpAITransport::cancelFromAnotherThread()
{
    m_server.setDefaultAnswer(Answer::silence());
    // The transport and the thread each hold a copy of this pointer, and both copies lead to the
    // same flag.
    const AICancelFlag cancel = makeAICancelFlag();
    // Both time-outs are 20 s, so a return within 10 s comes from the flag, set after 200 ms, and
    // not from a limit.
    HttpAITransport transport(nullptr, cancel, 20000, 20000);

    std::thread canceller([cancel]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel->store(true);
    });
    QElapsedTimer clock;
    clock.start();
    const AITransport::Response response =
        transport.post(m_server.address() + "/v1/messages", "{}", jsonHeaders);
    // Joined before the checks: a failing check returns from the test, and destroying a
    // std::thread that was not joined ends the process.
    canceller.join();

    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(response.ok, false);
    QCOMPARE(response.error, QStringLiteral("cancelled"));
    QCOMPARE(response.status, 0);
    QVERIFY(response.body.isEmpty());

    // A set flag stops the next call before anything is sent.
    m_server.clearRequests();
    QCOMPARE(transport.post(m_server.address() + "/v1/messages", "{}", jsonHeaders).error,
             QStringLiteral("cancelled"));
    // Gives a request sent by mistake time to arrive; a count of 0 read at once would prove
    // little.
    QTest::qWait(50);
    QCOMPARE(m_server.requestCount(), 0);
}

void TestHttpAITransport::certificateErrorIsReportedAndLogged()
{
    m_tlsServer.setDefaultAnswer(Answer::ok("never read"));
    const QString url = m_tlsServer.address() + QStringLiteral("/v1/messages");
    // Created before the call so that what post() logs is captured.
    LogCapture log;

    HttpAITransport transport(nullptr, AICancelFlag(), 5000, 5000);
    const AITransport::Response response = transport.post(url, "{}", jsonHeaders);

    QCOMPARE(response.ok, false);
    QVERIFY(response.body.isEmpty());
    const QString sslStart = QStringLiteral(" | SSL errors on %1: ").arg(url);
    const int at = response.error.indexOf(sslStart);
    // Above 0, not just found: some other error text must stand before the SSL part.
    QVERIFY2(at > 0, qPrintable(response.error));
    // Skips the three characters of " | ", so the text starts at "SSL errors on".
    const QString sslText = response.error.mid(at + 3);
    // The introduction without its separator is three characters shorter than sslStart; anything
    // longer lists at least one error.
    QVERIFY(sslText.size() > sslStart.size() - 3);
    QCOMPARE(log.containing(sslText).size(), 1);
}

BRELVIK_TEST_CORE_MAIN(TestHttpAITransport)
#include "tst_httpaitransport.moc"
