/*
 * The two accept() overloads run different callbacks, onAccepted or onValue, and end in the same
 * confirmed() signal, which carries the request but not the value.
 */
#include "Request.h"

Request::Request(int kind, const QString &caption, const QString &text, QObject *parent)
    : QObject(parent)
    , kind(kind)
    , caption_(caption)
    , text_(text)
{
}

void Request::accept()
{
    if (onAccepted)
        onAccepted();
    emit confirmed(this);
}

void Request::accept(const QVariant &value)
{
    if (onValue)
        onValue(value);
    emit confirmed(this);
}

void Request::reject()
{
    if (_on_rejected)
        _on_rejected();
    emit canceled(this);
}
