#include "AutoConnector.h"

#include "Command.h"
#include "CommandRepository.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>

AutoConnector::AutoConnector()
{
    // A Value travels by copy in queued calls.
    qRegisterMetaType<Value>("Value");

    // (signal suffix, slot suffix); a slot suffix containing "Value" also gets
    // the queued initial call.
    valueSignatures = {
        { "(Value)", "(Value)" },   { "(int)", "(int)" },   { "(double)", "(double)" },
        { "(QString)", "(QString)" }, { "(const Value&)", "()" }, { "(bool)", "(bool)" },
    };
    // (whole signal signature, slot suffix)
    commandSignatures = {
        { "triggered()", "()" },
        { "checkedChanged(bool)", "(bool)" },
    };
}

namespace {

QMetaMethod findSlot(const QObject *receiver, const QString &signature)
{
    const QMetaObject *meta = receiver->metaObject();
    // indexOfSlot also finds invokable methods; only declared slots count.
    const int index = meta->indexOfSlot(signature.toLatin1().constData());
    if (index < 0)
        return QMetaMethod();
    const QMetaMethod method = meta->method(index);
    return method.methodType() == QMetaMethod::Slot ? method : QMetaMethod();
}

QMetaMethod findSignal(const QObject *sender, const QString &signature)
{
    const QMetaObject *meta = sender->metaObject();
    const QByteArray normalised = QMetaObject::normalizedSignature(signature.toLatin1().constData());
    const int index = meta->indexOfSignal(normalised.constData());
    return index < 0 ? QMetaMethod() : meta->method(index);
}

} // namespace

void AutoConnector::connectValue(Value *value, QObject *receiver)
{
    if (!value || !receiver)
        return;
    const QString base = QStringLiteral("on") + value->objectName();
    for (const auto &row : qAsConst(valueSignatures)) {
        const QMetaMethod slot = findSlot(receiver, base + row.second);
        if (!slot.isValid())
            continue;
        const QMetaMethod signal = findSignal(value, QStringLiteral("valueChanged") + row.first);
        if (!signal.isValid())
            continue;
        QObject::connect(value, signal, receiver, slot, Qt::AutoConnection);

        if (row.second.contains(QLatin1String("Value"))) {
            // The initial call reads the Value when it is delivered, so a change
            // made in between is never followed by a stale copy. The copy carries
            // the content only (no name), and the slot runs without a sender.
            QPointer<Value> source(value);
            QMetaObject::invokeMethod(
                receiver,
                [receiver, source, slot]() {
                    if (!source)
                        return;
                    const Value current(*source);
                    slot.invoke(receiver, Qt::DirectConnection, Q_ARG(Value, current));
                },
                Qt::QueuedConnection);
        }
    }
}

void AutoConnector::connectCommand(Command *command, QObject *receiver)
{
    if (!command || !receiver)
        return;
    const QString base = QStringLiteral("on") + command->objectName();
    for (const auto &row : qAsConst(commandSignatures)) {
        const QMetaMethod slot = findSlot(receiver, base + row.second);
        if (!slot.isValid())
            continue;
        const QMetaMethod signal = findSignal(command, row.first);
        if (signal.isValid())
            QObject::connect(command, signal, receiver, slot, Qt::AutoConnection);
    }
}

void AutoConnector::connectGlobals(QObject *receiver)
{
    const QList<Value *> values = Singleton<ValueRepository>::instance()->objects();
    for (Value *value : values)
        connectValue(value, receiver);
    const QList<Command *> commands = Singleton<CommandRepository>::instance()->objects();
    for (Command *command : commands) {
        if (command)
            connectCommand(command, receiver);
    }
}
