/*
 * Keeps a mutex-guarded table from class name to creator function, filled through registerType()
 * and read when a history file names a command to rebuild.
 */
#include "UndoCommand.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct CommandRegistry
{
    QMutex mutex;
    QHash<QByteArray, UndoCommand *(*)(QObject *)> creators;
};

CommandRegistry &registry()
{
    // Built on first use, so a registration made during static initialisation finds it ready.
    static CommandRegistry instance;
    return instance;
}

} // namespace

UndoCommand::UndoCommand(const QString &text, QObject *parent)
    : Serializable(parent)
    , m_text(text)
{
}

UndoCommand::UndoCommand(QObject *parent)
    : Serializable(parent)
{
}

UndoCommand::UndoCommand(const UndoCommand &other)
    : Serializable(other.parent())
    , m_text(other.m_text)
{
}

void UndoCommand::registerCreator(const QByteArray &className, Creator creator)
{
    CommandRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.creators.insert(className, creator);
}

UndoCommand *UndoCommand::create(const QByteArray &className, QObject *parent)
{
    // Both tables must know the name: the meta-type system (the class really
    // is registered under it) and ours (it is a command).
    if (className.isEmpty() || QMetaType::type(className.constData()) == QMetaType::UnknownType)
        return nullptr;
    Creator creator = nullptr;
    {
        CommandRegistry &r = registry();
        QMutexLocker lock(&r.mutex);
        // An unknown name yields null here. The lock ends before the creator runs, so a command's
        // constructor may use the registry without deadlocking.
        creator = r.creators.value(className);
    }
    return creator ? creator(parent) : nullptr;
}
