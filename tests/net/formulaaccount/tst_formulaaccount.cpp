#include "BrelvikConfig.h"
#include "CoreTestMain.h"
#include "FakeHttpServer.h"
#include "HttpService.h"
#include "LogCapture.h"
#include "Singleton.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <map>
#include <memory>

using Answer = FakeHttpServer::Answer;

namespace {

void setSetting(const QString &key, const QString &value)
{
    Singleton<BrelvikConfig>::instance()->settings()->setValue(key, value);
}

QByteArray path(const char *operation)
{
    return QByteArray("/TKVWebService/items/") + operation;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Answer reply(const QJsonObject &object)
{
    Answer answer = Answer::ok(json(object));
    answer.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return answer;
}

// Issues the account operation named `operation`.
void issue(HttpService &service, const QString &operation)
{
    if (operation == "get-token")
        service.getToken("a@b.c:secret");
    else if (operation == "listItem")
        service.listItem();
    else if (operation == "readItem")
        service.readItem("F-17");
    else if (operation == "sendItem")
        service.sendItem(QJsonObject { { "formulaName", "Cologne" } });
    else
        QFAIL(qPrintable("unknown operation " + operation));
}

// A server on 127.0.0.1 that takes each connection's request and closes the
// connection without an answer; it keeps what it received.
class DroppingServer : public QTcpServer
{
public:
    QByteArray received;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
            received += socket->readAll();
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

// The signals of the account operations, counted by name.
class AccountSignals
{
public:
    explicit AccountSignals(HttpService *service)
    {
        add("authenticationError", service, &HttpService::authenticationError);
        add("loggedInToApi", service, &HttpService::loggedInToApi);
        add("formulasListFromApi", service, &HttpService::formulasListFromApi);
        add("formulaFromApi", service, &HttpService::formulaFromApi);
        add("formulaNotFound", service, &HttpService::formulaNotFound);
        add("exportedToApi", service, &HttpService::exportedToApi);
        add("networkError", service, &HttpService::networkError);
        add("networkOk", service, &HttpService::networkOk);
    }

    QSignalSpy &operator[](const QString &name) { return *m_spies.at(name); }

    // The names with their counts, "name=count" for every signal seen.
    QStringList seen() const
    {
        QStringList names;
        for (const auto &spy : m_spies)
            if (!spy.second->isEmpty())
                names.append(QStringLiteral("%1=%2").arg(spy.first).arg(spy.second->size()));
        return names;
    }

    int total() const
    {
        int count = 0;
        for (const auto &spy : m_spies)
            count += spy.second->size();
        return count;
    }

private:
    template<class Signal> void add(const QString &name, HttpService *service, Signal signal)
    {
        m_spies[name] = std::make_unique<QSignalSpy>(service, signal);
    }

    std::map<QString, std::unique_ptr<QSignalSpy>> m_spies;
};

} // namespace

class TestFormulaAccount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void envelope_data();
    void envelope();
    void authorization();
    void builtInTokenOnlyFromTheSettings();
    void replies_data();
    void replies();
    void failedLoginKeepsTheAuthorization();
    void getTokenTransportFailuresAreNoRefusal_data();
    void getTokenTransportFailuresAreNoRefusal();
    void safeAccountAddress_data();
    void safeAccountAddress();
    void unsafeAddressSendsNothing_data();
    void unsafeAddressSendsNothing();
    void credentialsAndTokensNeverLogged();

private:
    std::unique_ptr<HttpService> makeService();
    // Logs in with the fake server answering `token`.
    void logIn(HttpService &service, const QString &token);

    FakeHttpServer m_server;
    FakeHttpServer m_tlsServer;
};

void TestFormulaAccount::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_tlsServer.startTls());
}

void TestFormulaAccount::init()
{
    m_server.clearRequests();
    m_server.clearAnswers();
    setSetting("WebServiceAddress", m_server.address());
    setSetting("ApiBearerToken", QString());
}

std::unique_ptr<HttpService> TestFormulaAccount::makeService()
{
    auto service = std::make_unique<HttpService>();
    service->setTransferTimeout(3000);
    return service;
}

void TestFormulaAccount::logIn(HttpService &service, const QString &token)
{
    m_server.answer(path("get-token"),
                    reply({ { "statusCode", "000" }, { "access_token", token } }));
    QSignalSpy loggedIn(&service, &HttpService::loggedInToApi);
    service.getToken("a@b.c:");
    QVERIFY(loggedIn.wait(5000));
}

void TestFormulaAccount::envelope_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QJsonObject>("ownMembers");

    QTest::newRow("get-token") << "get-token" << QJsonObject();
    QTest::newRow("listItem") << "listItem" << QJsonObject { { "limit", "2000" } };
    QTest::newRow("readItem") << "readItem" << QJsonObject { { "itemId", "F-17" } };
    QTest::newRow("sendItem") << "sendItem" << QJsonObject { { "formulaName", "Cologne" } };
}

void TestFormulaAccount::envelope()
{
    QFETCH(QString, operation);
    QFETCH(QJsonObject, ownMembers);

    auto service = makeService();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    issue(*service, operation);
    issue(*service, operation);
    QVERIFY(m_server.waitForRequests(2));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    QStringList ids;
    for (const FakeHttpServer::Request &request : m_server.requests()) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, path(qPrintable(operation)));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("User-Agent"), HttpService::userAgent());
        // Indented: one member to a line.
        QVERIFY2(request.body.contains("\n    \"projectCode\": \"brelvik\""), request.body);

        QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.take("projectCode").toString(), QStringLiteral("brelvik"));
        const QString date = body.take("requestDate").toString();
        QVERIFY2(QRegularExpression("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(date).hasMatch(),
                 qPrintable(date));
        const QDateTime sent = QDateTime::fromString(date, "dd-MM-yyyy hh:mm:ss");
        QVERIFY2(sent >= before.addMSecs(-before.time().msec()) && sent <= after, qPrintable(date));
        const QString id = body.take("transactionId").toString();
        QVERIFY2(uuid.match(id).hasMatch(), qPrintable(id));
        ids.append(id);
        QCOMPARE(body, ownMembers);
    }
    QCOMPARE(ids.size(), 2);
    QVERIFY(ids[0] != ids[1]);
}

void TestFormulaAccount::authorization()
{
    auto service = makeService();
    // Before any login, with no token in the settings: no Authorization.
    service->listItem();
    service->readItem("F-1");
    service->sendItem(QJsonObject { { "projectCode", "other" },
                                    { "transactionId", "stale" },
                                    { "requestDate", "01-01-2000 00:00:00" } });
    QVERIFY(m_server.waitForRequests(3));
    for (const FakeHttpServer::Request &request : m_server.requests())
        QVERIFY2(!request.headers.contains("authorization"), request.target);
    // sendItem puts its own envelope in place of the object's members.
    const QJsonObject sent = QJsonDocument::fromJson(m_server.requests().at(2).body).object();
    QCOMPARE(sent.value("projectCode").toString(), QStringLiteral("brelvik"));
    QVERIFY(sent.value("transactionId").toString() != "stale");
    QCOMPARE(sent.value("transactionId").toString().size(), 36);
    QVERIFY(sent.value("requestDate").toString() != "01-01-2000 00:00:00");

    m_server.clearRequests();
    logIn(*service, "tok-123");
    service->getToken("a@b.c:");
    service->listItem();
    service->readItem("F-1");
    service->sendItem(QJsonObject());
    QVERIFY(m_server.waitForRequests(5));
    const QList<FakeHttpServer::Request> requests = m_server.requests();
    for (const FakeHttpServer::Request &request : requests) {
        if (request.target == path("get-token")) {
            QVERIFY(!request.headers.contains("authorization"));
            QCOMPARE(request.header("clientCredentials"), QByteArray("a@b.c:").toBase64());
            QCOMPARE(request.header("clientCredentials"), QByteArray("YUBiLmM6"));
        } else {
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-123"));
            QVERIFY(!request.headers.contains("clientcredentials"));
        }
    }
}

void TestFormulaAccount::builtInTokenOnlyFromTheSettings()
{
    setSetting("ApiBearerToken", "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    auto service = makeService();
    service->listItem();
    service->getToken("zoë@studio.example:pä55");
    QVERIFY(m_server.waitForRequests(2));
    QCOMPARE(m_server.requests().at(0).header("Authorization"),
             QByteArray("Bearer 0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
    QVERIFY(!m_server.requests().at(1).headers.contains("authorization"));
    QCOMPARE(QByteArray::fromBase64(m_server.requests().at(1).header("clientCredentials")),
             QString("zoë@studio.example:pä55").toUtf8());
}

void TestFormulaAccount::replies_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("errorText"); // the text of networkError, or its start ending in "…"

    const QByteArray notJson("<html>gateway</html>");
    const QJsonObject items { { "items", QJsonArray { QJsonObject { { "formulaId", "F-1" } } } } };
    const QJsonObject formula { { "formulaName", "Cologne" },
                                { "items", QJsonArray { QJsonObject { { "sku", "R1" } } } } };
    const QString encoded = QString::fromLatin1(json(formula).toBase64());

    QTest::newRow("get-token 000") << "get-token" << 200
        << json({ { "statusCode", "000" }, { "access_token", "t" } })
        << QStringList { "loggedInToApi=1", "networkOk=1" } << QString();
    QTest::newRow("get-token 001") << "get-token" << 200
        << json({ { "statusCode", "001" }, { "statusMessage", "Wrong password" } })
        << QStringList { "authenticationError=1", "networkOk=1" } << QString();
    QTest::newRow("get-token number 0") << "get-token" << 200
        << json({ { "statusCode", 0 }, { "access_token", "t" } })
        << QStringList { "authenticationError=1", "networkOk=1" } << QString();
    QTest::newRow("get-token not JSON") << "get-token" << 200 << notJson
        << QStringList { "authenticationError=1", "networkOk=1" } << QString();
    QTest::newRow("get-token 000 without access_token") << "get-token" << 200
        << json({ { "statusCode", "000" } })
        << QStringList { "authenticationError=1", "networkOk=1" } << QString();
    QTest::newRow("get-token 000 with an empty access_token") << "get-token" << 200
        << json({ { "statusCode", "000" }, { "access_token", "" } })
        << QStringList { "authenticationError=1", "networkOk=1" } << QString();
    QTest::newRow("get-token HTTP 500") << "get-token" << 500 << notJson
        << QStringList { "networkError=1" } << "Network error (127.0.0.1): …";

    QTest::newRow("listItem 000") << "listItem" << 200
        << json({ { "statusCode", "000" }, { "formulaList", items } })
        << QStringList { "formulasListFromApi=1", "networkOk=1" } << QString();
    QTest::newRow("listItem 000 without a list") << "listItem" << 200
        << json({ { "statusCode", "000" } })
        << QStringList { "formulasListFromApi=1", "networkOk=1" } << QString();
    QTest::newRow("listItem 001") << "listItem" << 200
        << json({ { "statusCode", "001" }, { "statusMessage", "Session expired" } })
        << QStringList { "networkError=1", "networkOk=1" } << "001: Session expired";
    QTest::newRow("listItem number 0") << "listItem" << 200
        << json({ { "statusCode", 0 }, { "statusMessage", "odd" } })
        << QStringList { "networkError=1", "networkOk=1" } << ": odd";
    QTest::newRow("listItem not JSON") << "listItem" << 200 << notJson
        << QStringList { "networkError=1", "networkOk=1" } << ": ";
    QTest::newRow("listItem 404 No item found.") << "listItem" << 404
        << json({ { "message", "No item found." } })
        << QStringList { "formulasListFromApi=1", "networkOk=1" } << QString();
    QTest::newRow("listItem 404 otherwise") << "listItem" << 404
        << json({ { "message", "No such account." } })
        << QStringList { "networkError=1" } << "Network error (127.0.0.1): …";

    QTest::newRow("readItem 000") << "readItem" << 200
        << json({ { "statusCode", "000" }, { "formulaData", encoded } })
        << QStringList { "formulaFromApi=1", "networkOk=1" } << QString();
    QTest::newRow("readItem 000 with bad formulaData") << "readItem" << 200
        << json({ { "statusCode", "000" }, { "formulaData", "not base64 of json" } })
        << QStringList { "formulaFromApi=1", "networkOk=1" } << QString();
    QTest::newRow("readItem 001") << "readItem" << 200
        << json({ { "statusCode", "001" }, { "statusMessage", "No such formula" } })
        << QStringList { "networkError=1", "networkOk=1" } << "No such formula";
    QTest::newRow("readItem number 0") << "readItem" << 200
        << json({ { "statusCode", 0 }, { "statusMessage", "odd" } })
        << QStringList { "networkError=1", "networkOk=1" } << "odd";
    QTest::newRow("readItem not JSON") << "readItem" << 200 << notJson
        << QStringList { "networkError=1", "networkOk=1" } << "";
    QTest::newRow("readItem HTTP error") << "readItem" << 500 << notJson
        << QStringList { "formulaNotFound=1", "networkOk=1" } << QString();

    QTest::newRow("sendItem 000") << "sendItem" << 200 << json({ { "statusCode", "000" } })
        << QStringList { "exportedToApi=1", "networkOk=1" } << QString();
    QTest::newRow("sendItem 001") << "sendItem" << 200
        << json({ { "statusCode", "001" }, { "statusMessage", "Quota" } })
        << QStringList { "networkError=1", "networkOk=1" } << "001: Quota";
    QTest::newRow("sendItem number 0") << "sendItem" << 200 << json({ { "statusCode", 0 } })
        << QStringList { "networkError=1", "networkOk=1" } << ": ";
    QTest::newRow("sendItem not JSON") << "sendItem" << 200 << notJson
        << QStringList { "networkError=1", "networkOk=1" } << ": ";
    QTest::newRow("sendItem HTTP 403") << "sendItem" << 403 << json({ { "message", "denied" } })
        << QStringList { "networkError=1" } << "Network error (127.0.0.1): …";
}

void TestFormulaAccount::replies()
{
    QFETCH(QString, operation);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QFETCH(QString, errorText);

    Answer answer = Answer::withStatus(status, body);
    m_server.answer(path(qPrintable(operation)), answer);
    auto service = makeService();
    AccountSignals spies(service.get());
    LogCapture quiet; // parse warnings of the rows that are not JSON
    issue(*service, operation);
    QTRY_COMPARE(spies.total(), expected.size() == 1 ? 1 : 2);
    QTest::qWait(20);
    QCOMPARE(spies.seen(), expected);

    if (!errorText.isNull()) {
        const QString text = spies["networkError"].at(0).at(0).toString();
        if (errorText.endsWith(QStringLiteral("…")))
            QVERIFY2(text.startsWith(errorText.chopped(1)) && text.size() >= errorText.size(),
                     qPrintable(text));
        else
            QCOMPARE(text, errorText);
        QCOMPARE(spies["networkError"].at(0).at(1).toString(), QStringLiteral("127.0.0.1"));
    }
    if (!spies["formulasListFromApi"].isEmpty()) {
        const QJsonArray list = spies["formulasListFromApi"].at(0).at(0).toJsonArray();
        const QJsonObject sent = QJsonDocument::fromJson(body).object();
        QCOMPARE(list, sent.value("formulaList").toObject().value("items").toArray());
    }
    if (!spies["formulaFromApi"].isEmpty()) {
        const QJsonObject got = spies["formulaFromApi"].at(0).at(0).toJsonObject();
        QCOMPARE(got.value("statusCode").toString(), QStringLiteral("000"));
        const QJsonValue data = got.value("formulaData");
        QVERIFY(data.isObject());
        const QString sent = QJsonDocument::fromJson(body).object().value("formulaData").toString();
        QCOMPARE(data.toObject(),
                 QJsonDocument::fromJson(QByteArray::fromBase64(sent.toLatin1())).object());
        if (QTest::currentDataTag() == QLatin1String("readItem 000"))
            QCOMPARE(data.toObject().value("formulaName").toString(), QStringLiteral("Cologne"));
    }
}

void TestFormulaAccount::failedLoginKeepsTheAuthorization()
{
    auto service = makeService();
    logIn(*service, "first-token");
    QSignalSpy refused(service.get(), &HttpService::authenticationError);
    QSignalSpy loggedIn(service.get(), &HttpService::loggedInToApi);
    m_server.answer(path("get-token"), reply({ { "statusCode", "000" } }));
    service->getToken("a@b.c:x");
    QVERIFY(refused.wait(5000));
    m_server.answer(path("get-token"), reply({ { "statusCode", "002" } }));
    service->getToken("a@b.c:y");
    QTRY_COMPARE(refused.size(), 2);
    QCOMPARE(loggedIn.size(), 0);

    m_server.clearRequests();
    service->listItem();
    QVERIFY(m_server.waitForRequests(1));
    QCOMPARE(m_server.requests().at(0).header("Authorization"), QByteArray("Bearer first-token"));
}

void TestFormulaAccount::getTokenTransportFailuresAreNoRefusal_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("connection dropped by the server") << false;
    QTest::newRow("untrusted certificate") << true;
}

// A lost connection or a TLS failure is no refusal: only networkError, and
// the Authorization stays.
void TestFormulaAccount::getTokenTransportFailuresAreNoRefusal()
{
    QFETCH(bool, tls);

    DroppingServer dropping;
    QVERIFY(dropping.listen(QHostAddress::LocalHost));
    setSetting("WebServiceAddress", tls ? m_tlsServer.address()
                                        : QString("http://127.0.0.1:%1").arg(dropping.serverPort()));
    setSetting("ApiBearerToken", "feedfacefeedfacefeedfacefeedface");
    m_tlsServer.clearRequests();
    auto service = makeService();
    AccountSignals spies(service.get());
    LogCapture quiet;
    service->getToken("a@b.c:pw");
    QVERIFY(spies["networkError"].wait(5000));
    QTest::qWait(20);
    QCOMPARE(spies.seen(), QStringList { "networkError=1" });
    QVERIFY(spies["networkError"].at(0).at(0).toString().startsWith("Network error (127.0.0.1): "));
    QCOMPARE(m_tlsServer.requestCount(), 0); // nothing went over the untrusted connection

    if (!tls) {
        QVERIFY(dropping.received.contains("POST /TKVWebService/items/get-token"));
        dropping.received.clear();
        service->listItem();
        QTRY_VERIFY(dropping.received.contains("POST /TKVWebService/items/listItem"));
        QVERIFY(dropping.received.contains("Authorization: Bearer feedfacefeedfacefeedfacefeedface"));
        QTRY_COMPARE(spies["networkError"].size(), 2);
        QCOMPARE(spies["authenticationError"].size(), 0);
    }
}

void TestFormulaAccount::safeAccountAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("safe");

    QTest::newRow("https") << "https://service.brelvik.example" << true;
    QTest::newRow("https with a port") << "https://service.brelvik.example:8443" << true;
    QTest::newRow("HTTPS upper case") << "HTTPS://service.brelvik.example" << true;
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080" << true;
    QTest::newRow("http to ::1") << "http://[::1]:8080" << true;
    QTest::newRow("http to localhost") << "http://localhost" << true;
    QTest::newRow("http to LocalHost") << "http://LocalHost:81" << true;
    QTest::newRow("http to a server") << "http://service.brelvik.example" << false;
    QTest::newRow("http to a private address") << "http://192.168.1.20" << false;
    QTest::newRow("http to another loopback address") << "http://127.0.0.2" << false;
    QTest::newRow("http to a name starting like localhost") << "http://localhost.brelvik.example" << false;
    QTest::newRow("ftp to 127.0.0.1") << "ftp://127.0.0.1" << false;
    QTest::newRow("no scheme") << "service.brelvik.example" << false;
    QTest::newRow("https without a host") << "https://" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFormulaAccount::safeAccountAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, safe);
    QCOMPARE(HttpService::isSafeAccountAddress(QUrl(address, QUrl::TolerantMode)), safe);
}

void TestFormulaAccount::unsafeAddressSendsNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("get-token") << "get-token";
    QTest::newRow("listItem") << "listItem";
    QTest::newRow("readItem") << "readItem";
    QTest::newRow("sendItem") << "sendItem";
}

// Plain http to an address outside the three loopback names: refused before
// anything is queued (the address is on this machine and nothing listens there).
void TestFormulaAccount::unsafeAddressSendsNothing()
{
    QFETCH(QString, operation);

    setSetting("WebServiceAddress", "http://127.0.0.2:1");
    auto service = makeService();
    AccountSignals spies(service.get());
    LogCapture log;
    issue(*service, operation);
    QCOMPARE(spies.total(), 0); // the answer is a signal, not part of the call
    QVERIFY(spies["networkError"].wait(5000));
    QTest::qWait(50);
    QCOMPARE(spies.seen(), QStringList { "networkError=1" });
    QCOMPARE(spies["networkError"].at(0).at(0).toString(),
             QStringLiteral("Refusing to send account data over an unencrypted connection to 127.0.0.2"));
    QCOMPARE(spies["networkError"].at(0).at(1).toString(), QStringLiteral("127.0.0.2"));
    auto *manager = service->findChild<QNetworkAccessManager *>();
    QVERIFY(manager->findChildren<QNetworkReply *>().isEmpty());
}

void TestFormulaAccount::credentialsAndTokensNeverLogged()
{
    LogCapture log(LogCapture::Everything);
    auto service = makeService();
    logIn(*service, "tok-SECRET-9f");
    service->getToken("zoe@studio.example:Pa55-w0rd");
    QVERIFY(m_server.waitForRequests(2));
    m_server.answer(path("listItem"), reply({ { "statusCode", "000" } }));
    QSignalSpy list(service.get(), &HttpService::formulasListFromApi);
    service->listItem();
    QVERIFY(list.wait(5000));

    const QString base64 = QString::fromLatin1(QByteArray("zoe@studio.example:Pa55-w0rd").toBase64());
    QVERIFY(!log.containing("logged in to the formula account").isEmpty());
    for (const QString &line : log.all()) {
        QVERIFY2(!line.contains("Pa55-w0rd"), qPrintable(line));
        QVERIFY2(!line.contains(base64), qPrintable(line));
        QVERIFY2(!line.contains("tok-SECRET-9f"), qPrintable(line));
    }
}

BRELVIK_TEST_CORE_MAIN(TestFormulaAccount)
#include "tst_formulaaccount.moc"
