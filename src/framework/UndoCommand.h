#pragma once

#include "Serializable.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <type_traits>

// One undoable edit. A concrete command implements undo() and redo() and keeps
// every datum it needs to be applied again as a meta-property: those are what
// the history file stores and reads back by name.
//
// Concrete classes need a default constructor and a copy constructor and must
// be registered once with UndoCommand::registerType<T>(): it registers T with
// the meta-type system under its own class name and lets the history reader
// create it by that name. Names that were not registered this way are never
// instantiated from a history file.
class UndoCommand : public Serializable
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)

public:
    explicit UndoCommand(const QString &text, QObject *parent = nullptr);
    explicit UndoCommand(QObject *parent = nullptr);
    // Same parent and same caption as `other`.
    UndoCommand(const UndoCommand &other);

    // The caption of the edit shown to the user.
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    // Reverts the edit.
    virtual void undo() = 0;
    // Applies the edit.
    virtual void redo() = 0;

    template<class Command> static int registerType()
    {
        static_assert(std::is_base_of<UndoCommand, Command>::value,
                      "only undo commands can be registered");
        static_assert(!std::is_abstract<Command>::value, "the command must be concrete");
        const char *name = Command::staticMetaObject.className();
        const int id = qRegisterMetaType<Command>(name);
        registerCreator(name, [](QObject *parent) -> UndoCommand * {
            auto *command = new Command();
            command->setParent(parent);
            return command;
        });
        return id;
    }

    // A new default instance of the registered command class `className`, with
    // `parent`; null when no command class is registered under that name.
    static UndoCommand *create(const QByteArray &className, QObject *parent);

private:
    using Creator = UndoCommand *(*)(QObject *parent);
    static void registerCreator(const QByteArray &className, Creator creator);

    QString m_text;
};
