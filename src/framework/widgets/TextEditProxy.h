#pragma once

#include <QObject>
#include <QString>

class QTextEdit;
class Value;

// Keeps a text edit and a Value in step both ways without echo. In HTML mode
// the Value's changes are shown as HTML; a user edit always stores plain text.
class TextEditProxy : public QObject
{
    Q_OBJECT

public:
    TextEditProxy(QTextEdit *textEdit, Value *value, bool html);

private slots:
    void onTextChanged();
    void setText(const QString &text);
    void setHtml(const QString &html);

private:
    QTextEdit *textEdit;
    Value *value;
    bool html;
    bool busy = false;
};
