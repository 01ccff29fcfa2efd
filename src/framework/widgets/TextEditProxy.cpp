/*
 * Passes text between editor and Value through a slot for each direction, the Value's side going
 * to setHtml or setText as the constructor chose.
 */
#include "TextEditProxy.h"

#include "Value.h"

#include <QSignalBlocker>
#include <QTextEdit>

TextEditProxy::TextEditProxy(QTextEdit *textEdit, Value *value, bool html)
    : QObject(textEdit)
    , textEdit(textEdit)
    , value(value)
    , html(html)
{
    const QString current = html ? textEdit->toHtml() : textEdit->toPlainText();
    if (current != value->toString())
        value->setVarValue(Value(current));
    // Connected after the first copy, so that the copy does not come back to the editor.
    connect(textEdit, &QTextEdit::textChanged, this, &TextEditProxy::onTextChanged);
    if (html)
        connect(value, qOverload<const QString &>(&Value::valueChanged), this,
                &TextEditProxy::setHtml);
    else
        connect(value, qOverload<const QString &>(&Value::valueChanged), this,
                &TextEditProxy::setText);
}

void TextEditProxy::onTextChanged()
{
    // In HTML mode the plain text stored next would come back through setHtml and strip the
    // formatting; busy prevents it.
    busy = true;
    value->setVarValue(Value(textEdit->toPlainText()));
    busy = false;
}

void TextEditProxy::setText(const QString &text)
{
    if (busy)
        return;
    const QSignalBlocker blocker(textEdit);
    textEdit->setPlainText(text);
}

void TextEditProxy::setHtml(const QString &html)
{
    if (busy)
        return;
    busy = true;
    {
        const QSignalBlocker blocker(textEdit);
        textEdit->setHtml(html);
    }
    busy = false;
}
