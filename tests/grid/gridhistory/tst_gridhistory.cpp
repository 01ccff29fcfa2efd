/*
 * Checks that edits to a formula grid survive being written to an undo history file and replayed
 * into another grid. The replay tests push commands onto one grid's stack, then give a fresh grid
 * the same file: setFileName() loads the commands without applying them, and restore() replays
 * them up to the saved index. Other tests call redo and undo on commands directly, compare
 * streamed bytes, or build damaged files with the byte helpers at the top. The temporary directory
 * and the fake materials store are shared by the whole run, and the store is installed before the
 * first grid is made.
 */
#include "EditCell.h"
#include "FakeMaterialsStore.h"
#include "FormulaGridModel.h"
#include "LogCapture.h"
#include "ModelTexts.h"
#include "ModifyColumn.h"
#include "NewLines.h"
#include "RemoveRow.h"
#include "ServicePointers.h"
#include "SortMaterials.h"
#include "TestEnvironment.h"
#include "UndoStack.h"

#include <QDataStream>
#include <QFile>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Above 2^31: written zero-extended, it must come back unchanged.
constexpr RawMaterial::GUID RoseGuid = 0x90000001u;
// As unsigned numbers the guids sort Sandal (17), Rose (0x90000001), Vetiver (0xFFFFFFFE). The row
// order tests rely on this; a signed comparison would put Sandal last.
constexpr RawMaterial::GUID SandalGuid = 17u;
constexpr RawMaterial::GUID VetiverGuid = 0xFFFFFFFEu;
// Has to match the version the stack uses for its files, because the tests both decode those files
// and write files for the stack to load. The layout of a QVariant in a stream depends on this
// version.
constexpr QDataStream::Version HistoryVersion = QDataStream::Qt_5_6;

// A pair with amount 0.0 still makes an entry, which matters because a zero in a command's new
// data empties a cell while a missing key leaves it alone. If a key is repeated, the last pair
// wins.
FormulaValues amounts(std::initializer_list<std::pair<FormulaValues::Key, double>> pairs)
{
    FormulaValues values;
    for (const auto &pair : pairs)
        values[pair.first] = pair.second;
    return values;
}

// A file that can't be opened gives an empty array, the same as an empty file, so callers have to
// check the content to notice a failure.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper alone. The test is marked as failed, but its body
// carries on after the call.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets the history version before writing, so the bytes compare equal to what a history holds and
// can be read back with the same version.
template<class T> QByteArray streamed(const T &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(HistoryVersion);
    out << value;
    return bytes;
}

// Relies on QDataStream's default byte order, which is big endian: 2 becomes 00 00 00 02. Plain
// integers have the same layout in each stream version, so none is set.
QByteArray bigEndian32(quint32 n)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << n;
    return bytes;
}

QByteArray bigEndian64(quint64 n)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << n;
    return bytes;
}

// One command's record as the stack writes it: class name, then its properties.
QByteArray record(const UndoCommand &command)
{
    // The bytes carry no length or end mark, so records can be joined directly after a header to
    // form a history file.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(HistoryVersion);
    out << QString::fromLatin1(command.metaObject()->className());
    command.write(&out);
    return bytes;
}

// The index is the zero-based position of the last applied command, not a number of commands: (2,
// 1) describes two commands, both applied, and (1, 0) a single applied one.
QByteArray historyHeader(qint32 count, qint32 index)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(HistoryVersion);
    out << count << index;
    return bytes;
}

} // namespace

// Qt Test runs the slots in the order they are declared, with initTestCase() before them and
// cleanupTestCase() after. Every test makes its own grids, so only files and materials in the two
// members carry over from one test to the next.
class TestGridHistory : public QObject
{
    Q_OBJECT

private slots:
    // Runs before any grid exists. The service must point at the store by then, since the tests
    // expect rows to show names such as "Rose absolute", and the types are registered before a
    // history is written or read.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setRmService(&m_store);
        m_store.add(RoseGuid, QStringLiteral("Rose absolute"), 12.0);
        m_store.add(SandalGuid, QStringLiteral("Sandalwood"));
        m_store.add(VetiverGuid, QStringLiteral("Vetiver Haiti"), 0.5);
        FormulaGridModel::registerTypes();
    }
    // The service holds the address of a member of this object, so it is cleared while that member
    // is still alive.
    void cleanupTestCase() { setRmService(nullptr); }

    // Goes through the whole path once: push and undo in one grid, load in a second, restore, then
    // redo in both. The second grid has to match at the saved index and again one step later.
    void aHistoryRebuildsTheGridInASecondGrid()
    {
        const QString path = m_dir.filePath(QStringLiteral("roundtrip.dat"));
        FormulaGridModel first;
        first.undoStack()->setFileName(path);
        first.undoStack()->push(new ModifyColumn(QStringLiteral("Wizard created formula"), &first, 1,
                                                 amounts({ { RoseGuid, 12.5 }, { SandalGuid, 3.0 } })));
        // The push itself has written the file; no call to save() was needed.
        QVERIFY(QFile::exists(path));
        first.undoStack()->push(new ModifyColumn(QStringLiteral("Second"), &first, 2,
                                                 amounts({ { RoseGuid, 1.25 }, { VetiverGuid, 4.0 } })));
        first.undoStack()->push(new ModifyColumn(QStringLiteral("Third"), &first, 1,
                                                 amounts({ { RoseGuid, 0.0 }, { VetiverGuid, 2.0 } })));
        // Leaves three commands with index 1: "Third" is undone but still in the history, which is
        // why the second grid loads 3 commands and restores only two of them.
        first.undoStack()->undo();
        const int rose = first.rowOfGuid(RoseGuid);
        QVERIFY(rose >= 0);
        // Formula n is shown in view column n + 3, so formula 1 is column 4 and formula 2 is
        // column 5. Undoing "Third" brought back 12.5 in formula 1, and formula 2 kept its 1.25.
        QCOMPARE(first.index(rose, 4).data().toString(), QStringLiteral("12.5000"));
        QCOMPARE(first.index(rose, 5).data().toString(), QStringLiteral("1.2500"));

        FormulaGridModel second;
        second.undoStack()->setFileName(path);
        // The commands are already loaded here, before restore(), so their properties can be
        // checked while the grid is still unchanged.
        QCOMPARE(second.undoStack()->loadedCount(), 3);
        for (UndoCommand *command : second.undoStack()->loadedCommands()) {
            auto *loaded = qobject_cast<ModifyColumn *>(command);
            QVERIFY(loaded);
            // Loaded commands must be bound to the grid that loads them. The pointer to the first
            // grid can't come from the file.
            QCOMPARE(loaded->model(), &second);
            QCOMPARE(loaded->parent(), &second);
        }
        const auto *restored = qobject_cast<ModifyColumn *>(second.undoStack()->loadedCommands().at(1));
        QCOMPARE(restored->text(), QStringLiteral("Second"));
        QCOMPARE(restored->column(), 2);
        QCOMPARE(restored->newData(), amounts({ { RoseGuid, 1.25 }, { VetiverGuid, 4.0 } }));

        second.undoStack()->restore();
        QCOMPARE(second.undoStack()->index(), 1);
        QCOMPARE(cellTexts(second), cellTexts(first));
        QCOMPARE(second.material(second.rowOfGuid(RoseGuid)).Name.value(), QStringLiteral("Rose absolute"));

        first.undoStack()->redo();
        second.undoStack()->redo();
        QCOMPARE(cellTexts(second), cellTexts(first));
        // "Third" gives Rose an amount of 0.0 in formula 1, so after the redo its cell is empty
        // and doesn't show "0.0000".
        QVERIFY(second.index(second.rowOfGuid(RoseGuid), 4).data().toString().isEmpty());
    }

    // A session of edits, undos and redos goes into the file change by
    // change. A fresh grid replays it to the same formulas as the grid that
    // made them, and as a fresh grid does from the same history written
    // whole (the form earlier versions wrote and read).
    void aSessionReplaysTheSameFormulasAsTheHistoryWrittenWhole()
    {
        const QString path = m_dir.filePath(QStringLiteral("session.dat"));
        const RawMaterial::GUID guids[] = { RoseGuid, SandalGuid, VetiverGuid };
        FormulaGridModel first;
        first.undoStack()->setFileName(path);
        QByteArray start;
        for (int i = 0; i < 40; ++i) {
            FormulaValues values;
            for (int k = 0; k < 3; ++k) {
                // Leaves out one material in some edits and gives others a zero, so the session
                // both skips and empties cells. Edit 0 is Rose 0.0, Sandal 0.25, Vetiver 0.5; edit
                // 1 leaves out Vetiver, as (1 + 2) % 4 is 3.
                if ((i + k) % 4 != 3)
                    values[guids[k]] = (i * 7 + k * 3) % 5 == 0 ? 0.0 : 0.25 * ((i * 13 + k) % 37);
            }
            first.undoStack()->push(new ModifyColumn(QStringLiteral("Edit %1").arg(i), &first, 1 + i % 4, values));
            // Taken while the file holds a single command. As long as later changes are appended,
            // these bytes stay at its front.
            if (i == 0)
                start = readFile(path);
            // Two steps back after every fifth edit, so the next push is made with undone commands
            // still on the stack.
            if (i % 5 == 4) {
                first.undoStack()->undo();
                first.undoStack()->undo();
            }
            // Has something to redo only at i = 34, where the two undos above have just run. At 6,
            // 13, 20 and 27 it follows directly on a push, so it covers a redo with nothing to
            // redo.
            if (i % 7 == 6)
                first.undoStack()->redo();
        }
        // The last round, i = 39, already undid two commands, so the history now ends with three
        // undone ones. The final part of the test needs such a tail.
        first.undoStack()->undo();
        QVERIFY(readFile(path).startsWith(start)); // the changes were appended
        const QStringList formulas = cellTexts(first);

        FormulaGridModel second;
        second.undoStack()->setFileName(path);
        second.undoStack()->restore();
        QCOMPARE(second.undoStack()->count(), first.undoStack()->count());
        QCOMPARE(second.undoStack()->index(), first.undoStack()->index());
        QCOMPARE(cellTexts(second), formulas);

        QVERIFY(first.undoStack()->save());
        // Writing the history whole puts the present count at the front, so the old start is gone.
        // This also proves that start was not empty, because every array starts with an empty one
        // and the earlier check would then pass for nothing.
        QVERIFY(!readFile(path).startsWith(start));
        FormulaGridModel third;
        third.undoStack()->setFileName(path);
        third.undoStack()->restore();
        QCOMPARE(third.undoStack()->index(), first.undoStack()->index());
        QCOMPARE(cellTexts(third), formulas);

        // The redo tail replays alike.
        for (FormulaGridModel *grid : { &first, &second, &third })
            grid->undoStack()->redo();
        QCOMPARE(cellTexts(second), cellTexts(first));
        QCOMPARE(cellTexts(third), cellTexts(first));
    }

    // A command that adds rows adds them in the same order when it is
    // replayed, though the values read back are held in another order.
    void aReplayAddsTheRowsInTheSessionsOrder()
    {
        const QString path = m_dir.filePath(QStringLiteral("rows.dat"));
        FormulaGridModel first;
        first.undoStack()->setFileName(path);
        // Several formulas of new materials each, as the order differs for
        // some layouts of the values only.
        for (int formula = 0; formula < 10; ++formula) {
            FormulaValues values;
            const RawMaterial::GUID base = 5000 + 100 * formula;
            for (RawMaterial::GUID g = base; g < base + 40; ++g) {
                m_store.add(g, QStringLiteral("Material %1").arg(g));
                // Fills the map out of order without losing a key. 7919 % 40 is 39, which has no
                // common factor with 40, so the forty values of g give forty different keys: for
                // base 5000 they come as 5000, 5039, 5038 and so on.
                values[(g * 7919) % 40 + base] = 1.0 + double(g % 13);
            }
            first.undoStack()->push(new ModifyColumn(QStringLiteral("Wizard created formula"), &first,
                                                     1 + formula % 3, values));
        }
        first.undoStack()->push(new ModifyColumn(QStringLiteral("Second"), &first, 2,
                                                 amounts({ { RoseGuid, 2.0 }, { SandalGuid, 1.0 } })));
        // New rows go in by guid, whatever the order the values are held in.
        QVector<RawMaterial::GUID> added;
        for (const RawMaterial::GUID g : first.order()) {
            // order() also lists rows that hold no material, with guid 0. They are left out here
            // so that only added materials are counted.
            if (g != 0)
                added << g;
        }
        // Ten formulas of 40 new materials, plus Sandal and Rose from the last command.
        QCOMPARE(added.size(), 402);
        // Holds across formulas too, since each one starts 100 guids above the one before. The
        // last two rows are compared apart, because Sandal's guid 17 is lower than all of these.
        QVERIFY(std::is_sorted(added.begin(), added.begin() + 400));
        QCOMPARE(added.mid(400), QVector<RawMaterial::GUID>({ SandalGuid, RoseGuid }));

        FormulaGridModel second;
        second.undoStack()->setFileName(path);
        second.undoStack()->restore();
        QCOMPARE(second.order(), first.order());
        QCOMPARE(cellTexts(second), cellTexts(first));
    }

    // A replay holds back what commands write to the quantity cells and writes
    // each cell once: before rows are sorted or removed, and at its end. The
    // items themselves then hold what the session left in them, a command in
    // between reads what the ones before it wrote, and a view filtered by
    // a formula learns of the new figures without a change signal per cell.
    void aReplayWritesTheCellsOnceWithTheSessionsTexts()
    {
        const QString path = m_dir.filePath(QStringLiteral("held.dat"));
        FormulaGridModel first;
        first.undoStack()->setFileName(path);
        UndoStack *stack = first.undoStack();
        stack->push(new ModifyColumn(QStringLiteral("One"), &first, 1,
                                     amounts({ { RoseGuid, 12.5 }, { SandalGuid, 3.0 }, { VetiverGuid, 1.0 } })));
        // Overwrites the 3.0 that "One" gave Sandal in formula 1. In a replay this edit comes
        // while earlier amounts may still be held back, so the later write of held cells must not
        // bring the 3.0 back.
        stack->push(new EditCell(QStringLiteral("Edit"), &first, first.index(first.rowOfGuid(SandalGuid), 4),
                                 QStringLiteral("40.0000")));
        stack->push(new ModifyColumn(QStringLiteral("Two"), &first, 2,
                                     amounts({ { RoseGuid, 1.0 }, { VetiverGuid, 2.0 } })));
        stack->push(new SortMaterials(QStringLiteral("Sort"), &first, 4));
        stack->push(new RemoveRow(QStringLiteral("Remove"), &first, VetiverGuid));
        // Vetiver's row was removed by the command before, so this one has to add it again. It
        // also empties Rose in formula 1, which leaves Vetiver as the only material with 7.0000
        // there.
        stack->push(new ModifyColumn(QStringLiteral("Three"), &first, 1,
                                     amounts({ { RoseGuid, 0.0 }, { VetiverGuid, 7.0 } })));
        stack->push(new ModifyColumn(QStringLiteral("Four"), &first, 3, amounts({ { SandalGuid, 5.0 } })));
        // Takes back "Four", so of the seven commands the file keeps six applied, index 5, and one
        // to redo.
        stack->undo();
        QCOMPARE(first.index(first.rowOfGuid(SandalGuid), 4).data().toString(), QStringLiteral("40.0000"));

        FormulaGridModel second;
        QSortFilterProxyModel byFormula;
        // The filter is in place before the replay, so it starts with no match and has to be told
        // of changes by the model. Setting it up afterwards would read the finished cells and
        // prove nothing.
        byFormula.setSourceModel(&second);
        byFormula.setFilterKeyColumn(4);
        byFormula.setFilterRegularExpression(QStringLiteral("^7\\.0000$"));
        QSignalSpy changes(&second, &QAbstractItemModel::dataChanged);
        second.undoStack()->setFileName(path);
        second.undoStack()->restore();
        QCOMPARE(second.undoStack()->index(), stack->index());
        QCOMPARE(second.rowCount(), first.rowCount());
        for (int row = 0; row < first.rowCount(); ++row) {
            for (int column = 0; column < first.columnCount(); ++column) {
                // Compares the items themselves and not data(), so an amount still held back would
                // show up as a difference. A cell without an item counts as "-", which keeps a
                // missing item apart from an empty one.
                const QStandardItem *made = first.item(row, column);
                const QStandardItem *replayed = second.item(row, column);
                QCOMPARE(replayed ? replayed->text() : QStringLiteral("-"), made ? made->text() : QStringLiteral("-"));
            }
        }
        // At most one signal per command and one for the end of the replay: 8 for these seven
        // commands.
        QVERIFY2(changes.count() <= stack->count() + 1, qPrintable(QString::number(changes.count())));
        QCOMPARE(byFormula.rowCount(), 1);
        QCOMPARE(byFormula.index(0, 3).data().toString(), QStringLiteral("Vetiver Haiti"));

        // Undo and redo after the replay change the cells as in the session.
        stack->undo();
        // Both grids start at index 5 and end at 6 by different routes: this one goes 4, 5, 6 at
        // once, the first goes to 4 above and back up below. "Four" is then applied in both.
        second.undoStack()->undo();
        second.undoStack()->redo();
        second.undoStack()->redo();
        stack->redo();
        stack->redo();
        QCOMPARE(cellTexts(second), cellTexts(first));
        QCOMPARE(second.index(second.rowOfGuid(SandalGuid), 6).data().toString(), QStringLiteral("5.0000"));
    }

    // Changes the grid directly between push and undo to show which cells a command touches: undo
    // puts the column back as recorded, while redo changes only materials named in the new data.
    void redoWritesNewDataAndUndoRestoresExactlyOldData()
    {
        const QString path = m_dir.filePath(QStringLiteral("modify.dat"));
        FormulaGridModel grid;
        grid.undoStack()->setFileName(path);
        grid.addMaterial(RoseGuid);
        grid.addMaterial(SandalGuid);
        grid.setData(RoseGuid, 3, 5.0, false, true);
        grid.setData(SandalGuid, 3, 1.0, false, true);
        const QStringList before = cellTexts(grid);

        // Nothing to change: redo leaves the column, undo writes the recorded cells back.
        auto *nothing = new ModifyColumn(QStringLiteral("Nothing"), &grid, 3, FormulaValues());
        // The constructor records the column as it stands, so the command has to be made after the
        // cells are set.
        QCOMPARE(nothing->oldData(), amounts({ { RoseGuid, 5.0 }, { SandalGuid, 1.0 } }));
        grid.undoStack()->push(nothing);
        QCOMPARE(cellTexts(grid), before);
        // These direct changes are not recorded in the history, so the undo below still belongs to
        // "Nothing". It turns Rose's 9.0 back into 5.0 and empties Vetiver, which had no amount
        // when the command was made.
        grid.setData(RoseGuid, 3, 9.0, false, true);
        grid.addMaterial(VetiverGuid);
        grid.setData(VetiverGuid, 3, 2.0, false, true);
        grid.undoStack()->undo();
        QCOMPARE(grid.columnValues(3), amounts({ { RoseGuid, 5.0 }, { SandalGuid, 1.0 } }));

        // A 0 in NewData empties its cell; other materials keep theirs.
        grid.undoStack()->push(new ModifyColumn(QStringLiteral("Zero"), &grid, 3,
                                                amounts({ { RoseGuid, 0.0 }, { VetiverGuid, 6.0 } })));
        QCOMPARE(grid.columnValues(3), amounts({ { SandalGuid, 1.0 }, { VetiverGuid, 6.0 } }));

        // Undo adds no rows: a material whose row has gone is skipped.
        grid.removeRowOfGuid(SandalGuid);
        // Rose returns to 5.0 and Vetiver's 6.0 is emptied. Sandal's recorded 1.0 has no row to go
        // to, and it is dropped.
        grid.undoStack()->undo();
        QCOMPARE(grid.rowOfGuid(SandalGuid), -1);
        QCOMPARE(grid.columnValues(3), amounts({ { RoseGuid, 5.0 } }));
    }

    void theFirstConstructorLeavesTheDataToTheSubclass()
    {
        FormulaGridModel grid;
        grid.addMaterial(RoseGuid);
        grid.setData(RoseGuid, 1, 5.0, false, true);
        // Declared after the grid that is its parent, so it is destroyed first and removes itself
        // from the grid's children. In the reverse order the grid would try to delete an object on
        // the stack.
        ModifyColumn command(QStringLiteral("Caption"), &grid, 4);
        QCOMPARE(command.column(), 4);
        QVERIFY(command.oldData().isEmpty());
        QVERIFY(command.newData().isEmpty());
        QCOMPARE(command.parent(), &grid);
        QCOMPARE(command.model(), &grid);
    }

    // Covers the three ways a command comes into being: blank, as a copy that keeps model, parent
    // and data, and by class name, as the loader needs it.
    void defaultAndCopyConstructorsAndCreationByName()
    {
        const ModifyColumn blank;
        QVERIFY(blank.text().isEmpty());
        QVERIFY(!blank.model());
        QVERIFY(!blank.parent());
        QCOMPARE(blank.column(), 0);
        QVERIFY(blank.oldData().isEmpty() && blank.newData().isEmpty());

        FormulaGridModel grid;
        grid.addMaterial(SandalGuid);
        grid.setData(SandalGuid, 2, 4.0, false, true);
        const ModifyColumn original(QStringLiteral("Wizard created formula"), &grid, 2, amounts({ { RoseGuid, 1.0 } }));
        const ModifyColumn copy(original);
        QCOMPARE(copy.text(), original.text());
        QCOMPARE(copy.model(), &grid);
        QCOMPARE(copy.parent(), &grid);
        QCOMPARE(copy.column(), 2);
        QCOMPARE(copy.oldData(), amounts({ { SandalGuid, 4.0 } }));
        QCOMPARE(copy.newData(), amounts({ { RoseGuid, 1.0 } }));

        // The grid is the parent, yet the pointer may own the command too: it is destroyed before
        // the grid, and a deleted QObject leaves its parent's list.
        std::unique_ptr<UndoCommand> created(UndoCommand::create("ModifyColumn", &grid));
        QVERIFY(qobject_cast<ModifyColumn *>(created.get()));
        QCOMPARE(created->parent(), &grid);
        // create() returns null for these names. "QVector<int>" is a type name that Qt's meta-type
        // system can know, but it doesn't name a command.
        QVERIFY(!UndoCommand::create("FormulaCommand", &grid));
        QVERIFY(!UndoCommand::create("QVector<int>", &grid));
    }

    void anUnboundCommandChangesNothing()
    {
        FormulaGridModel grid;
        const QStringList before = cellTexts(grid);
        ModifyColumn command;
        // The column and data are valid, so the missing grid is the one reason for the command to
        // do nothing. Redo and undo log it once each, which makes the two messages expected below.
        command.setColumn(1);
        command.setNewData(amounts({ { RoseGuid, 1.0 } }));
        LogCapture log;
        command.redo();
        command.undo();
        QCOMPARE(log.containing("not bound").size(), 2);
        QCOMPARE(cellTexts(grid), before);
    }

    // Fixes the file layout: count, index, class name, then five variants in the order objectName,
    // text, column, old data, new data. Changing that order would make existing histories
    // unreadable.
    void aRecordHoldsItsPropertiesInOrder()
    {
        const QString path = m_dir.filePath(QStringLiteral("record.dat"));
        FormulaGridModel grid;
        grid.undoStack()->setFileName(path);
        grid.addMaterial(SandalGuid);
        grid.setData(SandalGuid, 5, 2.0, false, true);
        const FormulaValues newData = amounts({ { RoseGuid, 7.5 } });
        grid.undoStack()->push(new ModifyColumn(QStringLiteral("Wizard created formula"), &grid, 5, newData));

        const QByteArray bytes = readFile(path);
        QDataStream in(bytes);
        // Needed before the variants are read; with another version their bytes could be split up
        // differently.
        in.setVersion(HistoryVersion);
        qint32 count = 0, index = 0;
        QString className;
        in >> count >> index >> className;
        QCOMPARE(count, 1);
        QCOMPARE(index, 0);
        QCOMPARE(className, QStringLiteral("ModifyColumn"));
        QVariant objectName, text, column, oldData, data;
        in >> objectName >> text >> column >> oldData >> data;
        QCOMPARE(in.status(), QDataStream::Ok);
        // After a single push the file ends with the record, with nothing appended to it.
        QVERIFY(in.atEnd());
        QCOMPARE(objectName, QVariant(QString()));
        QCOMPARE(text, QVariant(QStringLiteral("Wizard created formula")));
        QCOMPARE(column, QVariant(5));
        // A variant of a custom type is stored under its type name, so this name is part of the
        // file format and has to stay as it is.
        QCOMPARE(oldData.typeName(), "FormulaValues");
        QCOMPARE(oldData.value<FormulaValues>(), amounts({ { SandalGuid, 2.0 } }));
        QCOMPARE(data.typeName(), "FormulaValues");
        QCOMPARE(data.value<FormulaValues>(), newData);
    }

    void newLinesStreamZeroExtended()
    {
        const NewLines lines { 5u, RoseGuid };
        // A 32-bit count, then 64 bits for each guid, 20 bytes in all. Rose must come out as 00 00
        // 00 00 90 00 00 01; treated as a signed number it would begin with FF FF FF FF.
        const QByteArray expected = bigEndian32(2) + bigEndian64(5) + bigEndian64(RoseGuid);
        QCOMPARE(streamed(lines), expected);

        // A wider identity keeps its low 32 bits.
        QByteArray wide = bigEndian32(2) + bigEndian64(0x100000007ull) + bigEndian64(RoseGuid);
        QDataStream in(wide);
        NewLines back;
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(back, (NewLines { 7u, RoseGuid }));

        // As a property variant it keeps its own name.
        const QByteArray variant = streamed(QVariant::fromValue(lines));
        QDataStream variantIn(variant);
        variantIn.setVersion(HistoryVersion);
        QVariant read;
        variantIn >> read;
        QCOMPARE(read.typeName(), "NewLines");
        QCOMPARE(read.value<NewLines>(), lines);
    }

    void aTruncatedListReadsAsEmpty()
    {
        // Announces three guids but holds two, so the stream runs out during the third. The list
        // starts with a 9 to show that neither old content nor the two guids already read remain
        // after a failed read.
        QByteArray bytes = bigEndian32(3) + bigEndian64(1) + bigEndian64(2);
        QDataStream in(bytes);
        NewLines lines { 9u };
        in >> lines;
        QVERIFY(in.status() != QDataStream::Ok);
        QVERIFY(lines.isEmpty());
    }

    void columnParamsStreamAsCountAndVariants()
    {
        ColumnParams params;
        params[0] = QStringLiteral("1 - ROS00001");
        params[2] = QStringLiteral("ROS00001");
        params[4] = true;
        params[5] = 100.0;
        const QByteArray bytes = streamed(params);
        // Four of the eight entries were set, and the count is still 8: the unset ones are written
        // as well, so positions need no keys in the stream.
        QCOMPARE(bytes.left(4), bigEndian32(8));
        QDataStream in(bytes);
        in.setVersion(HistoryVersion);
        ColumnParams back;
        in >> back;
        QCOMPARE(back, params);
        QVERIFY(in.atEnd());
    }

    void removeUnusedRowsLooksAtColumnsTwoToTen()
    {
        FormulaGridModel grid;
        grid.addMaterial(RoseGuid);
        grid.addMaterial(SandalGuid);
        grid.addMaterial(VetiverGuid);
        // Rose has an amount in column 1 alone, which doesn't save its row. Sandal in column 10
        // and Vetiver in column 2 sit at the two ends of the range that does.
        grid.setData(RoseGuid, 1, 3.0, false, true);
        grid.setData(SandalGuid, 10, 1.0, false, true);
        grid.setData(VetiverGuid, 2, 1.0, false, true);
        const int rows = grid.rowCount();
        // 4242 has no row in this grid and is passed over, so the row count drops by exactly one.
        removeUnusedRows(NewLines { RoseGuid, SandalGuid, VetiverGuid, 4242u }, &grid);
        QCOMPARE(grid.rowCount(), rows - 1);
        QCOMPARE(grid.rowOfGuid(RoseGuid), -1);
        QVERIFY(grid.rowOfGuid(SandalGuid) >= 0);
        QVERIFY(grid.rowOfGuid(VetiverGuid) >= 0);
    }

    // Each row names a kind of damage and the start of the message that loading must log for it
    // exactly once.
    void aDamagedHistoryLoadsWhatPrecedesTheDamage_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("logged");
        QTest::newRow("truncated record") << "truncated" << "Undo history damaged in record";
        QTest::newRow("names QVector<int>") << "vector" << "Couldn't create undocommand:";
        QTest::newRow("names an unknown class") << "unknown" << "Couldn't create undocommand:";
    }
    void aDamagedHistoryLoadsWhatPrecedesTheDamage()
    {
        QFETCH(QString, damage);
        QFETCH(QString, logged);
        const QString path = m_dir.filePath(QStringLiteral("damaged-%1.dat").arg(damage));
        FormulaGridModel source;
        const ModifyColumn intact(QStringLiteral("First"), &source, 1,
                                  amounts({ { RoseGuid, 2.0 }, { SandalGuid, 3.0 } }));
        const ModifyColumn lost(QStringLiteral("Second"), &source, 2, amounts({ { VetiverGuid, 9.0 } }));
        // The header promises two applied commands, but only one can be loaded, so both count and
        // index are too high for what follows.
        QByteArray bytes = historyHeader(2, 1) + record(intact);
        if (damage == QLatin1String("truncated")) {
            const QByteArray second = record(lost);
            // Six bytes short, the record ends inside its last property: the class name is good
            // and the command can be created, but not read to its end.
            bytes += second.left(second.size() - 6);
        } else {
            QByteArray tail;
            QDataStream out(&tail, QIODevice::WriteOnly);
            out.setVersion(HistoryVersion);
            // The stream itself is well formed here. It is the class name that stops the loading,
            // since no command can be made from it.
            out << QString(damage == QLatin1String("vector") ? "QVector<int>" : "EraseDisk")
                << QVariant(QString()) << QVariant(QStringLiteral("junk")) << QVariant::fromValue(QVector<int> { 1, 2 });
            bytes += tail;
        }
        writeFile(path, bytes);

        FormulaGridModel grid;
        // Has to exist before setFileName(), because the file is read and the damage logged during
        // that call.
        LogCapture log;
        grid.undoStack()->setFileName(path);
        QCOMPARE(log.containing(logged).size(), 1);
        QCOMPARE(grid.undoStack()->loadedCount(), 1);
        grid.undoStack()->restore();
        // Though the header's index of 1 points past the single loaded command, that command is
        // still applied, and Vetiver from the lost one gets no row.
        QCOMPARE(grid.undoStack()->count(), 1);
        QCOMPARE(grid.columnValues(1), amounts({ { RoseGuid, 2.0 }, { SandalGuid, 3.0 } }));
        QCOMPARE(grid.rowOfGuid(VetiverGuid), -1);

        // Still a working grid with a working history.
        grid.undoStack()->push(new ModifyColumn(QStringLiteral("After"), &grid, 3, amounts({ { VetiverGuid, 1.0 } })));
        QCOMPARE(grid.quantityAt(grid.rowOfGuid(VetiverGuid), 3), 1.0);
        grid.undoStack()->undo();
        // The second undo takes back the replayed "First", so a loaded command can be undone like
        // a new one.
        grid.undoStack()->undo();
        QVERIFY(grid.columnValues(1).isEmpty());
        FormulaGridModel again;
        again.undoStack()->setFileName(path);
        // The push after the damage left a file that loads fully. Both commands count although
        // they are undone.
        QCOMPARE(again.undoStack()->loadedCount(), 2);
    }

    void aCommandWithAnImpossibleColumnReplaysHarmlessly()
    {
        const QString path = m_dir.filePath(QStringLiteral("badcolumn.dat"));
        FormulaGridModel source;
        ModifyColumn bad(QStringLiteral("Bad"), &source, 1, amounts({ { RoseGuid, 2.0 } }));
        // Set after construction, so the constructor reads the old data from the valid column 1
        // and only the written record carries 99.
        bad.setColumn(99);
        writeFile(path, historyHeader(1, 0) + record(bad));

        FormulaGridModel grid;
        const QStringList before = cellTexts(grid);
        LogCapture log;
        grid.undoStack()->setFileName(path);
        grid.undoStack()->restore();
        // The command stays on the stack although it can't be applied, so it can still be undone
        // without changing the grid.
        QCOMPARE(grid.undoStack()->count(), 1);
        QVERIFY(!log.containing("invalid column number").isEmpty());
        grid.undoStack()->undo();
        QCOMPARE(cellTexts(grid), before);
    }

private:
    // Removed with its files when the test object is destroyed. All tests write here, so each
    // needs a file name of its own, or it would load another test's history.
    QTemporaryDir m_dir;
    // Materials added by one test stay for the later ones, such as the 400 from the row order
    // test, so no test should depend on the store holding just the first three.
    FakeMaterialsStore m_store;
};

BRELVIK_TEST_MAIN(TestGridHistory)
#include "tst_gridhistory.moc"
