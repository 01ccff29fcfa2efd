#include "UndoStack.h"

#include "AtomicFile.h"
#include "Logger.h"
#include "UndoCommand.h"

#include <QByteArray>
#include <QDataStream>
#include "FileContent.h"

#include <QtDebug>

#include <exception>
#include <memory>

namespace {

constexpr QDataStream::Version HistoryStreamVersion = QDataStream::Qt_5_6;

// A history is a few kilobytes per command; anything far larger is not one.
constexpr qint64 MaxHistorySize = 256 * 1024 * 1024;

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
    while (m_commands.size() > m_index + 1)
        m_commands.takeLast()->deleteLater();
    if (m_limit < m_index) {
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
    saveUnlessSuspended();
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
    saveUnlessSuspended();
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
    saveUnlessSuspended();
}

void UndoStack::clear()
{
    m_index = -1;
    for (UndoCommand *command : qAsConst(m_commands))
        command->deleteLater();
    m_commands.clear();
    emit cantUndo();
    emit cantRedo();
}

void UndoStack::releaseLoaded()
{
    for (UndoCommand *command : qAsConst(m_loaded))
        command->deleteLater();
    m_loaded.clear();
}

void UndoStack::saveUnlessSuspended()
{
    if (!m_saveSuspended)
        save();
}

bool UndoStack::save()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(HistoryStreamVersion);
        out << qint32(m_commands.size()) << qint32(m_index);
        for (const UndoCommand *command : qAsConst(m_commands)) {
            const QString className = QString::fromLatin1(command->metaObject()->className());
            out << className;
            command->write(&out);
            if (out.status() != QDataStream::Ok) {
                Logger() << "Problem saving undo for " << className;
                out.resetStatus();
            }
        }
    }
    QString error;
    if (!AtomicFile::save(m_fileName, bytes, &error)) {
        Logger() << "Problem saving undo history " << m_fileName << error;
        return false;
    }
    return true;
}

void UndoStack::load()
{
    releaseLoaded();
    const FileContent content = readFile(m_fileName, MaxHistorySize);
    if (!content.ok()) {
        if (content.status != FileContent::Missing)
            Logger() << "Undo history not read: " << m_fileName << content.reason();
        return;
    }
    QDataStream in(content.bytes);
    in.setVersion(HistoryStreamVersion);
    try {
        qint32 count = 0;
        qint32 index = -1;
        in >> count >> index;
        if (in.status() != QDataStream::Ok) {
            Logger() << "Undo history unreadable: " << m_fileName;
        } else {
            m_savedIndex = index;
            if (count < 0)
                Logger() << "Undo history damaged, invalid count: " << m_fileName << count;
            // Every record takes bytes, so a damaged count ends at the end of the file.
            for (qint32 i = 0; i < count; ++i) {
                QString className;
                in >> className;
                if (in.status() != QDataStream::Ok) {
                    Logger() << "Undo history damaged after record " << i << m_fileName;
                    break;
                }
                // Owned here until it is read whole, so a throw frees it too.
                std::unique_ptr<UndoCommand> command(
                    UndoCommand::create(className.toLatin1(), parent()));
                if (!command) {
                    Logger() << "Couldn't create undocommand: " << className;
                    break;
                }
                if (!command->read(&in)) {
                    Logger() << "Undo history damaged in record " << i << className << m_fileName;
                    break;
                }
                m_loaded.append(command.release());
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
    bool restored = false;
    {
        SaveSuspension suspension(m_saveSuspended);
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
    }
    if (restored)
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
