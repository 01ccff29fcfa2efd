#pragma once

#include <QObject>
#include <QString>

class QNetworkReply;

// Keeps a network reply within a size: as soon as the reply declares a
// length above the limit, or more bytes than that have arrived, the reply is
// aborted, so no more than the limit (and one network read) is ever held in
// memory. The reply then finishes with an error, and exceeded() tells that
// it was this limit that ended it.
class ReplySizeLimit : public QObject
{
    Q_OBJECT

public:
    // Watches `reply` from now on; the watcher is a child of the reply.
    static void watch(QNetworkReply *reply, qint64 limit);
    // True when the watcher of `reply` aborted it.
    static bool exceeded(const QNetworkReply *reply);
    // "the reply is larger than the limit of 16 MB", for error texts.
    static QString exceededText(qint64 limit);

private:
    ReplySizeLimit(QNetworkReply *reply, qint64 limit);
    void check(qint64 size);

    QNetworkReply *m_reply;
    qint64 m_limit;
};
