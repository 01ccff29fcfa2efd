#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class Value;

// Keeps a line edit's text and a Value in step both ways without echo; at
// construction the Value takes the line edit's text when they differ.
class LineEditProxy : public QObject
{
    Q_OBJECT

public:
    LineEditProxy(QLineEdit *lineEdit, Value *value);

private slots:
    void setText(const QString &text);
    void onTextChanged(const QString &text);

private:
    QLineEdit *lineEdit;
    Value *value;
    bool busy = false;
};
