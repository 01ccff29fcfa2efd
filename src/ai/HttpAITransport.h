#pragma once

#include "AICancelFlag.h"
#include "AITransport.h"

#include <QObject>

class QNetworkAccessManager;

// The AI transport over Qt's network access manager. `post` waits in a local
// event loop on the calling thread, so a transport is used on the thread that
// created it. Local endpoints (this machine, the local network) get the long
// time-out, every other endpoint the cloud one. Header values, and with them
// any API key, are never logged; the only log line is a certificate failure.
class HttpAITransport : public QObject, public AITransport
{
    Q_OBJECT

public:
    static constexpr int DefaultLocalTimeoutMsec = 600000;
    static constexpr int DefaultCloudTimeoutMsec = 120000;
    // The most bytes a reply may bring; a reply that declares or delivers
    // more is aborted and fails with an error naming the limit.
    static constexpr qint64 MaxReplyBytes = 32 * 1024 * 1024;

    explicit HttpAITransport(QObject *parent = nullptr, AICancelFlag cancel = AICancelFlag(),
                             int localTimeoutMsec = DefaultLocalTimeoutMsec,
                             int cloudTimeoutMsec = DefaultCloudTimeoutMsec);

    Response post(const QString &url, const QByteArray &body,
                  const QMap<QString, QString> &headers) override;

private:
    QNetworkAccessManager *m_manager;
    AICancelFlag m_cancel;
    int m_localTimeoutMsec;
    int m_cloudTimeoutMsec;
};
