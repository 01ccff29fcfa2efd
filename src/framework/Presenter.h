#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

class QAbstractItemModel;
class QSortFilterProxyModel;
class Command;
class Request;
class Value;

// Base of every presenter: owns its named Values and Commands (created and
// wired to its onX slots on first use), the models its forms show, and the
// dialog requests it has sent and not yet seen answered.
class Presenter : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void()>;
    using ValueCallback = std::function<void(const QVariant &)>;

    explicit Presenter(QObject *parent = nullptr);

    // The presenter's own Value / Command of the name; created on first use, never null.
    Value *value(const QString &name);
    Command *command(const QString &name);
    // The model stored under the key, or null.
    QAbstractItemModel *model(const QString &key) const;

    // "key" gives a QStandardItemModel; "key:ModelClass" asks the model factory.
    QAbstractItemModel *createModel(const QString &definition);
    // "key[:ModelClass[:ProxyClass]]": the source model under key, the proxy under key + "Proxy".
    QSortFilterProxyModel *createProxyModel(const QString &definition);

    void confirm(const QString &caption, const QString &text, Callback onYes,
                 QObject *parent = nullptr);
    void question(const QString &caption, const QString &text, Callback onYes, Callback onNo);
    void askYesNo(const QString &caption, const QString &text, ValueCallback answer);
    void getInt(const QString &caption, const QString &text, int value, int minimum, int maximum,
                ValueCallback answer);
    void getDouble(const QString &caption, const QString &text, double value, double minimum,
                   double maximum, ValueCallback answer);
    void getText(const QString &caption, const QString &text, const QString &defaultText,
                 ValueCallback answer);
    void getOpenFileName(const QString &caption, const QString &directory, const QString &filter,
                         ValueCallback answer, QObject *parent = nullptr);
    void getSaveFileName(const QString &caption, const QString &directory, const QString &filter,
                         ValueCallback answer, QObject *parent = nullptr);

    // Tracks the request and emits request() with it.
    void sendRequest(Request *request);

    // Prepares what the presenter's form needs; run once by form binding.
    virtual void init() = 0;

signals:
    void request(Request *request);

private slots:
    void requestFinished(Request *request);

protected:
    Value *createValue(const QString &name);
    Command *createCommand(const QString &name);

    QHash<QString, Value *> values;
    QHash<QString, Command *> commands;
    QHash<QString, QAbstractItemModel *> models;
    QSet<Request *> pendingRequests;

private:
    Request *makeRequest(int kind, const QString &caption, const QString &text, QObject *parent);
    // Sends a request of `kind` answered through `answer`; fields given null stay null.
    void sendValueRequest(int kind, const QString &caption, const QString &text,
                          const QVariant &value, const QVariant &minimum, const QVariant &maximum,
                          ValueCallback answer, QObject *parent);
};
