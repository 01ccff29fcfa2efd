/*
 * Aborts a network reply whose declared, received or waiting size passes a limit. Three signals of
 * the reply feed sizes to check(), which marks the reply with a dynamic property and aborts it.
 * The mark stays on the reply, where exceeded() reads it.
 */
#include "ReplySizeLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

namespace {

const char ExceededProperty[] = "brelvikSizeLimitExceeded";

} // namespace

ReplySizeLimit::ReplySizeLimit(QNetworkReply *reply, qint64 limit)
    : QObject(reply)
    , m_reply(reply)
    , m_limit(limit)
{
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid())
            check(declared.toLongLong());
    });
    // Qt reports a total of -1 while the length is unknown; the received count then decides.
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { check(qMax(received, total)); });
    connect(reply, &QIODevice::readyRead, this, [this] { check(m_reply->bytesAvailable()); });
}

void ReplySizeLimit::watch(QNetworkReply *reply, qint64 limit)
{
    if (reply && limit > 0)
        new ReplySizeLimit(reply, limit);
}

void ReplySizeLimit::check(qint64 size)
{
    if (size <= m_limit || m_reply->property(ExceededProperty).toBool() || m_reply->isFinished())
        return;
    // Marked before abort(), which can emit finished(): a slot run from there already gets the
    // right answer from exceeded().
    m_reply->setProperty(ExceededProperty, true);
    m_reply->abort();
}

bool ReplySizeLimit::exceeded(const QNetworkReply *reply)
{
    return reply && reply->property(ExceededProperty).toBool();
}

QString ReplySizeLimit::exceededText(qint64 limit)
{
    const qint64 kib = 1024;
    const qint64 mib = kib * kib;
    // Takes the largest unit that divides evenly: 2048 gives 2 KB, 1536 stays 1536 bytes.
    const QString size = limit % mib == 0 ? tr("%1 MB").arg(limit / mib)
        : limit % kib == 0                ? tr("%1 KB").arg(limit / kib)
                                          : tr("%1 bytes").arg(limit);
    return tr("the reply is larger than the limit of %1").arg(size);
}
