/*
 * Tests UndoStack together with the history file it keeps, from plain pushes to files that are
 * damaged, torn or written by another stack. Commands edit one shared grid, which init() empties,
 * so a replay can be judged by the rows it rebuilds. HistoryState reduces a live stack or a file
 * to identities and an index that can be compared, and HistoryWriter builds files byte by byte.
 * The write function of AtomicFile is replaced to count, slow down or fail writes. The program
 * also serves as its own child process, which edits a history until it is killed.
 */
#include "AtomicFile.h"
#include "KilledChild.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UndoCommand.h"
#include "UndoStack.h"
#include "UndoTestCommands.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QtTest>

#include <signal.h>

#include <memory>
#include <stdexcept>
#include <vector>

// The commands and the grid they edit are shared with the benchmark.
static TestGrid &grid = testGrid();

namespace {

// The first argument of a child process. The macro at the end of the file ties it to editLoop().
const char *const editLoopFlag = "--edit-loop";
// Used both for the child's stack and in nextEdit(), which predicts that stack. The two must
// agree, or the prediction drops the oldest command at another push than the stack does.
constexpr int EditLoopLimit = 20;

// What a history holds, by the identities of its rows' commands.
struct HistoryState
{
    // The identities run from the oldest command to the newest and include those that were undone
    // and can still be redone.
    QList<Guid> ids;
    // The position of the last command in effect; -1 means that none is.
    int index = -1;

    // Reads the identity by property name. A command without an "Id" property would count as 0, so
    // this suits histories made of AddRow commands.
    static HistoryState of(const UndoStack &stack)
    {
        HistoryState state;
        for (int i = 0; i < stack.count(); ++i)
            state.ids << stack.command(i)->property("Id").value<Guid>();
        state.index = stack.index();
        return state;
    }
    // Reads a file without replaying it: setFileName() loads the commands and restore() is left
    // out. The grid and the file stay as they are, so a test can call this while another stack is
    // still at work on the same file.
    static HistoryState loadedFrom(const QString &path)
    {
        UndoStack stack(nullptr, EditLoopLimit);
        stack.setFileName(path);
        HistoryState state;
        for (const UndoCommand *command : stack.loadedCommands())
            state.ids << command->property("Id").value<Guid>();
        state.index = stack.savedIndex();
        return state;
    }
    bool operator==(const HistoryState &other) const
    {
        return ids == other.ids && index == other.index;
    }
    // QCOMPARE can print texts but not this type, so tests compare the texts where a failure
    // should show both sides. Identities 1 and 4 with index 1 give "[1 4] at 1".
    QString text() const
    {
        QStringList numbers;
        for (Guid id : ids)
            numbers << QString::number(id);
        return QStringLiteral("[%1] at %2").arg(numbers.join(' ')).arg(index);
    }
};

// The edits of the loop below, drawn from `random`: mostly pushes, some
// undos and redos. Applied to the stack when there is one, and to `state` as
// the stack applies them.
void nextEdit(QRandomGenerator &random, HistoryState &state, UndoStack *stack)
{
    // One number is drawn per call, whatever the edit and whether or not there is a stack. The
    // parent relies on this to repeat the child's edits from the seed. Of the ten values, 0 to 5
    // push, 6 and 7 undo, 8 and 9 redo.
    const int draw = int(random.bounded(10));
    if (draw < 6) {
        // The new identity is one above the highest in the history, undone commands included, or 1
        // when it is empty. It depends on the state alone, so a restarted child and the parent's
        // model choose the same one. With 1, 2, 3 and index 0, the next is 4, although 2 and 3 are
        // dropped below.
        Guid next = 1;
        for (Guid id : qAsConst(state.ids))
            next = qMax(next, id + 1);
        // Long captions, so that the changes soon outgrow the history and
        // it is written whole again now and then.
        if (stack) {
            auto *command = new AddRow(next, next);
            command->setText(QStringLiteral("Add %1 ").arg(next) + QString(1500, QChar('x')));
            stack->push(command);
        }
        // A push discards what could have been redone, that is, whatever lies behind the index.
        while (state.ids.size() > state.index + 1)
            state.ids.removeLast();
        // The oldest command goes before the new one is added, and only when the index is already
        // above the limit. With a limit of 20, a full history has 22 commands and index 21; one is
        // removed, the index falls to 20, and the push brings back 22 and 21. The redo tail must
        // be cut first, as above.
        if (EditLoopLimit < state.index) {
            state.ids.removeFirst();
            --state.index;
        }
        state.ids << next;
        state.index = state.ids.size() - 1;
    } else if (draw < 8) {
        if (stack)
            stack->undo();
        // An undo with nothing in effect changes nothing, so the index stops at -1.
        state.index = qMax(-1, state.index - 1);
    } else {
        if (stack)
            stack->redo();
        // A redo at the newest command changes nothing either. Such edits still use up a draw and
        // are still reported as done.
        if (state.index < state.ids.size() - 1)
            ++state.index;
    }
}

// The child of the kill test: `argv[2]` the history file, `argv[3]` the seed
// of its edits. Replays the history, says so, then edits until it is killed,
// saying "done" after each edit.
int editLoop(int argc, char *argv[])
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    // Program name, flag, history file and seed make four arguments.
    if (argc < 4)
        return 2;
    // The file names its commands by class, so the class must be registered before restore(). The
    // child does not pass through initTestCase(), and its edits push AddRow alone.
    UndoCommand::registerType<AddRow>();
    // Every write goes out in small pieces, with a pause after each, so that
    // kills often fall into the middle of one.
    AtomicFile::setWriteFunction([](QFile &file, const char *data, qint64 length) {
        // At most 256 bytes are taken per call and their number is returned; the caller has to
        // come back for the rest. A caption of over 1500 characters thus needs many calls.
        const qint64 n = file.write(data, qMin<qint64>(length, 256));
        // Without the flush the bytes would wait in the buffer of QFile and vanish with the
        // process, so a kill would seldom leave half a change on disk.
        file.flush();
        QThread::usleep(20);
        return n;
    });
    UndoStack stack(nullptr, EditLoopLimit);
    stack.setFileName(QString::fromLocal8Bit(argv[2]));
    stack.restore();
    // Taken after the replay, so the edits go on from what the killed predecessor left in the
    // file.
    HistoryState state = HistoryState::of(stack);
    QRandomGenerator random(QByteArray(argv[3]).toUInt());
    QTextStream out(stdout);
    out << "restored" << Qt::endl;
    for (;;) {
        nextEdit(random, state, &stack);
        // No event loop runs in this process, so objects handed to deleteLater() would pile up for
        // as long as the child lives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Reported after the edit has returned, and flushed by endl. The lines the parent can read
        // therefore never run ahead of the edits, though a kill can fall between an edit and its
        // line.
        out << "done" << Qt::endl;
    }
}

} // namespace

// Each test works on real files in one temporary folder. Most follow the same course: edit through
// a stack, change or inspect the file, then load it with a second stack and compare the two.
class TestUndoStack : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests and data rows of a run, so a file left by one row is still there for the
    // next. Tests that need to begin without a history remove theirs first.
    QTemporaryDir m_dir;
    QStringList m_signals;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Records every signal of the stack as text, in emission order.
    void record(UndoStack &stack)
    {
        // The list belongs to the class, so entries from an earlier stack are dropped before
        // listening to this one.
        m_signals.clear();
        connect(&stack, &UndoStack::cantUndo, this, [this] { m_signals << "cantUndo"; });
        connect(&stack, &UndoStack::cantRedo, this, [this] { m_signals << "cantRedo"; });
        connect(&stack, &UndoStack::canUndo, this,
                [this](const QString &t) { m_signals << "canUndo:" + t; });
        connect(&stack, &UndoStack::canRedo, this,
                [this](const QString &t) { m_signals << "canRedo:" + t; });
        connect(&stack, &UndoStack::lastAction, this,
                [this](const QString &t) { m_signals << "lastAction:" + t; });
        connect(&stack, &UndoStack::undoHistory, this, [this] { m_signals << "undoHistory"; });
    }

    // Empties the list as it returns it, so each comparison covers the signals since the call
    // before.
    QStringList takeSignals()
    {
        QStringList taken;
        taken.swap(m_signals);
        return taken;
    }

    // A history file written record by record, for damaged and foreign files.
    struct HistoryWriter
    {
        QByteArray bytes;
        // Writes into `bytes` and takes its address, so it has to be declared after it.
        QDataStream out { &bytes, QIODevice::WriteOnly };
        // The header is two 32-bit numbers, 8 bytes in all. Neither is checked against the records
        // that follow, which lets a test claim a false count or index.
        HistoryWriter(qint32 count, qint32 index)
        {
            // The version fixes how texts and variants are encoded, so it must be set before the
            // first value is written.
            out.setVersion(QDataStream::Qt_5_6);
            out << count << index;
        }
        void record(const QString &className, const QVariantList &values)
        {
            // A record is the class name and then the bare values, with neither their number nor a
            // length. A reader that does not know the class therefore cannot tell where the next
            // record begins.
            out << className;
            for (const QVariant &v : values)
                out << v;
        }
        void addRow(Guid id, double amount)
        {
            // The order of the values matters, since nothing in the record names them: an empty
            // text, the caption, the identity, the amount.
            record("AddRow", { QString(), QStringLiteral("Add %1").arg(id), id, amount });
        }
    };

    // Counts the files written, not the calls: a file written in several pieces, or twice under
    // one name, counts once. The bytes still reach the disk.
    static int writesDuring(const std::function<void()> &work)
    {
        QSet<QString> files;
        AtomicFile::setWriteFunction([&files](QFile &file, const char *data, qint64 length) {
            files.insert(file.fileName());
            return file.write(data, length);
        });
        work();
        // The function refers to the local set, so it must be removed before this returns. A write
        // function that the caller had set is gone afterwards as well.
        AtomicFile::setWriteFunction(nullptr);
        return files.size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        UndoCommand::registerType<AddRow>();
        UndoCommand::registerType<SortRows>();
    }

    // Assigns to the shared grid itself, as `grid` is a reference. This also resets failOnRedo,
    // which one test sets.
    void init() { grid = TestGrid(); }
    // A failed check leaves a test at once, before it takes out its own write function. Without
    // this, the function would stay in place for the tests that follow.
    void cleanup() { AtomicFile::setWriteFunction(nullptr); }

    void startsEmptyWithTheHistoryFileName()
    {
        UndoStack stack(nullptr, 10);
        QCOMPARE(stack.fileName(), QString("HISTORY.DAT"));
        QCOMPARE(stack.index(), -1);
        QCOMPARE(stack.savedIndex(), -1);
        QCOMPARE(stack.count(), 0);
    }

    void pushUndoRedoEmitTheirSignals()
    {
        UndoStack stack(nullptr, 10);
        stack.setFileName(path("signals.dat"));
        record(stack);

        // On an empty stack both calls are silent; there is not even a "cantUndo".
        stack.undo();
        stack.redo();
        QCOMPARE(takeSignals(), QStringList());

        stack.push(new AddRow(1, 10));
        stack.push(new AddRow(2, 20));
        // push() also carries the command out, as the grid shows below. Each push announces the
        // action, then what can be undone, then that nothing can be redone.
        QCOMPARE(takeSignals(),
                 QStringList({ "lastAction:Add 1", "canUndo:Add 1", "cantRedo", "lastAction:Add 2",
                               "canUndo:Add 2", "cantRedo" }));
        QCOMPARE(grid.order, Order({ 1, 2 }));

        stack.undo();
        // canUndo names the command that the next undo would take back, and canRedo the one just
        // undone.
        QCOMPARE(takeSignals(),
                 QStringList({ "lastAction:Undo: Add 2", "canUndo:Add 1", "canRedo:Add 2" }));
        stack.undo();
        QCOMPARE(takeSignals(),
                 QStringList({ "lastAction:Undo: Add 1", "cantUndo", "canRedo:Add 1" }));
        QCOMPARE(stack.index(), -1);
        QVERIFY(grid.order.isEmpty());
        stack.undo();
        QCOMPARE(takeSignals(), QStringList());

        stack.redo();
        // After a redo the redo side is announced before the undo side, the reverse of the order
        // after an undo.
        QCOMPARE(takeSignals(),
                 QStringList({ "lastAction:Redo: Add 1", "canRedo:Add 2", "canUndo:Add 1" }));
        stack.redo();
        QCOMPARE(takeSignals(),
                 QStringList({ "lastAction:Redo: Add 2", "cantRedo", "canUndo:Add 2" }));
        stack.redo();
        QCOMPARE(takeSignals(), QStringList());
        QCOMPARE(grid.order, Order({ 1, 2 }));

        stack.clear();
        // Clearing is no action of its own, so there is no lastAction.
        QCOMPARE(takeSignals(), QStringList({ "cantUndo", "cantRedo" }));
        QCOMPARE(stack.count(), 0);
        QCOMPARE(stack.index(), -1);
    }

    void limitKeepsLimitPlusTwo_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("pushes");
        QTest::newRow("limit 0") << 0 << 7;
        QTest::newRow("limit 3, exactly filled") << 3 << 5;
        QTest::newRow("limit 3, overflowing") << 3 << 12;
    }
    void limitKeepsLimitPlusTwo()
    {
        QFETCH(int, limit);
        QFETCH(int, pushes);
        UndoStack stack(nullptr, limit);
        stack.setFileName(path("limit.dat"));
        for (int i = 1; i <= pushes; ++i)
            stack.push(new AddRow(Guid(i), i));
        // The limit is compared with the index before a push, which lets two more commands stay
        // than its number says. With limit 3 and 12 pushes, 8 to 12 remain: five commands, the
        // first being 12 - 3 - 1 = 8. With limit 0 and 7 pushes, 6 and 7 remain.
        QCOMPARE(stack.count(), limit + 2);
        QCOMPARE(stack.index(), limit + 1);
        // The oldest commands went first.
        QCOMPARE(HistoryState::of(stack).ids.first(), Guid(pushes - limit - 1));
        QCOMPARE(HistoryState::of(stack).ids.last(), Guid(pushes));
    }

    void pushDropsTheRedoTail()
    {
        UndoStack stack(nullptr, 10);
        stack.setFileName(path("tail.dat"));
        for (Guid id : { 1, 2, 3 })
            stack.push(new AddRow(id, 1));
        // Two undos leave command 1 in effect, so the push of 4 replaces 2 and 3.
        stack.undo();
        stack.undo();
        stack.push(new AddRow(4, 1));
        QCOMPARE(HistoryState::of(stack).ids, QList<Guid>({ 1, 4 }));
        QCOMPARE(stack.index(), 1);

        // Now everything is undone, and the push of 5 leaves nothing of the earlier history.
        stack.undo();
        stack.undo();
        stack.push(new AddRow(5, 1));
        QCOMPARE(HistoryState::of(stack).ids, QList<Guid>({ 5 }));
        QCOMPARE(stack.index(), 0);
        QCOMPARE(grid.order, Order({ 5 }));
    }

    void saveSwitchAndRestoreReproducesTheHistory()
    {
        const QString history = path("roundtrip.dat");
        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        auto *first = new AddRow(7, 1.5);
        first->setObjectName("first row");
        stack.push(first);
        stack.push(new AddRow(3, 2.25));
        stack.push(new AddRow(0xFFFFFFF0u, 1e-3)); // identities use all 32 bits
        stack.push(new SortRows({ 0xFFFFFFF0u, 3, 7 }));
        stack.push(new AddRow(9, 4));
        // Leaves one command to redo, so the file must keep an index, 3, that is not its last
        // command.
        stack.undo();
        // The file is already up to date here, because the undo has saved it.
        const QByteArray saved = fileBytes(history);
        const Order order = grid.order;
        const QMap<Guid, double> amounts = grid.amounts;

        record(stack);
        // Changing the file first takes back the commands in effect, which empties the grid. Had
        // those undos been saved, the old file would have lost its index of 3.
        const int writes = writesDuring([&] { stack.setFileName(path("elsewhere.dat")); });
        QCOMPARE(writes, 0); // undoing on the way out writes nothing
        QVERIFY(!QFile::exists(path("elsewhere.dat")));
        QVERIFY(grid.order.isEmpty());
        QCOMPARE(stack.count(), 0);
        QCOMPARE(fileBytes(history), saved);

        // Drops what the change of file announced, so that the next check sees the loading alone.
        takeSignals();
        stack.setFileName(history);
        QVERIFY(takeSignals().contains("undoHistory"));
        // Loaded commands wait apart from the stack until restore() carries them out; afterwards
        // loadedCount() is 0 again.
        QCOMPARE(stack.loadedCount(), 5);
        QCOMPARE(stack.savedIndex(), 3);

        // The file holds what the replay rebuilt already.
        QCOMPARE(writesDuring([&] { stack.restore(); }), 0);
        QCOMPARE(stack.loadedCount(), 0);
        QCOMPARE(stack.count(), 5);
        QCOMPARE(stack.index(), 3);
        // The replay runs the commands up to the index, so the row of the undone command 9 is not
        // in the grid yet.
        QCOMPARE(grid.order, order);
        QCOMPARE(grid.amounts, amounts);
        QCOMPARE(fileBytes(history), saved);

        const UndoCommand *c0 = stack.command(0);
        QCOMPARE(c0->metaObject()->className(), "AddRow");
        QCOMPARE(c0->objectName(), QString("first row"));
        QCOMPARE(c0->text(), QString("Add 7"));
        QCOMPARE(c0->property("Amount").toDouble(), 1.5);
        const UndoCommand *c3 = stack.command(3);
        QCOMPARE(c3->metaObject()->className(), "SortRows");
        QCOMPARE(c3->text(), QString("Sort"));
        // The command was made with the new order alone. The old one is the order in which the
        // rows had been pushed.
        QCOMPARE(c3->property("OldOrder").value<Order>(), Order({ 7, 3, 0xFFFFFFF0u }));
        QCOMPARE(c3->property("NewOrder").value<Order>(), Order({ 0xFFFFFFF0u, 3, 7 }));

        // The one redoable command survived too.
        stack.redo();
        QCOMPARE(grid.amounts.value(9), 4.0);
    }

    void clearDoesNotWriteTheFile()
    {
        const QString history = path("clear.dat");
        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        stack.push(new AddRow(1, 1));
        stack.push(new AddRow(2, 1));
        const QByteArray saved = fileBytes(history);
        // clear() empties the stack in memory and leaves the file behind it, unlike push, undo and
        // redo, which save.
        QCOMPARE(writesDuring([&] { stack.clear(); }), 0);
        QCOMPARE(fileBytes(history), saved);

        // Reading the file again brings the cleared commands back.
        UndoStack later(nullptr, 10);
        later.setFileName(history);
        QCOMPARE(later.loadedCount(), 2);
    }

    void missingAndEmptyHistories()
    {
        UndoStack stack(nullptr, 10);
        record(stack);
        stack.setFileName(path("nobody-yet.dat"));
        QVERIFY(!takeSignals().contains("undoHistory"));
        stack.restore();
        QCOMPARE(stack.index(), -1);
        // Neither naming a missing history nor restoring it creates the file.
        QVERIFY(!QFile::exists(path("nobody-yet.dat")));

        HistoryWriter empty(0, -1);
        QVERIFY(AtomicFile::save(path("empty.dat"), empty.bytes));
        stack.setFileName(path("empty.dat"));
        // A file that holds no commands still counts as a history and is announced, unlike a
        // missing one.
        QCOMPARE(takeSignals().filter("undoHistory").size(), 1);
        stack.restore();
        QCOMPARE(stack.count(), 0);
    }

    void damagedHistoryLoadsWhatPrecedesTheDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("index");

        HistoryWriter whole(3, 2);
        whole.addRow(1, 1);
        whole.addRow(2, 2);
        whole.addRow(3, 3);
        QTest::newRow("intact") << whole.bytes << 3 << 2;
        // The record of 3 ends in an 8-byte amount, so the cut makes that value unreadable. Two
        // commands remain, and the index of 2 comes down to 1.
        QTest::newRow("cut inside the third record")
            << whole.bytes.left(whole.bytes.size() - 3) << 2 << 1;
        // Six bytes hold the count but only half of the index.
        QTest::newRow("cut inside the header") << whole.bytes.left(6) << 0 << -1;

        HistoryWriter hugeCount(0x7FFFFFFF, 1);
        hugeCount.addRow(1, 1);
        hugeCount.addRow(2, 2);
        // The loading ends where the records end. The two that exist are kept, and nothing may be
        // set aside for the number claimed.
        QTest::newRow("count far beyond the records") << hugeCount.bytes << 2 << 1;

        HistoryWriter negative(-5, -1);
        negative.addRow(1, 1);
        QTest::newRow("negative count") << negative.bytes << 0 << -1;

        HistoryWriter unknown(3, 2);
        unknown.addRow(1, 1);
        // The record of 3 behind this one is intact but cannot be found, since a record does not
        // say how long it is. One command remains, and the index of 2 becomes 0.
        unknown.record("RemovedLongAgo", { QString(), "?", 5 });
        unknown.addRow(3, 3);
        QTest::newRow("unknown class") << unknown.bytes << 1 << 0;

        HistoryWriter notACommand(2, 1);
        notACommand.addRow(1, 1);
        // QString is known to Qt's type system, so finding the class name there is not enough: the
        // type must also be a command.
        notACommand.record("QString", { QString("x") });
        QTest::newRow("registered type that is no command") << notACommand.bytes << 1 << 0;

        HistoryWriter foreignValue(2, 0);
        foreignValue.addRow(1, 1);
        foreignValue.out << QString("AddRow");
        foreignValue.out << QVariant(QString()) << QVariant(QString("Add 2"));
        // A value of a type this program does not know.
        foreignValue.out << quint32(QMetaType::User) << qint8(0) << "NoSuchType<int>";
        QTest::newRow("value of an unknown type") << foreignValue.bytes << 1 << 0;

        // A command whose first value (declared a text) is stored as a list
        // of points of a count far beyond the file: 33 bytes in all.
        for (const quint32 count : { 0x7FFFFFFFu, 0xFFFFFFFFu }) {
            HistoryWriter points(1, 0);
            points.out << QString("AddRow") << quint32(QMetaType::QPolygonF) << qint8(0) << count;
            // The header takes 8 bytes, the class name 4 + 12, the type number 4, the null flag 1
            // and the count 4. This check shows that no point follows the count.
            QCOMPARE(points.bytes.size(), 33);
            QTest::newRow(qPrintable(QString("33 bytes, %1 points").arg(count, 0, 16)))
                << points.bytes << 0 << -1;
        }

        HistoryWriter otherType(2, 1);
        otherType.addRow(1, 1);
        // The identity is stored as the text "2". It is refused although it could be converted,
        // while integers of another width are accepted, as historyWithWideIdentitiesReadsBack()
        // shows.
        otherType.record("AddRow", { QString(), "Add 2", QString("2"), 2.0 });
        QTest::newRow("value of another type than declared") << otherType.bytes << 1 << 0;

        HistoryWriter longList(2, 1);
        longList.addRow(1, 1);
        longList.out << QString("SortRows") << QVariant(QString()) << QVariant(QString("Sort"));
        // A variant of a user type carries the type's name before its value. The list then claims
        // 0x40000000 identities and holds one; at 4 bytes each they would need 4 GiB.
        longList.out << quint32(QMetaType::User) << qint8(0)
                     << QMetaType::typeName(qMetaTypeId<Order>()) << quint32(0x40000000)
                     << quint32(1);
        QTest::newRow("list count beyond the file") << longList.bytes << 1 << 0;

        HistoryWriter longText(2, 1);
        longText.addRow(1, 1);
        // The length of a text counts bytes, and here no character follows it.
        longText.out << QString("AddRow") << quint32(QMetaType::QString) << qint8(0)
                     << quint32(0x7FFFFFFE);
        QTest::newRow("text length beyond the file") << longText.bytes << 1 << 0;

        HistoryWriter indexBelow(2, -7);
        indexBelow.addRow(1, 1);
        indexBelow.addRow(2, 2);
        // Both commands load, but the index is raised to -1, so none is in effect and both can be
        // redone.
        QTest::newRow("index below -1") << indexBelow.bytes << 2 << -1;
    }
    void damagedHistoryLoadsWhatPrecedesTheDamage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, loaded);
        QFETCH(int, index);
        const QString history = path("damaged.dat");
        QVERIFY(AtomicFile::save(history, bytes));

        UndoStack stack(nullptr, 10);
        stack.setFileName(history); // damage is logged, not thrown
        QCOMPARE(stack.loadedCount(), loaded);
        stack.restore();
        QCOMPARE(stack.count(), loaded);
        // Commands read before the damage keep the state they had when written.
        QCOMPARE(stack.index(), index);
        // Each command in effect has added one row, so the grid shows how far the replay went.
        QCOMPARE(grid.order.size(), index + 1);

        // The damage is not kept: the next change is not put after it.
        stack.push(new AddRow(99, 9));
        QCOMPARE(HistoryState::loadedFrom(history), HistoryState::of(stack));
    }

    void historyWithWideIdentitiesReadsBack()
    {
        // A build whose identity type was 64 bits wide wrote its identities
        // as 64-bit scalars and lists.
        HistoryWriter wide(3, 2);
        // Stored as a 64-bit number, which must become a 32-bit Guid on loading. The value fits,
        // so nothing is lost.
        wide.record("AddRow", { QString(), "Add 7", QVariant(qulonglong(7)), 1.0 });
        // unsigned long is a type of its own to QVariant, even where it is as wide as qulonglong,
        // so both have to be accepted.
        wide.record(
            "AddRow",
            { QString(), "Add big", QVariant::fromValue<unsigned long>(0xFFFFFFF0ul), 2.0 });
        // The two lists differ in their element type for the same reason.
        wide.record("SortRows",
                    { QString(), "Sort",
                      QVariant::fromValue(QList<qulonglong>({ 7, 0xFFFFFFF0ul })),
                      QVariant::fromValue(QList<unsigned long>({ 0xFFFFFFF0ul, 7 })) });
        const QString history = path("wide.dat");
        QVERIFY(AtomicFile::save(history, wide.bytes));

        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        QCOMPARE(stack.loadedCount(), 3);
        stack.restore();
        QCOMPARE(stack.index(), 2);
        QCOMPARE(grid.amounts.value(7), 1.0);
        QCOMPARE(grid.amounts.value(0xFFFFFFF0u), 2.0);
        QCOMPARE(grid.order, Order({ 0xFFFFFFF0u, 7 }));
        QCOMPARE(stack.command(2)->property("OldOrder").value<Order>(), Order({ 7, 0xFFFFFFF0u }));
    }

    void failedRestoreLeavesTheFileUntouched()
    {
        const QString history = path("fails.dat");
        {
            UndoStack stack(nullptr, 10);
            stack.setFileName(history);
            stack.push(new AddRow(1, 1));
            stack.push(new AddRow(2, 2));
            stack.push(new AddRow(3, 3));
        }
        const QByteArray saved = fileBytes(history);
        // The first stack's rows are removed before the replay. The reset has to come before
        // failOnRedo is set, since it would clear that too.
        grid = TestGrid();
        grid.failOnRedo = 2;

        // The expected warning is also a check: QtTest fails the test if it does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Exception on restoring"));
        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        QCOMPARE(writesDuring([&] { stack.restore(); }), 0);
        // A replay that breaks off keeps nothing, not even the commands that had succeeded. Since
        // the file is not written either, the history can still be read from it.
        QCOMPARE(stack.count(), 0);
        QCOMPARE(stack.index(), -1);
        QCOMPARE(stack.loadedCount(), 0);
        QCOMPARE(fileBytes(history), saved);
    }

    void unreadableHistoryIsLoggedAndLeavesTheStackEmpty()
    {
        // A folder where the history should be cannot be read as a file.
        const QString history = path("folder.dat");
        // The folder takes the name of the history file, so the file exists in name but cannot be
        // opened for reading.
        QVERIFY(QDir().mkpath(history));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Undo history not read: .*unreadable"));
        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        QCOMPARE(stack.loadedCount(), 0);
        QCOMPARE(stack.count(), 0);
    }

    void failedSaveKeepsThePreviousFile_data()
    {
        QTest::addColumn<qint64>("budget");
        QTest::newRow("nothing written") << qint64(0);
        QTest::newRow("a few bytes written") << qint64(7);
    }
    void failedSaveKeepsThePreviousFile()
    {
        QFETCH(qint64, budget);
        const QString history = path("full-disk.dat");
        QFile::remove(history);
        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        stack.push(new AddRow(1, 1));
        stack.push(new AddRow(2, 2));
        const QByteArray saved = fileBytes(history);

        // Every write of the change, appended or whole, fails after `budget` bytes.
        auto left = std::make_shared<qint64>(budget);
        AtomicFile::setWriteFunction([left](QFile &file, const char *data, qint64 length) {
            // With a budget of 7, the first call writes 7 bytes and reports so; the next has none
            // left and returns -1, the failure. With 0 the first call fails.
            const qint64 n = qMin(length, *left);
            *left -= n;
            return n > 0 ? file.write(data, n) : qint64(-1);
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Problem saving undo history"));
        stack.push(new AddRow(3, 3));
        AtomicFile::setWriteFunction(nullptr);
        QCOMPARE(stack.count(), 3); // the edit itself stands
        // The few bytes that did get out must be gone again, or the next change would follow them.
        QCOMPARE(fileBytes(history), saved);

        // The next change that can be written brings the file up to the stack.
        stack.undo();
        // The file must now hold all three commands with index 1. An undo recorded by itself would
        // not do, as the push of 3 before it was never saved.
        QCOMPARE(HistoryState::loadedFrom(history), HistoryState::of(stack));
    }

    // Each change is added to the end of the file, which keeps all it held;
    // read again, the file gives the stack's history.
    void aChangeIsAppendedToTheFile_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("change");
        // The letters stand for a push, an undo and a redo. The stack below has limit 3 and so
        // keeps five commands: the sixth push is the first to drop one.
        QTest::newRow("push") << "pp" << "p";
        QTest::newRow("undo") << "ppp" << "u";
        QTest::newRow("redo") << "pppuu" << "r";
        // Four pushes and three undos leave 1 in effect. The push of 5 gives "[1 5] at 1".
        QTest::newRow("push dropping the redo tail") << "ppppuuu" << "p";
        QTest::newRow("push dropping the oldest") << "pppppp" << "p";
        // Seven pushes leave 3 to 7, and the undo moves the index from 4 to 3.
        QTest::newRow("undo after the oldest went") << "ppppppp" << "u";
        QTest::newRow("redo of the last") << "pppu" << "r";
    }
    void aChangeIsAppendedToTheFile()
    {
        QFETCH(QString, before);
        QFETCH(QString, change);
        const QString history = path("appended.dat");
        QFile::remove(history);
        UndoStack stack(nullptr, 3);
        stack.setFileName(history);
        Guid next = 1;
        auto edit = [&](QChar c) {
            if (c == 'p')
                stack.push(new AddRow(next, next * 1.5)), ++next;
            else if (c == 'u')
                stack.undo();
            else
                stack.redo();
        };
        for (QChar c : before)
            edit(c);
        const QByteArray earlier = fileBytes(history);
        edit(change.at(0));
        const QByteArray later = fileBytes(history);
        QVERIFY(later.size() > earlier.size());
        // The old bytes must be a prefix of the new file, which rules out a rewrite that merely
        // became longer.
        QVERIFY(later.startsWith(earlier));
        const HistoryState live = HistoryState::of(stack);
        QCOMPARE(HistoryState::loadedFrom(history).text(), live.text());

        // Replayed, it edits the grid as the same history written whole does.
        grid = TestGrid();
        // Uses the same limit as the stack that wrote the file. With a smaller one the replay
        // would drop commands and have to write.
        UndoStack replay(nullptr, 3);
        replay.setFileName(history);
        QCOMPARE(writesDuring([&] { replay.restore(); }), 0);
        QCOMPARE(HistoryState::of(replay).text(), live.text());
        // A copy, not another reference, as the grid is emptied again before the second replay.
        const TestGrid fromChanges = grid;
        QVERIFY(stack.save());
        // Written whole, the file holds the present commands once, without the chain of changes
        // that led to them.
        QVERIFY(fileBytes(history).size() < later.size());
        grid = TestGrid();
        UndoStack whole(nullptr, 3);
        whole.setFileName(history);
        whole.restore();
        QCOMPARE(HistoryState::of(whole).text(), live.text());
        QCOMPARE(grid.order, fromChanges.order);
        QCOMPARE(grid.amounts, fromChanges.amounts);
    }

    // A change cut short (a kill while it was appended) or damaged counts for
    // nothing: the history is what the changes before it made. Replaying it
    // writes the file whole, so that the next change is read too.
    void aChangeNotWholeIsLeftOut_data()
    {
        QTest::addColumn<int>("cut");   // bytes taken from the end
        QTest::addColumn<int>("flip");  // byte from the end changed, or 0
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("index");
        // The file: the history with 1, then the pushes of 2 and 3, the undo of 3.
        QTest::newRow("whole") << 0 << 0 << QByteArray() << 3 << 1;
        QTest::newRow("last change cut by one byte") << 1 << 0 << QByteArray() << 3 << 2;
        // The undo before the stray tag is complete and still counts.
        QTest::newRow("a next change cut after its tag") << 0 << 0 << QByteArray("BRH1") << 3 << 1;
        QTest::newRow("checksum of the last change wrong") << 0 << 1 << QByteArray() << 3 << 2;
        QTest::newRow("last change with a wrong byte") << 0 << 9 << QByteArray() << 3 << 2;
        // The length is passed because a text of zero bytes would otherwise be taken as empty.
        QTest::newRow("bytes after the last change") << 0 << 0 << QByteArray("\0\0\0", 3) << 3 << 1;
        // Each change here takes 87 bytes.
        QTest::newRow("cut into the change before") << 100 << 0 << QByteArray() << 2 << 1;
    }
    void aChangeNotWholeIsLeftOut()
    {
        QFETCH(int, cut);
        QFETCH(int, flip);
        QFETCH(QByteArray, extra);
        QFETCH(int, loaded);
        QFETCH(int, index);
        const QString history = path("torn.dat");
        QFile::remove(history);
        {
            UndoStack stack(nullptr, 10);
            stack.setFileName(history);
            for (Guid id : { 1, 2, 3 })
                stack.push(new AddRow(id, id));
            stack.undo();
        }
        QByteArray bytes = fileBytes(history);
        // Cutting 100 bytes removes the undo and 13 bytes from the push of 3, so 1 and 2 remain
        // with index 1.
        bytes.chop(cut);
        // Counts back from the end, 1 being the last byte; 0 would point behind it and so means no
        // change. The exclusive or guarantees a different byte.
        if (flip)
            bytes[bytes.size() - flip] = char(bytes.at(bytes.size() - flip) ^ 0x20);
        bytes += extra;
        QVERIFY(AtomicFile::save(history, bytes));

        grid = TestGrid();
        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        QCOMPARE(stack.loadedCount(), loaded);
        QCOMPARE(stack.savedIndex(), index);
        const bool whole = cut == 0 && flip == 0 && extra.isEmpty();
        // An intact file is left alone. A file with a torn end is written once, or the push below
        // would be put behind bytes that end the reading.
        QCOMPARE(writesDuring([&] { stack.restore(); }), whole ? 0 : 1);
        QCOMPARE(stack.count(), loaded);
        QCOMPARE(stack.index(), index);
        QCOMPARE(grid.order.size(), index + 1);

        stack.push(new AddRow(9, 9));
        QCOMPARE(HistoryState::loadedFrom(history), HistoryState::of(stack));
    }

    // A file that another program wrote since is not appended to: the change
    // would follow a history it does not belong to. The file is written whole.
    void aFileWrittenByAnotherIsWrittenWhole()
    {
        const QString history = path("shared.dat");
        QFile::remove(history);
        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        stack.push(new AddRow(1, 1));
        stack.push(new AddRow(2, 2));
        {
            UndoStack other(nullptr, 10);
            other.setFileName(history);
            // The second stack takes over 1 and 2, then adds 5 and 6 to the file without the first
            // one knowing.
            other.restore();
            other.push(new AddRow(5, 5));
            other.push(new AddRow(6, 6));
        }
        stack.undo();
        QCOMPARE(HistoryState::loadedFrom(history).text(), HistoryState::of(stack).text());
        // The stack that writes last decides: its own history replaces the file, and 5 and 6 are
        // gone.
        QCOMPARE(HistoryState::loadedFrom(history).ids, QList<Guid>({ 1, 2 }));
    }

    // A history longer than the limit keeps, or with an index beyond its
    // commands, cannot stay as it is: the replay writes what it rebuilt.
    void aReplayThatDiffersFromTheFileWritesIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        HistoryWriter longer(6, 5);
        for (Guid id = 1; id <= 6; ++id)
            longer.addRow(id, id);
        // Limit 3 keeps five commands, so the replay of six drops 1 and ends with 2 to 6 and index
        // 4.
        QTest::newRow("longer than the limit keeps") << longer.bytes << 5 << 4;
        HistoryWriter beyond(2, 7);
        beyond.addRow(1, 1);
        beyond.addRow(2, 2);
        // An index of 7 with two commands is brought down to 1, the last of them.
        QTest::newRow("index beyond the commands") << beyond.bytes << 2 << 1;
    }
    void aReplayThatDiffersFromTheFileWritesIt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(int, index);
        const QString history = path("differs.dat");
        QVERIFY(AtomicFile::save(history, bytes));
        UndoStack stack(nullptr, 3);
        stack.setFileName(history);
        QCOMPARE(writesDuring([&] { stack.restore(); }), 1);
        QCOMPARE(stack.count(), count);
        QCOMPARE(stack.index(), index);
        // What was written must match the stack and not repeat the count or index found in the
        // file.
        QCOMPARE(HistoryState::loadedFrom(history), HistoryState::of(stack));
    }

    // Children edit a history until they are killed, at a random moment,
    // again and again; each next child replays what the last one left. After
    // each kill the file must hold the history after the child's last
    // reported edit or after the one it was making: never less, never a mix.
    // (Its writes go out in small pieces, so many kills tear a change.)
    void killedWhileEditing()
    {
        // One history with the succession of children that edit it. Four lanes run side by side,
        // so kills can be waited for together.
        struct Lane
        {
            QTemporaryDir dir;
            // Built from `dir`, which must therefore be declared before it.
            QString path = dir.filePath("HISTORY.DAT");
            QTemporaryDir childTemp; // a killed child never removes its isolated home
            // What the file should hold, carried from round to round. It starts empty with index
            // -1, like a child that finds no file.
            HistoryState state;
            quint32 seed = 0;
            // Declared last and so destroyed first, before the folders in which the process works
            // are removed.
            std::unique_ptr<QProcess> child;
        };
        std::vector<std::unique_ptr<Lane>> lanes;
        // Four lanes over ten rounds make the 40 kills named in the closing message.
        for (int i = 0; i < 4; ++i)
            lanes.push_back(std::make_unique<Lane>());
        QRandomGenerator random(QRandomGenerator::global()->generate());
        int torn = 0;
        for (int round = 0; round < 10; ++round) {
            for (auto &lane : lanes) {
                lane->seed = random.generate();
                lane->child = KilledChild::start(
                    lane->childTemp.path(), { editLoopFlag, lane->path, QString::number(lane->seed) });
            }
            for (auto &lane : lanes) {
                // Waiting for the first line puts the kill after the start and the replay. Reading
                // that line also takes it out of the output in which "done" is counted below.
                QVERIFY2(lane->child->waitForReadyRead(30000), "a child did not start editing");
                QCOMPARE(lane->child->readLine(), QByteArray("restored\n"));
            }
            for (auto &lane : lanes)
                KilledChild::killAfter(*lane->child, random.bounded(1000, 40000));
            // A check that fails inside a helper leaves only the helper, so the test must ask for
            // it and stop here.
            if (QTest::currentTestFailed())
                return;
            for (auto &lane : lanes) {
                KilledChild::waitForKill(*lane->child);
                // The line break is part of what is counted, so a report cut off in the middle
                // does not count.
                const int done = lane->child->readAllStandardOutput().count("done\n");
                // The same seed gives the same draws as in the child, so the edits can be repeated
                // on the model without a stack.
                QRandomGenerator edits(lane->seed);
                for (int i = 0; i < done; ++i)
                    nextEdit(edits, lane->state, nullptr);
                HistoryState oneMore = lane->state;
                // The child may have been killed after this edit was saved but before it was
                // reported. Both states are then right. They are equal when the edit changes
                // nothing, as an undo at -1.
                nextEdit(edits, oneMore, nullptr);
                HistoryState found;
                const QStringList warnings = TestEnvironment::warningsDuring(
                    [&] { found = HistoryState::loadedFrom(lane->path); });
                QVERIFY2(found == lane->state || found == oneMore,
                         qPrintable(QStringLiteral("after %1 edits: %2, not %3 or %4")
                                        .arg(done)
                                        .arg(found.text(), lane->state.text(), oneMore.text())));
                // The next child starts from what the file holds, so the model has to follow it.
                // Otherwise the error would show as a mismatch one round later.
                if (found == oneMore)
                    lane->state = oneMore;
                // A warning that a change was not whole shows that the kill fell into a write. The
                // number is reported but not required, since it depends on timing.
                torn += warnings.filter("not whole").isEmpty() ? 0 : 1;
            }
        }
        qDebug() << "kills that tore a change:" << torn << "of 40";
    }
};

// The one program runs the tests or, when started with the flag, the edit loop, so the child is
// built from the same code as the test that judges it.
BRELVIK_TEST_MAIN_WITH_HELPER(TestUndoStack, editLoopFlag, editLoop)
#include "tst_undostack.moc"
