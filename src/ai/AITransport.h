#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Posts one HTTP request and waits for the whole reply. Failures are reported
// in the response, never thrown.
class AITransport
{
public:
    struct Response
    {
        // True only when the network layer reported no error and the status
        // lies in 200 to 299.
        bool ok = false;
        // The HTTP status of the reply, 0 when none was received.
        int status = 0;
        // The whole reply body as received, also on failure.
        QByteArray body;
        // Empty on success, else why the call failed.
        QString error;
    };

    // Sends `body` to `url` with the given raw headers (sent in key order)
    // and blocks the calling thread until the reply is complete, the time-out
    // strikes or the call is cancelled.
    virtual Response post(const QString &url, const QByteArray &body,
                          const QMap<QString, QString> &headers) = 0;

    virtual ~AITransport() = default;
};
