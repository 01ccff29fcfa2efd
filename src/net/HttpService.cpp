/*
 * Fetches updates, databases, pictures and catalogues, sends orders and talks to the formula
 * account, and answers by signals. A public call runs on the caller's thread: it builds a request,
 * appends it to one of three queues under m_lock and posts a queued call to the matching sender.
 * The sender runs on the service thread, starts the request and notes its action in m_replies.
 * Every finished reply comes to onReply, which checks it and then either dispatches the body as a
 * signal or reports the failure. The queues, the update addresses, the verifier and the
 * authorization are shared between threads and guarded by m_lock.
 */
#include "HttpService.h"

#include "BrelvikConfig.h"
#include "CsvFile.h"
#include "Logger.h"
#include "ReplySizeLimit.h"
#include "SampleOrder.h"
#include "Singleton.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaType>
#include <QNetworkReply>
#include <QReadLocker>
#include <QSettings>
#include <QUrl>
#include <QUuid>
#include <QWriteLocker>
#include <QtDebug>

#ifndef BRELVIK_VERSION
// Has to be a string literal, because userAgent() joins it to "Brelvik/" at compile time; the
// fallback gives "Brelvik/0".
#define BRELVIK_VERSION "0"
#endif

namespace {

// Placeholders under a reserved name that never resolves to a real server;
// an installation sets its own addresses in the settings.
const char DefaultUpdateServer[] = "https://updates.brelvik.example";
const char DefaultWebSite[] = "https://www.brelvik.example";
const char DefaultWebService[] = "https://service.brelvik.example";

// The default applies when the key is absent; a key stored with an empty value gives an empty
// string. Addresses should be stored without a final slash, because the callers append paths that
// begin with one.
QString setting(const char *key, const char *defaultValue)
{
    return Singleton<BrelvikConfig>::instance()
        ->settings()
        ->value(QLatin1String(key), QString::fromLatin1(defaultValue))
        .toString();
}

// The body as text, up to its first NUL byte.
QString textUpToNul(QByteArray body)
{
    // The bytes "12", NUL, "34" give the text "12". The body is taken by value, so the caller's
    // bytes are not cut.
    const int nul = body.indexOf('\0');
    if (nul >= 0)
        body.truncate(nul);
    return QString::fromUtf8(body);
}

// An address for the log: user name and password never go there.
QString loggedAddress(const QUrl &url)
{
    return QString::fromUtf8(url.toEncoded(QUrl::RemoveUserInfo));
}

// The network layer's error text may quote the address; quote it without
// its user name and password.
QString safeErrorText(const QNetworkReply *reply)
{
    QString text = reply->errorString();
    const QUrl url = reply->url();
    if (!url.userInfo().isEmpty()) {
        // The same address looks different decoded and percent-encoded, and the error text may use
        // either form, so both are replaced.
        const QUrl::FormattingOptions forms[] = { QUrl::PrettyDecoded, QUrl::FullyEncoded };
        for (const QUrl::FormattingOptions form : forms)
            text.replace(url.toString(form), url.toString(form | QUrl::RemoveUserInfo));
        // Catches a password quoted outside a whole address. This has to come after the addresses:
        // with the password already starred out they would no longer match, and the user name
        // would stay in the text.
        if (!url.password().isEmpty())
            text.replace(url.password(), QStringLiteral("***"));
    }
    return text;
}

} // namespace

HttpService::HttpService(QObject *parent)
    : QObject(parent)
    , m_manager(this)
    , m_updateServer(updateServerAddress())
    , m_webSite(webSiteAddress())
    , m_webService(webServiceAddress())
{
    const QString &service = m_webService;
    // The account addresses, looked up by action in enqueueJson. A further JSON action needs an
    // entry here, or its request gets an empty address.
    m_endpoints.insert(GetToken, service + QStringLiteral("/TKVWebService/items/get-token"));
    m_endpoints.insert(ListItem, service + QStringLiteral("/TKVWebService/items/listItem"));
    m_endpoints.insert(ReadItem, service + QStringLiteral("/TKVWebService/items/readItem"));
    m_endpoints.insert(SendItem, service + QStringLiteral("/TKVWebService/items/sendItem"));

    // The starting point until setUpdateChannel picks a channel. The final slash is needed because
    // the getters append bare file names.
    m_updateBase = m_updateServer + QStringLiteral("/latest/win/");
    // No token is built in: without one in the settings the account requests
    // carry no Authorization until a login has brought one.
    const QString token = setting("ApiBearerToken", "");
    if (!token.isEmpty())
        m_authorization = QStringLiteral("Bearer ") + token;

    // pictureFile carries this pair. Without the registration Qt could not queue the signal to a
    // receiver on another thread.
    qRegisterMetaType<QPair<QString, QByteArray>>("QPair<QString,QByteArray>");

    // One connection serves all three senders, so a reply does not say what it was for; onReply
    // finds that out in m_replies.
    connect(&m_manager, &QNetworkAccessManager::finished, this, &HttpService::onReply);
    connect(&m_manager, &QNetworkAccessManager::sslErrors, this, &HttpService::onSslErrors);
}

HttpService::~HttpService()
{
    // Bodies still waiting in the queue have no parent and are deleted here. Those already posted
    // belong to their replies.
    QWriteLocker lock(&m_lock);
    for (const MultiPartEntry &entry : qAsConst(m_multiPartQueue))
        delete entry.body;
    m_multiPartQueue.clear();
}

QString HttpService::updateServerAddress()
{
    return setting("UpdateServerAddress", DefaultUpdateServer);
}

QString HttpService::webSiteAddress()
{
    return setting("WebSiteAddress", DefaultWebSite);
}

QString HttpService::webServiceAddress()
{
    return setting("WebServiceAddress", DefaultWebService);
}

QByteArray HttpService::userAgent()
{
    return QByteArrayLiteral("Brelvik/" BRELVIK_VERSION);
}

// Replaces the folder "latest" by the channel: "beta" gives the server address followed by
// "/beta/win/". Translations come from "/stable/" whatever the channel. Requests already queued
// keep the address they were made with.
void HttpService::setUpdateChannel(const QString &channel)
{
    const QString &server = m_updateServer;
    QStringList folders = QStringLiteral("latest/win").split(QLatin1Char('/'));
    for (QString &folder : folders)
        if (folder == QLatin1String("latest"))
            folder = channel;
    QWriteLocker lock(&m_lock);
    m_updateBase = server + QLatin1Char('/') + folders.join(QLatin1Char('/')) + QLatin1Char('/');
    m_translationsBase = server + QStringLiteral("/stable/");
}

// The verifier is called on the service thread, so whatever it captures must be usable there.
void HttpService::setProgramVerifier(ProgramVerifier verifier)
{
    QWriteLocker lock(&m_lock);
    m_programVerifier = std::move(verifier);
}

void HttpService::setTransferTimeout(int msec)
{
    // Atomic, so it needs no lock. The value is read when a request is built and does not reach
    // requests made before.
    m_transferTimeout.store(msec);
}

int HttpService::transferTimeout() const
{
    return m_transferTimeout.load();
}

// The largest reply accepted for an action, in bytes: 64 * kib is 65,536. An action without a case
// of its own, including the -1 of an unknown reply, falls to the default.
qint64 HttpService::sizeLimit(int action)
{
    const qint64 kib = 1024;
    const qint64 mib = kib * kib;
    switch (action) {
    case LatestVersionNumber:
    case LatestTranslationsDate:
    case StdDbDate:
    case ProDbDate:
    case CsvDates:
        return 64 * kib;
    case Latest:
        return 256 * mib;
    case LatestTranslations:
        return 64 * mib;
    case StdDb:
    case ProDb:
        return 512 * mib;
    case PictureFile:
        return 16 * mib;
    case CatalogCsv:
    case BrelvikCsv:
        // What the merge reads of a catalogue file at most.
        return CsvFile::MaxFileSize;
    case Order:
        return 1 * mib;
    default:
        // The formula account's JSON answers (a list of 2000 formulas, one
        // whole formula).
        return 32 * mib;
    }
}

QNetworkRequest HttpService::plainRequest(const QString &address) const
{
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    request.setTransferTimeout(transferTimeout());
    return request;
}

QNetworkRequest HttpService::createRequest(const QString &address) const
{
    QNetworkRequest request = plainRequest(address);
    request.setRawHeader(QByteArrayLiteral("User-Agent"), userAgent());
    return request;
}

QHttpPart HttpService::formDataPart(const QString &name, const QString &value)
{
    QHttpPart part;
    // The explicit QString is needed where + yields a string-builder expression, which does not
    // turn into the QVariant that setHeader takes.
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QString(QStringLiteral("form-data; name=\"") + name + QLatin1Char('"')));
    part.setBody(value.toUtf8());
    return part;
}

// Always answers an object: a top-level array is wrapped under the key "array", and unreadable
// text gives an empty object. Callers cannot tell a failed parse from an empty answer, so they
// test for the values they need.
QJsonObject HttpService::parseJson(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        // Never the reply itself: it may carry a token, and it may be huge.
        qWarning() << "JSON reply not read:" << data.size() << "bytes";
        qWarning() << "JSON parse error: " << error.errorString() << "at offset" << error.offset;
        return QJsonObject();
    }
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return QJsonObject { { QStringLiteral("array"), document.array() } };
    return QJsonObject();
}

QJsonObject HttpService::readJson(QNetworkReply *reply)
{
    return parseJson(reply->readAll());
}

// --- Request operations (caller's thread) ---------------------------------

QString HttpService::locked(const QString &field) const
{
    // The field arrives by reference and is copied by the return while the lock is held. Passing
    // it by value would copy it before the lock. Call this before taking m_lock for writing, never
    // inside, since the same thread would then wait for itself.
    QReadLocker lock(&m_lock);
    return field;
}

// Each call adds one entry and posts one call of get(), which takes at most one. The inner block
// frees the lock before the call is posted. The slot is named by a string, so a renamed get()
// would still compile and fail only at run time.
void HttpService::enqueueGet(const QNetworkRequest &request, int action)
{
    {
        QWriteLocker lock(&m_lock);
        m_getQueue.append(GetEntry { request, action });
    }
    QMetaObject::invokeMethod(this, "get", Qt::QueuedConnection);
}

void HttpService::getLatestVersionNumber()
{
    enqueueGet(plainRequest(locked(m_updateBase) + QStringLiteral("datebuilt.txt")), LatestVersionNumber);
}

void HttpService::getLatest()
{
    enqueueGet(plainRequest(locked(m_updateBase) + QStringLiteral("Brelvik.exe")), Latest);
}

void HttpService::getLatestTranslationsDate()
{
    enqueueGet(plainRequest(locked(m_translationsBase) + QStringLiteral("translationsdate.txt")), LatestTranslationsDate);
}

void HttpService::getLatestTranslations()
{
    enqueueGet(plainRequest(locked(m_translationsBase) + QStringLiteral("translations.zip")), LatestTranslations);
}

void HttpService::getStdDbDate()
{
    // The databases do not depend on the channel. They use m_updateServer, which no method here
    // writes after the constructor, so it is read without the lock; the same holds for m_webSite
    // and m_webService below.
    enqueueGet(plainRequest(m_updateServer + QStringLiteral("/db17x/kvdb/datetime.txt")),
               StdDbDate);
}

void HttpService::getStdDb()
{
    enqueueGet(plainRequest(m_updateServer + QStringLiteral("/db17x/kvdb/USR1.zip")), StdDb);
}

void HttpService::getProDbDate()
{
    enqueueGet(plainRequest(m_updateServer + QStringLiteral("/db17x/prodb/datetime.txt")),
               ProDbDate);
}

void HttpService::getProDb()
{
    enqueueGet(plainRequest(m_updateServer + QStringLiteral("/db17x/prodb/PRO1.zip")), ProDb);
}

// The path is relative to the web site and has no leading slash. The answer carries the full
// address of the reply, not this path.
void HttpService::getPictureFile(const QString &path)
{
    enqueueGet(createRequest(m_webSite + QLatin1Char('/') + path), PictureFile);
}

void HttpService::getCsvDates()
{
    enqueueGet(createRequest(m_webService + QStringLiteral("/brelvik/db/csv_dates.php")),
               CsvDates);
}

void HttpService::getCatalogCSV()
{
    enqueueGet(createRequest(m_webService + QStringLiteral("/brelvik/db/catalog.csv")),
               CatalogCsv);
}

void HttpService::getBrelvikCSV()
{
    enqueueGet(createRequest(m_webService + QStringLiteral("/brelvik/db/brelvik.csv")),
               BrelvikCsv);
}

// The body is built completely here and then handed to the service thread. An object can only be
// pushed away by the thread it lives on, so the move has to happen in this call and not in
// postMultiPart.
void HttpService::sendOrder(const SampleOrder &order)
{
    auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &field : order.formParts())
        body->append(formDataPart(field.first, field.second));
    // The reply adopts the body on the service thread.
    body->moveToThread(thread());
    const QNetworkRequest request
        = createRequest(m_webSite + QStringLiteral("/mission/send_order_new.php"));
    {
        QWriteLocker lock(&m_lock);
        m_multiPartQueue.append(MultiPartEntry { Order, request, body });
    }
    QMetaObject::invokeMethod(this, "postMultiPart", Qt::QueuedConnection);
}

// --- Formula account (caller's thread) ------------------------------------

bool HttpService::isSafeAccountAddress(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !address.host().isEmpty();
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = address.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
        || host == QLatin1String("localhost");
}

// Asked before anything is queued, so that a refused request never reaches the network. The caller
// simply returns on false, as the signal is already on its way.
bool HttpService::accountAddressAllowed()
{
    const QUrl address(m_webService, QUrl::TolerantMode);
    if (isSafeAccountAddress(address))
        return true;
    const QString host = address.host();
    const QString text
        = tr("Refusing to send account data over an unencrypted connection to %1").arg(host);
    Logger() << text;
    // Like every other answer, the refusal arrives as a signal, not from the call.
    QMetaObject::invokeMethod(
        this, [this, text, host]() { emit networkError(text, host); }, Qt::QueuedConnection);
    return false;
}

// insert() replaces an existing value, so entries of the same names in the body are overwritten.
// Each call makes a new transactionId, so two sendings of one formula differ.
void HttpService::stampEnvelope(QJsonObject &body)
{
    body.insert(QStringLiteral("projectCode"), QStringLiteral("brelvik"));
    body.insert(QStringLiteral("requestDate"),
                QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")));
    body.insert(QStringLiteral("transactionId"),
                QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
}

// The request and its text are finished here, so a login that arrives later does not change the
// authorization of a queued entry. The authorization comes in as a parameter because reading it
// through locked() would block on the write lock held here.
void HttpService::enqueueJson(int action, const QJsonObject &body,
                              const QList<QPair<QByteArray, QByteArray>> &headers,
                              const QString &authorization)
{
    {
        QWriteLocker lock(&m_lock);
        QNetworkRequest request = createRequest(m_endpoints.value(action));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        for (const auto &header : headers)
            request.setRawHeader(header.first, header.second);
        if (!authorization.isEmpty())
            request.setRawHeader(QByteArrayLiteral("Authorization"), authorization.toUtf8());
        const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Indented);
        // The body holds no secret: credentials travel in a header.
        qDebug().noquote() << text;
        m_jsonQueue.append(JsonEntry { action, request, text });
    }
    QMetaObject::invokeMethod(this, "postJson", Qt::QueuedConnection);
}

void HttpService::postJsonRequest(int action, const QHash<QString, QString> &parameters,
                                  const QString &authorization)
{
    if (!accountAddressAllowed())
        return;
    QJsonObject body;
    stampEnvelope(body);
    QList<QPair<QByteArray, QByteArray>> headers;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        // The credentials become a Base64 header instead of a body entry, which keeps them out of
        // the body text that enqueueJson prints. All other parameters go into the body as JSON
        // strings, so the limit is sent as "2000" and not as a number.
        if (it.key() == QLatin1String("clientCredentials"))
            headers.append({ QByteArrayLiteral("clientCredentials"), it.value().toUtf8().toBase64() });
        else
            body.insert(it.key(), it.value());
    }
    enqueueJson(action, body, headers, authorization);
}

void HttpService::getToken(const QString &credentials)
{
    // Never with the Authorization: the login stands on the credentials alone.
    postJsonRequest(GetToken, { { QStringLiteral("clientCredentials"), credentials } }, QString());
}

void HttpService::listItem()
{
    postJsonRequest(ListItem, { { QStringLiteral("limit"), QStringLiteral("2000") } },
                    locked(m_authorization));
}

void HttpService::readItem(const QString &itemId)
{
    postJsonRequest(ReadItem, { { QStringLiteral("itemId"), itemId } }, locked(m_authorization));
}

// Does not go through postJsonRequest, whose parameters are plain strings, while a formula can
// hold nested values. The formula is taken by value, so the stamp does not show in the caller's
// object.
void HttpService::sendItem(QJsonObject formula)
{
    if (!accountAddressAllowed())
        return;
    stampEnvelope(formula);
    qDebug() << "HttpService::sendItem:" << loggedAddress(QUrl(m_endpoints.value(SendItem)));
    enqueueJson(SendItem, formula, {}, locked(m_authorization));
}

// --- Sending (service thread) ----------------------------------------------

template<class Entry> bool HttpService::takeOldest(QList<Entry> &queue, Entry &entry)
{
    {
        // A read lock is enough for the common case of an empty queue, which arises because
        // onReply also posts get(). It must be released before the write lock is taken, since a
        // QReadWriteLock cannot be upgraded.
        QReadLocker lock(&m_lock);
        if (queue.isEmpty())
            return false;
    }
    // Only this thread removes entries, so the queue is still not empty.
    QWriteLocker lock(&m_lock);
    entry = queue.takeFirst();
    return true;
}

void HttpService::get()
{
    GetEntry entry;
    if (!takeOldest(m_getQueue, entry))
        return;
    QNetworkReply *reply = m_manager.get(entry.request);
    ReplySizeLimit::watch(reply, sizeLimit(entry.action));
    // onReply needs this entry to know the action. A reply that is missing from the map is logged
    // as unknown and its content is not dispatched.
    m_replies.insert(reply, entry.action);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpService::onDownloadProgress);
}

void HttpService::postMultiPart()
{
    MultiPartEntry entry;
    if (!takeOldest(m_multiPartQueue, entry))
        return;
    QNetworkReply *reply = m_manager.post(entry.request, entry.body);
    // The body is read while the request is being sent, so it must live as long as the reply; as
    // its child it is deleted with it.
    entry.body->setParent(reply);
    ReplySizeLimit::watch(reply, sizeLimit(entry.action));
    m_replies.insert(reply, entry.action);
}

void HttpService::postJson()
{
    JsonEntry entry;
    if (!takeOldest(m_jsonQueue, entry))
        return;
    QNetworkReply *reply = m_manager.post(entry.request, entry.body);
    ReplySizeLimit::watch(reply, sizeLimit(entry.action));
    m_replies.insert(reply, entry.action);
}

void HttpService::onDownloadProgress(qint64 received, qint64 total)
{
    // A percentage, such as 25 for 512 of 2048 bytes. A total of 0 or less gives no ratio, and the
    // test also prevents a division by zero; -1 then stands for an unknown length.
    if (total >= 1)
        emit progress(qlonglong(double(received) / double(total) * 100.0));
    else
        emit progress(-1);
}

// Only logs. As ignoreSslErrors is not called, Qt ends the request with an error and onReply
// reports it.
void HttpService::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    QStringList texts;
    for (const QSslError &error : errors)
        texts.append(error.errorString());
    Logger() << "HttpService SSL error on " << loggedAddress(reply->url()) << ": "
             << texts.join(QStringLiteral("; "));
}

// --- Replies (service thread) ----------------------------------------------

void HttpService::onReply(QNetworkReply *reply)
{
    const QString host = reply->url().host();
    const auto found = m_replies.constFind(reply);
    const bool known = found != m_replies.constEnd();
    // Copied out of the map, so it stays valid whatever the signals below set off and after the
    // entry is removed.
    const int action = known ? found.value() : -1;

    QByteArray body;
    QString refused;
    // Asked before the error, so that a reply over its limit is reported with the text about the
    // limit, whatever error it carries besides.
    if (ReplySizeLimit::exceeded(reply))
        refused = ReplySizeLimit::exceededText(sizeLimit(action));
    else if (reply->error() == QNetworkReply::NoError && known)
        refused = refusal(reply, action, body);

    if (!refused.isEmpty()) {
        failWith(reply, action, host, refused);
    } else if (reply->error() != QNetworkReply::NoError) {
        fail(reply, action, host);
    } else {
        // Announced before the content is looked at: the server was reached, even if the account
        // then refuses the request in its answer.
        emit networkOk(host);
        if (!known) {
            Logger() << "HttpService::downloadFinished: Unknown reply:"
                     << textUpToNul(reply->readAll()).left(1024);
        } else if (action < LatestVersionNumber || action > SendItem) {
            Logger() << QStringLiteral("HttpService::downloadFinished: Unknown action: %1; data: %2")
                            .arg(action)
                            .arg(textUpToNul(body));
        } else {
            dispatch(reply, action, body);
        }
    }

    // A later reply may be allocated at the same address, so the entry must not outlive this one.
    // deleteLater is used because the reply may still be in use further up the call chain that
    // emitted finished.
    m_replies.remove(reply);
    reply->deleteLater();
    QMetaObject::invokeMethod(this, "get", Qt::QueuedConnection);
}

// Empties the reply into body, which dispatch then works from, as a second readAll would give
// nothing. An empty result means the reply is accepted. A missing Content-Length is passed on as
// -1.
QString HttpService::refusal(QNetworkReply *reply, int action, QByteArray &body)
{
    body = reply->readAll();
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    return replyRefusal(action, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                        body, declared.isValid() ? declared.toLongLong() : -1,
                        reply->header(QNetworkRequest::ContentTypeHeader).toString());
}

QString HttpService::replyRefusal(int action, int status, const QByteArray &body,
                                  qint64 declaredLength, const QString &contentType)
{
    // Qt 5 neither follows a redirect nor counts it as an error.
    if (status >= 300 && status <= 399)
        return tr("the server redirected the request (HTTP %1)").arg(status);
    // Relies on the order of the action values: the checks below are for those from
    // LatestVersionNumber to BrelvikCsv. Orders and account requests are past this point with any
    // status outside 300 to 399.
    if (action < LatestVersionNumber || action > BrelvikCsv)
        return QString();

    // Stricter than success in general: a 204 or 206 is refused too, as is a missing status, which
    // arrives here as 0.
    if (status != 200)
        return tr("the server answered HTTP %1 instead of the file").arg(status);
    // A connection cut short can leave 900 of 1000 declared bytes. Without a declared length this
    // check is skipped.
    if (declaredLength >= 0 && declaredLength != body.size())
        return tr("the reply is incomplete (%1 of %2 bytes)").arg(body.size()).arg(declaredLength);
    if (body.isEmpty())
        return tr("the reply is empty");
    // Looks at the content as well as the declared type, since a server may label an error page as
    // something else. Blanks and case are evened out first, so a body beginning with a line break
    // and "<HTML>" is found.
    const QByteArray start = body.left(512).trimmed().toLower();
    if (contentType.toLower().contains(QLatin1String("text/html"))
        || start.startsWith("<!doctype html") || start.startsWith("<html"))
        return tr("the server sent a web page instead of the file");

    if (action == PictureFile) {
        // A picture replaces the local file of its name.
        QBuffer buffer;
        buffer.setData(body);
        buffer.open(QIODevice::ReadOnly);
        // Judged from the bytes in the buffer, not from the file name or the content type.
        if (QImageReader::imageFormat(&buffer).isEmpty())
            return tr("the reply is not a picture");
    }
    if (action == CatalogCsv || action == BrelvikCsv) {
        // A catalogue file replaces the local copy: it has to be one the
        // merge can read whole.
        const QByteArray text = textUpToNul(body).toUtf8();
        bool ok = false;
        const QList<QStringList> rows = CsvFile::parse(text, &ok);
        // Each catalogue is recognized by one column name that its first row must contain, in
        // exactly this spelling.
        const QString key = action == CatalogCsv ? QStringLiteral("sku") : QStringLiteral("id");
        bool sound = ok && !rows.isEmpty() && rows.first().contains(key);
        // Every row needs as many cells as the header. With a header of 5 cells, a last row cut
        // off after 3 refuses the whole file. A header without further rows passes.
        for (int i = 1; sound && i < rows.size(); ++i)
            sound = rows.at(i).size() == rows.first().size();
        if (!sound)
            return tr("the reply is not a catalogue file");
    }
    return QString();
}

// Turns an accepted body into the signal of its action. Numbers, the program and account answers
// need further checks and go to their own methods.
void HttpService::dispatch(QNetworkReply *reply, int action, const QByteArray &body)
{
    switch (action) {
    case LatestVersionNumber:
    case LatestTranslationsDate:
    case StdDbDate:
    case ProDbDate:
        emitNumber(body, action);
        break;
    case Latest:
        emitProgram(reply, body);
        break;
    case LatestTranslations:
        emit latestTranslations(body);
        break;
    case StdDb:
        emit stdDb(body);
        break;
    case ProDb:
        emit proDb(body);
        break;
    case PictureFile:
        emit pictureFile(qMakePair(reply->url().toString(), body));
        break;
    case CsvDates:
        emit csvDates(parseJson(body));
        break;
    case CatalogCsv:
        emit catalogCSV(textUpToNul(body));
        break;
    case BrelvikCsv:
        emit brelvikCSV(textUpToNul(body));
        break;
    case Order:
        emit orderResult(textUpToNul(body));
        break;
    case GetToken:
    case ListItem:
    case ReadItem:
    case SendItem:
        dispatchAccount(body, action, reply->url().host());
        break;
    default:
        break;
    }
}

void HttpService::dispatchAccount(const QByteArray &body, int action, const QString &host)
{
    QJsonObject answer = parseJson(body);
    // The account reports its verdict inside the JSON. The code must be the string "000"; a
    // number, a missing entry or unreadable JSON reads as an empty string and counts as refused.
    const bool succeeded = answer.value(QStringLiteral("statusCode")).toString() == QLatin1String("000");
    const QString message = answer.value(QStringLiteral("statusMessage")).toString();
    const QString statusText
        = answer.value(QStringLiteral("statusCode")).toString() + QStringLiteral(": ") + message;

    switch (action) {
    case GetToken: {
        // Neither the reply nor the token goes to the log or the debug output.
        const QString token = answer.value(QStringLiteral("access_token")).toString();
        // A successful status without a token is treated as a refusal too. The authorization held
        // so far stays as it is in that case.
        if (!succeeded || token.isEmpty()) {
            Logger() << "HttpService: login to the formula account refused";
            emit authenticationError();
            return;
        }
        {
            // Later account requests pick this up through locked(). The block ends the lock before
            // the signal, so a directly connected slot may call back into the service.
            QWriteLocker lock(&m_lock);
            m_authorization = QStringLiteral("Bearer ") + token;
        }
        Logger() << "HttpService: logged in to the formula account";
        emit loggedInToApi();
        return;
    }
    // The account's answers name the user's formulas: they are never printed.
    case ListItem: {
        if (!succeeded) {
            Logger() << "HttpService: the formula account refused the list:" << body.size() << "bytes";
            emit networkError(statusText, host);
            return;
        }
        const QJsonArray items = answer.value(QStringLiteral("formulaList"))
                                     .toObject()
                                     .value(QStringLiteral("items"))
                                     .toArray();
        emit formulasListFromApi(items);
        return;
    }
    case ReadItem: {
        if (!succeeded) {
            Logger() << "HttpService: the formula account refused a formula:" << body.size() << "bytes";
            emit networkError(message, host);
            return;
        }
        // The formula travels as Base64 text that holds a JSON document. The text is replaced in
        // the answer by the parsed object, so receivers find formulaData ready to read beside the
        // other entries.
        const QByteArray data = QByteArray::fromBase64(
            answer.value(QStringLiteral("formulaData")).toString().toUtf8());
        answer.insert(QStringLiteral("formulaData"), parseJson(data));
        emit formulaFromApi(answer);
        return;
    }
    case SendItem:
        if (!succeeded) {
            Logger() << "HttpService: the formula account refused the sent formula:" << body.size() << "bytes";
            emit networkError(statusText, host);
            return;
        }
        emit exportedToApi();
        return;
    default:
        return;
    }
}

// The body must be one whole decimal number, with blanks and line breaks around it allowed:
// "1234\n" gives 1234. Other text, or a number too large for 64 bits, gives no number signal.
void HttpService::emitNumber(const QByteArray &body, int action)
{
    const QString text = textUpToNul(body);
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok, 10);
    if (!ok) {
        if (action == LatestVersionNumber)
            Logger() << "HttpService: Received incorrect version number:" << text;
        else if (action == LatestTranslationsDate)
            Logger() << "HttpService: Received incorrect translations date: " << text;
        return;
    }
    switch (action) {
    case LatestVersionNumber:
        emit latestVersionNumber(number);
        break;
    case LatestTranslationsDate:
        emit latestTranslationsDate(number);
        break;
    case StdDbDate:
        emit stdDbDate(number);
        break;
    case ProDbDate:
        emit proDbDate(number);
        break;
    default:
        break;
    }
}

void HttpService::emitProgram(QNetworkReply *reply, const QByteArray &program)
{
    ProgramVerifier verifier;
    {
        // Copied out under the lock and called without it, so a slow verifier does not hold up
        // other threads, and one that calls back into the service does not block itself.
        QReadLocker lock(&m_lock);
        verifier = m_programVerifier;
    }
    // Without a verifier no program is passed on, so setProgramVerifier has to be called before
    // the download finishes.
    if (!verifier || !verifier(program)) {
        Logger() << "program download not verified" << loggedAddress(reply->url());
        return;
    }
    emit latestReceived(program);
}

// Handles the failures that mean something particular to the formula account. True means the
// signals have been sent and fail() stops there; false leaves the report to failWith.
bool HttpService::failAccount(QNetworkReply *reply, int action, const QString &host)
{
    switch (action) {
    case ReadItem:
        emit formulaNotFound();
        emit networkOk(host);
        return true;
    case ListItem: {
        // The body can still be read here, because onReply calls refusal, which empties the reply,
        // only when there is no error.
        const QJsonObject body = readJson(reply);
        // This message is how the server says that the account has no formulas, so it becomes an
        // empty list instead of an error. The comparison is exact, down to the final period.
        if (body.value(QStringLiteral("message")).toString() != QLatin1String("No item found."))
            return false;
        emit formulasListFromApi(QJsonArray());
        emit networkOk(host);
        return true;
    }
    case SendItem:
        return false;
    default:
        // A failed get-token on the network level is no refusal by the
        // server: it takes the common path only, so a lost connection never
        // logs the user out.
        return false;
    }
}

void HttpService::fail(QNetworkReply *reply, int action, const QString &host)
{
    if (failAccount(reply, action, host))
        return;
    failWith(reply, action, host, safeErrorText(reply));
}

// The common end of refused and failed replies. It sends two signals: networkError with a text for
// the user, then requestFailed with the action, so that a receiver can tell which request it was.
// For an unknown reply the action is -1.
void HttpService::failWith(QNetworkReply *reply, int action, const QString &host,
                           const QString &error)
{
    // Both values go in with one arg call. An encoded address may contain "%2F", and a second,
    // chained arg would take its "%2" for a place to fill.
    Logger() << QStringLiteral("Network request %1 error: %2").arg(loggedAddress(reply->url()), error);
    const QString text = host.isEmpty() ? tr("Network error: %1").arg(error)
                                        : tr("Network error (%1): %2").arg(host, error);
    qWarning() << text << action;
    emit networkError(text, host);
    emit requestFailed(action);
}
