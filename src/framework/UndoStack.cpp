#include "UndoStack.h"

#include "AtomicFile.h"
#include "Checksum.h"
#include "FileContent.h"
#include "Logger.h"
#include "UndoCommand.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QtDebug>
#include <QtEndian>

#include <exception>
#include <memory>

namespace {

constexpr QDataStream::Version HistoryStreamVersion = QDataStream::Qt_5_6;

// A history is a few kilobytes per command; anything far larger is not one.
constexpr qint64 MaxHistorySize = 256 * 1024 * 1024;

// The tag that starts every change appended to a history.
constexpr quint32 ChangeTag = 0x42524831; // "BRH1"
// Tag, length, and the checksum after the bytes.
constexpr int ChangeFrame = 12;
// The changes may grow to half the whole history, and this much more, before
// the history is written whole again.
constexpr qint64 ChangesAllowance = 64 * 1024;

// Writes a command's class name and values; false (and logged) when the
// stream could not take them.
bool writeRecord(QDataStream &out, const UndoCommand *command)
{
    const QString className = QString::fromLatin1(command->metaObject()->className());
    out << className;
    command->write(&out);
    if (out.status() != QDataStream::Ok) {
        Logger() << "Problem saving undo for " << className;
        out.resetStatus();
        return false;
    }
    return true;
}

// Reads a command's class name and values; null (and logged) when no whole
// command of a known class follows.
std::unique_ptr<UndoCommand> readRecord(QDataStream &in, QObject *parent, const QString &fileName,
                                        int record)
{
    QString className;
    in >> className;
    if (in.status() != QDataStream::Ok) {
        Logger() << "Undo history damaged after record " << record << fileName;
        return nullptr;
    }
    std::unique_ptr<UndoCommand> command(UndoCommand::create(className.toLatin1(), parent));
    if (!command) {
        Logger() << "Couldn't create undocommand: " << className;
        return nullptr;
    }
    if (!command->read(&in)) {
        Logger() << "Undo history damaged in record " << record << className << fileName;
        return nullptr;
    }
    return command;
}

// Suspends writing of the history file for the lifetime of the guard.
class SaveSuspension
{
public:
    explicit SaveSuspension(bool &flag)
        : m_flag(flag)
        , m_previous(flag)
    {
        m_flag = true;
    }
    ~SaveSuspension() { m_flag = m_previous; }

private:
    bool &m_flag;
    bool m_previous;
};

} // namespace

UndoStack::UndoStack(QObject *parent, int limit)
    : QObject(parent)
    , m_limit(limit)
    , m_fileName(QStringLiteral("HISTORY.DAT"))
{
    Serializable::registerStreamTypes();
}

UndoStack::~UndoStack()
{
    clear();
    releaseLoaded();
}

void UndoStack::push(UndoCommand *command)
{
    if (!command)
        return;
    const int kept = m_index + 1;
    while (m_commands.size() > kept)
        m_commands.takeLast()->deleteLater();
    const bool dropped = m_limit < m_index;
    if (dropped) {
        m_commands.takeFirst()->deleteLater();
        --m_index;
    }
    m_commands.append(command);
    m_index = m_commands.size() - 1;
    command->redo();
    const QString text = command->text();
    emit lastAction(text);
    emit canUndo(text);
    emit cantRedo();
    saveChange(Change::Push, kept, dropped, command);
}

void UndoStack::undo()
{
    if (m_index < 0)
        return;
    UndoCommand *command = m_commands.at(m_index);
    command->undo();
    emit lastAction(tr("Undo: ") + command->text());
    if (m_index >= 1)
        emit canUndo(m_commands.at(m_index - 1)->text());
    else
        emit cantUndo();
    emit canRedo(command->text());
    --m_index;
    saveChange(Change::Undo, m_index + 1, false, command);
}

void UndoStack::redo()
{
    if (m_index >= m_commands.size() - 1)
        return;
    ++m_index;
    UndoCommand *command = m_commands.at(m_index);
    command->redo();
    emit lastAction(tr("Redo: ") + command->text());
    if (m_index < m_commands.size() - 1)
        emit canRedo(m_commands.at(m_index + 1)->text());
    else
        emit cantRedo();
    emit canUndo(command->text());
    saveChange(Change::Redo, m_index, false, command);
}

void UndoStack::clear()
{
    m_index = -1;
    for (UndoCommand *command : qAsConst(m_commands))
        command->deleteLater();
    m_commands.clear();
    // The file keeps the history; the stack no longer does.
    m_fileSize = -1;
    emit cantUndo();
    emit cantRedo();
}

void UndoStack::releaseLoaded()
{
    for (UndoCommand *command : qAsConst(m_loaded))
        command->deleteLater();
    m_loaded.clear();
}

void UndoStack::saveChange(Change kind, int position, bool dropped, const UndoCommand *command)
{
    if (m_saveSuspended)
        return;
    if (m_fileSize < 0) {
        save();
        return;
    }
    QByteArray entry;
    {
        QDataStream out(&entry, QIODevice::WriteOnly);
        out.setVersion(HistoryStreamVersion);
        out << ChangeTag << quint32(0) << quint8(kind) << qint32(position) << qint32(dropped ? 1 : 0);
        writeRecord(out, command);
    }
    // (The whole history fits a QByteArray, so a change that passes is at
    // most about half of what one holds, and its checksum fits after it.)
    if ((m_fileSize - m_wholeSize) + entry.size() > m_wholeSize / 2 + ChangesAllowance) {
        save();
        return;
    }
    qToBigEndian(quint32(entry.size() - 8), entry.data() + 4);
    const quint32 sum = checksum(entry.constData(), entry.size());
    entry.resize(entry.size() + 4);
    qToBigEndian(sum, entry.data() + entry.size() - 4);
    if (!append(entry))
        save();
}

bool UndoStack::append(const QByteArray &entry)
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    // Replaced or changed behind the stack's back: then it is written whole.
    if (file.size() != m_fileSize)
        return false;
    if (!AtomicFile::writeThrough(file, entry.constData(), entry.size())
        || !AtomicFile::sync(file)) {
        // What arrived of it is no whole change, and is cut off again; the
        // caller writes the whole history, and logs if that fails as well.
        file.resize(m_fileSize);
        m_fileSize = -1;
        return false;
    }
    m_fileSize += entry.size();
    return true;
}

bool UndoStack::save()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(HistoryStreamVersion);
        out << qint32(m_commands.size()) << qint32(m_index);
        for (const UndoCommand *command : qAsConst(m_commands))
            writeRecord(out, command);
    }
    QString error;
    if (!AtomicFile::save(m_fileName, bytes, &error)) {
        Logger() << "Problem saving undo history " << m_fileName << error;
        m_fileSize = -1;
        return false;
    }
    m_fileSize = m_wholeSize = bytes.size();
    return true;
}

bool UndoStack::readChanges(const QByteArray &bytes, qint64 offset)
{
    const char *data = bytes.constData();
    int change = 0;
    while (offset < bytes.size()) {
        const qint64 left = bytes.size() - offset;
        if (left < ChangeFrame || qFromBigEndian<quint32>(data + offset) != ChangeTag) {
            Logger() << "Undo history: change " << change << " not whole in " << m_fileName;
            return false;
        }
        const qint64 length = qFromBigEndian<quint32>(data + offset + 4);
        if (length > left - ChangeFrame
            || qFromBigEndian<quint32>(data + offset + 8 + length)
                != checksum(data + offset, 8 + length)) {
            Logger() << "Undo history: change " << change << " not whole in " << m_fileName;
            return false;
        }
        QDataStream in(QByteArray::fromRawData(data + offset + 8, int(length)));
        in.setVersion(HistoryStreamVersion);
        quint8 kind = 0;
        qint32 position = 0;
        qint32 dropped = 0;
        in >> kind >> position >> dropped;
        std::unique_ptr<UndoCommand> command = readRecord(in, parent(), m_fileName, change);
        if (!command)
            return false;
        const int size = m_loaded.size();
        switch (Change(kind)) {
        case Change::Push:
            if (position < 0 || position > size)
                return false;
            while (m_loaded.size() > position)
                delete m_loaded.takeLast();
            if (dropped && !m_loaded.isEmpty())
                delete m_loaded.takeFirst();
            m_loaded.append(command.release());
            m_savedIndex = m_loaded.size() - 1;
            break;
        case Change::Undo:
        case Change::Redo:
            if (position < 0 || position >= size)
                return false;
            delete m_loaded.at(position);
            m_loaded[position] = command.release();
            m_savedIndex = Change(kind) == Change::Undo ? position - 1 : position;
            break;
        default:
            Logger() << "Undo history: change " << change << " of an unknown kind in " << m_fileName;
            return false;
        }
        offset += ChangeFrame + length;
        ++change;
    }
    return true;
}

void UndoStack::load()
{
    releaseLoaded();
    m_fileSize = -1;
    const FileContent content = readFile(m_fileName, MaxHistorySize);
    if (!content.ok()) {
        if (content.status != FileContent::Missing)
            Logger() << "Undo history not read: " << m_fileName << content.reason();
        return;
    }
    QBuffer buffer;
    buffer.setData(content.bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(HistoryStreamVersion);
    try {
        qint32 count = 0;
        qint32 index = -1;
        in >> count >> index;
        if (in.status() != QDataStream::Ok) {
            Logger() << "Undo history unreadable: " << m_fileName;
        } else {
            m_savedIndex = index;
            bool whole = count >= 0;
            if (!whole)
                Logger() << "Undo history damaged, invalid count: " << m_fileName << count;
            // Every record takes bytes, so a damaged count ends at the end of the file.
            for (qint32 i = 0; i < count; ++i) {
                // Owned here until it is read whole, so a throw frees it too.
                std::unique_ptr<UndoCommand> command = readRecord(in, parent(), m_fileName, i);
                if (!command) {
                    whole = false;
                    break;
                }
                m_loaded.append(command.release());
            }
            // Only what follows a whole history can be read as its changes;
            // a file that holds all it says it holds is then in step.
            if (whole && readChanges(content.bytes, buffer.pos())) {
                m_fileSize = content.bytes.size();
                m_wholeSize = buffer.pos();
            }
        }
    } catch (const std::exception &exception) {
        qWarning() << exception.what();
        clear();
        releaseLoaded();
    } catch (...) {
        qWarning() << "Exception on loading undo history";
        clear();
        releaseLoaded();
    }
    emit undoHistory();
}

void UndoStack::restore()
{
    QList<UndoCommand *> pending;
    pending.swap(m_loaded);
    if (pending.isEmpty())
        return;
    const int loaded = pending.size();
    bool restored = false;
    {
        SaveSuspension suspension(m_saveSuspended);
        emit replayStarted();
        try {
            while (!pending.isEmpty())
                push(pending.takeFirst());
            // A saved index beyond what could be read means all of it was applied.
            const int target = qBound(-1, m_savedIndex, m_index);
            while (m_index != target && m_index >= 0)
                undo();
            restored = true;
        } catch (...) {
            Logger() << "UndoStack::restore: Exception on restoring previouse session";
            clear();
            for (UndoCommand *command : qAsConst(pending))
                command->deleteLater();
        }
        emit replayFinished();
    }
    // A file read whole holds what the replay rebuilt, unless the replay
    // could not rebuild all of it (more commands than the limit keeps, an
    // index beyond them): then it is written anew.
    if (restored && (m_fileSize < 0 || m_commands.size() != loaded || m_index != m_savedIndex))
        save();
}

void UndoStack::setFileName(const QString &name)
{
    if (name == m_fileName)
        return;
    {
        SaveSuspension suspension(m_saveSuspended);
        while (m_index >= 0)
            undo();
    }
    m_fileName = name;
    clear();
    load();
}
