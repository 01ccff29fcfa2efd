/*
 * Carries text between the widget and the Value through one slot for each direction; busy and a
 * signal blocker end the loop between them.
 */
#include "LineEditProxy.h"

#include "Value.h"

#include <QLineEdit>
#include <QSignalBlocker>

LineEditProxy::LineEditProxy(QLineEdit *lineEdit, Value *value)
    : QObject(lineEdit)
    , lineEdit(lineEdit)
    , value(value)
{
    if (lineEdit->text() != value->toString())
        value->setVarValue(Value(lineEdit->text()));
    connect(lineEdit, &QLineEdit::textChanged, this, &LineEditProxy::onTextChanged);
    connect(value, qOverload<const QString &>(&Value::valueChanged), this, &LineEditProxy::setText);
}

void LineEditProxy::setText(const QString &text)
{
    if (busy)
        return;
    const QSignalBlocker blocker(lineEdit);
    lineEdit->setText(text);
}

void LineEditProxy::onTextChanged(const QString &text)
{
    // setText returns while busy is set, so the cursor stays where the user types.
    busy = true;
    value->setVarValue(Value(text));
    busy = false;
}
