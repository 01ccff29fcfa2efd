#include "AtomicFile.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UndoCommand.h"
#include "UndoStack.h"
#include "UndoTestCommands.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

// The commands and the grid they edit are shared with the benchmark.
static TestGrid &grid = testGrid();

class TestUndoStack : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QStringList m_signals;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Records every signal of the stack as text, in emission order.
    void record(UndoStack &stack)
    {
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
        QDataStream out { &bytes, QIODevice::WriteOnly };
        HistoryWriter(qint32 count, qint32 index)
        {
            out.setVersion(QDataStream::Qt_5_6);
            out << count << index;
        }
        void record(const QString &className, const QVariantList &values)
        {
            out << className;
            for (const QVariant &v : values)
                out << v;
        }
        void addRow(Guid id, double amount)
        {
            record("AddRow", { QString(), QStringLiteral("Add %1").arg(id), id, amount });
        }
    };

    static int writesDuring(const std::function<void()> &work)
    {
        QSet<QString> files;
        AtomicFile::setWriteFunction([&files](QFile &file, const char *data, qint64 length) {
            files.insert(file.fileName());
            return file.write(data, length);
        });
        work();
        AtomicFile::setWriteFunction(nullptr);
        return files.size();
    }

    static QList<Guid> ids(const UndoStack &stack)
    {
        QList<Guid> result;
        for (int i = 0; i < stack.count(); ++i)
            result << stack.command(i)->property("Id").value<Guid>();
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        UndoCommand::registerType<AddRow>();
        UndoCommand::registerType<SortRows>();
    }

    void init() { grid = TestGrid(); }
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

        stack.undo();
        stack.redo();
        QCOMPARE(takeSignals(), QStringList());

        stack.push(new AddRow(1, 10));
        stack.push(new AddRow(2, 20));
        QCOMPARE(takeSignals(),
                 QStringList({ "lastAction:Add 1", "canUndo:Add 1", "cantRedo", "lastAction:Add 2",
                               "canUndo:Add 2", "cantRedo" }));
        QCOMPARE(grid.order, Order({ 1, 2 }));

        stack.undo();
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
        QCOMPARE(takeSignals(),
                 QStringList({ "lastAction:Redo: Add 1", "canRedo:Add 2", "canUndo:Add 1" }));
        stack.redo();
        QCOMPARE(takeSignals(),
                 QStringList({ "lastAction:Redo: Add 2", "cantRedo", "canUndo:Add 2" }));
        stack.redo();
        QCOMPARE(takeSignals(), QStringList());
        QCOMPARE(grid.order, Order({ 1, 2 }));

        stack.clear();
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
        QCOMPARE(stack.count(), limit + 2);
        QCOMPARE(stack.index(), limit + 1);
        // The oldest commands went first.
        QCOMPARE(ids(stack).first(), Guid(pushes - limit - 1));
        QCOMPARE(ids(stack).last(), Guid(pushes));
    }

    void pushDropsTheRedoTail()
    {
        UndoStack stack(nullptr, 10);
        stack.setFileName(path("tail.dat"));
        for (Guid id : { 1, 2, 3 })
            stack.push(new AddRow(id, 1));
        stack.undo();
        stack.undo();
        stack.push(new AddRow(4, 1));
        QCOMPARE(ids(stack), QList<Guid>({ 1, 4 }));
        QCOMPARE(stack.index(), 1);

        stack.undo();
        stack.undo();
        stack.push(new AddRow(5, 1));
        QCOMPARE(ids(stack), QList<Guid>({ 5 }));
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
        stack.undo();
        const QByteArray saved = fileBytes(history);
        const Order order = grid.order;
        const QMap<Guid, double> amounts = grid.amounts;

        record(stack);
        const int writes = writesDuring([&] { stack.setFileName(path("elsewhere.dat")); });
        QCOMPARE(writes, 0); // undoing on the way out writes nothing
        QVERIFY(!QFile::exists(path("elsewhere.dat")));
        QVERIFY(grid.order.isEmpty());
        QCOMPARE(stack.count(), 0);
        QCOMPARE(fileBytes(history), saved);

        takeSignals();
        stack.setFileName(history);
        QVERIFY(takeSignals().contains("undoHistory"));
        QCOMPARE(stack.loadedCount(), 5);
        QCOMPARE(stack.savedIndex(), 3);

        QCOMPARE(writesDuring([&] { stack.restore(); }), 1);
        QCOMPARE(stack.loadedCount(), 0);
        QCOMPARE(stack.count(), 5);
        QCOMPARE(stack.index(), 3);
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
        QVERIFY(!QFile::exists(path("nobody-yet.dat")));

        HistoryWriter empty(0, -1);
        QVERIFY(AtomicFile::save(path("empty.dat"), empty.bytes));
        stack.setFileName(path("empty.dat"));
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
        QTest::newRow("cut inside the third record")
            << whole.bytes.left(whole.bytes.size() - 3) << 2 << 1;
        QTest::newRow("cut inside the header") << whole.bytes.left(6) << 0 << -1;

        HistoryWriter hugeCount(0x7FFFFFFF, 1);
        hugeCount.addRow(1, 1);
        hugeCount.addRow(2, 2);
        QTest::newRow("count far beyond the records") << hugeCount.bytes << 2 << 1;

        HistoryWriter negative(-5, -1);
        negative.addRow(1, 1);
        QTest::newRow("negative count") << negative.bytes << 0 << -1;

        HistoryWriter unknown(3, 2);
        unknown.addRow(1, 1);
        unknown.record("RemovedLongAgo", { QString(), "?", 5 });
        unknown.addRow(3, 3);
        QTest::newRow("unknown class") << unknown.bytes << 1 << 0;

        HistoryWriter notACommand(2, 1);
        notACommand.addRow(1, 1);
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
            QCOMPARE(points.bytes.size(), 33);
            QTest::newRow(qPrintable(QString("33 bytes, %1 points").arg(count, 0, 16)))
                << points.bytes << 0 << -1;
        }

        HistoryWriter otherType(2, 1);
        otherType.addRow(1, 1);
        otherType.record("AddRow", { QString(), "Add 2", QString("2"), 2.0 });
        QTest::newRow("value of another type than declared") << otherType.bytes << 1 << 0;

        HistoryWriter longList(2, 1);
        longList.addRow(1, 1);
        longList.out << QString("SortRows") << QVariant(QString()) << QVariant(QString("Sort"));
        longList.out << quint32(QMetaType::User) << qint8(0)
                     << QMetaType::typeName(qMetaTypeId<Order>()) << quint32(0x40000000)
                     << quint32(1);
        QTest::newRow("list count beyond the file") << longList.bytes << 1 << 0;

        HistoryWriter longText(2, 1);
        longText.addRow(1, 1);
        longText.out << QString("AddRow") << quint32(QMetaType::QString) << qint8(0)
                     << quint32(0x7FFFFFFE);
        QTest::newRow("text length beyond the file") << longText.bytes << 1 << 0;

        HistoryWriter indexBelow(2, -7);
        indexBelow.addRow(1, 1);
        indexBelow.addRow(2, 2);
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
        QCOMPARE(grid.order.size(), index + 1);
    }

    void historyWithWideIdentitiesReadsBack()
    {
        // A build whose identity type was 64 bits wide wrote its identities
        // as 64-bit scalars and lists.
        HistoryWriter wide(3, 2);
        wide.record("AddRow", { QString(), "Add 7", QVariant(qulonglong(7)), 1.0 });
        wide.record(
            "AddRow",
            { QString(), "Add big", QVariant::fromValue<unsigned long>(0xFFFFFFF0ul), 2.0 });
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
        grid = TestGrid();
        grid.failOnRedo = 2;

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Exception on restoring"));
        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        QCOMPARE(writesDuring([&] { stack.restore(); }), 0);
        QCOMPARE(stack.count(), 0);
        QCOMPARE(stack.index(), -1);
        QCOMPARE(stack.loadedCount(), 0);
        QCOMPARE(fileBytes(history), saved);
    }

    void unreadableHistoryIsLoggedAndLeavesTheStackEmpty()
    {
        // A folder where the history should be cannot be read as a file.
        const QString history = path("folder.dat");
        QVERIFY(QDir().mkpath(history));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Undo history not read: .*unreadable"));
        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        QCOMPARE(stack.loadedCount(), 0);
        QCOMPARE(stack.count(), 0);
    }

    void failedSaveKeepsThePreviousFile()
    {
        const QString history = path("full-disk.dat");
        UndoStack stack(nullptr, 10);
        stack.setFileName(history);
        stack.push(new AddRow(1, 1));
        const QByteArray saved = fileBytes(history);

        AtomicFile::setWriteFunction([](QFile &, const char *, qint64) { return qint64(-1); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Problem saving undo history"));
        stack.push(new AddRow(2, 2));
        AtomicFile::setWriteFunction(nullptr);
        QCOMPARE(stack.count(), 2); // the edit itself stands
        QCOMPARE(fileBytes(history), saved);
    }
};

BRELVIK_TEST_MAIN(TestUndoStack)
#include "tst_undostack.moc"
