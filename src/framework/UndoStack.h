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
// Every push, undo and redo is written to the history file at once, and a
// kill at any moment leaves the file as it was before the change or after it.
//
// The stack does not own the commands' QObject parentage: a pushed command
// keeps its parent, a command read from the file gets the stack's parent.
// Commands that leave the history are released with deleteLater().
//
// History file (QDataStream, version Qt_5_6, big-endian): a whole history,
// then the changes made to it since, each appended as it is made.
// - The whole history: qint32 count, qint32 index, then per command its class
//   name (QString) and one QVariant per meta-property (see Serializable). It
//   is written through AtomicFile: the previous file stays until the new one
//   is complete. A file of this part alone is what earlier versions wrote.
// - Each change: quint32 tag "BRH1", quint32 length n, n bytes, quint32
//   CRC-32 (zlib's) of the tag, the length and the n bytes. The n bytes:
//   quint8 kind, qint32 position, qint32 dropped, then the class name and
//   values of one command as above.
//     'P' push:  the history keeps its first `position` commands, then drops
//                its first one if `dropped` is 1, then appends the command;
//                the index is the last command.
//     'U' undo:  the command at `position` is replaced by the one given (its
//                values as they are after its undo); the index is position - 1.
//     'R' redo:  the command at `position` is replaced by the one given; the
//                index is position.
//   A change is appended, synced, and only then counts: a reader takes the
//   changes in order and stops at the first that is not whole (a kill while
//   it was appended), which leaves the history as it was before that change.
//   When the changes outgrow the whole history, the file is written whole
//   again. The file is written whole as well whenever it is not known to
//   hold the stack's state (a damaged or torn file, a file another program
//   replaced, a failed append, a cleared stack).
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
    // Around restore()'s replay: every push and undo between the two is part
    // of it. A receiver may hold back work until the replay has finished, as
    // long as all it answers in between is what it would answer otherwise.
    void replayStarted();
    void replayFinished();

public slots:
    void undo();
    void redo();
    // Forgets the history without writing the file.
    void clear();

private:
    enum class Change : quint8 { Push = 'P', Undo = 'U', Redo = 'R' };

    void releaseLoaded();
    // Writes one change: appended to the file when it holds the stack's state
    // from before the change, else the whole history.
    void saveChange(Change kind, int position, bool dropped, const UndoCommand *command);
    bool append(const QByteArray &entry);
    // Applies the changes that follow the whole history in `bytes` from
    // `offset` to the loaded list; false when one of them is not whole.
    bool readChanges(const QByteArray &bytes, qint64 offset);

    QList<UndoCommand *> m_commands;
    QList<UndoCommand *> m_loaded;
    int m_index = -1;
    int m_savedIndex = -1;
    int m_limit;
    QString m_fileName;
    bool m_saveSuspended = false;
    // The size of the history file while it holds the stack's state, else -1
    // (the next change writes the whole history).
    qint64 m_fileSize = -1;
    // The size of its whole history, before the changes appended to it.
    qint64 m_wholeSize = 0;
};
