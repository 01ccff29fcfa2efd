/*
 * Tests the journal that protects records written in place: the new records go into a file beside
 * the data file first, then to their places, and then the journal is removed. recover() replays a
 * complete journal and drops an incomplete one. Most tests reach the states in between by making
 * AtomicFile's write function fail for one file name, a hook shared by the whole process, so it
 * has to be reset before normal writes are expected again. The last test runs saveLoop() in child
 * processes, kills them at random moments, and lets checkAfterKill() judge what a fresh store then
 * finds.
 */
#include "AddressSpaceLimit.h"
#include "AtomicFile.h"
#include "KilledChild.h"
#include "KVFileRMService.h"
#include "MaterialRecord.h"
#include "MaterialsJournal.h"
#include "RawMaterial.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QtTest>

#include <signal.h>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int recordSize = MaterialRecord::Size;
// The first argument of a child process; the path and the mode follow it as `argv[2]` and
// `argv[3]`.
const char *const saveLoopFlag = "--save-loop";

QByteArray filled(char c)
{
    return QByteArray(recordSize, c);
}

// Makes the writes into the files of one name fail (all of them, or from a
// byte count on) while it lives.
struct FailingWrites
{
    // Compared with the name without its folder. A data file and its journal have different names,
    // so one can fail while the other is written.
    QString fileName;
    qint64 budget; // bytes that still go through before the writes fail

    FailingWrites(const QString &name, qint64 allowed = 0)
        : fileName(name)
        , budget(allowed)
    {
        // The function captures `this`, so the object must stay where it was created until its
        // destructor takes the function out again. Only one can be in use at a time, since a
        // second one replaces the first.
        AtomicFile::setWriteFunction([this](QFile &file, const char *data, qint64 length) -> qint64 {
            if (QFileInfo(file.fileName()).fileName() != fileName)
                return file.write(data, length);
            if (budget <= 0)
                return -1;
            // Writes the part that still fits and reports the short count, as a full disk would.
            // With a budget of 3000, a first write of 5120 bytes stores 3000, and the next call
            // returns -1.
            const qint64 n = file.write(data, qMin(length, budget));
            budget -= n;
            return n;
        });
    }
    // Goes back to the default function, not to one that was set before.
    ~FailingWrites() { AtomicFile::setWriteFunction(nullptr); }
};

// --- the crash test's materials --------------------------------------------
//
// Every save of the child writes a material whose texts all name one save
// counter, spread over the whole record, and whose UniqueRef holds a checksum
// of those texts: a record that mixes the bytes of two writes (or of a write
// and zero bytes) no longer matches its checksum.

const int crashRecords = 100;

// Covers the fields that stamp() fills, except UniqueRef, which holds the result. Both functions
// must keep to the same fields, or a mix in one left out would go unnoticed. The separator keeps
// text that moves from one field to the next from giving the same sum.
QString payloadChecksum(const RawMaterial &m)
{
    const QString texts = QStringList { m.Name, m.BriefDescription, m.OdourDescription,
                                        m.TherapyNotes, m.State, m.GNotes }
                              .join(QLatin1Char('|'));
    // The first 16 hex digits, so 64 of the 128 bits, which is plenty to notice a mixed record.
    return QString::fromLatin1(
        QCryptographicHash::hash(texts.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
}

// Slot 7 and counter 42 give the mark "7/42", which goes into five of the texts. UniqueRef must be
// set last, because its checksum reads the others.
void stamp(RawMaterial &m, qint64 slot, qint64 counter)
{
    const QString mark = QStringLiteral("%1/%2").arg(slot).arg(counter);
    m.Name = QStringLiteral("Crash %1").arg(mark);
    m.BriefDescription = QStringLiteral("brief %1").arg(mark);
    // Repeated so that the mark fills more of the record, and a write cut inside the text is seen.
    // The last space is trimmed, so the checksum does not depend on the record format keeping it.
    m.OdourDescription = QStringLiteral("odour %1 ").arg(mark).repeated(20).trimmed();
    m.TherapyNotes = QStringLiteral("notes %1 ").arg(mark).repeated(20).trimmed();
    m.State = QStringLiteral("state %1").arg(mark);
    // The counter alone, without the slot, because saveLoop() and checkAfterKill() read it back as
    // a number.
    m.GNotes = QString::number(counter);
    m.UniqueRef = payloadChecksum(m);
}

QByteArray crashRecord(qint64 slot, qint64 counter)
{
    RawMaterial m;
    m.Id = slot;
    m.CLass2 = "RM";
    stamp(m, slot, counter);
    // The buffer must have the full record size before encodeRecord() writes into it.
    QByteArray bytes(recordSize, '\0');
    encodeRecord(bytes.data(), m);
    return bytes;
}

// The save loop of the child: `argv[2]` the materials file, `argv[3]`
// "single" or "batch". Saves until it is killed, each save with a counter
// past every counter already in the file.
int saveLoop(int argc, char *argv[])
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    // The exit codes 2, for missing arguments, and 3, for a failed save, are the only ways out
    // besides being killed.
    if (argc < 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    const bool batch = qstrcmp(argv[3], "batch") == 0;
    KVFileRMService store(QString(), path, QString(), QString(), QString());
    const QList<RawMaterial> loaded = store.loadMaterials();
    // Starts from the highest counter in the file, so a child started after a kill goes on
    // counting and never writes an older value over a newer one. checkAfterKill() depends on this.
    qint64 counter = 0;
    for (const RawMaterial &m : store.allMaterials())
        counter = qMax(counter, m.GNotes.value().toLongLong());
    QTextStream out(stdout);
    // Tells the parent that loading is over and saving begins. Qt::endl also flushes; without that
    // the line could stay in the buffer and the parent would wait until its timeout.
    out << "loaded " << loaded.size() << Qt::endl;

    QRandomGenerator random(QRandomGenerator::global()->generate());
    for (;;) {
        ++counter;
        if (batch) {
            // All hundred records get the same counter before the one commit, so a file with two
            // different counters proves that a batch was written in part.
            store.beginSaveBatch();
            for (qint64 id = 1; id <= crashRecords; ++id) {
                // A reference into the store: stamp() changes the store's own material, which is
                // then saved.
                RawMaterial &m = store.materialById(id);
                stamp(m, id, counter);
                store.saveMaterial(m, false);
            }
            if (!store.commitSaveBatch())
                return 3;
        } else if (random.bounded(5) == 0) {
            // A new material at the end of the file.
            RawMaterial m;
            m.CLass2 = "RM";
            // The record number is not known yet, so the texts carry slot 0. That does no harm, as
            // the checksum covers whatever the texts say.
            stamp(m, 0, counter);
            if (!store.saveMaterial(m, false))
                return 3;
        } else {
            // bounded(100) gives 0 to 99, so the id is 1 to 100 and names one of the records the
            // file started with.
            const qint64 id = 1 + random.bounded(crashRecords);
            RawMaterial &m = store.materialById(id);
            stamp(m, id, counter);
            if (!store.saveMaterial(m, false))
                return 3;
        }
    }
}

} // namespace

class TestMaterialsJournal : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of the class, which is why freshFile() gives each file a new number.
    QTemporaryDir m_dir;

    QString freshFile(const QByteArray &content)
    {
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("data%1.DAT").arg(++n));
        writeBytes(path, content);
        return path;
    }

    // A complete journal beside `path` for `records`, left as a write in
    // place that failed leaves it; the file itself keeps its bytes.
    void leaveJournal(const QString &path, const std::vector<MaterialsJournal::Record> &records)
    {
        const QByteArray before = fileBytes(path);
        // Lives until the end of this helper, so the caller's next writes go through again. The
        // journal has another name and is written in full.
        FailingWrites fail(QFileInfo(path).fileName());
        QCOMPARE(MaterialsJournal::write(path, records), MaterialsJournal::Result::WriteFailed);
        QCOMPARE(fileBytes(path), before);
        QVERIFY(QFile::exists(MaterialsJournal::journalPath(path)));
    }

private slots:
    // A failing check returns from the test at once, perhaps with a write function still set. This
    // keeps it from reaching the next test.
    void cleanup() { AtomicFile::setWriteFunction(nullptr); }

    void writesRecordsInPlace_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::addColumn<QByteArray>("after");
        const QByteArray a = filled('a'), b = filled('b'), c = filled('c');
        const QByteArray x = filled('x'), y = filled('y'), zero = filled('\0');
        QTest::newRow("one record inside") << a + b + c << QList<qint64> { 2 } << a + x + c;
        QTest::newRow("first and last") << a + b + c << QList<qint64> { 1, 3 } << x + b + y;
        QTest::newRow("past the end") << a << QList<qint64> { 2 } << a + x;
        // Record 3 written into a file of one record: the skipped record 2 must read as zero
        // bytes.
        QTest::newRow("a gap past the end") << a << QList<qint64> { 3 } << a + zero + x;
        // The 100 bytes after record 1 are an incomplete record 2, and the new record covers them
        // completely.
        QTest::newRow("over a short tail") << a + QByteArray(100, 't') << QList<qint64> { 2 }
                                           << a + x;
        QTest::newRow("into a new file") << QByteArray() << QList<qint64> { 1, 2 } << x + y;
    }

    void writesRecordsInPlace()
    {
        QFETCH(QByteArray, before);
        QFETCH(QList<qint64>, numbers);
        QFETCH(QByteArray, after);
        QString path = freshFile(before);
        // An empty `before` stands for a file that does not exist, not for one of zero length.
        if (before.isEmpty())
            QFile::remove(path);
        std::vector<MaterialsJournal::Record> records;
        // One letter for each record in the order of writing, so a row can name two numbers at
        // most.
        const char fill[] = { 'x', 'y' };
        for (int i = 0; i < numbers.size(); ++i)
            records.push_back({ numbers.at(i), filled(fill[i]) });
        QCOMPARE(MaterialsJournal::write(path, records), MaterialsJournal::Result::Ok);
        QCOMPARE(fileBytes(path), after);
        QVERIFY(!QFile::exists(MaterialsJournal::journalPath(path)));
    }

    void refusesWhatCannotBeWritten_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("result");
        // Record numbers start at 1, so 0 and negative numbers have no place in the file. The
        // results travel as int, so the enum need not be registered as a meta type for the column.
        QTest::newRow("record 0") << qint64(0) << recordSize << int(MaterialsJournal::Result::SeekFailed);
        QTest::newRow("negative record") << qint64(-3) << recordSize << int(MaterialsJournal::Result::SeekFailed);
        QTest::newRow("empty record") << qint64(1) << 0 << int(MaterialsJournal::Result::SeekFailed);
        // The offset, (number - 1) times the record size, would overflow 64 bits here, so the
        // number must be refused before it is turned into a place in the file.
        QTest::newRow("record past any file") << std::numeric_limits<qint64>::max() << recordSize
                                              << int(MaterialsJournal::Result::SeekFailed);
    }

    void refusesWhatCannotBeWritten()
    {
        QFETCH(qint64, number);
        QFETCH(int, size);
        QFETCH(int, result);
        const QString path = freshFile(filled('a'));
        QCOMPARE(int(MaterialsJournal::write(path, { { number, QByteArray(size, 'x') } })), result);
        QCOMPARE(fileBytes(path), filled('a'));
        QVERIFY(!QFile::exists(MaterialsJournal::journalPath(path)));

        // Records of different sizes in one write.
        QCOMPARE(MaterialsJournal::write(path, { { 1, filled('x') }, { 2, QByteArray(10, 'y') } }),
                 MaterialsJournal::Result::SeekFailed);
        // Record 1 on its own could have been written. Its old bytes show that all records are
        // checked before the first one is stored.
        QCOMPARE(fileBytes(path), filled('a'));
    }

    void failedJournalChangesNothing_data()
    {
        QTest::addColumn<qint64>("allowed");
        QTest::addColumn<bool>("existing");
        QTest::newRow("nothing written") << qint64(0) << true;
        QTest::newRow("the header only") << qint64(12) << true;
        QTest::newRow("cut in a record") << qint64(3000) << true;
        // The two records take 5132 bytes each, so 12 + 10,264 = 10,276 bytes go through and just
        // the 4 closing bytes are missing.
        QTest::newRow("all but the checksum") << qint64(12 + 2 * (recordSize + 12)) << true;
        QTest::newRow("no file yet") << qint64(3000) << false;
    }

    void failedJournalChangesNothing()
    {
        QFETCH(qint64, allowed);
        QFETCH(bool, existing);
        // Record 1 lies inside this file and record 3 beyond it, so an early write would show as
        // changed bytes or as a longer file.
        const QString path = freshFile(filled('a') + filled('b'));
        if (!existing)
            QFile::remove(path);
        {
            FailingWrites fail(QFileInfo(MaterialsJournal::journalPath(path)).fileName(), allowed);
            QCOMPARE(MaterialsJournal::write(path, { { 1, filled('x') }, { 3, filled('y') } }),
                     MaterialsJournal::Result::JournalFailed);
        }
        // A failed write must not create the data file either.
        QCOMPARE(QFile::exists(path), existing);
        if (existing)
            QCOMPARE(fileBytes(path), filled('a') + filled('b'));
        QVERIFY(!QFile::exists(MaterialsJournal::journalPath(path)));
        // The part of the journal that was written is gone too, so there is nothing to settle
        // later.
        QCOMPARE(MaterialsJournal::recover(path), MaterialsJournal::Recovery::Nothing);
    }

    void completeJournalIsReplayedOnce()
    {
        const QString path = freshFile(filled('a') + filled('b'));
        const QString journal = MaterialsJournal::journalPath(path);
        // Record 2 replaces bytes and record 3 makes the file longer, so the replay is tested for
        // both.
        leaveJournal(path, { { 2, filled('x') }, { 3, filled('y') } });
        const QByteArray saved = fileBytes(journal);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The 2 records of the journal .* are now written into"));
        QCOMPARE(MaterialsJournal::recover(path), MaterialsJournal::Recovery::Replayed);
        QCOMPARE(fileBytes(path), filled('a') + filled('x') + filled('y'));
        QVERIFY(!QFile::exists(journal));
        QCOMPARE(MaterialsJournal::recover(path), MaterialsJournal::Recovery::Nothing);

        // A crash after the records were written but before the journal went:
        // the same journal again changes nothing.
        writeBytes(journal, saved);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("are now written into"));
        // Each record is written to a place given by its number, so replaying it twice gives the
        // same bytes.
        QCOMPARE(MaterialsJournal::recover(path), MaterialsJournal::Recovery::Replayed);
        QCOMPARE(fileBytes(path), filled('a') + filled('x') + filled('y'));
    }

    void tornJournalIsDropped_data()
    {
        QTest::addColumn<int>("cutAt");   // keep this many bytes (-1: all)
        QTest::addColumn<int>("flipAt");  // change this byte (-1: none)
        // The layout these rows count on: a header of 12 bytes with the record count at offset 8,
        // then for each record 8 bytes of number, its bytes and 4 more, and 4 closing bytes. Two
        // records give 12 + 2 * 5132 + 4 = 10,280.
        const int complete = 12 + 2 * (recordSize + 12) + 4;
        QTest::newRow("empty") << 0 << -1;
        QTest::newRow("part of the header") << 7 << -1;
        QTest::newRow("the header only") << 12 << -1;
        QTest::newRow("cut in the first record") << 12 + 8 + 1000 << -1;
        // The first record is whole here, but the header counts two, so the journal must be
        // dropped and not replayed in part.
        QTest::newRow("first record only") << 12 + recordSize + 12 << -1;
        QTest::newRow("without the last checksum") << complete - 4 << -1;
        QTest::newRow("one byte short") << complete - 1 << -1;
        QTest::newRow("a byte of the tag") << -1 << 0;
        QTest::newRow("the record count") << -1 << 8;
        QTest::newRow("a record number") << -1 << 12;
        QTest::newRow("a byte of the first record") << -1 << 12 + 8 + 4000;
        // 12 + 5132 + 8 + 1 = 5153, the second byte of the second record's content.
        QTest::newRow("a byte of the second record") << -1 << 12 + recordSize + 12 + 8 + 1;
        QTest::newRow("the last checksum") << -1 << complete - 2;
    }

    void tornJournalIsDropped()
    {
        QFETCH(int, cutAt);
        QFETCH(int, flipAt);
        const QString path = freshFile(filled('a') + filled('b'));
        const QString journal = MaterialsJournal::journalPath(path);
        leaveJournal(path, { { 1, filled('x') }, { 2, filled('y') } });
        QByteArray bytes = fileBytes(journal);
        if (cutAt >= 0)
            bytes.truncate(cutAt);
        // XOR with 0x10 turns one bit over, so the byte differs from the old one whatever it was.
        if (flipAt >= 0)
            bytes[flipAt] = char(bytes.at(flipAt) ^ 0x10);
        writeBytes(journal, bytes);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The journal .* is incomplete"));
        QCOMPARE(MaterialsJournal::recover(path), MaterialsJournal::Recovery::Dropped);
        QCOMPARE(fileBytes(path), filled('a') + filled('b'));
        QVERIFY(!QFile::exists(journal));
    }

    void journalLeftBehindIsSettledBeforeTheNextWrite()
    {
        const QString path = freshFile(filled('a'));
        leaveJournal(path, { { 2, filled('x') } });
        // The next write must not lose the records of the first.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("are now written into"));
        // The record left from the first write is put in place before the new write makes its own
        // journal, so the file ends up with both: 'y' as record 1 and 'x' as record 2.
        QCOMPARE(MaterialsJournal::write(path, { { 1, filled('y') } }), MaterialsJournal::Result::Ok);
        QCOMPARE(fileBytes(path), filled('y') + filled('x'));
        QVERIFY(!QFile::exists(MaterialsJournal::journalPath(path)));
    }

    void journalThatCannotBeSettledStopsTheNextWrite()
    {
        const QString path = freshFile(filled('a'));
        leaveJournal(path, { { 2, filled('x') } });
        // Still set during the next write, so replaying the old journal into the data file fails
        // again.
        FailingWrites fail(QFileInfo(path).fileName());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be written into .* kept"));
        // The write has to stop before it makes a journal of its own, because that would take the
        // place of the old one, the only copy of record 2.
        QCOMPARE(MaterialsJournal::write(path, { { 1, filled('y') } }),
                 MaterialsJournal::Result::OpenFailed);
        QCOMPARE(fileBytes(path), filled('a'));
        // The first journal is still there, whole.
        AtomicFile::setWriteFunction(nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("are now written into"));
        // The result holds 'x' but no 'y': the refused write left nothing behind to be replayed.
        QCOMPARE(MaterialsJournal::recover(path), MaterialsJournal::Recovery::Replayed);
        QCOMPARE(fileBytes(path), filled('a') + filled('x'));
    }

    void journalSizeIsNotCutShort_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("size");
        QTest::newRow("one record") << qint64(1) << qint64(12 + recordSize + 12 + 4);
        QTest::newRow("three records") << qint64(3) << qint64(12 + 3 * (recordSize + 12) + 4);
        // The smallest batch whose journal is past what an int can count.
        QTest::newRow("418,454 records") << qint64(418454) << qint64(2147505944);
        // 1,000,000 * 5132 + 16 bytes, which is past the range of an unsigned 32-bit count as
        // well.
        QTest::newRow("a million records") << qint64(1000000) << qint64(5132000016);
    }

    void journalSizeIsNotCutShort()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, size);
        QCOMPARE(MaterialsJournal::journalSize(recordSize, count), size);
        // The larger counts test the calculation alone; writing them here would need gigabytes of
        // disk.
        if (count > 3)
            return;
        // The journal on the disk has that size.
        const QString path = freshFile(filled('a'));
        std::vector<MaterialsJournal::Record> records;
        for (qint64 n = 1; n <= count; ++n)
            records.push_back({ n, filled('x') });
        leaveJournal(path, records);
        QCOMPARE(QFileInfo(MaterialsJournal::journalPath(path)).size(), size);
    }

    // A batch whose journal is larger than 2 GiB (a catalogue of some
    // 420,000 new materials) is journalled whole and written, and such a
    // journal left by an interrupted save is replayed, not dropped. The
    // records share a few byte arrays and a thousand record numbers, so the
    // test needs the disk for the journal only, and little memory.
    void journalLargerThanTwoGiB()
    {
        const qint64 count = 420000;
        // 420,000 * 5132 + 16 = 2,155,440,016 bytes, a little above the int limit of
        // 2,147,483,647.
        const qint64 journalBytes = MaterialsJournal::journalSize(recordSize, count);
        QVERIFY(journalBytes > std::numeric_limits<int>::max());
        // The extra GiB leaves room for the data files and for whatever else uses the disk
        // meanwhile.
        if (QStorageInfo(m_dir.path()).bytesAvailable() < journalBytes + (qint64(1) << 30))
            QSKIP("not enough free disk for a journal larger than 2 GiB");

        const int numbers = 1000;
        QList<QByteArray> contents;
        // Seven contents do not divide evenly into the 1000 record numbers, so two writes of the
        // same number in a row differ. A replay in the wrong order, or one that stops early, would
        // therefore show.
        for (char c : { 'p', 'q', 'r', 's', 't', 'u', 'v' })
            contents.append(filled(c));
        std::vector<MaterialsJournal::Record> records;
        records.reserve(size_t(count));
        for (qint64 k = 0; k < count; ++k)
            records.push_back({ k % numbers + 1, contents.at(int(k % contents.size())) });
        // The last write of each record number is the one that stands.
        QByteArray expected(numbers * recordSize, '\0');
        // The last 1000 writes cover each record number once. For example k = 419,999 is record
        // 1000 at offset 999 * 5120, with content 419,999 % 7 = 6, the letter 'v'.
        for (qint64 k = count - numbers; k < count; ++k)
            std::copy(records[size_t(k)].bytes.constBegin(), records[size_t(k)].bytes.constEnd(),
                      expected.begin() + int((k % numbers) * recordSize));

        // Far less than the journal: it is written and read a part at a time.
        AddressSpaceLimit limit(qint64(256) << 20);

        const QString path = freshFile(QByteArray());
        QCOMPARE(MaterialsJournal::write(path, records), MaterialsJournal::Result::Ok);
        QVERIFY(!QFile::exists(MaterialsJournal::journalPath(path)));
        QVERIFY(fileBytes(path) == expected);

        const QString left = freshFile(filled('a'));
        {
            // The inner block takes the failing function out before recover() has to write into
            // the same file.
            FailingWrites fail(QFileInfo(left).fileName());
            QCOMPARE(MaterialsJournal::write(left, records), MaterialsJournal::Result::WriteFailed);
        }
        // The full size shows that the journal was complete when the write into the data file
        // failed.
        QCOMPARE(QFileInfo(MaterialsJournal::journalPath(left)).size(), journalBytes);
        QVERIFY(fileBytes(left) == filled('a'));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("The 420000 records of the journal .* are now written into"));
        QCOMPARE(MaterialsJournal::recover(left), MaterialsJournal::Recovery::Replayed);
        QVERIFY(!QFile::exists(MaterialsJournal::journalPath(left)));
        QVERIFY(fileBytes(left) == expected);
        QFile::remove(path);
        QFile::remove(left);
    }

    // A child saves materials until it is killed, at a random moment, again
    // and again. After each kill a fresh store loads the file: every record
    // must be the whole bytes of one save, never older than what the last
    // load saw, and in batch mode all records must come from the same batch.
    // Five databases are saved into at once, each killed ten times.
    void killedWhileSaving_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("single saves") << false;
        QTest::newRow("batches of 100") << true;
    }

    void killedWhileSaving()
    {
        QFETCH(bool, batch);
        struct Lane
        {
            // Must come before `path`, whose initial value is made from it.
            QTemporaryDir dir;
            QString path = dir.filePath("USR1.DAT");
            // The temporary folder of the child: a killed child never removes
            // its isolated home, so it is made in here and goes with the lane.
            QTemporaryDir childTemp;
            // Kept over all rounds, so a record that goes back to an older save is noticed in any
            // later round.
            std::map<qint64, qint64> seen; // record number to the counter last seen there
            // Declared last and so destroyed first, before the folders the process works in.
            std::unique_ptr<QProcess> child;
        };
        std::vector<std::unique_ptr<Lane>> lanes;
        for (int i = 0; i < 5; ++i) {
            lanes.push_back(std::make_unique<Lane>());
            QByteArray bytes;
            // Every record starts with counter 0 and a valid checksum, so the first check can
            // judge records that no child has reached yet.
            for (int slot = 1; slot <= crashRecords; ++slot)
                bytes += crashRecord(slot, 0);
            writeBytes(lanes.back()->path, bytes);
        }

        QRandomGenerator random(QRandomGenerator::global()->generate());
        int journalsLeft = 0;
        for (int round = 0; round < 10; ++round) {
            // All children are started before the first one is waited for, so they load and save
            // side by side.
            for (auto &lane : lanes)
                lane->child = KilledChild::start(lane->childTemp.path(),
                                                 { saveLoopFlag, lane->path, batch ? "batch" : "single" });
            for (auto &lane : lanes) {
                // Waiting for the "loaded" line makes sure that the kill comes after loading.
                // Otherwise many kills would hit a child that has not saved anything.
                QVERIFY2(lane->child->waitForReadyRead(30000), "a child did not start saving");
                QVERIFY(lane->child->readLine().startsWith("loaded"));
            }
            for (auto &lane : lanes)
                KilledChild::killAfter(*lane->child, random.bounded(200, 20000));
            // A check that fails inside a helper ends the helper but not this loop, so the test
            // must ask for it and stop.
            if (QTest::currentTestFailed())
                return;
            for (auto &lane : lanes) {
                KilledChild::waitForKill(*lane->child);
                // Looked for before checkAfterKill(), whose load settles the journal and removes
                // it. The count is just reported, since where a kill lands is chance.
                if (QFile::exists(MaterialsJournal::journalPath(lane->path)))
                    ++journalsLeft;
                checkAfterKill(lane->path, batch, lane->seen);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        qDebug() << "kills that left a journal:" << journalsLeft << "of 50";
    }

private:
    void checkAfterKill(const QString &path, bool batch, std::map<qint64, qint64> &seen)
    {
        KVFileRMService store(QString(), path, QString(), QString(), QString());
        // Loading settles a journal the kill left behind, so the bytes read below are what a user
        // would get after a crash.
        store.loadMaterials();
        QVERIFY(!QFile::exists(MaterialsJournal::journalPath(path)));

        const QByteArray bytes = fileBytes(path);
        // A rest would mean that a record appended at the end was written in part.
        QCOMPARE(bytes.size() % recordSize, 0);
        QVERIFY(bytes.size() >= crashRecords * recordSize);
        QSet<qint64> counters;
        for (qint64 n = 1; n <= bytes.size() / recordSize; ++n) {
            // Record n starts at (n - 1) * 5120, so record 3 is at byte 10,240.
            const RawMaterial m = decodeRecord(bytes.constData() + (n - 1) * recordSize, n);
            QVERIFY2(m.isValid(), qPrintable(QStringLiteral("record %1").arg(n)));
            // The checksum is taken again from the decoded texts, so bytes from two saves in one
            // record no longer match it.
            QVERIFY2(m.UniqueRef.value() == payloadChecksum(m),
                     qPrintable(QStringLiteral("record %1 mixes two writes").arg(n)));
            const qint64 counter = m.GNotes.value().toLongLong();
            auto last = seen.find(n);
            // A record appended since the last round has no earlier counter and passes. For the
            // others an equal counter is fine, as the record may not have been saved again, but
            // after 41 a 40 means that a finished save was lost.
            QVERIFY2(last == seen.end() || counter >= last->second,
                     qPrintable(QStringLiteral("record %1 went back from %2 to %3")
                                    .arg(n)
                                    .arg(last == seen.end() ? 0 : last->second)
                                    .arg(counter)));
            seen[n] = counter;
            // Records appended by the child lie past the first hundred, and their Id is not
            // compared.
            if (n <= crashRecords)
                QCOMPARE(m.Id.value(), n);
            counters.insert(counter);
        }
        if (batch) {
            // Batch mode appends nothing, so the file must keep its 100 records, 512,000 bytes.
            QCOMPARE(bytes.size(), crashRecords * recordSize);
            QVERIFY2(counters.size() == 1, "a batch was written in part");
        }
    }
};

// Started with saveLoopFlag the program runs saveLoop() instead of the tests, so
// killedWhileSaving() needs no second executable for its children.
BRELVIK_TEST_MAIN_WITH_HELPER(TestMaterialsJournal, saveLoopFlag, saveLoop)
#include "tst_materialsjournal.moc"
