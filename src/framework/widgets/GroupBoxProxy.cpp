/*
 * Gives the form's title to the Value at construction; after that, text flows only from the Value
 * to the box.
 */
#include "GroupBoxProxy.h"

#include "Value.h"

#include <QGroupBox>

GroupBoxProxy::GroupBoxProxy(QGroupBox *groupBox, Value *value)
    : QObject(groupBox)
    , groupBox(groupBox)
{
    connect(value, qOverload<const QString &>(&Value::valueChanged), this, &GroupBoxProxy::setText);
    if (groupBox->title() != value->toString())
        value->setVarValue(Value(groupBox->title()));
}

void GroupBoxProxy::setText(const QString &text)
{
    groupBox->setTitle(text);
}
