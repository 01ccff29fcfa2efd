#pragma once

#include "AITransport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A transport that sends nothing: it records every call and answers each
// with the same response.
class RecordingTransport : public AITransport
{
public:
    struct Call
    {
        QString url;
        QByteArray body;
        QMap<QString, QString> headers;
    };

    Response post(const QString &url, const QByteArray &body,
                  const QMap<QString, QString> &headers) override
    {
        calls.append({ url, body, headers });
        return answer;
    }

    // Answers every call with status 200 and `body`.
    void answerOk(const QByteArray &body)
    {
        answer.ok = true;
        answer.status = 200;
        answer.body = body;
    }

    // The URLs called, in order.
    QStringList urls() const
    {
        QStringList result;
        for (const Call &call : calls)
            result << call.url;
        return result;
    }

    QList<Call> calls;
    Response answer;
};
