/*
 * Makes an asynchronous network request look like a blocking call. `post` starts the request, then
 * runs a local event loop until the reply finishes, the time-out fires or the cancel flag is seen.
 * What ended the wait is worked out afterwards from the state of the reply, the flag and the
 * timer, and each outcome becomes a Response with either a body or an error text.
 */
#include "HttpAITransport.h"

#include "AISettingsValues.h"
#include "Logger.h"
#include "ReplySizeLimit.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace {

// How often a waiting call looks at its cancel flag.
const int cancelPollMsec = 20;

QString cancelledText()
{
    return QStringLiteral("cancelled");
}

} // namespace

HttpAITransport::HttpAITransport(QObject *parent, AICancelFlag cancel, int localTimeoutMsec,
                                 int cloudTimeoutMsec)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_cancel(std::move(cancel))
    , m_localTimeoutMsec(localTimeoutMsec)
    , m_cloudTimeoutMsec(cloudTimeoutMsec)
{
}

AITransport::Response HttpAITransport::post(const QString &url, const QByteArray &body,
                                            const QMap<QString, QString> &headers)
{
    Response response;
    // A flag raised beforehand stops the call before any request is made.
    if (isCancelled(m_cancel)) {
        response.error = cancelledText();
        return response;
    }

    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());

    QNetworkReply *reply = m_manager->post(request, body);
    ReplySizeLimit::watch(reply, MaxReplyBytes);

    QString sslText;
    // The lambda writes to the local `sslText` by reference, while the reply outlives this
    // function until its deferred deletion. Each branch below therefore disconnects it before
    // returning, and before abort(), which can emit signals at once.
    const QMetaObject::Connection sslConnection = connect(
        reply, &QNetworkReply::sslErrors, this, [&sslText, url](const QList<QSslError> &errors) {
            QStringList texts;
            for (const QSslError &error : errors)
                texts.append(error.errorString());
            sslText = QStringLiteral("SSL errors on %1: %2").arg(url, texts.join(QStringLiteral("; ")));
            Logger() << sslText;
        });

    const bool local = isLocalEndpoint(url);
    const int timeoutMsec = local ? m_localTimeoutMsec : m_cloudTimeoutMsec;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer cancelWatch;
    // Without a flag there is nothing to poll, so the watch timer stays idle.
    if (m_cancel) {
        connect(&cancelWatch, &QTimer::timeout, &loop, [this, &loop]() {
            if (isCancelled(m_cancel))
                loop.quit();
        });
        cancelWatch.start(cancelPollMsec);
    }
    timer.start(timeoutMsec);
    // A reply that has already finished will not emit finished() again, so entering the loop would
    // wait for the time-out.
    if (!reply->isFinished())
        loop.exec();
    cancelWatch.stop();

    // A finished reply wins over a late cancel or time-out, so an answer that did arrive is not
    // thrown away. Among unfinished ones, cancel is tested before the time-out.
    if (!reply->isFinished() && isCancelled(m_cancel)) {
        disconnect(sslConnection);
        reply->abort();
        // The single-shot timer turns inactive once it has fired, which marks the time-out. With
        // 120000 ms for a cloud address the text is "timeout after 120 s (cloud endpoint)".
        response.error = cancelledText();
    } else if (!timer.isActive() && !reply->isFinished()) {
        disconnect(sslConnection);
        reply->abort();
        response.error = QStringLiteral("timeout after %1 s (%2 endpoint)")
                             .arg(QString::number(timeoutMsec / 1000.0),
                                  local ? QStringLiteral("local") : QStringLiteral("cloud"));
    } else if (ReplySizeLimit::exceeded(reply)) {
        disconnect(sslConnection);
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.error = ReplySizeLimit::exceededText(MaxReplyBytes);
    } else {
        disconnect(sslConnection);
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The body is read before success is judged, so a failed request still hands back what the
        // server said about it.
        response.body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError || response.status < 200
            || response.status > 299) {
            if (reply->error() != QNetworkReply::NoError)
                response.error = reply->errorString();
            if (response.error.isEmpty())
                response.error = QStringLiteral("HTTP %1").arg(response.status);
            if (!sslText.isEmpty())
                response.error += QStringLiteral(" | ") + sslText;
        } else {
            response.ok = true;
        }
    }
    // Deletion is left to the event loop, as a reply should not be deleted directly while its
    // signals may still be in delivery.
    reply->deleteLater();
    return response;
}
