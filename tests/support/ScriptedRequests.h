#pragma once

#include "Presenter.h"
#include "Request.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Answers a presenter's requests from a script, as the input handler does
// with the user's choice, and records every request. The next answer is
// taken in order: a question is accepted on true, any other request gets the
// answer itself; a request without an answer (or with an invalid one) is
// refused.
class ScriptedRequests : public QObject
{
public:
    explicit ScriptedRequests(Presenter *presenter)
    {
        connect(presenter, &Presenter::request, this, [this](Request *request) { answer(request); });
    }

    QVariantList answers;
    QStringList captions;
    QStringList texts;
    QVariantList defaults;
    QVariantList minimums;
    QVariantList maximums;

    // Drops what was recorded; the answers still to come stay.
    void forget()
    {
        captions.clear();
        texts.clear();
        defaults.clear();
        minimums.clear();
        maximums.clear();
    }
    void reset()
    {
        answers.clear();
        forget();
    }

private:
    void answer(Request *request)
    {
        captions << request->caption();
        texts << request->text();
        defaults << request->value;
        minimums << request->minimum;
        maximums << request->maximum;
        const QVariant answer = answers.isEmpty() ? QVariant() : answers.takeFirst();
        if (request->kind == Request::Question) {
            if (answer.toBool())
                request->accept();
            else
                request->reject();
        } else if (!answer.isValid()) {
            request->reject();
        } else {
            request->accept(answer);
        }
    }
};
