#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: it listens on a free port,
// records every request it receives and answers each path from a table. An
// answer may be sent late (delayMsec) or never (silence()), for clients with
// time-outs; a request in proxy form ("POST http://host/path") is recorded
// with that whole target, so the server can also stand in for an HTTP proxy.
// start() serves plain HTTP, startTls() HTTPS with the self-signed
// certificate of tests/support/certs (which no client trusts by default).
//
// The table and the records are guarded by a mutex, so the server may run on
// a thread of its own while the test reads what it received.
class FakeHttpServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Sent in two chunks without a Content-Length.
        bool chunked = false;
        // The request is recorded and never answered.
        bool never = false;
        // The answer is sent this long after the request arrived.
        int delayMsec = 0;
        // The request is recorded and the connection closed without an answer.
        bool dropped = false;
        // When not negative, the Content-Length sent in place of the body's
        // own; the connection then stays open after the body.
        qint64 declaredLength = -1;

        static Answer ok(const QByteArray &body) { return Answer { 200, {}, body, false, false, 0 }; }
        static Answer withStatus(int status, const QByteArray &body = QByteArray())
        {
            return Answer { status, {}, body, false, false, 0 };
        }
        static Answer chunkedBody(const QByteArray &body)
        {
            return Answer { 200, {}, body, true, false, 0 };
        }
        static Answer silence() { return Answer { 200, {}, {}, false, true, 0 }; }
        static Answer dropConnection()
        {
            Answer answer;
            answer.dropped = true;
            return answer;
        }
        // A reply that announces `length` bytes and sends only `body`.
        static Answer declaring(qint64 length, const QByteArray &body = QByteArray())
        {
            Answer answer = ok(body);
            answer.declaredLength = length;
            return answer;
        }
        static Answer delayed(int msec, Answer answer)
        {
            answer.delayMsec = msec;
            return answer;
        }
    };

    // One part of a multipart/form-data body.
    struct Part
    {
        QString name;
        QByteArray headers; // the part's header lines as sent
        QByteArray body;
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QList<Part> parts; // filled for multipart/form-data bodies

        QByteArray path() const;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        QStringList partNames() const;
        QByteArray part(const QString &name) const;
    };

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    bool start();
    bool startTls();

    // "http://127.0.0.1:<port>" (or https), without a trailing slash.
    QString address() const;

    // Answers requests for `path` (the target without its query, or the whole
    // target) with `answer`; other paths get the default answer, a 404.
    void answer(const QByteArray &path, const Answer &answer);
    void setDefaultAnswer(const Answer &answer);
    // Forgets every path's answer; the default becomes the 404 again.
    void clearAnswers();

    QList<Request> requests() const;
    int requestCount() const;
    void clearRequests();
    // Lets events through until `count` requests have arrived.
    bool waitForRequests(int count, int timeoutMsec = 5000) const;
    // The client connections still open (a client that gave up closes its own).
    int openConnections() const;

    // The fixture's certificate (PEM).
    static QByteArray certificatePem();

signals:
    void requestReceived();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readFrom(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Answer &answer);

    mutable QMutex m_mutex;
    QHash<QByteArray, Answer> m_answers;
    Answer m_defaultAnswer { 404, {}, QByteArrayLiteral("not found"), false, false, 0 };
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_openConnections = 0;
    bool m_tls = false;
};

Q_DECLARE_METATYPE(FakeHttpServer::Answer)
