/*
 * Serves prepared replies over HTTP or TLS on the loopback interface and records what clients ask
 * for. Bytes collect in a buffer per socket; readFrom cuts complete requests out of it, picks an
 * answer, records the request and signals it, and respond writes the reply. One mutex guards the
 * answers, the recorded requests and the connection count, while the socket handlers use the
 * buffers without it. The server must be listening before address gives a usable port.
 */
#include "FakeHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#ifndef BRELVIK_TEST_CERTS_DIR
// Without a folder from the build, the certificate files are looked for in the working directory.
#define BRELVIK_TEST_CERTS_DIR "."
#endif

namespace {

QByteArray readFixture(const char *name)
{
    QFile file(QStringLiteral(BRELVIK_TEST_CERTS_DIR "/") + QLatin1String(name));
    // qFatal ends the process here, so a missing file is named at once instead of showing up later
    // as a failed handshake.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test certificate file %s", name);
    return file.readAll();
}

QByteArray reasonPhrase(int status)
{
    // A status not listed still gets a well-formed status line, such as "HTTP/1.1 418 Status".
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The boundary of a multipart Content-Type, quotes removed; empty when none.
QByteArray boundaryOf(const QByteArray &contentType)
{
    if (!contentType.toLower().startsWith("multipart/"))
        return QByteArray();
    for (QByteArray parameter : contentType.split(';')) {
        parameter = parameter.trimmed();
        if (parameter.toLower().startsWith("boundary=")) {
            // Only the comparison is lowercased: the boundary is case-sensitive and is cut from
            // the original text, after the 9 characters of "boundary=". So boundary="aB1" yields
            // aB1.
            QByteArray value = parameter.mid(9);
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return QByteArray();
}

QList<FakeHttpServer::Part> splitParts(const QByteArray &body, const QByteArray &boundary)
{
    QList<FakeHttpServer::Part> parts;
    const QByteArray delimiter = "--" + boundary;
    int at = body.indexOf(delimiter);
    while (at >= 0) {
        int start = at + delimiter.size();
        // Two dashes right after the delimiter mark the end of the whole multipart body.
        if (body.mid(start, 2) == "--")
            break;
        start = body.indexOf("\r\n", start);
        if (start < 0)
            break;
        start += 2;
        // The line break before a delimiter belongs to the delimiter, so it stays out of the
        // part's body. A part with no delimiter after it is dropped.
        const int next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        const QByteArray raw = body.mid(start, next - start);
        const int split = raw.indexOf("\r\n\r\n");
        FakeHttpServer::Part part;
        part.headers = split >= 0 ? raw.left(split) : QByteArray();
        // A part without a blank line has no headers and counts as body in full.
        part.body = split >= 0 ? raw.mid(split + 4) : raw;
        const int name = part.headers.indexOf("name=\"");
        if (name >= 0) {
            const int end = part.headers.indexOf('"', name + 6);
            part.name = QString::fromUtf8(part.headers.mid(name + 6, end - name - 6));
        }
        parts.append(part);
        // Skips the line break, so that the next pass starts exactly on the delimiter.
        at = next + 2;
    }
    return parts;
}

} // namespace

QByteArray FakeHttpServer::Request::path() const
{
    const int query = target.indexOf('?');
    return query >= 0 ? target.left(query) : target;
}

QStringList FakeHttpServer::Request::partNames() const
{
    QStringList names;
    for (const Part &p : parts)
        names.append(p.name);
    return names;
}

// The first part of that name wins; a missing part and an empty one both give an empty result.
QByteArray FakeHttpServer::Request::part(const QString &name) const
{
    for (const Part &p : parts)
        if (p.name == name)
            return p.body;
    return QByteArray();
}

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QTcpServer(parent)
{
}

FakeHttpServer::~FakeHttpServer()
{
    close();
}

bool FakeHttpServer::start()
{
    m_tls = false;
    // Port 0 lets the system pick a free port, so servers running side by side don't collide.
    return listen(QHostAddress::LocalHost, 0);
}

bool FakeHttpServer::startTls()
{
    if (!QSslSocket::supportsSsl())
        return false;
    m_tls = true;
    return listen(QHostAddress::LocalHost, 0);
}

QString FakeHttpServer::address() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(serverPort());
}

QByteArray FakeHttpServer::certificatePem()
{
    return readFixture("localhost-cert.pem");
}

void FakeHttpServer::answer(const QByteArray &path, const Answer &answer)
{
    QMutexLocker lock(&m_mutex);
    // The key may be a full target with its query or a bare path; a second answer for the same key
    // replaces the first.
    m_answers.insert(path, answer);
}

void FakeHttpServer::setDefaultAnswer(const Answer &answer)
{
    QMutexLocker lock(&m_mutex);
    m_defaultAnswer = answer;
}

void FakeHttpServer::clearAnswers()
{
    QMutexLocker lock(&m_mutex);
    m_answers.clear();
    // Unprepared requests get a 404 again; the recorded requests are kept.
    m_defaultAnswer = Answer { 404, {}, QByteArrayLiteral("not found"), false, false, 0 };
}

QList<FakeHttpServer::Request> FakeHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int FakeHttpServer::requestCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests.size();
}

void FakeHttpServer::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

bool FakeHttpServer::waitForRequests(int count, int timeoutMsec) const
{
    QDeadlineTimer deadline(timeoutMsec);
    while (requestCount() < count) {
        if (deadline.hasExpired())
            return false;
        // A server living in the calling thread can accept and read only while that thread's
        // events run. If it lives in another thread, the short sleep below keeps this loop from
        // spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (thread() != QThread::currentThread())
            QThread::msleep(1);
    }
    return true;
}

int FakeHttpServer::openConnections() const
{
    QMutexLocker lock(&m_mutex);
    return m_openConnections;
}

void FakeHttpServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_tls) {
        auto *ssl = new QSslSocket(this);
        if (!ssl->setSocketDescriptor(descriptor)) {
            delete ssl;
            return;
        }
        ssl->setLocalCertificate(QSslCertificate(certificatePem(), QSsl::Pem));
        ssl->setPrivateKey(QSslKey(readFixture("localhost-key.pem"), QSsl::Rsa, QSsl::Pem));
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    {
        // Counted only once the descriptor is taken over, so each increment is paired with the
        // decrement on disconnect.
        QMutexLocker lock(&m_mutex);
        ++m_openConnections;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { readFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
        // Buffers are keyed by pointer, so a later socket at the same address must not inherit old
        // bytes.
        m_buffers.remove(socket);
        {
            QMutexLocker lock(&m_mutex);
            --m_openConnections;
        }
        // The socket is still emitting its signal, and readFrom may be further up the stack, so
        // deletion waits for the event loop.
        socket->deleteLater();
    });
}

void FakeHttpServer::readFrom(QTcpSocket *socket)
{
    m_buffers[socket] += socket->readAll();
    // One read may hold several requests or just a piece of one; the loop runs until the buffer
    // has no complete request left.
    for (;;) {
        // No reference into m_buffers is held across the signal below.
        QByteArray buffer = m_buffers.value(socket);
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        request.method = start.value(0);
        request.target = start.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length", "0").toInt();
        // With the header end at 50 and a length of 10, 64 bytes are needed. Until then the buffer
        // stays untouched and is parsed afresh on the next read.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        m_buffers[socket] = buffer.mid(headerEnd + 4 + length);

        const QByteArray boundary = boundaryOf(request.header("content-type"));
        if (!boundary.isEmpty())
            request.parts = splitParts(request.body, boundary);

        Answer answer;
        {
            QMutexLocker lock(&m_mutex);
            // The exact target goes first, then the path without its query, then the default:
            // "/a?b=1" falls back to "/a".
            answer = m_answers.value(request.target,
                                     m_answers.value(request.path(), m_defaultAnswer));
            m_requests.append(request);
        }
        // Emitted after recording and outside the lock, so a slot can already see this request and
        // call the locking methods.
        emit requestReceived();
        if (answer.never)
            continue;
        if (answer.dropped) {
            // abort emits disconnected at once, which removes the buffer, so nothing more may be
            // read for this socket.
            socket->abort();
            return;
        }
        if (answer.delayMsec > 0) {
            // The client may hang up during the delay; the pointer then turns null once the socket
            // is deleted.
            QPointer<QTcpSocket> alive(socket);
            QTimer::singleShot(answer.delayMsec, this, [this, alive, answer]() {
                if (alive)
                    respond(alive, answer);
            });
        } else {
            respond(socket, answer);
        }
    }
}

void FakeHttpServer::respond(QTcpSocket *socket, const Answer &answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' '
        + reasonPhrase(answer.status) + "\r\n";
    for (const auto &header : answer.headers)
        head += header.first + ": " + header.second + "\r\n";
    if (!answer.chunked) {
        // A declared length can differ from the real one: 100 declared for a 10-byte body leaves
        // the client waiting for 90 more.
        const qint64 length = answer.declaredLength >= 0 ? answer.declaredLength : answer.body.size();
        head += "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
        socket->write(head + answer.body);
        return;
    }
    head += "Transfer-Encoding: chunked\r\n\r\n";
    const int half = answer.body.size() / 2;
    const QByteArray first = answer.body.left(half);
    const QByteArray second = answer.body.mid(half);
    auto chunk = [](const QByteArray &data) {
        // An empty half must write nothing, because a zero-sized chunk would end the body. Sizes
        // are hexadecimal: 15 bytes are announced as "f".
        return data.isEmpty() ? QByteArray()
                              : QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    };
    socket->write(head + chunk(first));
    // Pushes the first half out now, so it isn't held back and joined with the second.
    socket->flush();
    // The rest follows a moment later, so the client sees a partial body first
    // (long enough for a client that reports progress at most every 100 ms).
    const int chunkPause = 150;
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(chunkPause, this, [alive, second, chunk]() {
        // The zero-sized chunk tells the client that the body is complete, as no length was sent.
        if (alive)
            alive->write(chunk(second) + "0\r\n\r\n");
    });
}
