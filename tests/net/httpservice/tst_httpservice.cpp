/*
 * Runs HttpService against two local FakeHttpServer instances, one plain and one with TLS, and
 * checks what it sends, emits and logs. The usual path is to lay out an answer on the server, make
 * a fresh service with signal spies, issue a request and wait for the signal that ends it.
 * Operations are named by strings, so that data rows can choose the request, the reply and the
 * expected signal. Server addresses and the token sit in the shared BrelvikConfig settings, which
 * outlive a test, so init() sets them again before the next row runs. Sending is posted to the
 * event loop, which gives a test time to set up its spies and log capture.
 */
#include "BrelvikConfig.h"
#include "FakeHttpServer.h"
#include "HttpService.h"
#include "LogCapture.h"
#include "ReplySizeLimit.h"
#include "SampleOrder.h"
#include "Singleton.h"
#include "CoreTestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Answer = FakeHttpServer::Answer;
using Picture = QPair<QString, QByteArray>;

namespace {

// What a picture starts with; the rest of it may be anything.
const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

// Writes into the settings of the shared BrelvikConfig instance, so a value stays in force for
// later tests until init() or another call overwrites it.
void setSetting(const QString &key, const QString &value)
{
    Singleton<BrelvikConfig>::instance()->settings()->setValue(key, value);
}

// Points the three server addresses at `address`.
void pointServersAt(const QString &address)
{
    setSetting("UpdateServerAddress", address);
    setSetting("WebSiteAddress", address);
    setSetting("WebServiceAddress", address);
}

// The non-ASCII name, the semicolon and plus sign in the address and the line feed in the formula
// are there to go wrong if the form encoding does. All flags are false; a test that needs both
// values switches some on in its own copy.
SampleOrder plainOrder()
{
    return SampleOrder("Zoë Ångström", "zoe@studio.example", "Rue 1, 1000 Town; +1 555 0100",
                       "Spring line", "Bergamot 10\nCedar 5", 25, false, "A fresh cologne", false,
                       false, false, false, false, false, false, false, false, false,
                       "Deliver before May");
}

// Calls the request operation named `operation`.
void issue(HttpService &service, const QString &operation)
{
    // The string form lets a data row name its operation. A picture carries its path behind the
    // eight characters of "picture:", so "picture:p.jpg" asks for "p.jpg". An unknown name reaches
    // QFAIL, which records the failure but returns from this helper alone, so the calling test
    // runs on into its wait.
    if (operation == "latestVersion")
        service.getLatestVersionNumber();
    else if (operation == "latest")
        service.getLatest();
    else if (operation == "translationsDate")
        service.getLatestTranslationsDate();
    else if (operation == "translations")
        service.getLatestTranslations();
    else if (operation == "stdDbDate")
        service.getStdDbDate();
    else if (operation == "stdDb")
        service.getStdDb();
    else if (operation == "proDbDate")
        service.getProDbDate();
    else if (operation == "proDb")
        service.getProDb();
    else if (operation.startsWith("picture:"))
        service.getPictureFile(operation.mid(8));
    else if (operation == "csvDates")
        service.getCsvDates();
    else if (operation == "catalog")
        service.getCatalogCSV();
    else if (operation == "brelvik")
        service.getBrelvikCSV();
    else if (operation == "order")
        service.sendOrder(plainOrder());
    else if (operation == "listItem")
        service.listItem();
    else if (operation == "login")
        service.getToken("zoe@studio.example:secret");
    else
        QFAIL(qPrintable("unknown operation " + operation));
}

// The index of the first message that starts with `start` (a log line's echo
// is quoted, and its values are set apart by runs of blanks); -1 when none does.
int firstMatch(const QStringList &messages, const QString &start)
{
    // escape() turns a blank into a backslash and a blank, which is then replaced by \s+. A start
    // of "error on https" thus also matches "error  on   https". The caret ties the match to the
    // beginning of the message, after an optional quote.
    const QRegularExpression pattern(
        "^\"?" + QRegularExpression::escape(start).replace("\\ ", "\\s+"));
    for (int i = 0; i < messages.size(); ++i)
        if (messages[i].contains(pattern))
            return i;
    return -1;
}

} // namespace

// QTest runs the private slots in declaration order, and a slot whose name ends in _data supplies
// the rows for the slot named without that ending. Renaming one of the pair without the other cuts
// the test off from its rows.
class TestHttpService : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the tests; a failure here makes QTest skip them.
    void initTestCase();
    // Runs before each test function, and again before each data row of it.
    void init();

    void backToBackRequestsAreSentOldestFirst();
    void requestsReachTheirPathsAndSignals_data();
    void requestsReachTheirPathsAndSignals();
    void ownUserAgentOnlyWhereRequestsAreBuiltWithIt_data();
    void ownUserAgentOnlyWhereRequestsAreBuiltWithIt();
    void updateChannel_data();
    void updateChannel();
    void numberFilesThatHoldNoNumber_data();
    void numberFilesThatHoldNoNumber();
    void programFileOnlyThroughItsVerifier_data();
    void programFileOnlyThroughItsVerifier();
    void failures_data();
    void failures();
    void repliesOverTheirLimitFail_data();
    void repliesOverTheirLimitFail();
    void limitsLeaveRoomForTheirContent();
    void downloadsThatAreNotTheFileFail_data();
    void downloadsThatAreNotTheFileFail();
    void accountRepliesNeverReachTheLog_data();
    void accountRepliesNeverReachTheLog();
    void progress_data();
    void progress();
    void orderIsPostedAsNamedFormParts();
    void unknownReplyIsLoggedCut();
    void parseJson_data();
    void parseJson();
    void secretsNeverReachTheLog_data();
    void secretsNeverReachTheLog();
    void pendingWorkIsDroppedWithTheService();
    void placeholderAddressesNeverResolve();
    void signalsThenSlotsInTheirOrder();

private:
    // The default time-out matches the five seconds that most waits below allow; a test that means
    // to provoke a time-out passes a shorter one.
    std::unique_ptr<HttpService> makeService(int timeoutMsec = 5000);
    void refusedRequest(const QString &operation, const QByteArray &path, const Answer &answer,
                        const QByteArray &signal, QList<QVariant> *error);

    // Both servers listen for the whole run, so their recorded requests and prepared answers would
    // leak from one test into the next if init() didn't clear them.
    FakeHttpServer m_server;
    FakeHttpServer m_tlsServer;
};

void TestHttpService::initTestCase()
{
    // Starting the servers once keeps their ports the same for the whole run, so init() can write
    // the same address again for each row.
    QVERIFY(m_server.start());
    QVERIFY(m_tlsServer.startTls());
}

void TestHttpService::init()
{
    // Request counts and positions such as requests().value(0) are read as belonging to the
    // current row, which holds only when the record starts empty. A path without a prepared answer
    // yields 404, and some tests count on that.
    m_server.clearRequests();
    m_server.clearAnswers();
    m_tlsServer.clearRequests();
    m_tlsServer.clearAnswers();
    // Undoes what single tests do to the shared settings: the TLS address, the address with a
    // password in it, or the complete clearing of the settings.
    pointServersAt(m_server.address());
    setSetting("ApiBearerToken", QString());
}

std::unique_ptr<HttpService> TestHttpService::makeService(int timeoutMsec)
{
    // A new service for each test means that no update channel and no program verifier is set
    // until the test sets one, which the rows "none set" and "no verifier installed" depend on.
    auto service = std::make_unique<HttpService>();
    service->setTransferTimeout(timeoutMsec);
    return service;
}

// Issues `operation` with `answer` waiting at `path`: the request must end in
// one network error (its arguments land in `error`), never in `signal` or
// networkOk.
void TestHttpService::refusedRequest(const QString &operation, const QByteArray &path,
                                     const Answer &answer, const QByteArray &signal,
                                     QList<QVariant> *error)
{
    // The answer has to be in place before the request goes out, or the server would reply 404 and
    // the request would fail for another reason than the one under test.
    m_server.answer(path, answer);
    auto service = makeService();
    // The signal comes from a SIGNAL() text in the data row. That macro puts a code digit in front
    // of the signature, and this QSignalSpy constructor expects it there.
    QSignalSpy result(service.get(), signal.constData());
    QSignalSpy errors(service.get(), &HttpService::networkError);
    QSignalSpy ok(service.get(), &HttpService::networkOk);
    LogCapture log;
    issue(*service, operation);

    QVERIFY(errors.wait(5000));
    // wait() returns at the first error. Handling the events still queued gives a second error, a
    // late result or a networkOk the chance to show up in the counts below.
    QCoreApplication::processEvents();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(result.size(), 0);
    QCOMPARE(ok.size(), 0);
    *error = errors.at(0);
}

void TestHttpService::backToBackRequestsAreSentOldestFirst()
{
    // Different bodies tell the two replies apart; the PNG signature in front makes them pass as
    // pictures.
    m_server.answer("/first.png", Answer::ok(pngSignature + "one"));
    m_server.answer("/second.png", Answer::ok(pngSignature + "two"));
    auto service = makeService();
    QSignalSpy pictures(service.get(), &HttpService::pictureFile);

    service->getPictureFile("first.png");
    service->getPictureFile("second.png");
    // Deliver exactly the posted sending calls: both go out before any reply.
    QCoreApplication::sendPostedEvents(service.get(), QEvent::MetaCall);
    // The manager is reached through the object tree, as a child of the service, and its open
    // replies are its own children. Qt lists children in the order they were added, so the list
    // shows the order of sending.
    auto *manager = service->findChild<QNetworkAccessManager *>();
    QVERIFY(manager);
    const auto sent = manager->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0]->url().path(), QStringLiteral("/first.png"));
    QCOMPARE(sent[1]->url().path(), QStringLiteral("/second.png"));
    // No network event has been handled up to here, so a picture at this point would mean that the
    // two requests were not both under way together.
    QCOMPARE(pictures.size(), 0);

    // The two replies may finish in either order, so the bodies are compared as a set. The order
    // of sending has been settled above.
    QTRY_COMPARE(pictures.size(), 2);
    QSet<QByteArray> bodies;
    for (const QList<QVariant> &arguments : pictures)
        bodies.insert(arguments.at(0).value<Picture>().second);
    QCOMPARE(bodies, (QSet<QByteArray> { pngSignature + "one", pngSignature + "two" }));
    QCOMPARE(m_server.requestCount(), 2);
}

void TestHttpService::requestsReachTheirPathsAndSignals_data()
{
    // "signal" holds a SIGNAL() text, and "expected" is the first argument that signal must carry.
    // For pictures it is the byte array alone, because the signal's argument is a pair.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariant>("expected");

    // The length is given because the array contains NUL bytes: 8 signature bytes, 3 NULs, a
    // carriage return and 4 letters make 16. Built from the bare literal, it would end after the
    // first 8.
    const QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("picture keeps NUL bytes")
        << "picture:pictures/rose absolute.png" << QByteArray("GET")
        << QByteArray("/pictures/rose%20absolute.png") << binary
        << QByteArray(SIGNAL(pictureFile(QPair<QString, QByteArray>))) << QVariant(binary);
    QTest::newRow("catalogue dates object")
        << "csvDates" << QByteArray("GET") << QByteArray("/brelvik/db/csv_dates.php")
        << QByteArray(R"({"catalog":"2026-11-02","brelvik":"2026-12-01"})")
        << QByteArray(SIGNAL(csvDates(QJsonObject)))
        << QVariant(QJsonObject { { "catalog", "2026-11-02" }, { "brelvik", "2026-12-01" } });
    // csvDates carries a QJsonObject, so a reply whose top level is an array arrives wrapped:
    // [1,2] becomes {"array":[1,2]}.
    QTest::newRow("catalogue dates array")
        << "csvDates" << QByteArray("GET") << QByteArray("/brelvik/db/csv_dates.php")
        << QByteArray(R"([1,2])") << QByteArray(SIGNAL(csvDates(QJsonObject)))
        << QVariant(QJsonObject { { "array", QJsonArray { 1, 2 } } });
    // Text ends at the first NUL byte: the 12 characters up to "AB1" reach the signal, and the
    // junk behind them is dropped.
    QTest::newRow("catalogue cut at NUL")
        << "catalog" << QByteArray("GET") << QByteArray("/brelvik/db/catalog.csv")
        << QByteArray("id,sku\n1,AB1\0trailing junk", 27)
        << QByteArray(SIGNAL(catalogCSV(QString))) << QVariant(QString("id,sku\n1,AB1"));
    // The é is two bytes on the wire and has to arrive as one character; decoding the reply as
    // Latin-1 would give two. The column name is part of a file that must be accepted, so its
    // spelling matters here.
    QTest::newRow("materials catalogue UTF-8")
        << "brelvik" << QByteArray("GET") << QByteArray("/brelvik/db/brelvik.csv")
        << QString("id,Artical\n7,Rosé absolue\n").toUtf8() << QByteArray(SIGNAL(brelvikCSV(QString)))
        << QVariant(QString("id,Artical\n7,Rosé absolue\n"));
    QTest::newRow("order result")
        << "order" << QByteArray("POST") << QByteArray("/mission/send_order_new.php")
        << QByteArray("Thank you, order 1234 received") << QByteArray(SIGNAL(orderResult(QString)))
        << QVariant(QString("Thank you, order 1234 received"));
    // The line feed at the end of the file must not spoil the number: "20261205\n" gives 20261205.
    QTest::newRow("build number")
        << "latestVersion" << QByteArray("GET") << QByteArray("/latest/win/datebuilt.txt")
        << QByteArray("20261205\n") << QByteArray(SIGNAL(latestVersionNumber(qlonglong)))
        << QVariant(qlonglong(20261205));
    QTest::newRow("materials archive date")
        << "stdDbDate" << QByteArray("GET") << QByteArray("/db17x/kvdb/datetime.txt")
        << QByteArray("1764547200") << QByteArray(SIGNAL(stdDbDate(qlonglong)))
        << QVariant(qlonglong(1764547200));
    // A negative number still counts as a number and is passed on as it is, unlike the text "abc"
    // in numberFilesThatHoldNoNumber().
    QTest::newRow("professional archive date")
        << "proDbDate" << QByteArray("GET") << QByteArray("/db17x/prodb/datetime.txt")
        << QByteArray("-5") << QByteArray(SIGNAL(proDbDate(qlonglong))) << QVariant(qlonglong(-5));
    // Archives are handed over as raw bytes, so the two NULs in the middle must survive, where the
    // catalogue text is cut at one. Hence the explicit length of 9 here.
    QTest::newRow("materials archive")
        << "stdDb" << QByteArray("GET") << QByteArray("/db17x/kvdb/USR1.zip")
        << QByteArray("PK\3\4\0\0zip", 9) << QByteArray(SIGNAL(stdDb(QByteArray)))
        << QVariant(QByteArray("PK\3\4\0\0zip", 9));
    QTest::newRow("professional archive")
        << "proDb" << QByteArray("GET") << QByteArray("/db17x/prodb/PRO1.zip")
        << QByteArray("PK\3\4pro") << QByteArray(SIGNAL(proDb(QByteArray)))
        << QVariant(QByteArray("PK\3\4pro"));
}

void TestHttpService::requestsReachTheirPathsAndSignals()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, signal);
    QFETCH(QVariant, expected);

    m_server.answer(path, Answer::ok(body));
    auto service = makeService();
    QSignalSpy result(service.get(), signal.constData());
    QSignalSpy errors(service.get(), &HttpService::networkError);
    QSignalSpy ok(service.get(), &HttpService::networkOk);
    issue(*service, operation);

    // The result and networkOk belong together: no further events are handled after this wait, so
    // networkOk must have been emitted by the time it returns.
    QVERIFY(result.wait(5000));
    QCOMPARE(errors.size(), 0);
    QCOMPARE(ok.size(), 1);
    QCOMPARE(ok.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
    const QList<FakeHttpServer::Request> requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, method);
    // The target is compared as it went over the wire, with the blank in "rose absolute.png" sent
    // as %20.
    QCOMPARE(requests[0].target, path);

    const QVariant argument = result.at(0).at(0);
    // A picture comes with its address, so that the receiver can tell which request it answers.
    // The expected address goes through QUrl::toString() as well, so the check doesn't depend on
    // how a blank is written there.
    if (operation.startsWith("picture:")) {
        const Picture picture = argument.value<Picture>();
        QCOMPARE(picture.first, QUrl(m_server.address() + "/" + operation.mid(8)).toString());
        QCOMPARE(picture.second, expected.toByteArray());
    } else {
        QCOMPARE(argument, expected);
    }
}

void TestHttpService::ownUserAgentOnlyWhereRequestsAreBuiltWithIt_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("ownAgent");

    QTest::newRow("picture") << "picture:p.jpg" << true;
    QTest::newRow("catalogue dates") << "csvDates" << true;
    QTest::newRow("catalogue") << "catalog" << true;
    QTest::newRow("order") << "order" << true;
    QTest::newRow("build number (plain request)") << "latestVersion" << false;
}

void TestHttpService::ownUserAgentOnlyWhereRequestsAreBuiltWithIt()
{
    QFETCH(QString, operation);
    QFETCH(bool, ownAgent);

    auto service = makeService();
    // No answers are prepared, so a request ends in networkError; that is enough here, since the
    // test looks at what was sent and not at the outcome.
    QSignalSpy finished(service.get(), &HttpService::networkError);
    issue(*service, operation);
    QVERIFY(finished.wait(5000)); // every path here answers 404
    const QByteArray agent = m_server.requests().value(0).header("User-Agent");
    // Both sides are truth values: the row says whether the header should equal the service's own
    // agent. For the plain request, another agent or none at all satisfies the check.
    QCOMPARE(agent == HttpService::userAgent(), ownAgent);
    QVERIFY(HttpService::userAgent().startsWith("Brelvik/"));
}

void TestHttpService::updateChannel_data()
{
    // The channels are set one after the other on the same service, and the last one decides the
    // path: "beta" followed by "latest" asks under /latest/.
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<QByteArray>("buildPath");

    QTest::newRow("none set") << QStringList() << QByteArray("/latest/win/datebuilt.txt");
    QTest::newRow("latest") << QStringList { "latest" } << QByteArray("/latest/win/datebuilt.txt");
    QTest::newRow("stable") << QStringList { "stable" } << QByteArray("/stable/win/datebuilt.txt");
    QTest::newRow("branch then latest")
        << QStringList { "beta", "latest" } << QByteArray("/latest/win/datebuilt.txt");
    QTest::newRow("stable then stable")
        << QStringList { "stable", "stable" } << QByteArray("/stable/win/datebuilt.txt");
}

void TestHttpService::updateChannel()
{
    QFETCH(QStringList, channels);
    QFETCH(QByteArray, buildPath);

    auto service = makeService();
    // With an empty list the loop does nothing, and the build number is still expected from the
    // /latest/ path.
    for (const QString &channel : channels)
        service->setUpdateChannel(channel);
    QSignalSpy done(service.get(), &HttpService::networkError);
    service->getLatestVersionNumber();
    // The translations date is asked for only once a channel is set. Before that its address is
    // relative and the request fails without reaching the server, which the "relative" scenario of
    // failures() covers.
    if (!channels.isEmpty())
        service->getLatestTranslationsDate();
    // The paths have no answers, so the 404 errors serve as the sign that the requests are done:
    // one without a channel, two with one.
    QTRY_COMPARE(done.size(), channels.isEmpty() ? 1 : 2);
    QCOMPARE(m_server.requests().value(0).target, buildPath);
    // The channel moves the build number but not the translations date, which comes from /stable/
    // even when the channel is "latest". Requests are recorded oldest first, so the second entry
    // is the translations date.
    if (!channels.isEmpty())
        QCOMPARE(m_server.requests().value(1).target, QByteArray("/stable/translationsdate.txt"));
}

void TestHttpService::numberFilesThatHoldNoNumber_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("signal");
    // An empty logLine means that the unreadable number must pass without a log message; otherwise
    // just one message must contain the text.
    QTest::addColumn<QString>("logLine");

    QTest::newRow("build number")
        << "latestVersion" << QByteArray("/stable/win/datebuilt.txt")
        << QByteArray(SIGNAL(latestVersionNumber(qlonglong)))
        << "HttpService: Received incorrect version number:";
    QTest::newRow("translations date")
        << "translationsDate" << QByteArray("/stable/translationsdate.txt")
        << QByteArray(SIGNAL(latestTranslationsDate(qlonglong)))
        << "HttpService: Received incorrect translations date:";
    QTest::newRow("materials archive date")
        << "stdDbDate" << QByteArray("/db17x/kvdb/datetime.txt")
        << QByteArray(SIGNAL(stdDbDate(qlonglong))) << QString();
    QTest::newRow("professional archive date")
        << "proDbDate" << QByteArray("/db17x/prodb/datetime.txt")
        << QByteArray(SIGNAL(proDbDate(qlonglong))) << QString();
}

void TestHttpService::numberFilesThatHoldNoNumber()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, signal);
    QFETCH(QString, logLine);

    m_server.answer(path, Answer::ok("abc"));
    auto service = makeService();
    // Without a channel the translations date has no full address. "stable" is also why the build
    // number is expected under /stable/ in these rows.
    service->setUpdateChannel("stable");
    QSignalSpy number(service.get(), signal.constData());
    QSignalSpy ok(service.get(), &HttpService::networkOk);
    LogCapture log;
    issue(*service, operation);
    // The transfer itself succeeds, so networkOk is the signal to wait for. The number signal has
    // to stay away, and waiting for that one would merely run into its time-out.
    QVERIFY(ok.wait(5000));
    QCoreApplication::processEvents();

    QCOMPARE(number.size(), 0);
    if (logLine.isEmpty()) {
        // The log must be completely empty here, so an added message of any wording on this path
        // fails the two archive date rows.
        QCOMPARE(log.all(), QStringList());
    } else {
        const QStringList lines = log.containing(logLine);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].contains("abc"));
    }
}

void TestHttpService::programFileOnlyThroughItsVerifier_data()
{
    QTest::addColumn<int>("verifier"); // 0 none, 1 refuses, 2 accepts
    QTest::addColumn<bool>("emitted");

    QTest::newRow("no verifier installed") << 0 << false;
    QTest::newRow("verifier refuses") << 1 << false;
    QTest::newRow("verifier accepts") << 2 << true;
}

void TestHttpService::programFileOnlyThroughItsVerifier()
{
    QFETCH(int, verifier);
    QFETCH(bool, emitted);

    // NUL bytes inside the program show that the verifier and the signal both get the whole
    // download: 6 leading bytes and the 7 letters of "program" make 13.
    const QByteArray program("MZ\x90\0\3\0program", 13);
    m_server.answer("/latest/win/Brelvik.exe", Answer::ok(program));
    auto service = makeService();
    QByteArray checked;
    // With 0 no verifier is installed at all, which must have the same effect as one that refuses:
    // the program is withheld.
    if (verifier > 0)
        service->setProgramVerifier([&checked, verifier](const QByteArray &bytes) {
            checked = bytes;
            return verifier == 2;
        });
    QSignalSpy received(service.get(), &HttpService::latestReceived);
    QSignalSpy ok(service.get(), &HttpService::networkOk);
    LogCapture log;
    service->getLatest();
    // networkOk comes in all three cases, also when the program is withheld, because it reports
    // the transfer and not the verdict. latestReceived would keep two of the three rows waiting in
    // vain.
    QVERIFY(ok.wait(5000));
    QCoreApplication::processEvents();

    if (verifier > 0)
        QCOMPARE(checked, program);
    QCOMPARE(received.size(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(received.at(0).at(0).toByteArray(), program);
    // The message is the counterpart of the signal: a withheld program is logged once, a delivered
    // one not at all.
    QCOMPARE(log.containing("program download not verified").size(), emitted ? 0 : 1);
}

void TestHttpService::failures_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("textStart");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("logStart");

    // %1 stands for the port of the plain server and %2 for that of the TLS server. The ports are
    // known only at run time, so failures() fills them in.
    QTest::newRow("order answered with 500")
        << "order500" << "Network error (127.0.0.1): " << "127.0.0.1"
        << "Network request http://127.0.0.1:%1/mission/send_order_new.php error:";
    // Without a channel the address is the bare "translationsdate.txt". It has no host, so the
    // error text lacks the part in parentheses and the signal's second argument is empty.
    QTest::newRow("relative address before any channel")
        << "relative" << "Network error: " << "" << "Network request translationsdate.txt error:";
    QTest::newRow("server never answers")
        << "silent" << "Network error (127.0.0.1): " << "127.0.0.1"
        << "Network request http://127.0.0.1:%1/brelvik/db/catalog.csv error:";
    QTest::newRow("self-signed certificate")
        << "tls" << "Network error (127.0.0.1): " << "127.0.0.1"
        << "HttpService SSL error on https://127.0.0.1:%2/brelvik/db/csv_dates.php :";
}

void TestHttpService::failures()
{
    QFETCH(QString, scenario);
    QFETCH(QString, textStart);
    QFETCH(QString, host);
    QFETCH(QString, logStart);

    // The catalogue dates are fetched from WebServiceAddress, so this one setting is enough to
    // send the request to the TLS server; the two others keep the plain address.
    if (scenario == "tls")
        setSetting("WebServiceAddress", m_tlsServer.address());
    // Only the silent server is meant to run into the transfer time-out; a
    // handshake on a loaded machine may take longer than that.
    auto service = makeService(scenario == "silent" ? 200 : 4000);
    // Besides the error, the success signals of the requests used here are watched, because a
    // failed request must not deliver a result as well. The HTML body of the 500 reply, for one,
    // must not arrive as an order result.
    QSignalSpy errors(service.get(), &HttpService::networkError);
    QSignalSpy ok(service.get(), &HttpService::networkOk);
    QSignalSpy orders(service.get(), &HttpService::orderResult);
    QSignalSpy dates(service.get(), &HttpService::csvDates);
    LogCapture log;
    if (scenario == "order500") {
        m_server.answer("/mission/send_order_new.php",
                        Answer::withStatus(500, "<html>Server error</html>"));
        service->sendOrder(plainOrder());
    } else if (scenario == "relative") {
        service->getLatestTranslationsDate();
    } else if (scenario == "silent") {
        m_server.answer("/brelvik/db/catalog.csv", Answer::silence());
        service->getCatalogCSV();
    } else {
        service->getCsvDates();
    }

    // Ten seconds are more than the longest transfer time-out used here, 4000 ms, so even a
    // request that runs into it reports its error within the wait.
    QVERIFY(errors.wait(10000));
    QCoreApplication::processEvents();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(ok.size(), 0);
    QCOMPARE(orders.size(), 0);
    QCOMPARE(dates.size(), 0);
    const QString text = errors.at(0).at(0).toString();
    QVERIFY2(text.startsWith(textStart), qPrintable(text));
    // The prefix alone isn't enough: a description of the error has to follow it.
    QVERIFY(text.size() > textStart.size());
    QCOMPARE(errors.at(0).at(1).toString(), host);

    // replace() leaves a text without the marker as it is, so the same two calls suit rows with
    // %1, with %2 or with neither.
    const QString expectedLog = QString(logStart)
                                    .replace("%1", QString::number(m_server.serverPort()))
                                    .replace("%2", QString::number(m_tlsServer.serverPort()));
    const QStringList messages = log.all();
    const int logged = firstMatch(messages, expectedLog);
    QVERIFY2(logged >= 0, qPrintable(messages.join('\n')));
    if (scenario == "tls") {
        // The SSL line comes first, then the reply's own error line.
        QVERIFY(firstMatch(messages, "Network request https://") > logged);
    }
}

void TestHttpService::progress_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("onlyUnknown");

    // The reply has no declared length, so no percentage can be worked out and the first value
    // must be -1. Later values are left open.
    QTest::newRow("chunked without a length")
        << Answer::chunkedBody(pngSignature + QByteArray(40000, 'c')) << false;
    // An empty picture is no picture: it ends in a network error.
    QTest::newRow("zero-byte body") << Answer::ok(QByteArray()) << true;
    // With the length known, the values are percentages: all of them lie within 0 to 100, and the
    // last is exactly 100.
    QTest::newRow("known length") << Answer::ok(pngSignature + QByteArray(50000, 'k')) << false;
}

void TestHttpService::progress()
{
    QFETCH(Answer, answer);
    QFETCH(bool, onlyUnknown);

    m_server.answer("/big.bin", answer);
    auto service = makeService();
    QSignalSpy steps(service.get(), &HttpService::progress);
    QSignalSpy pictures(service.get(), &HttpService::pictureFile);
    QSignalSpy errors(service.get(), &HttpService::networkError);
    service->getPictureFile("big.bin");
    // The ".bin" name doesn't matter; what makes the reply a picture is the signature at its
    // start. An empty body has none and must end in an error instead.
    if (answer.body.isEmpty()) {
        QVERIFY(errors.wait(5000));
        QCOMPARE(pictures.size(), 0);
    } else {
        QVERIFY(pictures.wait(5000));
        QCOMPARE(pictures.at(0).at(0).value<Picture>().second, answer.body);
    }

    // Progress is reported even for the empty body. Without this check, the loops below would pass
    // on an empty list.
    QVERIFY(!steps.isEmpty());
    QList<qlonglong> values;
    for (const QList<QVariant> &arguments : steps)
        values.append(arguments.at(0).toLongLong());
    if (onlyUnknown) {
        for (qlonglong v : values)
            QCOMPARE(v, qlonglong(-1));
    } else if (answer.chunked) {
        QVERIFY2(values.first() == -1, qPrintable(QString::number(values.first())));
    } else {
        QCOMPARE(values.last(), qlonglong(100));
        for (qlonglong v : values)
            QVERIFY(v >= 0 && v <= 100);
    }
}

void TestHttpService::repliesOverTheirLimitFail_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<Answer>("answer");
    // The action is what sizeLimit() is asked with, so the test and the service use the same limit
    // and a changed limit needs no change in most rows.
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("signal");

    const qint64 gib = qint64(1) << 30;
    // The declared length is 1073741824 bytes while the body is a few characters long. The row
    // needs a catalogue limit below that, so a higher limit calls for a higher number here.
    QTest::newRow("catalogue declaring 1 GiB")
        << "catalog" << QByteArray("/brelvik/db/catalog.csv")
        << Answer::declaring(gib, "id,sku\n1,AB1\n") << int(HttpService::CatalogCsv)
        << QByteArray(SIGNAL(catalogCSV(QString)));
    // 2200000000 is beyond 2147483647, the largest 32-bit int. Narrowed to an int it would usually
    // turn into -2094967296 and slip under a limit, so the row holds the length handling to 64
    // bits.
    QTest::newRow("account list declaring 2.2 GB")
        << "listItem" << QByteArray("/TKVWebService/items/listItem")
        << Answer::declaring(2200000000LL, "{\"statusCode\":\"000\"") << int(HttpService::ListItem)
        << QByteArray(SIGNAL(formulasListFromApi(QJsonArray)));
    // No length is declared, so the excess can be noticed only by counting the bytes as they
    // arrive.
    QTest::newRow("build number streamed past its limit, no length")
        << "latestVersion" << QByteArray("/latest/win/datebuilt.txt")
        << Answer::chunkedBody(QByteArray(HttpService::sizeLimit(HttpService::LatestVersionNumber) + 2, '7'))
        << int(HttpService::LatestVersionNumber) << QByteArray(SIGNAL(latestVersionNumber(qlonglong)));
    QTest::newRow("picture streamed past its limit, no length")
        << "picture:huge.png" << QByteArray("/huge.png")
        << Answer::chunkedBody(QByteArray(HttpService::sizeLimit(HttpService::PictureFile) + 2, 'p'))
        << int(HttpService::PictureFile) << QByteArray(SIGNAL(pictureFile(QPair<QString, QByteArray>)));
    // One byte over is the smallest excess there is, so this row catches a comparison that is off
    // by one on the generous side.
    QTest::newRow("catalogue dates one byte over, with its length")
        << "csvDates" << QByteArray("/brelvik/db/csv_dates.php")
        << Answer::ok(QByteArray(HttpService::sizeLimit(HttpService::CsvDates) + 1, ' '))
        << int(HttpService::CsvDates) << QByteArray(SIGNAL(csvDates(QJsonObject)));
}

void TestHttpService::repliesOverTheirLimitFail()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, path);
    QFETCH(Answer, answer);
    QFETCH(int, action);
    QFETCH(QByteArray, signal);

    // A declared length fails at once, without waiting for the bytes.
    QList<QVariant> error;
    refusedRequest(operation, path, answer, signal, &error);
    // QVERIFY and QCOMPARE inside refusedRequest() leave that helper alone, not the test. On
    // failure the error list may still be empty, and reading its first entry below would then be
    // out of range.
    if (QTest::currentTestFailed())
        return;
    // The wording comes from ReplySizeLimit itself, so the test pins the limit that is named and
    // its place at the end of the error text, not the phrase.
    const QString limitText = ReplySizeLimit::exceededText(HttpService::sizeLimit(action));
    QVERIFY2(error.at(0).toString().endsWith(limitText), qPrintable(error.at(0).toString()));
    QVERIFY(limitText.contains(" MB") || limitText.contains(" KB"));
    QCOMPARE(error.at(1).toString(), QStringLiteral("127.0.0.1"));
}

void TestHttpService::limitsLeaveRoomForTheirContent()
{
    // A catalogue of a few hundred thousand rows of a kilobyte each.
    QVERIFY(HttpService::sizeLimit(HttpService::BrelvikCsv) >= 250LL * 1000 * 1024);
    // 250 * 1000 * 1024 comes to 256000000 bytes, about 244 MiB. The LL suffix makes the whole
    // product 64 bits wide.
    QVERIFY(HttpService::sizeLimit(HttpService::CatalogCsv) >= 250LL * 1000 * 1024);
    // A whole materials database, the program, a photograph.
    QVERIFY(HttpService::sizeLimit(HttpService::StdDb) >= 256LL << 20);
    // Shifting by 20 counts in MiB: 128LL << 20 is 134217728 bytes.
    QVERIFY(HttpService::sizeLimit(HttpService::Latest) >= 128LL << 20);
    QVERIFY(HttpService::sizeLimit(HttpService::PictureFile) >= 8LL << 20);
    // Every kind has a limit that a QByteArray can hold.
    for (int action = HttpService::LatestVersionNumber; action <= HttpService::SendItem; ++action) {
        // The loop takes the actions as consecutive numbers from LatestVersionNumber to SendItem.
        // An action added after SendItem stays unchecked until the end of the loop is moved.
        QVERIFY(HttpService::sizeLimit(action) > 0);
        // Less than 2^30 + 1 means that a limit of exactly 1 GiB, 1073741824 bytes, is still
        // allowed.
        QVERIFY(HttpService::sizeLimit(action) < (qint64(1) << 30) + 1);
    }
}

void TestHttpService::downloadsThatAreNotTheFileFail_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("reason");

    // Even though a target is given, the redirect must not be followed: the request has to fail
    // and name the status.
    Answer redirect = Answer::withStatus(302, "<html>moved</html>");
    redirect.headers = { { "Location", "/elsewhere/catalog.csv" } };
    // The body is a well-formed catalogue, so the Content-Type header is the sole reason for this
    // row to be refused.
    Answer htmlTyped = Answer::ok("id,sku\n1,AB1\n");
    htmlTyped.headers = { { "Content-Type", "text/html; charset=utf-8" } };

    QTest::newRow("catalogue redirected")
        << "catalog" << QByteArray("/brelvik/db/catalog.csv") << redirect
        << QByteArray(SIGNAL(catalogCSV(QString))) << "redirected the request (HTTP 302)";
    QTest::newRow("catalogue empty")
        << "catalog" << QByteArray("/brelvik/db/catalog.csv") << Answer::ok(QByteArray())
        << QByteArray(SIGNAL(catalogCSV(QString))) << "the reply is empty";
    // The page begins with a line feed, so looking at the very first character for a tag would
    // miss it.
    QTest::newRow("materials catalogue as an HTML error page")
        << "brelvik" << QByteArray("/brelvik/db/brelvik.csv")
        << Answer::ok("\n<!DOCTYPE html><html><body>Service unavailable</body></html>")
        << QByteArray(SIGNAL(brelvikCSV(QString))) << "a web page instead of the file";
    QTest::newRow("catalogue typed as a web page")
        << "catalog" << QByteArray("/brelvik/db/catalog.csv") << htmlTyped
        << QByteArray(SIGNAL(catalogCSV(QString))) << "a web page instead of the file";
    // The same shape as an accepted catalogue, but with "name" where that one has "sku": a known
    // key column is required, not just rows of text.
    QTest::newRow("catalogue without its key column")
        << "catalog" << QByteArray("/brelvik/db/catalog.csv") << Answer::ok("id,name\n1,Rose\n")
        << QByteArray(SIGNAL(catalogCSV(QString))) << "not a catalogue file";
    // The header has three columns and the last row two. Such a file may be a download that broke
    // off, and it must be refused as a whole instead of delivering its intact rows.
    QTest::newRow("materials catalogue with a cut row")
        << "brelvik" << QByteArray("/brelvik/db/brelvik.csv")
        << Answer::ok("id,Reference,Synonym\n1,AB1,rose\n2,AB2\n")
        << QByteArray(SIGNAL(brelvikCSV(QString))) << "not a catalogue file";
    // 204 is a success status, so checking for errors alone would let it through. The message must
    // name the status, where a 200 without a body is reported as an empty reply.
    QTest::newRow("catalogue with no content (204)")
        << "catalog" << QByteArray("/brelvik/db/catalog.csv") << Answer::withStatus(204)
        << QByteArray(SIGNAL(catalogCSV(QString))) << "HTTP 204";
    QTest::newRow("picture that is no picture")
        << "picture:p.png" << QByteArray("/p.png") << Answer::ok("no picture at all")
        << QByteArray(SIGNAL(pictureFile(QPair<QString, QByteArray>))) << "not a picture";
    QTest::newRow("picture redirected")
        << "picture:p.png" << QByteArray("/p.png") << redirect
        << QByteArray(SIGNAL(pictureFile(QPair<QString, QByteArray>))) << "HTTP 302";
    QTest::newRow("catalogue dates redirected")
        << "csvDates" << QByteArray("/brelvik/db/csv_dates.php") << redirect
        << QByteArray(SIGNAL(csvDates(QJsonObject))) << "HTTP 302";
}

void TestHttpService::downloadsThatAreNotTheFileFail()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, path);
    QFETCH(Answer, answer);
    QFETCH(QByteArray, signal);
    QFETCH(QString, reason);

    QList<QVariant> error;
    refusedRequest(operation, path, answer, signal, &error);
    if (QTest::currentTestFailed())
        return;
    const QString text = error.at(0).toString();
    // The host belongs in the text here too, since the server did answer; the reason may stand
    // anywhere in the message.
    QVERIFY2(text.startsWith("Network error (127.0.0.1): ") && text.contains(reason),
             qPrintable(text));
}

void TestHttpService::accountRepliesNeverReachTheLog_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArray>("secret");

    // A login answer with bytes after the object: the token must not be
    // printed on the way to the parse error.
    const QByteArray token = "eyJhbGciOiJIUzI1NiJ9.c2VjcmV0LXRva2Vu.9f8e7d6c";
    // The object itself is complete and would yield a token; the bytes behind it make the reply
    // invalid JSON, so the login must end in authenticationError.
    QTest::newRow("login reply with bytes after it")
        << "login" << QByteArray("/TKVWebService/items/get-token")
        << QByteArray(R"({"statusCode":"000","access_token":")" + token + R"("} trailing)")
        << QByteArray(SIGNAL(authenticationError())) << token;
    // The account's formula list and its refusals name the user's formulas.
    QTest::newRow("formula list")
        << "listItem" << QByteArray("/TKVWebService/items/listItem")
        << QByteArray(R"({"statusCode":"000","formulaList":{"items":[{"name":"Secret Chypre 7"}]}})")
        << QByteArray(SIGNAL(formulasListFromApi(QJsonArray))) << QByteArray("Secret Chypre 7");
    // The status code is other than "000", so the reply counts as a refusal and ends in
    // networkError although the HTTP request succeeded. The account name in it must not be logged
    // along with the refusal.
    QTest::newRow("formula list refused")
        << "listItem" << QByteArray("/TKVWebService/items/listItem")
        << QByteArray(R"({"statusCode":"104","statusMessage":"no list","account":"zoe-private-42"})")
        << QByteArray(SIGNAL(networkError(QString, QString))) << QByteArray("zoe-private-42");
}

void TestHttpService::accountRepliesNeverReachTheLog()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, secret);

    m_server.answer(path, Answer::ok(reply));
    auto service = makeService();
    QSignalSpy answered(service.get(), signal.constData());
    // The capture asks for Everything because a secret is out whatever the kind of message that
    // prints it.
    LogCapture log(LogCapture::Everything);
    issue(*service, operation);
    QVERIFY(answered.wait(5000));
    // Messages may also be written after the awaited signal, so the queued events are handled
    // before the log is read.
    QCoreApplication::processEvents();

    for (const QString &line : log.all()) {
        QVERIFY2(!line.contains(QString::fromLatin1(secret)), qPrintable(line));
        // "trailing" is what follows the object in the login reply. Looking for it as well catches
        // a message that leaves out the token but quotes the rest of the reply.
        QVERIFY2(!line.contains("trailing"), qPrintable(line));
    }
}

void TestHttpService::orderIsPostedAsNamedFormParts()
{
    m_server.answer("/mission/send_order_new.php", Answer::ok("OK"));
    auto service = makeService();
    QSignalSpy result(service.get(), &HttpService::orderResult);
    SampleOrder order = plainOrder();
    // Two flags are switched on so that the parts are compared for true as well as false values.
    order.testShampoo = true;
    order.modification = true;
    service->sendOrder(order);
    QVERIFY(result.wait(5000));

    const FakeHttpServer::Request request = m_server.requests().value(0);
    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
    QStringList names;
    for (const auto &field : order.formParts())
        names.append(field.first);
    // The names are compared as lists, so the parts must also come in the order of formParts(),
    // with none missing, added or repeated.
    QCOMPARE(request.partNames(), names);
    for (const auto &field : order.formParts())
        QCOMPARE(request.part(field.first), field.second.toUtf8());
    // The checks above take their expectation from formParts(). This one spells out name and
    // value, so a mistake there can't hide on both sides.
    QCOMPARE(request.part("custName"), QString("Zoë Ångström").toUtf8());
    // The whole header block is compared, so an extra header such as a Content-Type on a part
    // fails the test. Lower case on both sides leaves the spelling of the header name open.
    for (const FakeHttpServer::Part &part : request.parts)
        QCOMPARE(part.headers.toLower(),
                 "content-disposition: form-data; name=\"" + part.name.toLower().toUtf8() + '"');
}

void TestHttpService::unknownReplyIsLoggedCut()
{
    // The x run is longer than the 1024 characters that may be logged, and the NUL with "tail"
    // lies beyond the cut.
    QByteArray body(1500, 'x');
    body += QByteArray("\0tail", 5);
    m_server.answer("/stray.txt", Answer::ok(body));
    auto service = makeService();
    QSignalSpy ok(service.get(), &HttpService::networkOk);
    LogCapture log;
    // A reply the service did not ask for.
    service->findChild<QNetworkAccessManager *>()->get(
        QNetworkRequest(QUrl(m_server.address() + "/stray.txt")));
    // A reply of unknown origin still counts as a successful transfer and is announced with
    // networkOk. It passes through the service because it was started on the service's own
    // manager.
    QVERIFY(ok.wait(5000));
    const QStringList lines = log.containing("HttpService::downloadFinished: Unknown reply:");
    QCOMPARE(lines.size(), 1);
    // Finding 1024 x in a row but not 1025 fixes the length of the excerpt exactly, without
    // depending on the text around it.
    QVERIFY(lines[0].contains(QString(1024, 'x')));
    QVERIFY(!lines[0].contains(QString(1025, 'x')));
    QVERIFY(!lines[0].contains("tail"));
}

void TestHttpService::parseJson_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QJsonObject>("expected");
    QTest::addColumn<bool>("warns");

    QTest::newRow("object") << QByteArray(R"({"a":1,"b":"x"})")
                            << QJsonObject { { "a", 1 }, { "b", "x" } } << false;
    QTest::newRow("array") << QByteArray(R"(["x",{"y":2}])")
                           << QJsonObject { { "array", QJsonArray { "x", QJsonObject { { "y", 2 } } } } }
                           << false;
    // Replies that can't be parsed give an empty object and a warning. The returned value alone
    // doesn't tell them from a valid {}.
    QTest::newRow("empty body") << QByteArray() << QJsonObject() << true;
    QTest::newRow("html error page") << QByteArray("<html>oops</html>") << QJsonObject() << true;
    QTest::newRow("cut object") << QByteArray(R"({"a":)") << QJsonObject() << true;
    // A valid object followed by further bytes is refused as a whole; its leading part is not
    // returned.
    QTest::newRow("object with bytes after it")
        << QByteArray(R"({"access_token":"s3cr3t-t0ken"} x)") << QJsonObject() << true;
}

void TestHttpService::parseJson()
{
    QFETCH(QByteArray, data);
    QFETCH(QJsonObject, expected);
    QFETCH(bool, warns);

    LogCapture log(LogCapture::Everything);
    QCOMPARE(HttpService::parseJson(data), expected);
    const QStringList messages = log.all();
    if (!warns) {
        QCOMPARE(messages, QStringList());
        return;
    }
    // The size and the parse error, never the reply.
    QCOMPARE(messages.size(), 2);
    // For the empty body the first message must read "0 bytes", so an empty reply is logged in the
    // same way as a broken one.
    QVERIFY2(messages[0].contains(QString::number(data.size()) + " bytes"), qPrintable(messages[0]));
    QVERIFY(messages[1].startsWith("JSON parse error: "));
    // An empty text is contained in every string, so for the empty body this check would fail
    // without cause.
    if (!data.isEmpty())
        for (const QString &message : messages)
            QVERIFY2(!message.contains(QString::fromUtf8(data)), qPrintable(message));
}

void TestHttpService::secretsNeverReachTheLog_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("HTTP error status") << false;
    QTest::newRow("SSL failure") << true;
}

void TestHttpService::secretsNeverReachTheLog()
{
    QFETCH(bool, tls);

    const QString token = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    // The token is in the settings while the request runs, so a message that prints the
    // configuration or the request headers would be caught.
    setSetting("ApiBearerToken", token);
    const QUrl base((tls ? m_tlsServer : m_server).address());
    // User name and password are placed in the address itself, since the address is what the error
    // messages quote. Scheme and port are taken from the server chosen for the row.
    const QString withPassword = QString("%1://shop-user:Pa55-w0rd@127.0.0.1:%2")
                                     .arg(base.scheme())
                                     .arg(base.port());
    setSetting("WebSiteAddress", withPassword);
    // This answer matters for the plain row, where 403 is the error. In the TLS row the connection
    // already fails on the certificate.
    m_server.answer("/mission/send_order_new.php", Answer::withStatus(403, "denied"));

    LogCapture log(LogCapture::Everything);
    auto service = makeService();
    QSignalSpy errors(service.get(), &HttpService::networkError);
    service->sendOrder(plainOrder());
    QVERIFY(errors.wait(5000));
    QCoreApplication::processEvents();

    // Makes sure that the failure was logged at all; with an empty log the search for secrets
    // would pass without having checked a thing.
    QVERIFY(!log.containing(tls ? "HttpService SSL error on" : "Network request").isEmpty());
    // The text of the error signal can be shown to the user, so it is held to the same rule as the
    // log lines.
    const QStringList everything = log.all() << errors.at(0).at(0).toString();
    for (const QString &line : everything) {
        QVERIFY2(!line.contains("Pa55-w0rd"), qPrintable(line));
        QVERIFY2(!line.contains(token), qPrintable(line));
    }
}

void TestHttpService::pendingWorkIsDroppedWithTheService()
{
    m_server.answer("/slow.png", Answer::silence());
    auto service = makeService();
    QSignalSpy errors(service.get(), &HttpService::networkError);
    QSignalSpy pictures(service.get(), &HttpService::pictureFile);
    service->getPictureFile("slow.png");
    // Waits until the first request has reached the server. From then on it is in flight and, with
    // a silent answer, stays open until the service goes.
    QVERIFY(m_server.waitForRequests(1));
    // Queued and never sent: the service still owns its multipart body.
    service->sendOrder(plainOrder());
    // Destroys the service with one request under way and one still queued. Neither may touch the
    // service afterwards.
    service.reset();
    // A sending call that outlived the service would run during this pause and show up as a second
    // request, or crash the test.
    QTest::qWait(50);
    QCOMPARE(m_server.requestCount(), 1);
}

void TestHttpService::placeholderAddressesNeverResolve()
{
    // With the settings cleared, the three functions have to fall back on their built-in
    // addresses. init() restores the test addresses before the next test.
    Singleton<BrelvikConfig>::instance()->settings()->clear();
    for (const QString &address : { HttpService::updateServerAddress(),
                                    HttpService::webSiteAddress(),
                                    HttpService::webServiceAddress() }) {
        const QUrl url(address);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        // The top-level domain .example is reserved for documentation and isn't delegated in the
        // DNS, so an unconfigured program can't reach a real host by accident.
        QVERIFY2(url.host().endsWith(".example"), qPrintable(address));
        // Paths are joined on with a slash of their own, so one at the end of the address would
        // come out doubled.
        QVERIFY(!address.endsWith('/'));
    }
}

void TestHttpService::signalsThenSlotsInTheirOrder()
{
    // The signatures are in normalised form, without blanks after the commas, and in moc's order:
    // signals before slots, each in the order of declaration. Adding, renaming or moving one in
    // HttpService means changing this list as well.
    const QStringList expected {
        "authenticationError()", "loggedInToApi()", "formulasListFromApi(QJsonArray)",
        "formulaFromApi(QJsonObject)", "formulaNotFound()", "exportedToApi()",
        "networkError(QString,QString)", "networkOk(QString)", "latestVersionNumber(qlonglong)",
        "latestReceived(QByteArray)", "latestTranslationsDate(qlonglong)",
        "latestTranslations(QByteArray)", "stdDb(QByteArray)", "proDb(QByteArray)",
        "stdDbDate(qlonglong)", "proDbDate(qlonglong)", "progress(qlonglong)",
        "pictureFile(QPair<QString,QByteArray>)", "orderResult(QString)",
        "csvDates(QJsonObject)", "catalogCSV(QString)", "brelvikCSV(QString)",
        "requestFailed(int)", "getLatestVersionNumber()", "getLatestTranslationsDate()", "get()", "postMultiPart()",
        "postJson()", "onReply(QNetworkReply*)",
    };
    const QMetaObject &meta = HttpService::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset() skips the methods inherited from QObject, so just those of
    // HttpService itself are listed.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods.append(QString::fromLatin1(meta.method(i).methodSignature()));
    QCOMPARE(methods, expected);
    // The picture signal crosses threads, so the service makes its argument
    // type known by name.
    const HttpService service;
    // The lookup by name succeeds only for a registered type. Qt needs it to copy the argument
    // into a queued connection; without it, the signal would not arrive in another thread.
    QVERIFY(QMetaType::type("QPair<QString,QByteArray>") != QMetaType::UnknownType);
}

// The test class is declared with Q_OBJECT in a .cpp file, so moc's code for it has to be included
// here, at a point where the class is fully defined.
BRELVIK_TEST_CORE_MAIN(TestHttpService)
#include "tst_httpservice.moc"
