#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// A question a presenter asks the user. The presenter's input handler shows
// the dialog that `kind` names and answers through accept() or reject(), which
// run the matching callback and then emit confirmed() or canceled().
class Request : public QObject
{
    Q_OBJECT

public:
    enum Kind {
        Question = 0,   // Yes / No: accept() or reject()
        YesNo = 1,      // Yes / No: always accept(bool)
        Integer = 2,
        Decimal = 6,    // 4 decimals
        Text = 10,
        OpenFile = 0x401,
        SaveFile = 0x402,
    };

    Request(int kind, const QString &caption, const QString &text, QObject *parent);

    QString caption() const { return caption_; }
    QString text() const { return text_; }

    void accept();
    void accept(const QVariant &value);
    void reject();

    int kind = Question;
    QVariant value;   // initial value; default text; start directory of the file kinds
    QVariant minimum; // lower bound; file-name filter of the file kinds
    QVariant maximum;
    std::function<void()> onAccepted;
    std::function<void()> _on_rejected = [] {};
    std::function<void(const QVariant &)> onValue;

signals:
    void canceled(Request *request);
    void confirmed(Request *request);

private:
    QString caption_;
    QString text_;
};
