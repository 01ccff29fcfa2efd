/*
 * Connects a combo box to presenter entries whose names share one prefix: "Port" gives "PortText",
 * "PortIndex" and so on. Text and index run both ways, while the clear, add and enabled entries
 * only drive the box.
 */
#include "ComboBoxProxy.h"

#include "Command.h"
#include "Presenter.h"
#include "Value.h"

#include <QComboBox>

ComboBoxProxy::ComboBoxProxy(QComboBox *comboBox, Presenter *presenter, const QString &name)
    : QObject(comboBox)
    , comboBox(comboBox)
    , textValue(presenter->value(name + QStringLiteral("Text")))
{
    textValue->setVarValue(Value(comboBox->currentText()));
    // Only an editable box sends editTextChanged; the text of a read-only one reaches the text
    // Value through indexChanged().
    connect(comboBox, &QComboBox::editTextChanged, textValue, &Value::setStringValue);
    connect(textValue, qOverload<const QString &>(&Value::valueChanged), comboBox,
            &QComboBox::setEditText);

    Value *index = presenter->value(name + QStringLiteral("Index"));
    connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), index, &Value::setIntValue);
    connect(index, qOverload<int>(&Value::valueChanged), comboBox, &QComboBox::setCurrentIndex);
    // Connected after setCurrentIndex: direct slots run in connection order, so the box already
    // shows the new entry when its text is read.
    connect(index, qOverload<int>(&Value::valueChanged), this, &ComboBoxProxy::indexChanged);
    if (comboBox->currentIndex() != index->variant().toInt())
        index->setVarValue(Value(comboBox->currentIndex()));

    Command *clear = presenter->command(name + QStringLiteral("Clear"));
    connect(clear, &Command::triggered, comboBox, &QComboBox::clear);
    connect(clear, &Command::enabledChanged, comboBox, &QComboBox::setEnabled);

    Value *add = presenter->value(name + QStringLiteral("Add"));
    connect(add, qOverload<const QString &>(&Value::valueChanged), this, &ComboBoxProxy::addItem);

    Value *enabled = presenter->value(name + QStringLiteral("Enabled"));
    connect(enabled, qOverload<bool>(&Value::valueChanged), comboBox, &QComboBox::setEnabled);
}

void ComboBoxProxy::addItem(const QString &text)
{
    comboBox->addItem(text);
}

void ComboBoxProxy::indexChanged()
{
    textValue->setVarValue(Value(comboBox->currentText()));
}
