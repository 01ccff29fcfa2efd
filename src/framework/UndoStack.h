#pragma once

#include <QList>
#include <QObject>
#include <QString>

class UndoCommand;

// The bounded history of undoable edits, and its history file.
//
// Commands 0..index() are applied, those above it are undone and can be
// redone. A push drops the redo tail, and at most one oldest command once the
// index exceeds the limit, so the history holds at most limit + 2 commands.
// Every push, undo and redo rewrites the history file (through AtomicFile: the
// previous file stays until the new one is complete).
//
// The stack does not own the commands' QObject parentage: a pushed command
// keeps its parent, a command read from the file gets the stack's parent.
// Commands that leave the history are released with deleteLater().
//
// History file (QDataStream, version Qt_5_6, big-endian): qint32 count,
// qint32 index, then per command its class name (QString) and one QVariant
// per meta-property (see Serializable).
class UndoStack : public QObject
{
    Q_OBJECT

public:
    UndoStack(QObject *parent, int limit);
    ~UndoStack() override;

    // Appends the command and applies it.
    void push(UndoCommand *command);

    QString fileName() const { return m_fileName; }
    // Undoes every applied command without writing, then clears the stack and
    // reads the history file `name`. The caller then calls restore().
    void setFileName(const QString &name);
    // Replays what the last read loaded and undoes back to the index it
    // had when written; writes the history file once, at the end.
    void restore();

    // Writes the history file; false (and logged) when it could not be written.
    bool save();
    // Reads the history file into the list restore() replays.
    void load();

    int count() const { return m_commands.size(); }
    int index() const { return m_index; }
    int savedIndex() const { return m_savedIndex; }
    int limit() const { return m_limit; }
    int loadedCount() const { return m_loaded.size(); }
    // What the last read loaded and restore() has not replayed yet, in file order.
    QList<UndoCommand *> loadedCommands() const { return m_loaded; }
    const UndoCommand *command(int position) const { return m_commands.value(position); }
    UndoCommand *command(int position) { return m_commands.value(position); }

signals:
    void cantUndo();
    void cantRedo();
    void canUndo(const QString &text);
    void canRedo(const QString &text);
    void lastAction(const QString &text);
    void undoHistory();

public slots:
    void undo();
    void redo();
    // Forgets the history without writing the file.
    void clear();

private:
    void releaseLoaded();
    void saveUnlessSuspended();

    QList<UndoCommand *> m_commands;
    QList<UndoCommand *> m_loaded;
    int m_index = -1;
    int m_savedIndex = -1;
    int m_limit;
    QString m_fileName;
    bool m_saveSuspended = false;
};
