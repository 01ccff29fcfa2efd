#include "AutoConnector.h"

#include "Command.h"
#include "CommandRepository.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QByteArray>
#include <QHash>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>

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

// The declared slots of a class and its bases, looked up by name as
// indexOfSlot would find them: the most derived class first, within a class
// the last declaration first. Made once per class; a form binds hundreds of
// Values to each of many receivers, which would otherwise scan every
// method of the class for every Value.
struct SlotTable
{
    QSet<QByteArray> names;
    QHash<QByteArray, int> signatures;
};

SlotTable slotTable(const QMetaObject *meta)
{
    static QMutex mutex;
    static QHash<const QMetaObject *, SlotTable> tables;
    const QMutexLocker lock(&mutex);
    const auto found = tables.constFind(meta);
    if (found != tables.constEnd())
        return found.value();
    SlotTable table;
    for (const QMetaObject *m = meta; m; m = m->superClass()) {
        for (int i = m->methodCount() - 1; i >= m->methodOffset(); --i) {
            const QMetaMethod method = m->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                continue;
            const QByteArray signature = method.methodSignature();
            if (table.signatures.contains(signature))
                continue;
            // indexOfSlot also finds invokable methods, which hide a base
            // class's slot of that signature; only declared slots count.
            table.signatures.insert(signature,
                                    method.methodType() == QMetaMethod::Slot ? i : -1);
            table.names.insert(method.name());
        }
    }
    tables.insert(meta, table);
    return table;
}

// Whether the receiver's class has a method of that name at all.
bool hasSlotNamed(const QObject *receiver, const QByteArray &name)
{
    return slotTable(receiver->metaObject()).names.contains(name);
}

QMetaMethod findSlot(const QObject *receiver, const QByteArray &signature)
{
    const QMetaObject *meta = receiver->metaObject();
    const int index = slotTable(meta).signatures.value(signature, -1);
    return index < 0 ? QMetaMethod() : meta->method(index);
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
    const QByteArray base = "on" + value->objectName().toLatin1();
    if (!hasSlotNamed(receiver, base))
        return;
    for (const auto &row : qAsConst(valueSignatures)) {
        const QMetaMethod slot = findSlot(receiver, base + row.second.toLatin1());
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
    const QByteArray base = "on" + command->objectName().toLatin1();
    if (!hasSlotNamed(receiver, base))
        return;
    for (const auto &row : qAsConst(commandSignatures)) {
        const QMetaMethod slot = findSlot(receiver, base + row.second.toLatin1());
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
