#pragma once

#include <QByteArray>
#include <QHash>
#include <QHttpPart>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QReadWriteLock>
#include <QSslError>
#include <QString>

#include <atomic>
#include <functional>

class QHttpMultiPart;
class QNetworkReply;
class QUrl;
class SampleOrder;

// Every request the workbench makes to the maker's servers goes through this
// one object, which lives on the network service thread. The request
// operations are called from the GUI thread: each builds its request, appends
// it under the lock to one of three queues (GET, multipart POST, JSON POST) and
// posts one queued call of that queue's sending slot. The slots send the oldest
// entry; when a reply has finished, onReply reads it by the request's action
// code and answers with a signal. Nothing is returned from a call.
class HttpService : public QObject
{
    Q_OBJECT

public:
    // The code a request carries from its queue entry to the reply dispatcher.
    enum Action {
        LatestVersionNumber = 0,
        Latest = 1,
        LatestTranslationsDate = 2,
        LatestTranslations = 3,
        StdDbDate = 4,
        StdDb = 5,
        ProDbDate = 6,
        ProDb = 7,
        PictureFile = 8,
        CsvDates = 9,
        CatalogCsv = 10,
        BrelvikCsv = 11,
        Order = 12,
        GetToken = 13,
        ListItem = 14,
        ReadItem = 15,
        SendItem = 16,
    };

    // Decides whether a downloaded program file may be handed on, as it came
    // (checks its integrity and origin, see ProgramSignature). Called on the
    // service thread.
    using ProgramVerifier = std::function<bool(const QByteArray &program)>;

    static constexpr int DefaultTransferTimeout = 60000; // ms without data

    // The most bytes a reply of the action may bring; a reply that declares
    // or delivers more is aborted and fails with a network error naming the
    // limit.
    static qint64 sizeLimit(int action);

    explicit HttpService(QObject *parent = nullptr);
    ~HttpService() override;

    // The update folder becomes UpdateServerAddress + "/" + channel + "/win/",
    // the translations folder UpdateServerAddress + "/stable/".
    void setUpdateChannel(const QString &channel);

    void getLatest();
    void getLatestTranslations();
    void getStdDbDate();
    void getStdDb();
    void getProDbDate();
    void getProDb();
    // `path` is taken as it stands, relative to the web site.
    void getPictureFile(const QString &path);
    void getCsvDates();
    void getCatalogCSV();
    void getBrelvikCSV();
    void sendOrder(const SampleOrder &order);

    // The formula account. Each is one JSON POST to WebServiceAddress, sent
    // only over https (or plain http to this machine's loopback address);
    // otherwise nothing is sent and networkError says why. The credentials
    // are the account's e-mail address, ":" and the password.
    void getToken(const QString &credentials);
    void listItem();
    void readItem(const QString &itemId);
    void sendItem(QJsonObject formula);
    // The envelope, then each parameter as a text member of the body, except
    // "clientCredentials", which travels Base64-encoded in a header of that
    // name; `authorization` becomes the Authorization header when not empty.
    void postJsonRequest(int action, const QHash<QString, QString> &parameters,
                         const QString &authorization);

    // Whether account data may go to `address`: https, or http to 127.0.0.1,
    // ::1 or localhost.
    static bool isSafeAccountAddress(const QUrl &address);

    // The downloaded program file is emitted only when this verifier accepts
    // it; without one it is never emitted.
    void setProgramVerifier(ProgramVerifier verifier);

    // A request that receives no data for this long fails with a network
    // error. Applies to requests made after the call.
    void setTransferTimeout(int msec);
    int transferTimeout() const;

    // Why a reply the network layer took for a success is none (empty when
    // it is sound): no reply may be a redirect, and a file download (actions
    // up to BrelvikCsv) counts only as a complete reply (`declaredLength`
    // -1 when none was declared) with status 200 that is neither empty nor a
    // web page; a picture only when it is of an image format, and a
    // catalogue file only when it reads as a table with its key column and
    // rows of the header's width.
    static QString replyRefusal(int action, int status, const QByteArray &body,
                                qint64 declaredLength, const QString &contentType);

    // A request for `address` with the program's own User-Agent.
    QNetworkRequest createRequest(const QString &address) const;
    static QHttpPart formDataPart(const QString &name, const QString &value);
    // An object as it stands, an array under "array", otherwise empty.
    static QJsonObject parseJson(const QByteArray &data);
    static QJsonObject readJson(QNetworkReply *reply);

    // "Brelvik/" and the program's version.
    static QByteArray userAgent();

    // The three server settings as the store holds them now, with their
    // placeholder defaults. The service reads them when it is created.
    static QString updateServerAddress();
    static QString webSiteAddress();
    static QString webServiceAddress();

signals:
    void authenticationError();
    void loggedInToApi();
    void formulasListFromApi(QJsonArray list);
    void formulaFromApi(QJsonObject formula);
    void formulaNotFound();
    void exportedToApi();
    void networkError(QString error, QString host);
    void networkOk(QString host);
    void latestVersionNumber(qlonglong number);
    void latestReceived(QByteArray program);
    void latestTranslationsDate(qlonglong date);
    void latestTranslations(QByteArray archive);
    void stdDb(QByteArray archive);
    void proDb(QByteArray archive);
    void stdDbDate(qlonglong date);
    void proDbDate(qlonglong date);
    void progress(qlonglong percent);
    void pictureFile(QPair<QString, QByteArray> picture);
    void orderResult(QString result);
    void csvDates(QJsonObject dates);
    void catalogCSV(QString text);
    void brelvikCSV(QString text);
    // A request of kind `action` ended without its answer (sent after
    // networkError), for callers that wait for several answers.
    void requestFailed(int action);

public slots:
    void getLatestVersionNumber();
    void getLatestTranslationsDate();

private slots:
    void get();
    void postMultiPart();
    void postJson();
    void onReply(QNetworkReply *reply);

private:
    struct GetEntry
    {
        QNetworkRequest request;
        int action;
    };
    struct MultiPartEntry
    {
        int action;
        QNetworkRequest request;
        QHttpMultiPart *body;
    };
    struct JsonEntry
    {
        int action;
        QNetworkRequest request;
        QByteArray body;
    };

    QNetworkRequest plainRequest(const QString &address) const;
    // A copy of a field guarded by the lock.
    QString locked(const QString &field) const;
    // Removes the oldest entry of `queue` into `entry`; false when empty.
    template<class Entry> bool takeOldest(QList<Entry> &queue, Entry &entry);
    void enqueueGet(const QNetworkRequest &request, int action);
    void dispatch(QNetworkReply *reply, int action, const QByteArray &body);
    void emitNumber(const QByteArray &body, int action);
    void emitProgram(QNetworkReply *reply, const QByteArray &program);
    void fail(QNetworkReply *reply, int action, const QString &host);
    // The common failure path with `error` as the reason.
    void failWith(QNetworkReply *reply, int action, const QString &host, const QString &error);
    // replyRefusal of the reply, whose body it reads into `body`.
    static QString refusal(QNetworkReply *reply, int action, QByteArray &body);
    // The account's own handling of a failed reply; true when it replaces
    // the common path.
    bool failAccount(QNetworkReply *reply, int action, const QString &host);
    void dispatchAccount(const QByteArray &body, int action, const QString &host);
    // False, with a networkError on its way, when the account address is unsafe.
    bool accountAddressAllowed();
    // Queues a JSON POST of `body` to the action's address with the given
    // headers and, when not empty, the Authorization.
    void enqueueJson(int action, const QJsonObject &body,
                     const QList<QPair<QByteArray, QByteArray>> &headers,
                     const QString &authorization);
    // The three members every account request carries.
    static void stampEnvelope(QJsonObject &body);
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void onDownloadProgress(qint64 received, qint64 total);

    QHash<int, QString> m_endpoints;
    mutable QReadWriteLock m_lock;
    QList<GetEntry> m_getQueue;
    QList<MultiPartEntry> m_multiPartQueue;
    QList<JsonEntry> m_jsonQueue;
    QNetworkAccessManager m_manager;
    QHash<QNetworkReply *, int> m_replies;
    QString m_updateBase;
    QString m_translationsBase;
    // "Bearer <token>", or empty while there is no token.
    QString m_authorization;

    // Read once from the settings; fixed after construction.
    QString m_updateServer;
    QString m_webSite;
    QString m_webService;

    // Guarded by m_lock like the queues.
    ProgramVerifier m_programVerifier;
    std::atomic<int> m_transferTimeout { DefaultTransferTimeout };
};
