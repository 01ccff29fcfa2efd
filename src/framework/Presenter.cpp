/*
 * Creates a presenter's Values, Commands and models by name and runs its dialogs as request
 * objects. A Value or Command is made once, stored and then handed to the AutoConnector; later
 * calls give the same object. A dialog call fills a Request with its callbacks, and sendRequest
 * tracks it and emits it to whoever shows it. The call returns without a result: the answer comes
 * through the callback, and the confirmed or canceled signal then ends the request's life.
 */
#include "Presenter.h"

#include "AutoConnector.h"
#include "Command.h"
#include "Factory.h"
#include "Logger.h"
#include "Request.h"
#include "Singleton.h"
#include "Value.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStringList>

Presenter::Presenter(QObject *parent)
    : QObject(parent)
{
}

Value *Presenter::value(const QString &name)
{
    return createValue(name);
}

Command *Presenter::command(const QString &name)
{
    return createCommand(name);
}

QAbstractItemModel *Presenter::model(const QString &key) const
{
    return models.value(key, nullptr);
}

Value *Presenter::createValue(const QString &name)
{
    if (Value *existing = values.value(name, nullptr))
        return existing;
    // The presenter is the parent and frees the object. Name and table entry are set before the
    // connecting step, so a lookup of the same name during that step finds this object instead of
    // making a second one.
    auto *created = new Value(this);
    created->setObjectName(name);
    values.insert(name, created);
    Singleton<AutoConnector>::instance()->connectValue(created, this);
    return created;
}

Command *Presenter::createCommand(const QString &name)
{
    if (Command *existing = commands.value(name, nullptr))
        return existing;
    auto *created = new Command(name, this);
    commands.insert(name, created);
    Singleton<AutoConnector>::instance()->connectCommand(created, this);
    return created;
}

// For "items:ItemModel" the factory is asked for ItemModel and the result is stored under "items";
// plain "items" gives an empty standard model. A second call with the same key replaces the entry,
// so model() then answers the newer one.
QAbstractItemModel *Presenter::createModel(const QString &definition)
{
    if (!definition.contains(QLatin1Char(':'))) {
        auto *created = new QStandardItemModel(this);
        models.insert(definition, created);
        return created;
    }
    const QStringList fields = definition.split(QLatin1Char(':'));
    QAbstractItemModel *created
        = Singleton<Factory<QAbstractItemModel>>::instance()->create(fields.at(1), this);
    // The factory's answer is stored as it is. Should it be null, model() gives the same result as
    // for an unknown key.
    models.insert(fields.at(0), created);
    return created;
}

// For "items:ItemModel:ItemProxy" the source is stored as "items" and the proxy as "itemsProxy".
// With fewer than three fields, or an empty third one, a plain QSortFilterProxyModel is used.
QSortFilterProxyModel *Presenter::createProxyModel(const QString &definition)
{
    QAbstractItemModel *source = createModel(definition);
    const QStringList fields = definition.split(QLatin1Char(':'));
    const QString key = fields.at(0);
    const QString proxyClass = fields.size() > 2 ? fields.at(2) : QString();

    QSortFilterProxyModel *proxy = nullptr;
    if (proxyClass.isEmpty()) {
        proxy = new QSortFilterProxyModel(this);
    } else {
        QAbstractItemModel *created
            = Singleton<Factory<QAbstractItemModel>>::instance()->create(proxyClass, this);
        // The factory makes any item model, so the class is checked here. An object of another
        // kind is logged and deleted, and the caller gets null, while the source model stays
        // registered under its key.
        proxy = qobject_cast<QSortFilterProxyModel *>(created);
        if (created && !proxy) {
            Logger() << "Factory: error creating object: " << proxyClass;
            delete created;
        }
    }
    models.insert(key + QStringLiteral("Proxy"), proxy);
    if (proxy)
        proxy->setSourceModel(source);
    return proxy;
}

Request *Presenter::makeRequest(int kind, const QString &caption, const QString &text,
                                QObject *parent)
{
    // The request belongs to the given parent, or to the presenter when there is none.
    return new Request(kind, caption, text, parent ? parent : this);
}

void Presenter::confirm(const QString &caption, const QString &text, Callback onYes,
                        QObject *parent)
{
    Request *r = makeRequest(Request::Question, caption, text, parent);
    // Callbacks are set before sending, because a directly connected receiver may answer while the
    // signal is still being emitted.
    r->onAccepted = std::move(onYes);
    sendRequest(r);
}

void Presenter::question(const QString &caption, const QString &text, Callback onYes,
                         Callback onNo)
{
    Request *r = makeRequest(Request::Question, caption, text, nullptr);
    r->onAccepted = std::move(onYes);
    r->_on_rejected = std::move(onNo);
    sendRequest(r);
}

void Presenter::askYesNo(const QString &caption, const QString &text, ValueCallback answer)
{
    Request *r = makeRequest(Request::YesNo, caption, text, nullptr);
    // Unlike question(), which has a callback for each side, a YesNo request reports through the
    // one value callback.
    r->onValue = std::move(answer);
    sendRequest(r);
}

void Presenter::sendValueRequest(int kind, const QString &caption, const QString &text,
                                 const QVariant &value, const QVariant &minimum,
                                 const QVariant &maximum, ValueCallback answer, QObject *parent)
{
    Request *r = makeRequest(kind, caption, text, parent);
    r->value = value;
    r->minimum = minimum;
    r->maximum = maximum;
    r->onValue = std::move(answer);
    sendRequest(r);
}

void Presenter::getInt(const QString &caption, const QString &text, int value, int minimum,
                       int maximum, ValueCallback answer)
{
    sendValueRequest(Request::Integer, caption, text, value, minimum, maximum, std::move(answer),
                     nullptr);
}

void Presenter::getDouble(const QString &caption, const QString &text, double value,
                          double minimum, double maximum, ValueCallback answer)
{
    sendValueRequest(Request::Decimal, caption, text, value, minimum, maximum, std::move(answer),
                     nullptr);
}

void Presenter::getText(const QString &caption, const QString &text, const QString &defaultText,
                        ValueCallback answer)
{
    sendValueRequest(Request::Text, caption, text, defaultText, QVariant(), QVariant(),
                     std::move(answer), nullptr);
}

void Presenter::getOpenFileName(const QString &caption, const QString &directory,
                                const QString &filter, ValueCallback answer, QObject *parent)
{
    // File requests have no fields of their own: the directory travels as the value and the filter
    // as the minimum. Whoever shows the dialog must read them from there.
    sendValueRequest(Request::OpenFile, caption, QString(), directory, filter, QVariant(),
                     std::move(answer), parent);
}

void Presenter::getSaveFileName(const QString &caption, const QString &directory,
                                const QString &filter, ValueCallback answer, QObject *parent)
{
    sendValueRequest(Request::SaveFile, caption, QString(), directory, filter, QVariant(),
                     std::move(answer), parent);
}

void Presenter::sendRequest(Request *request)
{
    if (!request)
        return;
    // Connecting and tracking come before the emit, so that an answer given during it is still
    // caught.
    connect(request, &Request::canceled, this, &Presenter::requestFinished);
    connect(request, &Request::confirmed, this, &Presenter::requestFinished);
    pendingRequests.insert(request);
    // The parameter hides the signal of the same name, hence the explicit this.
    emit this->request(request);
}

void Presenter::requestFinished(Request *request)
{
    // Only the first answer finds the request in the set, so it is scheduled for deletion once.
    // Deletion is deferred because the request is still inside its own signal here.
    if (pendingRequests.remove(request))
        request->deleteLater();
}
