/*
 * Exercises KVFileRMService against real files in temporary folders: loading fixed-size material
 * records into the look-up indexes, saving them back through a journal, batches, numbering, holds
 * on writing and reading ahead. Copies of a RawMaterial share their values with the material the
 * store holds, so many tests edit a copy and expect the store to see it. A second store over the
 * same file is the usual way to check what reached the disk, as the first one answers from memory.
 * Write failures are produced by RewriteWatch, which replaces the process-wide write function of
 * AtomicFile while it lives.
 */
#include "AtomicFile.h"
#include "KVFileRMService.h"
#include "MaterialsJournal.h"
#include "MaterialRecord.h"
#include "RawMaterial.h"
#include "TestEnvironment.h"
#include "LegacyFiles.h"
#include "TestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <algorithm>
#include <sys/stat.h>
#include <functional>
#include <numeric>

namespace {

RawMaterial material(qint64 id, const QString &name, const QString &stockRef = QString(),
                     bool hidden = false)
{
    // Position and Private are left as RawMaterial sets them. The fixed creation date lies far in
    // the past, so a test can tell whether a save has stamped the material anew.
    RawMaterial m;
    m.Id = id;
    m.Name = name;
    m.StockRef6 = stockRef;
    m.Hidden = hidden;
    m.CLass2 = "RM";
    m.Synonyms = QStringLiteral("syn %1").arg(id);
    m.CreatedNow = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    return m;
}

QByteArray record(const RawMaterial &m)
{
    // Zeros fill the bytes that encodeRecord() does not write, so two encodings of equal values
    // can be compared byte by byte.
    QByteArray bytes(MaterialRecord::Size, '\0');
    encodeRecord(bytes.data(), m);
    return bytes;
}

// Record n of a materials file, decoded.
RawMaterial recordOf(const QString &path, qint64 n)
{
    // Records count from 1: record 2 starts at byte 5120. Past the end mid() gives fewer bytes
    // than a record, and the answer is then an empty material instead of a decoding of bytes that
    // are not there.
    const QByteArray bytes = fileBytes(path).mid(int((n - 1) * MaterialRecord::Size), MaterialRecord::Size);
    if (bytes.size() < MaterialRecord::Size)
        return RawMaterial();
    return decodeRecord(bytes.constData(), n);
}

QSet<qint64> idsOf(const QList<RawMaterial> &list)
{
    // A set hides duplicates, so tests that care about a material listed twice compare the size of
    // the list as well.
    QSet<qint64> ids;
    for (const RawMaterial &m : list)
        ids.insert(m.Id);
    return ids;
}

// Watches the writes of one materials file: its rewrites through the
// atomic-save helper (each rewrite writes its own temporary file), the
// journals written beside it and the writes into the file itself; makes the
// writes of the journal or of the file fail when told to.
struct RewriteWatch
{
    QString fileName;
    QString prefix;
    QSet<QString> temporaries;
    int journals = 0;
    int writesInPlace = 0;
    bool failJournal = false;
    qint64 journalBudget = 0; // bytes of a failing journal that still go through
    bool failFile = false;

    explicit RewriteWatch(const QString &name)
        : fileName(name)
        , prefix("." + name + ".")
    {
        // The function captures this object, so a watch must stay where it was built and end
        // before its name does anything else. There is one write function for the whole process: a
        // second watch would take the place of the first, and the end of either would bring back
        // the normal writing.
        AtomicFile::setWriteFunction([this](QFile &file, const char *data, qint64 length) -> qint64 {
            const QString written = QFileInfo(file.fileName()).fileName();
            if (written.startsWith(prefix)) {
                // Collected as a set of names, because one rewrite may write its temporary file in
                // several calls.
                temporaries.insert(file.fileName());
            } else if (written == fileName + ".journal") {
                // Counted at the first write of a journal, at position 0, so a journal written in
                // several pieces counts once. The count goes up before the failure below, so a
                // journal that could not be written is counted too.
                if (file.pos() == 0)
                    ++journals;
                if (failJournal) {
                    // With a budget of 3000 the first write passes on at most 3000 bytes and
                    // reports that number; once the budget is used up, each further write answers
                    // -1, as on a full disk. A budget of 0 fails at the first byte.
                    const qint64 n = journalBudget > 0 ? file.write(data, qMin(length, journalBudget)) : -1;
                    // A failed write gives -1, which must not raise the budget again.
                    journalBudget -= qMax<qint64>(n, 0);
                    return n;
                }
            } else if (written == fileName) {
                // Counted even when the write is made to fail, so a count of 0 proves that the
                // file was not even tried.
                ++writesInPlace;
                if (failFile)
                    return -1;
            }
            return file.write(data, length);
        });
    }
    // Puts the normal writing back. Tests close the scope of a failing watch before they save
    // again, as those saves have to succeed.
    ~RewriteWatch() { AtomicFile::setWriteFunction(nullptr); }
    int rewrites() const { return temporaries.size(); }
};

// The file's identity on the disk: a file replaced by another has a new one.
quint64 inodeOf(const QString &path)
{
    struct stat info {};
    // An answer of 0 stands for a file that cannot be examined.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// A database folder with a materials file of `records` numbered materials
// ("Material n", Id n) and a store pointed at it.
struct Database
{
    // The order of these members matters: the paths are made from the folder and the store from
    // the paths. They are destroyed in reverse, so the store is gone before its folder is removed.
    QTemporaryDir dir;
    QString materials = dir.filePath("USR1.DAT");
    QString ini = dir.filePath("ModifiedMaterials.ini");
    KVFileRMService store{ini, materials, "Backups", "BACKUP.DAT", "UpdateOptions.ini"};

    explicit Database(int records)
    {
        QByteArray bytes;
        // Id, record number and name number agree here, so tests can use one number for all three.
        // The stock reference is padded to five digits: material 7 gets "0RM00007".
        for (int n = 1; n <= records; ++n)
            bytes += record(material(n, QStringLiteral("Material %1").arg(n),
                                     QStringLiteral("0RM%1").arg(n, 5, 10, QLatin1Char('0'))));
        // With 0 records no file is made at all, which is not the same case as an empty file.
        if (records > 0)
            writeBytes(materials, bytes);
    }
};

// A materials file of 1,000 records, read in several chunks: "Material n"
// with Id n and stock reference "0RMn", every ninth hidden, record 500 a free
// slot and record 901 holding material 5 again (it wins every key). The Ids
// of the visible and the hidden ones are added to the sets given.
QByteArray largeFile(QSet<qint64> *visible = nullptr, QSet<qint64> *hidden = nullptr)
{
    QByteArray bytes;
    // Of the 1000 slots 111 are hidden, one is free and one repeats Id 5, which leaves 1000 - 111
    // - 1 - 1 = 887 visible Ids and 998 in all.
    for (int n = 1; n <= 1000; ++n) {
        if (n == 500) {
            bytes += QByteArray(MaterialRecord::Size, '\0');
            continue;
        }
        // No record holds Id 901, as its slot repeats material 5. Neither 5 nor 901 is a multiple
        // of 9, so both records of material 5 are visible.
        const qint64 id = n == 901 ? 5 : n;
        const bool isHidden = n % 9 == 0;
        bytes += record(material(id, QStringLiteral("Material %1").arg(id),
                                 QStringLiteral("0RM%1").arg(id), isHidden));
        // Picks the set for this record; a null pointer means the caller does not want that set.
        if (QSet<qint64> *ids = isHidden ? hidden : visible)
            ids->insert(id);
    }
    return bytes;
}

// The percentages a load reported: each above the one before, the last 100.
void compareRisingToHundred(const QSignalSpy &progress)
{
    // Starting from 0 means that the first signal must already be above 0, and that a load without
    // a signal fails the last comparison. A failure in here ends this helper but not the test that
    // called it; QtTest still counts the test as failed.
    double last = 0;
    for (const QList<QVariant> &signal : progress) {
        QVERIFY(signal.at(0).toDouble() > last);
        last = signal.at(0).toDouble();
    }
    QCOMPARE(last, 100.0);
}

} // namespace

class TestKVFileRMService : public QObject
{
    Q_OBJECT

private slots:
    void loadFillsEveryIndex()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.DAT");
        QByteArray bytes;
        bytes += record(material(1, "Rose", "0ZW00165*"));
        // The free slot keeps its number, so the material after it has Position 3 and not 2.
        bytes += QByteArray(MaterialRecord::Size, '\0'); // a free slot
        bytes += record(material(3, "Jasmine Absolute", "0JA00003", true));
        bytes += record(material(4, "Rose Oxide, laevo", "0RO00004"));
        bytes += record(material(100000, "My Vanilla", "0VA00005"));
        bytes += QByteArray(100, 'x'); // a short trailing record is ignored
        writeBytes(path, bytes);

        KVFileRMService store(dir.filePath("ModifiedMaterials.ini"), path, "Backups", "BACKUP.DAT",
                              "UpdateOptions.ini");
        const QList<RawMaterial> visible = store.loadMaterials();
        // The hidden material 3 is loaded but not returned: loadMaterials() answers with the
        // visible ones.
        QCOMPARE(idsOf(visible), (QSet<qint64>{1, 4, 100000}));
        QCOMPARE(idsOf(store.visibleMaterials()), (QSet<qint64>{1, 4, 100000}));
        QCOMPARE(idsOf(store.hiddenMaterials()), QSet<qint64>{3});
        QCOMPARE(idsOf(store.allMaterials()), (QSet<qint64>{1, 3, 4, 100000}));

        QCOMPARE(store.materialById(4).Position.value(), 4LL);
        QCOMPARE(store.materialById(3).Position.value(), 3LL);
        // Nothing set Private on this material, so the flag follows from its Id of 100000.
        QVERIFY(store.materialById(100000).Private);
        const RawMaterial rose = store.materialById(1);
        QCOMPARE(store.materialByGuid(rose.guid).Name.value(), QStringLiteral("Rose"));

        // Stock references: blanks and '*' do not matter.
        QCOMPARE(&store.materialByStockRef("  0ZW00165*"), &store.materialByStockRef("0ZW00165"));
        QCOMPARE(store.materialByStockRef("0ZW00165").Id.value(), 1LL);
        QCOMPARE(store.materialByStockRef("0JA00003").Id.value(), 3LL);

        // Names: " TM" and letter case do not matter; partial look-ups treat
        // hyphens as blanks and ignore commas.
        QCOMPARE(store.materialByName("Rose TM", false).Id.value(), 1LL);
        QCOMPARE(store.materialByName("ROSE", false).Id.value(), 1LL);
        QCOMPARE(store.materialByName("rose-oxide", true).Id.value(), 4LL);
        // A partial look-up may start in the middle of a name: without its comma "Rose Oxide,
        // laevo" contains "oxide laevo". The full look-up below needs the whole name, so "Rose Ox"
        // finds nothing.
        QCOMPARE(store.materialByName("oxide laevo", true).Id.value(), 4LL);
        QVERIFY(!store.materialByName("Rose Ox", false).isValid());
        QVERIFY(!store.materialByName("Patchouli", true).isValid());
    }

    void missesAnswerEmptyAndChangeNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        // The first column picks the look-up: 0 Id, 1 guid, 2 stock reference, 3 SKU, 4 whole
        // name, 5 partial name. Keys that become empty once blanks, stars or "TM" are taken off
        // must not match materials without such a key, nor match every name.
        QTest::newRow("absent Id") << 0 << "999";
        QTest::newRow("absent guid") << 1 << "12345";
        QTest::newRow("guid 0") << 1 << "0";
        QTest::newRow("absent stock reference") << 2 << "0XX99999";
        QTest::newRow("empty stock reference") << 2 << "";
        QTest::newRow("stock reference of stars and blanks") << 2 << " * ";
        QTest::newRow("absent SKU") << 3 << "SKU-9";
        QTest::newRow("empty SKU") << 3 << "*";
        QTest::newRow("absent name") << 4 << "Patchouli";
        QTest::newRow("empty name, partial") << 5 << "  ";
        QTest::newRow("only TM, partial") << 5 << " TM";
    }

    void missesAnswerEmptyAndChangeNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        Database db(3);
        db.store.loadMaterials();
        // The return type is written out so that the look-ups give a copy, which is then used like
        // one a caller would keep.
        const auto lookUp = [&]() -> RawMaterial {
            switch (kind) {
            case 0: return db.store.materialById(key.toLongLong());
            case 1: return db.store.materialByGuid(key.toUInt());
            case 2: return db.store.materialByStockRef(key);
            case 3: return db.store.materialBySku(key);
            case 4: return db.store.materialByName(key, false);
            default: return db.store.materialByName(key, true);
            }
        };
        // Because copies share their values, an empty material that the store kept and handed out
        // repeatedly would carry the text written below into the next miss.
        RawMaterial miss = lookUp();
        QVERIFY(!miss.isValid());
        QCOMPARE(miss.Name.value(), QString());
        // A caller that writes into the empty answer does not see it again.
        miss.Name = "scribbled";
        QCOMPARE(lookUp().Name.value(), QString());

        QCOMPARE(db.store.allMaterials().size(), 3);
        QCOMPARE(db.store.visibleMaterials().size(), 3);
        // The look-up answers with a reference to the held material, so this edit is what the next
        // line saves.
        db.store.materialById(3).Name = "Renamed in memory";
        QVERIFY(db.store.saveMaterial(db.store.materialById(3), false));
        // The loop file holds the number of records. Had a miss added a material, the save could
        // have brought the count above 3.
        QCOMPARE(fileBytes(QFileInfo(db.materials).absolutePath() + "/USR1LOOP.DAT"), QByteArray("3"));
    }

    void lookUpsFromSeveralThreads()
    {
        Database db(50);
        db.store.loadMaterials();
        QVector<int> rounds(8);
        // The eight rounds start at offsets 0 to 7, so the threads ask for different Ids at the
        // same moment.
        std::iota(rounds.begin(), rounds.end(), 0);
        // std::function states the result type, which blockingMapped() needs to know and a bare
        // lambda does not declare. Failures are counted because QVERIFY returns without a value
        // and cannot stand in a function that returns int.
        const std::function<int(const int &)> scan = [&db](const int &round) {
            int failures = 0;
            for (int i = 0; i < 2000; ++i) {
                // As 7 and 100 share no factor, 2000 steps meet each number from 0 to 99 twenty
                // times. Ids 1 to 50 exist, which makes 1000 hits and 1000 misses in a round.
                const qint64 id = (i * 7 + round) % 100; // half of them miss
                const RawMaterial m = db.store.materialById(id);
                if (m.isValid() != (id >= 1 && id <= 50))
                    ++failures;
                if (m.isValid() && qint64(m.Id) != id)
                    ++failures;
                if (db.store.materialByStockRef(QStringLiteral("0XX%1").arg(i)).isValid())
                    ++failures;
            }
            return failures;
        };
        const QVector<int> wrong = QtConcurrent::blockingMapped<QVector<int>>(rounds, scan);
        QCOMPARE(wrong, QVector<int>(8, 0));
        // A look-up that inserted an entry on a miss would show here, as the threads asked for
        // thousands of absent keys.
        QCOMPARE(db.store.allMaterials().size(), 50);
    }

    void progressIsReportedAboutAHundredTimes()
    {
        Database db(200); // 1,024,000 bytes: one signal every second record
        // The spy has to be connected before the load, since the signals are sent while the load
        // runs.
        QSignalSpy spy(&db.store, &KVFileRMService::progress);
        QCOMPARE(db.store.loadMaterials().size(), 200);
        QCOMPARE(spy.count(), 100);
        compareRisingToHundred(spy);
    }

    void laterRecordWinsEqualKeys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.DAT");
        // Id and stock reference are equal in both records but the names differ, so the keys end
        // up pointing at different records.
        writeBytes(path, record(material(7, "Rose", "0RS1")) + record(material(7, "Rose two", "0RS1")));
        KVFileRMService store("", path, "", "", "");
        store.loadMaterials();
        QCOMPARE(store.materialById(7).Position.value(), 2LL);
        QCOMPARE(store.materialByStockRef("0RS1").Position.value(), 2LL);
        // The first record loses its Id and stock reference to the second, but nothing else claims
        // its name, so the name still leads to record 1. The full list counts by Id and holds one
        // material.
        QCOMPARE(store.materialByName("Rose", false).Position.value(), 1LL);
        QCOMPARE(store.allMaterials().size(), 1);
    }

    // A file of many hundred records goes through the load in pieces; it must
    // come out as if read record by record.
    void largeFileLoadsAsIfRecordByRecord()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.DAT");
        QSet<qint64> visible, hidden;
        writeBytes(path, largeFile(&visible, &hidden));

        KVFileRMService store("", path, "", "", "");
        QSignalSpy spy(&store, &KVFileRMService::progress);
        const QList<RawMaterial> loaded = store.loadMaterials();
        QCOMPARE(idsOf(loaded), visible);
        // The set comparison above would not notice material 5 listed twice, once for record 5 and
        // once for record 901; the size does.
        QCOMPARE(loaded.size(), visible.size());
        QCOMPARE(idsOf(store.hiddenMaterials()), hidden);
        QCOMPARE(store.allMaterials().size(), visible.size() + hidden.size());

        // The numbers lie at both ends of the file, around multiples of 256, where a piece could
        // end, and around the free slot 500. Of them 513, 900 and 999 are hidden. Numbers 5 and
        // 901 are left out, as their records do not follow the pattern.
        for (qint64 n : { 1, 255, 256, 257, 499, 501, 512, 513, 768, 769, 900, 999, 1000 }) {
            const RawMaterial &m = store.materialById(n);
            QCOMPARE(m.Position.value(), n);
            QCOMPARE(m.Name.value(), QStringLiteral("Material %1").arg(n));
            QCOMPARE(m.Hidden.value(), n % 9 == 0);
            QCOMPARE(&store.materialByStockRef(QStringLiteral("0RM%1").arg(n)), &m);
        }
        // The Id of the free slot finds nothing, although the slot itself was counted in the
        // positions after it.
        QVERIFY(!store.materialById(500).isValid());
        QCOMPARE(store.materialById(5).Position.value(), 901LL);
        QCOMPARE(store.materialByStockRef("0RM5").Position.value(), 901LL);
        QCOMPARE(store.materialByName("Material 5", false).Position.value(), 901LL);

        QCOMPARE(spy.count(), 100); // 5,120,000 bytes: every tenth record
        compareRisingToHundred(spy);
    }

    void missingOrEmptyFileLoadsNothing()
    {
        QTemporaryDir dir;
        KVFileRMService store(dir.filePath("ModifiedMaterials.ini"), dir.filePath("USR1.DAT"), "", "", "");
        QVERIFY(store.loadMaterials().isEmpty());
        // The same store loads again, now with a file that exists but has no bytes.
        writeBytes(dir.filePath("USR1.DAT"), QByteArray());
        QVERIFY(store.loadMaterials().isEmpty());

        // A load that found nothing must still leave the store able to save. The new material
        // becomes record 1 and takes its record number as Id.
        RawMaterial m = material(0, "Bergamot");
        m.Position = -1;
        QVERIFY(store.saveMaterial(m, false));
        QCOMPARE(m.Position.value(), 1LL);
        QCOMPARE(m.Id.value(), 1LL);
        QCOMPARE(recordOf(dir.filePath("USR1.DAT"), 1).Name.value(), QStringLiteral("Bergamot"));
    }

    void newMaterialGoesAfterTheLastRecord()
    {
        Database db(10);
        db.store.loadMaterials();
        RawMaterial m = material(0, "Galbanum");
        // One second is taken off so that a time stored without its fraction still passes. The
        // material starts with a creation date in 2020, so the comparison below shows that saving
        // a new material stamps it.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(db.store.saveMaterial(m, true));

        // The save writes the record number and Id back into the caller's material; later saves of
        // it then go to the same record.
        QCOMPARE(m.Position.value(), 11LL);
        QCOMPARE(m.Id.value(), 11LL);
        QVERIFY(m.CreatedNow.value() >= before);
        QVERIFY(m.isValid());
        QCOMPARE(fileBytes(db.materials).size(), 11 * MaterialRecord::Size);
        const RawMaterial stored = recordOf(db.materials, 11);
        QCOMPARE(stored.Name.value(), QStringLiteral("Galbanum"));
        QCOMPARE(stored.Id.value(), 11LL);
        QCOMPARE(recordOf(db.materials, 10).Name.value(), QStringLiteral("Material 10"));

        // The loop file lies beside the materials file and holds the new number of records as
        // plain text.
        QCOMPARE(fileBytes(db.dir.filePath("USR1LOOP.DAT")), QByteArray("11"));
        QVERIFY(db.store.wasModified());
        QVERIFY(db.store.isMarkedModified(11));
        QVERIFY(!db.store.isMarkedModified(10));
        // The marks are keys in the ini file, named by Id, with the time of the change as their
        // value.
        const QString mark = QSettings(db.ini, QSettings::IniFormat).value("11").toString();
        QVERIFY(QDateTime::fromString(mark, "yyyyMMddhhmmss").isValid());

        // Both keys must reach the same held material, so saving has to enter the new material in
        // each index without a new load.
        QCOMPARE(&db.store.materialById(11), &db.store.materialByName("GALBANUM", false));
        QCOMPARE(db.store.visibleMaterials().size(), 11);
        db.store.setMarkedModified(11, false);
        QVERIFY(!db.store.isMarkedModified(11));

        // Marks that cannot be read (a value Qt's reader would die on)
        // protect every material from merges and updates, and stay as they are.
        appendBytes(db.ini, damagedSettingsLine());
        const QByteArray damaged = fileBytes(db.ini);
        QVERIFY(db.store.isMarkedModified(10));
        // Asks to clear a mark, yet the file must keep its bytes: writing it from a partial
        // reading would lose the marks that could not be read.
        db.store.setMarkedModified(10, false);
        QCOMPARE(fileBytes(db.ini), damaged);
    }

    void privateMaterialsCountFrom100000()
    {
        Database db(2);
        db.store.loadMaterials();
        RawMaterial a = material(0, "My accord");
        a.Private = true;
        RawMaterial b = material(0, "My base");
        b.Private = true;
        // Saved with false as second argument, which leaves both the marks and the modified state
        // of the store alone.
        QVERIFY(db.store.saveMaterial(a, false));
        QVERIFY(db.store.saveMaterial(b, false));
        QCOMPARE(a.Id.value(), 100000LL);
        QCOMPARE(b.Id.value(), 100001LL);
        // Private Ids come from their own counter, but the records still go one after another:
        // record 3 holds Id 100000.
        QCOMPARE(a.Position.value(), 3LL);
        QCOMPARE(b.Position.value(), 4LL);
        // The counter in the ini file is the next Id to give, not the last one given.
        QCOMPARE(QSettings(db.ini, QSettings::IniFormat).value("LastUsersMaterialId").toLongLong(), 100002LL);
        QVERIFY(!db.store.wasModified());

        // Another ini file has no counter yet, so counting starts at 100000. The store is not
        // loaded at this point, so the counter alone decides and Ids already in the materials file
        // do not matter.
        KVFileRMService fresh(db.dir.filePath("Other.ini"), db.materials, "", "", "");
        QCOMPARE(fresh.nextUserMaterialId(), 100000LL);
        QCOMPARE(fresh.nextUserMaterialId(), 100001LL);
        fresh.loadMaterials();
        // The flag was not passed on by the first store; it comes back from the file with the Id.
        QVERIFY(fresh.materialById(100001).Private);
    }

    void newIdsNeverCollide()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.DAT");
        const QString ini = dir.filePath("ModifiedMaterials.ini");
        // Four records with the Ids 1, 2, 5 and 100000: record numbers and Ids have drifted apart,
        // so the next record, number 5, meets an Id 5 that is already held by record 3.
        writeBytes(path, record(material(1, "One")) + record(material(2, "Two"))
                           + record(material(5, "Five")) + record(material(100000, "Own one")));
        KVFileRMService store(ini, path, "", "", "");
        store.loadMaterials();

        // An explicit Id held by another material; the record number 5 is
        // taken as an Id too, so the next free one is drawn.
        RawMaterial a = material(2, "Newcomer");
        // QtTest wants the expected message named before the call that prints it, and fails the
        // test if the message never comes. The pattern also checks which Id was chosen instead.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Id 2 is held by another material.*Id 6"));
        QVERIFY(store.saveMaterial(a, false));
        QCOMPARE(a.Position.value(), 5LL);
        QCOMPARE(a.Id.value(), 6LL);
        // The earlier owner keeps its Id; it is the newcomer that gets another.
        QCOMPARE(store.materialById(2).Name.value(), QStringLiteral("Two"));

        // The record number of a new material is held as an Id.
        RawMaterial b = material(0, "Second newcomer");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Id 6 is held by another material.*Id 7"));
        QVERIFY(store.saveMaterial(b, false));
        QCOMPARE(b.Position.value(), 6LL);
        QCOMPARE(b.Id.value(), 7LL);

        // A user counter that points at a taken Id moves past it.
        RawMaterial c = material(0, "Own two");
        c.Private = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Id 100000 is held by another material.*Id 100001"));
        QVERIFY(store.saveMaterial(c, false));
        QCOMPARE(c.Id.value(), 100001LL);
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("LastUsersMaterialId").toLongLong(), 100002LL);
        QCOMPARE(store.materialById(100000).Name.value(), QStringLiteral("Own one"));

        // Every record still reads back with its own Id.
        KVFileRMService reread("", path, "", "", "");
        // Had two records been written with one Id, the later would have displaced the earlier in
        // this load and the set would be short of seven Ids.
        reread.loadMaterials();
        QCOMPARE(idsOf(reread.allMaterials()), (QSet<qint64>{1, 2, 5, 6, 7, 100000, 100001}));
    }

    void idsThatDoNotFitAreRefused()
    {
        Database db(3);
        db.store.loadMaterials();
        const QByteArray before = fileBytes(db.materials);

        // An Id has room for six digits, so 999999 is the highest that can be stored. The check
        // comes before any write: file and indexes must be as they were.
        RawMaterial big = material(1000000, "Seven digits");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Id 1000000 does not fit"));
        QVERIFY(!db.store.saveMaterial(big, false));
        QCOMPARE(fileBytes(db.materials), before);
        QVERIFY(!db.store.materialById(1000000).isValid());

        // A reference to the held material, so the change of Id is made in the store itself.
        RawMaterial &existing = db.store.materialById(2);
        existing.Id = 1234567;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Id 1234567 does not fit"));
        QVERIFY(!db.store.saveMaterial(existing, false));
        QCOMPARE(fileBytes(db.materials), before);
        // Puts the Id back, or the held material would disagree with the key it is found under for
        // the rest of the test.
        existing.Id = 2;

        // The temporary QSettings writes its value when it is destroyed at the end of this
        // statement, so the store finds the counter in the file.
        QSettings(db.ini, QSettings::IniFormat).setValue("LastUsersMaterialId", 999999);
        RawMaterial last = material(0, "Last own");
        last.Private = true;
        QVERIFY(db.store.saveMaterial(last, false));
        QCOMPARE(last.Id.value(), 999999LL);
        RawMaterial over = material(0, "One too many");
        over.Private = true;
        // Handing out 999999 moved the counter to 1000000, which is refused without falling back
        // to a lower free Id.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Id 1000000 does not fit"));
        QVERIFY(!db.store.saveMaterial(over, false));
    }

    void hidingMovesBetweenLists()
    {
        Database db(3);
        db.store.loadMaterials();
        RawMaterial m = db.store.materialById(2);
        // The flag alone does not move the material; saving it does.
        m.Hidden = true;
        QVERIFY(db.store.saveMaterial(m, false));
        QCOMPARE(idsOf(db.store.visibleMaterials()), (QSet<qint64>{1, 3}));
        QCOMPARE(idsOf(db.store.hiddenMaterials()), QSet<qint64>{2});
        QCOMPARE(db.store.allMaterials().size(), 3);
        QVERIFY(recordOf(db.materials, 2).Hidden);
        // In bytes the second record starts at 2 * 5120 - 5120 = 5120, and its name field is
        // looked at from byte 66 on. A hidden material is stored with "$!" in front of its name,
        // here "$!Ma" for "Material 2".
        QCOMPARE(fileBytes(db.materials).mid(2 * MaterialRecord::Size - 5120 + 66, 4), QByteArray("$!Ma"));

        m.Hidden = false;
        QVERIFY(db.store.saveMaterial(m, false));
        QCOMPARE(idsOf(db.store.visibleMaterials()), (QSet<qint64>{1, 2, 3}));
        QVERIFY(db.store.hiddenMaterials().isEmpty());
    }

    void saveDoesNotReloadALoadedStore()
    {
        // Only hidden materials: the store is loaded all the same.
        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.DAT");
        // With each material hidden the visible list is empty, so an empty visible list cannot
        // serve as the sign that a store still has to be loaded.
        writeBytes(path, record(material(1, "One", "0A1", true)) + record(material(2, "Two", "0A2", true)));
        KVFileRMService store("", path, "", "", "");
        QVERIFY(store.loadMaterials().isEmpty());
        // Changed in memory but not saved. If the saves below loaded the file again, the name
        // would turn back to "Two".
        store.materialById(2).Name = "Unsaved change";
        RawMaterial &one = store.materialById(1);
        QVERIFY(store.saveMaterial(one, false));
        QVERIFY(store.saveMaterial(one, false));
        QCOMPARE(one.Name.value(), QStringLiteral("One"));
        QCOMPARE(store.materialById(2).Name.value(), QStringLiteral("Unsaved change"));
    }

    void renameKeepsTheOldName()
    {
        Database db(8);
        db.store.loadMaterials();
        // Taken before the rename; its members share their values with the held materials.
        const QList<RawMaterial> before = db.store.visibleMaterials();
        QVERIFY(db.store.renameMaterial(7, "New name"));
        // Lists handed out before and after show the material under its new name.
        for (const QList<RawMaterial> &list : {before, db.store.visibleMaterials()}) {
            QCOMPARE(list.size(), 8);
            // Looked up by Id, so the check does not depend on the order of the list.
            const auto renamed = std::find_if(list.begin(), list.end(),
                                              [](const RawMaterial &m) { return m.Id == 7; });
            QVERIFY(renamed != list.end());
            QCOMPARE(renamed->Name.value(), QStringLiteral("New name"));
        }
        const RawMaterial m = db.store.materialById(7);
        QCOMPARE(m.Name.value(), QStringLiteral("New name"));
        // The old name goes in front of the synonyms, with " : " between them.
        QCOMPARE(m.Synonyms.value(), QStringLiteral("Material 7 : syn 7"));
        QCOMPARE(recordOf(db.materials, 7).Name.value(), QStringLiteral("New name"));
        QVERIFY(db.store.isMarkedModified(7));
        QCOMPARE(db.store.materialByName("new name", false).Id.value(), 7LL);

        // Synonyms that already hold the old name (in any case) stay as they are.
        QVERIFY(db.store.renameMaterial(7, "Material 7"));
        // The old name is now "New name", which the synonyms did not hold, so it is put in front.
        // The current name "Material 7" stays among them: renaming back takes nothing out.
        QCOMPARE(db.store.materialById(7).Synonyms.value(), QStringLiteral("New name : Material 7 : syn 7"));
        db.store.materialById(3).Synonyms = "also sold as MATERIAL 3";
        QVERIFY(db.store.renameMaterial(3, "Other"));
        QCOMPARE(db.store.materialById(3).Synonyms.value(), QStringLiteral("also sold as MATERIAL 3"));

        // An Id that no material holds is refused; nothing is created for it.
        QVERIFY(!db.store.renameMaterial(99, "Nobody"));
    }

    void failedRenameRestoresNameAndSynonyms()
    {
        Database db(3);
        db.store.loadMaterials();
        // The folder "gone" does not exist, so the file cannot be opened for writing. Pointing the
        // store at another path keeps the materials already loaded, which is what makes this
        // failure possible to stage.
        db.store.setMaterialsFile(db.dir.filePath("gone/USR1.DAT"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("saveRecord: Error opening file: '.*gone/USR1.DAT'"));
        QVERIFY(!db.store.renameMaterial(2, "New name"));
        // The rename changes the values in memory before it saves, so a failed save has to put
        // both of them back, or the old name would show up in the synonyms of a material never
        // renamed.
        QCOMPARE(db.store.materialById(2).Name.value(), QStringLiteral("Material 2"));
        QCOMPARE(db.store.materialById(2).Synonyms.value(), QStringLiteral("syn 2"));
        QVERIFY(!db.store.isMarkedModified(2));
        QVERIFY(!db.store.wasModified());
    }

    void failedSaveLeavesFilesAlone()
    {
        Database db(3);
        db.store.loadMaterials();
        db.store.setMaterialsFile(db.dir.filePath("gone/USR1.DAT"));
        RawMaterial m = material(0, "Lost");
        // A private material draws its Id from the counter before the file is opened, so the
        // failure comes after the counter has moved from 100000 to 100001.
        m.Private = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("saveRecord: Error opening file"));
        QVERIFY(!db.store.saveMaterial(m, true));
        // The material must not enter the list before its record is written.
        QCOMPARE(db.store.allMaterials().size(), 3);
        QVERIFY(!QFile::exists(db.dir.filePath("USR1LOOP.DAT")));
        QVERIFY(!db.store.isMarkedModified(int(m.Id.value())));
        // The Id drawn is used up all the same.
        QCOMPARE(db.store.nextUserMaterialId(), 100001LL);
    }

    void saveWritesOnlyItsOwnRecord_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("hide");
        // Id 0 stands for a new material. The rows cover both ends of the file because the
        // comparisons in the test cut it before and after the record.
        QTest::newRow("a record inside the file") << qint64(3) << false;
        QTest::newRow("the first record, hidden now") << qint64(1) << true;
        QTest::newRow("the last record") << qint64(5) << false;
        QTest::newRow("a new record") << qint64(0) << false;
    }

    void saveWritesOnlyItsOwnRecord()
    {
        QFETCH(qint64, id);
        QFETCH(bool, hide);
        Database db(5);
        db.store.loadMaterials();
        const QByteArray before = fileBytes(db.materials);
        const quint64 inode = inodeOf(db.materials);
        // Built once the database is written and loaded, so its counts cover the one save alone.
        RewriteWatch watch("USR1.DAT");

        RawMaterial m = id > 0 ? db.store.materialById(id) : material(0, "Galbanum", "0GA00006");
        m.Name = "Saved again";
        m.Hidden = hide;
        QVERIFY(db.store.saveMaterial(m, true));

        const qint64 slot = m.Position;
        // Ids and record numbers agree in this database, so the expected record is the Id itself,
        // or 6 for the new material after the five.
        QCOMPARE(slot, id > 0 ? id : 6);
        const QByteArray after = fileBytes(db.materials);
        // A save of record 3 leaves 5 * 5120 = 25600 bytes; the new record 6 makes it 30720.
        QCOMPARE(after.size(), int(qMax<qint64>(5, slot) * MaterialRecord::Size));
        // Record 3 starts at byte 10240: the bytes up to there and those from 15360 on must be
        // unchanged.
        const int at = int((slot - 1) * MaterialRecord::Size);
        QCOMPARE(after.left(at), before.left(at));
        // For the last and the new record nothing follows, and mid() past the end gives empty
        // arrays on both sides.
        QCOMPARE(after.mid(at + MaterialRecord::Size), before.mid(at + MaterialRecord::Size));
        // Encoded after the save, as the save gives a new material its Id and creation date.
        QCOMPARE(after.mid(at, MaterialRecord::Size), record(m));
        // Written in place through one journal, which is gone again.
        QCOMPARE(inodeOf(db.materials), inode);
        QCOMPARE(watch.rewrites(), 0);
        QCOMPARE(watch.journals, 1);
        QVERIFY(!QFile::exists(db.materials + ".journal"));
        QCOMPARE(fileBytes(db.dir.filePath("USR1LOOP.DAT")), QByteArray::number(id > 0 ? 5 : 6));
        QVERIFY(db.store.isMarkedModified(int(m.Id.value())));
    }

    void linkedMaterialsFileStaysALink()
    {
        Database db(3);
        QDir(db.dir.path()).mkdir("elsewhere");
        const QString target = db.dir.filePath("elsewhere/DATA.DAT");
        // The file moves into a subfolder and a link takes over its old path, so the store is
        // still given the same path as before. A save that put a new file in place of that path
        // would destroy the link and leave the target out of date.
        QVERIFY(QFile::rename(db.materials, target));
        QVERIFY(QFile::link(target, db.materials));
        db.store.loadMaterials();

        RawMaterial two = db.store.materialById(2);
        two.Name = "Linked rose";
        QVERIFY(db.store.saveMaterial(two, false));
        RawMaterial fresh = material(0, "Linked jasmine", "0LJ00004");
        QVERIFY(db.store.saveMaterial(fresh, false));
        // Covers the third way to write: an existing and a new material in one batch. The new one
        // becomes record 5 after the single save made record 4.
        QList<RawMaterial> batch{db.store.materialById(1), material(0, "Linked iris", "0LI00005")};
        batch[0].Name = "Linked vetiver";
        QVERIFY(db.store.saveMaterials(batch, false));

        QVERIFY(QFileInfo(db.materials).isSymLink());
        QCOMPARE(QFileInfo(db.materials).symLinkTarget(), target);
        // Three records at first and two added, all in the target: 5 * 5120 bytes.
        QCOMPARE(fileBytes(target).size(), 5 * MaterialRecord::Size);
        KVFileRMService reread("", db.materials, "", "", "");
        reread.loadMaterials();
        QCOMPARE(reread.materialById(1).Name.value(), QStringLiteral("Linked vetiver"));
        QCOMPARE(reread.materialById(2).Name.value(), QStringLiteral("Linked rose"));
        QCOMPARE(reread.materialById(4).Name.value(), QStringLiteral("Linked jasmine"));
        QCOMPARE(reread.materialById(5).Name.value(), QStringLiteral("Linked iris"));
    }

    // The disk is full: not even the journal can be written.
    void fullDiskChangesNoFile_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<qint64>("allowed"); // bytes of the journal that still reach the disk
        QTest::newRow("single save, nothing written") << false << qint64(0);
        // 3000 bytes are less than one record of 5120, so the journal breaks off inside its first
        // record. For the batch of two, 8000 bytes hold one whole record but not both, and even
        // that complete one must not reach the file.
        QTest::newRow("single save, part of the journal") << false << qint64(3000);
        QTest::newRow("batch, nothing written") << true << qint64(0);
        QTest::newRow("batch, part of the journal") << true << qint64(8000);
    }

    void fullDiskChangesNoFile()
    {
        QFETCH(bool, batch);
        QFETCH(qint64, allowed);
        Database db(4);
        db.store.loadMaterials();
        const QString loop = db.dir.filePath("USR1LOOP.DAT");
        // A loop file is put there first, as Database makes none; without it the test could not
        // tell an untouched file from a missing one.
        QVERIFY(AtomicFile::save(loop, "4"));
        const QByteArray before = fileBytes(db.materials);

        RawMaterial two = db.store.materialById(2);
        two.Name = "Full disk rose";
        two.ArtPrice = 99.5;
        RawMaterial three = db.store.materialById(3);
        three.Name = "Full disk iris";
        {
            // Lives for the failing save alone; its end gives the disk room again for the save at
            // the bottom.
            RewriteWatch watch("USR1.DAT");
            watch.failJournal = true;
            watch.journalBudget = allowed;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error saving to file: .*USR1.DAT.journal"));
            if (batch) {
                // A failed batch prints a second warning with the number of materials concerned.
                // It must be announced here alone, since a single save does not print it and an
                // unmet expectation fails the test.
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("None of the 2 saved materials"));
                QList<RawMaterial> both{two, three};
                QVERIFY(!db.store.saveMaterials(both, true));
            } else {
                QVERIFY(!db.store.saveMaterial(two, true));
            }
            // The journal comes first, and without a complete one the materials file must not be
            // opened to a half-finished change.
            QCOMPARE(watch.writesInPlace, 0);
        }
        QCOMPARE(fileBytes(db.materials), before);
        QCOMPARE(fileBytes(loop), QByteArray("4"));
        QVERIFY(!QFile::exists(db.materials + ".journal"));
        QVERIFY(!db.store.isMarkedModified(2));
        QVERIFY(!db.store.wasModified());
        // The material in memory keeps what the user gave it.
        QCOMPARE(db.store.materialById(2).Name.value(), QStringLiteral("Full disk rose"));
        QCOMPARE(db.store.materialById(2).ArtPrice.value(), 99.5);

        // With room again the next save goes through.
        QVERIFY(db.store.saveMaterial(db.store.materialById(2), true));
        KVFileRMService reread("", db.materials, "", "", "");
        reread.loadMaterials();
        QCOMPARE(reread.materialById(2).Name.value(), QStringLiteral("Full disk rose"));
        QCOMPARE(reread.materialById(2).ArtPrice.value(), 99.5);
        // Material 3 was edited in both cases and part of the failed batch, but has not been saved
        // since, so the file keeps its old name.
        QCOMPARE(reread.materialById(3).Name.value(), QStringLiteral("Material 3"));
        QCOMPARE(fileBytes(loop), QByteArray("4"));
    }

    // The journal is complete but the record does not reach the file: the
    // save fails, and the journal finishes it at the next load or save.
    void failedWriteInPlaceIsFinishedLater()
    {
        Database db(4);
        db.store.loadMaterials();
        const QByteArray before = fileBytes(db.materials);
        const QString journal = db.materials + ".journal";
        RawMaterial two = db.store.materialById(2);
        two.Name = "Interrupted rose";
        RawMaterial fresh = material(0, "Interrupted iris", "0II00005");
        {
            RewriteWatch watch("USR1.DAT");
            // Journal writes still pass, so the failure falls between the complete journal and the
            // record in the file.
            watch.failFile = true;
            // The end of the pattern makes sure that the message names the materials file and not
            // the journal beside it.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error saving to file: .*USR1\\.DAT\\W*$"));
            QVERIFY(!db.store.saveMaterial(two, false));
            QCOMPARE(watch.journals, 1);
        }
        QCOMPARE(fileBytes(db.materials), before);
        // The journal has to stay: it is now the one place on the disk that holds the new values.
        QVERIFY(QFile::exists(journal));
        {
            // Another store loading the file finishes the save.
            KVFileRMService other("", db.materials, "", "", "");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The 1 records of the journal .* are now written"));
            // The load writes the journal's records into the file before reading, then removes the
            // journal.
            other.loadMaterials();
            QCOMPARE(other.materialById(2).Name.value(), QStringLiteral("Interrupted rose"));
            QVERIFY(!QFile::exists(journal));
        }

        // A new record whose write failed is in the file before the next
        // new record is numbered, so the two do not share a record.
        {
            RewriteWatch watch("USR1.DAT");
            watch.failFile = true;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error saving to file"));
            QVERIFY(!db.store.saveMaterial(fresh, false));
        }
        // Unlike a save that failed at its journal, this one keeps its record number, as the
        // journal will still put it there.
        QCOMPARE(fresh.Position.value(), 5LL);
        RawMaterial next = material(0, "Next galbanum", "0NG00006");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("are now written"));
        // The save first finishes the journal, which makes the file five records long, and numbers
        // its own material after that. Counting before would have given record 5 to both.
        QVERIFY(db.store.saveMaterial(next, false));
        QCOMPARE(next.Position.value(), 6LL);
        QCOMPARE(recordOf(db.materials, 5).Name.value(), QStringLiteral("Interrupted iris"));
        QCOMPARE(recordOf(db.materials, 6).Name.value(), QStringLiteral("Next galbanum"));
        QVERIFY(!QFile::exists(journal));
    }

    void batchSavesNewAndExistingRecordsThroughOneJournal()
    {
        Database db(5);
        db.store.loadMaterials();
        RewriteWatch watch("USR1.DAT");

        RawMaterial two = db.store.materialById(2);
        two.Name = "Material 2 renamed";
        two.Hidden = true;
        // Material 4 changes a value but no key, next to one that is renamed and hidden and three
        // that are new, one of them private and one with an Id in use.
        RawMaterial four = db.store.materialById(4);
        four.ArtPrice = 42.5;
        RawMaterial fresh = material(0, "Galbanum", "0GA00006");
        RawMaterial own = material(0, "My accord", "0MY00007");
        own.Private = true;
        RawMaterial clash = material(2, "Newcomer", "0NC00008"); // Id 2 is taken
        // The list holds copies that share their values with the variables above, so the numbers
        // given by the save can be read from those variables afterwards.
        QList<RawMaterial> batch{two, four, fresh, own, clash};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Id 2 is held by another material.*Id 8"));
        QVERIFY(db.store.saveMaterials(batch, true));
        // One journal covers the five records, so an interruption cannot leave a part of the batch
        // behind for good.
        QCOMPARE(watch.journals, 1);
        QCOMPARE(watch.rewrites(), 0);
        QVERIFY(!QFile::exists(db.materials + ".journal"));

        // Numbered as single saves number them.
        QCOMPARE(fresh.Position.value(), 6LL);
        QCOMPARE(fresh.Id.value(), 6LL);
        QCOMPARE(own.Position.value(), 7LL);
        QCOMPARE(own.Id.value(), 100000LL);
        // The clashing material is the eighth record, and as Id 2 is held it takes 8, its record
        // number. Id 7 stays unused, because record 7 has the private Id 100000.
        QCOMPARE(clash.Position.value(), 8LL);
        QCOMPARE(clash.Id.value(), 8LL);
        QCOMPARE(fileBytes(db.materials).size(), 8 * MaterialRecord::Size);
        QCOMPARE(fileBytes(db.dir.filePath("USR1LOOP.DAT")), QByteArray("8"));
        QVERIFY(db.store.wasModified());
        // The marks go by Id and not by record number, hence 100000 for the material in record 7.
        for (int id : {2, 4, 6, 8, 100000})
            QVERIFY2(db.store.isMarkedModified(id), qPrintable(QString::number(id)));
        QVERIFY(!db.store.isMarkedModified(1));
        // The hidden material has to leave the visible list in a batch just as in a single save.
        QCOMPARE(idsOf(db.store.hiddenMaterials()), QSet<qint64>{2});
        QCOMPARE(&db.store.materialByStockRef("0GA00006"), &db.store.materialById(6));

        KVFileRMService reread("", db.materials, "", "", "");
        reread.loadMaterials();
        QCOMPARE(idsOf(reread.allMaterials()), (QSet<qint64>{1, 2, 3, 4, 5, 6, 8, 100000}));
        QCOMPARE(reread.materialById(2).Name.value(), QStringLiteral("Material 2 renamed"));
        QVERIFY(reread.materialById(2).Hidden);
        QCOMPARE(reread.materialById(4).ArtPrice.value(), 42.5);
        QCOMPARE(reread.materialById(8).Name.value(), QStringLiteral("Newcomer"));
        QVERIFY(reread.materialById(100000).Private);
        QCOMPARE(reread.materialById(1).Name.value(), QStringLiteral("Material 1"));
    }

    void batchNumbersAtOnceAndWritesAtTheCommit()
    {
        Database db(3);
        db.store.loadMaterials();
        const QString loop = db.dir.filePath("USR1LOOP.DAT");
        const QByteArray before = fileBytes(db.materials);
        RewriteWatch watch("USR1.DAT");

        // From here on saves number the materials and enter them in the indexes, but the file
        // waits for the outermost commit.
        db.store.beginSaveBatch();
        RawMaterial a = material(0, "Vetiver", "0VE00004");
        // True means that the material was taken into the batch; whether it can be written shows
        // at the commit.
        QVERIFY(db.store.saveMaterial(a, false));
        // Known at once, so that the next save of the batch sees it.
        QCOMPARE(a.Position.value(), 4LL);
        QCOMPARE(db.store.materialByStockRef("0VE00004").Id.value(), 4LL);
        a.Name = "Vetiver Bourbon";
        // The second save goes to the record already given, so the batch holds record 4 once, with
        // the later name.
        QVERIFY(db.store.saveMaterial(a, false));
        QCOMPARE(a.Position.value(), 4LL);
        // A batch inside the batch is written with it.
        db.store.beginSaveBatch();
        RawMaterial b = material(0, "Labdanum", "0LA00005");
        QVERIFY(db.store.saveMaterial(b, false));
        // An inner commit ends the inner batch and nothing more. A caller cannot conclude from its
        // true answer that the materials are on the disk.
        QVERIFY(db.store.commitSaveBatch());
        QCOMPARE(b.Position.value(), 5LL);
        QCOMPARE(fileBytes(db.materials), before);
        QCOMPARE(watch.journals, 0);
        QCOMPARE(watch.writesInPlace, 0);
        // The loop file waits too: a count of 5 beside a file of three records would be wrong.
        QVERIFY(!QFile::exists(loop));

        // The outer commit writes records 4 and 5 through one journal and brings the loop file to
        // 5.
        QVERIFY(db.store.commitSaveBatch());
        QCOMPARE(watch.journals, 1);
        QCOMPARE(watch.rewrites(), 0);
        QCOMPARE(fileBytes(db.materials).left(before.size()), before);
        QCOMPARE(recordOf(db.materials, 4).Name.value(), QStringLiteral("Vetiver Bourbon"));
        QCOMPARE(recordOf(db.materials, 5).Name.value(), QStringLiteral("Labdanum"));
        QCOMPARE(fileBytes(loop), QByteArray("5"));

        // Nothing saved, nothing written; a commit without a batch does nothing.
        db.store.beginSaveBatch();
        // An empty batch must not make a journal, so the count below stays at 1.
        QVERIFY(db.store.commitSaveBatch());
        QVERIFY(db.store.commitSaveBatch());
        QCOMPARE(watch.journals, 1);
    }

    void failedBatchWriteLeavesFileAndIndexesAsTheyWere()
    {
        Database db(5);
        db.store.loadMaterials();
        const QString loop = db.dir.filePath("USR1LOOP.DAT");
        QVERIFY(AtomicFile::save(loop, "5"));
        const QByteArray before = fileBytes(db.materials);

        RawMaterial two = db.store.materialById(2);
        two.Name = "Hidden now";
        two.Hidden = true;
        RawMaterial fresh = material(0, "Galbanum", "0GA00006");
        RawMaterial own = material(0, "My accord", "0MY00007");
        own.Private = true;
        QList<RawMaterial> batch{two, fresh, own};
        {
            RewriteWatch watch("USR1.DAT");
            // The budget is left at 0, so the first write of the journal already fails.
            watch.failJournal = true;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error saving to file: .*USR1.DAT"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("None of the 3 saved materials"));
            QVERIFY(!db.store.saveMaterials(batch, true));
            // One attempt was made and not repeated; the watch counts it although it failed.
            QCOMPARE(watch.journals, 1);
            QCOMPARE(watch.writesInPlace, 0);
        }
        QCOMPARE(fileBytes(db.materials), before);
        QCOMPARE(fileBytes(loop), QByteArray("5"));
        // Hidden files are included, since the temporary files of a rewrite begin with a dot.
        QVERIFY(QDir(db.dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(!QFile::exists(db.materials + ".journal"));
        QVERIFY(!db.store.wasModified());
        QVERIFY(!db.store.isMarkedModified(2));

        // The indexes claim nothing that is not in the file.
        QCOMPARE(idsOf(db.store.allMaterials()), (QSet<qint64>{1, 2, 3, 4, 5}));
        // Material 2 is visible again although its Hidden flag was set for the batch: the lists go
        // back to the state before it.
        QCOMPARE(idsOf(db.store.visibleMaterials()), (QSet<qint64>{1, 2, 3, 4, 5}));
        QVERIFY(db.store.hiddenMaterials().isEmpty());
        QVERIFY(!db.store.materialByStockRef("0GA00006").isValid());
        QVERIFY(!db.store.materialByName("Galbanum", false).isValid());
        // The new name was entered as a key when the batch took the material and must be gone with
        // the batch.
        QVERIFY(!db.store.materialByName("Hidden now", false).isValid());
        QVERIFY(!db.store.materialById(100000).isValid());
        // The new materials are new again; the user Id drawn is used up.
        QCOMPARE(fresh.Position.value(), -1LL);
        QCOMPARE(fresh.Id.value(), 0LL);
        QVERIFY(!fresh.isValid());
        QCOMPARE(own.Id.value(), 0LL);

        // The same list is saved again without being rebuilt. The new material gets record 6 once
        // more, but the private one gets 100001, as 100000 was used up by the failed attempt.
        QVERIFY(db.store.saveMaterials(batch, true));
        QCOMPARE(fresh.Position.value(), 6LL);
        QCOMPARE(own.Id.value(), 100001LL);
        KVFileRMService reread("", db.materials, "", "", "");
        reread.loadMaterials();
        QCOMPARE(idsOf(reread.allMaterials()), (QSet<qint64>{1, 2, 3, 4, 5, 6, 100001}));
        QCOMPARE(idsOf(reread.hiddenMaterials()), QSet<qint64>{2});
    }

    // A reading made ahead is what the load takes only while it is of the
    // very file the load opens, unchanged since; else the load reads the file.
    void readAheadIsTakenOnlyForTheSameUnchangedFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("name2"); // material 2 as the load gives it

        // The second column says whether the load may use the reading made ahead, the third which
        // name of material 2 proves that the right bytes were loaded.
        QTest::newRow("unchanged") << "" << true << "Material 2";
        QTest::newRow("saved in place since") << "save" << false << "Changed Two";
        QTest::newRow("replaced since") << "replace" << false << "Replaced Two";
        QTest::newRow("another file read ahead") << "other" << false << "Material 2";
        // Loaded at once: the reading of the other file is called off, or
        // left to end on its own while the load reads.
        QTest::newRow("another file, still being read") << "other now" << false << "Material 2";
        QTest::newRow("journal beside it") << "journal" << false << "Material 2";
    }

    void readAheadIsTakenOnlyForTheSameUnchangedFile()
    {
        QFETCH(QString, change);
        QFETCH(bool, taken);
        QFETCH(QString, name2);

        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.DAT");
        const QByteArray bytes = largeFile();
        writeBytes(path, bytes);
        {
            // Changed long ago, as a database is at a start.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // setFileTime() needs an open file. With the time set a day back, a save or a
            // replacement made later in the test is certain to leave a different time.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                     QFileDevice::FileModificationTime));
        }
        const QString other = dir.filePath("OTHER.DAT");
        writeBytes(other, record(material(2, "Other Two")));
        // Four bytes are no complete journal, so there is nothing to carry over and the name stays
        // "Material 2". That a journal lies there at all is enough to refuse the reading.
        if (change == "journal")
            writeBytes(MaterialsJournal::journalPath(path), "torn");

        KVFileRMService store("", path, "", "", "");
        // Both rows that begin with "other" read the wrong file ahead; they differ in whether the
        // reading has ended when the load starts.
        store.readAhead(change.startsWith("other") ? other : path);
        // The reading runs on the global thread pool. Waiting for it makes sure that the changes
        // below come after the reading and not in the middle of it.
        if (change != "other now")
            QThreadPool::globalInstance()->waitForDone();
        if (change == "save") {
            // A second store writes the change, so the first cannot know of it except from the
            // file.
            KVFileRMService writer("", path, "", "", "");
            writer.loadMaterials();
            RawMaterial two = writer.materialById(2);
            two.Name = QStringLiteral("Changed Two");
            QVERIFY(writer.saveMaterial(two, false));
        } else if (change == "replace") {
            QByteArray replaced = bytes;
            // Exactly one record of 5120 bytes is exchanged, so the file keeps its size and the
            // size alone cannot give the change away.
            replaced.replace(MaterialRecord::Size, MaterialRecord::Size,
                             record(material(2, "Replaced Two", "0RM2")));
            writeBytes(path, replaced);
        }

        QSignalSpy spy(&store, &KVFileRMService::progress);
        const QList<RawMaterial> loaded = store.loadMaterials();
        // Loads the same file without a reading ahead; whichever way the first store took, it must
        // hold the same materials.
        KVFileRMService reference("", path, "", "", "");
        reference.loadMaterials();
        // A reading taken reports its end at once; a load reads step by step.
        QCOMPARE(spy.count(), taken ? 1 : 100);
        QCOMPARE(spy.last().at(0).toDouble(), 100.0);

        QCOMPARE(store.materialById(2).Name.value(), name2);
        QCOMPARE(idsOf(loaded), idsOf(reference.visibleMaterials()));
        QCOMPARE(idsOf(store.hiddenMaterials()), idsOf(reference.hiddenMaterials()));
        QCOMPARE(store.allMaterials().size(), reference.allMaterials().size());
        for (qint64 n : { 1, 2, 5, 255, 256, 257, 499, 501, 900, 999, 1000 }) {
            const RawMaterial &m = store.materialById(n);
            QCOMPARE(m.Position.value(), reference.materialById(n).Position.value());
            QCOMPARE(m.Name.value(), reference.materialById(n).Name.value());
            QCOMPARE(m.Hidden.value(), reference.materialById(n).Hidden.value());
            // Compared by address: a reading taken over must leave each key pointing at the
            // material found by Id, not at a copy of its own.
            QCOMPARE(&store.materialByStockRef(QStringLiteral("0RM%1").arg(n)), &m);
            QCOMPARE(&store.materialByName(m.Name, false), &m);
        }
        QVERIFY(!store.materialById(500).isValid());
        QCOMPARE(store.materialById(5).Position.value(), 901LL);
    }

    // A store that goes while its reading ahead runs waits for it; a second
    // reading ahead takes the place of the first, and is taken once.
    void readAheadNotTakenGoesWithTheStore()
    {
        Database db(1000);
        // The store is destroyed right after the start of the reading. The thousand records make
        // it likely that the reading is still running then, and three rounds repeat the chance.
        for (int round = 0; round < 3; ++round) {
            auto store = std::make_unique<KVFileRMService>("", db.materials, "", "", "");
            store->readAhead(db.materials);
            store.reset();
        }
        KVFileRMService store("", db.materials, "", "", "");
        store.readAhead(db.materials);
        store.readAhead(db.materials); // the first reading is dropped
        QThreadPool::globalInstance()->waitForDone();
        QSignalSpy spy(&store, &KVFileRMService::progress);
        QCOMPARE(store.loadMaterials().size(), 1000);
        QCOMPARE(spy.count(), 1);
        // Loaded again: the reading was taken once, the file is read now.
        QCOMPARE(store.loadMaterials().size(), 1000);
        // One signal from the first load and 100 from the second: a reading kept for later would
        // have given 2.
        QCOMPARE(spy.count(), 101);
    }

    // Values another store over the same file wrote are taken in place: a
    // copy handed out before sees them, the keys find the material, one that
    // turned hidden or visible moves between the lists, and one not held yet
    // is added. Nothing is written.
    void adoptedValuesReachEveryCopy_data()
    {
        // Ids 1 and 2 are visible, 3 is hidden and 7 is not in the file, so the rows go through
        // each move between the lists and both ways of being added.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("hidden");

        QTest::newRow("changed, still visible") << qint64(2) << false;
        QTest::newRow("turned hidden") << qint64(2) << true;
        QTest::newRow("turned visible") << qint64(3) << false;
        QTest::newRow("changed, still hidden") << qint64(3) << true;
        QTest::newRow("new, visible") << qint64(7) << false;
        QTest::newRow("new, hidden") << qint64(7) << true;
    }

    void adoptedValuesReachEveryCopy()
    {
        QFETCH(qint64, id);
        QFETCH(bool, hidden);

        QTemporaryDir dir;
        const QString path = dir.filePath("USR1.DAT");
        writeBytes(path, record(material(1, "Material 1", "0RM1"))
                       + record(material(2, "Material 2", "0RM2"))
                       + record(material(3, "Material 3", "0RM3", true)));
        KVFileRMService store("", path, "", "", "");
        store.loadMaterials();
        // For Id 7 this is an empty material that belongs to nobody, which is why it is checked
        // with isValid() before its name is compared.
        const RawMaterial handedOut = store.materialById(id);
        const QList<RawMaterial> visibleBefore = store.visibleMaterials();
        const QByteArray bytes = fileBytes(path);

        RawMaterial merged = material(id, "Merged", "0MG1", hidden);
        // The material is put together by hand, so its guid is worked out before the store takes
        // its values.
        merged.calculateGuid();
        store.adoptValues(merged);

        RawMaterial &held = store.materialById(id);
        QCOMPARE(held.Name.value(), QStringLiteral("Merged"));
        QCOMPARE(held.Hidden.value(), hidden);
        if (handedOut.isValid())
            QCOMPARE(handedOut.Name.value(), QStringLiteral("Merged"));
        QCOMPARE(&store.materialByName("Merged", false), &held);
        QCOMPARE(&store.materialByStockRef("0MG1"), &held);
        // Builds the expected lists from the state at the start: the Id is taken out of both and
        // put into the one it belongs to now. Id 2 turned hidden gives {1} and {2, 3}; a new
        // visible 7 gives {1, 2, 7} and {3}.
        QSet<qint64> visible { 1, 2 };
        QSet<qint64> hiddenIds { 3 };
        visible.remove(id);
        hiddenIds.remove(id);
        (hidden ? hiddenIds : visible).insert(id);
        QCOMPARE(idsOf(store.visibleMaterials()), visible);
        QCOMPARE(idsOf(store.hiddenMaterials()), hiddenIds);
        QCOMPARE(idsOf(store.allMaterials()), visible + hiddenIds);
        // A list handed out earlier shows new values but keeps its members: a material turned
        // hidden stays in it, and a new one does not appear.
        QCOMPARE(idsOf(visibleBefore), (QSet<qint64> { 1, 2 }));
        QVERIFY(fileBytes(path) == bytes);
    }

    // While writes are held each kind of write is refused and the file stays
    // as it is, until the last of nested holds ends.
    void heldWritesAreRefusedUntilTheLastHoldEnds_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("save") << "save";
        QTest::newRow("rename") << "rename";
        QTest::newRow("replace") << "replace";
        QTest::newRow("modified mark") << "mark";
    }

    void heldWritesAreRefusedUntilTheLastHoldEnds()
    {
        QFETCH(QString, write);
        Database db(3);
        db.store.loadMaterials();
        // Makes one write of the kind in the row and answers whether it took effect. The mark is
        // read back, so that its answer can be used like those of the other writes.
        const auto tryWrite = [&](const QString &name) {
            if (write == "mark") {
                db.store.setMarkedModified(2, true);
                return db.store.isMarkedModified(2);
            }
            if (write == "rename")
                return db.store.renameMaterial(2, name);
            if (write == "save") {
                RawMaterial &m = db.store.materialById(2); // edited in place, as a form does
                m.Name = name;
                return db.store.saveMaterial(m, false);
            }
            // A clone has values of its own. A plain copy would share them with the held material,
            // and setting the name would change the store before the replacement was even tried.
            RawMaterial m = db.store.materialById(2).clone();
            m.Id = 2;
            m.Name = name;
            return db.store.replaceMaterial(m);
        };
        const QByteArray bytes = fileBytes(db.materials);
        // Holds are counted: two are taken here, so one release leaves the writes held and the
        // second frees them.
        db.store.holdWrites(true);
        db.store.holdWrites(true);
        QVERIFY(!tryWrite("Held Two"));
        db.store.holdWrites(false);
        QVERIFY(db.store.writesHeld());
        QVERIFY(!tryWrite("Held Two"));
        QVERIFY(fileBytes(db.materials) == bytes);
        // A refused save or rename must not leave a mark behind either, for the mark would claim a
        // change that the file does not have.
        QVERIFY(!db.store.isMarkedModified(2));
        db.store.holdWrites(false);
        QVERIFY(!db.store.writesHeld());
        QVERIFY(tryWrite("Free Two"));
        // A mark changes the ini file and no record, so there is no name to look for.
        if (write != "mark")
            QCOMPARE(recordOf(db.materials, 2).Name.value(), QStringLiteral("Free Two"));
    }

    void loadingDropsAnOpenBatch()
    {
        Database db(2);
        db.store.loadMaterials();
        const QByteArray before = fileBytes(db.materials);
        db.store.beginSaveBatch();
        RawMaterial m = material(0, "Orris", "0OR00003");
        // Accepted into the batch but not written, so the load that follows finds just the two
        // records in the file.
        QVERIFY(db.store.saveMaterial(m, true));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("1 saved materials of an open batch were not written"));
        QCOMPARE(db.store.loadMaterials().size(), 2);
        QVERIFY(!db.store.materialByName("Orris", false).isValid());
        // The load ended the batch, so this commit has nothing to write and answers true like any
        // commit without a batch.
        QVERIFY(db.store.commitSaveBatch());
        QCOMPARE(fileBytes(db.materials), before);
        // The save asked for a mark, but that too was waiting for the commit and went with the
        // batch.
        QVERIFY(!db.store.wasModified());
    }

    void replaceWritesAnIndependentCopy()
    {
        Database db(5);
        db.store.loadMaterials();
        RawMaterial incoming = material(4, "Material 4 improved", "0RM00004");
        // The record number of the other database means nothing here: the material is found by its
        // Id and goes to record 4.
        incoming.Position = 99; // from another database
        incoming.PerfumeUses = "soap, candles";
        incoming.BlendsWith = "musk";
        QVERIFY(db.store.replaceMaterial(incoming));

        RawMaterial &stored = db.store.materialById(4);
        QCOMPARE(stored.Position.value(), 4LL);
        QCOMPARE(stored.Name.value(), QStringLiteral("Material 4 improved"));
        QCOMPARE(stored.PerfumeUses.value(), QStringLiteral("soap, candles"));
        QCOMPARE(fileBytes(db.materials).size(), 5 * MaterialRecord::Size);
        const RawMaterial onDisk = recordOf(db.materials, 4);
        QCOMPARE(onDisk.Name.value(), QStringLiteral("Material 4 improved"));
        // Text fields come back from the disk with their padding, so they are trimmed before they
        // are compared.
        QCOMPARE(onDisk.PerfumeUses.value().trimmed(), QStringLiteral("soap, candles"));
        QCOMPARE(onDisk.BlendsWith.value().trimmed(), QStringLiteral("musk"));
        // A replacement does not count as a change by the user, so it leaves no mark.
        QVERIFY(!db.store.isMarkedModified(4));
        // Unlike saveMaterial(), which shares values with the caller's material, replaceMaterial()
        // copies them: neither side may change the other afterwards.
        incoming.Name = "Changed afterwards";
        QCOMPARE(stored.Name.value(), QStringLiteral("Material 4 improved"));
        QCOMPARE(incoming.Position.value(), 99LL);

        // No material has Id 50, so it is added after the five records. It becomes record 6 but
        // keeps its Id.
        RawMaterial absent = material(50, "From the update");
        QVERIFY(db.store.replaceMaterial(absent));
        QCOMPARE(db.store.materialById(50).Position.value(), 6LL);
        QCOMPARE(recordOf(db.materials, 6).Id.value(), 50LL);
    }

    void replaceOnAStoreNotYetLoaded()
    {
        Database db(3);
        RawMaterial incoming = material(2, "Material 2 new", "0RM00002");
        // No load comes before this call. A store that took its empty indexes for the contents of
        // the file would add a record 4 instead of writing record 2.
        QVERIFY(db.store.replaceMaterial(incoming));
        QCOMPARE(fileBytes(db.materials).size(), 3 * MaterialRecord::Size);
        QCOMPARE(recordOf(db.materials, 2).Name.value(), QStringLiteral("Material 2 new"));
    }

    void skuAndCache()
    {
        Database db(3);
        db.store.loadMaterials();
        RawMaterial m = db.store.materialById(2);
        // As with stock references, blanks and '*' do not matter in an SKU, whether in the stored
        // value or in the one looked up.
        m.SKU = "SKU-2*";
        QVERIFY(db.store.saveMaterial(m, false));
        QCOMPARE(db.store.materialBySku(" SKU-2 ").Id.value(), 2LL);
        QCOMPARE(db.store.materialBySku("SKU-2*").Id.value(), 2LL);

        RawMaterial outside = material(77, "Only in a formula", "0XX00077");
        // A cached material can be reached by its guid, which the call works out and writes into
        // the material given. It stays out of the lists and out of the look-up by Id, as no record
        // stands behind it.
        RawMaterial &cached = db.store.cacheMaterial(outside);
        QVERIFY(outside.guid.value() != 0);
        QCOMPARE(&db.store.materialByGuid(outside.guid), &cached);
        QCOMPARE(db.store.allMaterials().size(), 3);
        QVERIFY(!db.store.materialById(77).isValid());
    }

    void referencePrices()
    {
        Database db(60);
        db.store.loadMaterials();
        QVERIFY(!db.store.hasReferencePrices());
        // The question before must not have added materials by looking up Ids that are absent.
        QCOMPARE(db.store.allMaterials().size(), 60);
        // A copy, but one that shares its values with the held material, so the prices set below
        // are seen by the store without a save.
        RawMaterial m = db.store.materialById(52);
        // A price of exactly 1.0 does not count as a reference price; 1.5 does.
        m.ArtPrice = 1.0;
        QVERIFY(!db.store.hasReferencePrices());
        m.ArtPrice = 1.5;
        QVERIFY(db.store.hasReferencePrices());
    }

    void pathsFollowTheirSlots()
    {
        KVFileRMService store("ModifiedMaterials.ini", "USR1.DAT", "Backups", "BACKUP.DAT", "UpdateOptions.ini");
        QCOMPARE(store.materialsFile(), QStringLiteral("USR1.DAT"));
        QCOMPARE(store.usr(), QStringLiteral("USR1"));
        // The path given to the constructor does not name a loop file; setFile() does.
        QCOMPARE(store.loopFile(), QString());
        store.setDirectory("D:/data/");
        store.setFile("D:/data/User/Default/USR1.DAT");
        // The folder is what lies between the directory and the file name: "D:/data/" and
        // "USR1.DAT" are taken off.
        QCOMPARE(store.databaseFolder(), QStringLiteral("User/Default"));
        QCOMPARE(store.loopFile(), QStringLiteral("D:/data/User/Default/USR1LOOP.DAT"));
        // The loop name is made from the ".DAT" ending. Without that ending the path comes back
        // unchanged.
        store.setFile("D:/data/User/Default/USR1");
        QCOMPARE(store.loopFile(), QStringLiteral("D:/data/User/Default/USR1"));
        // Changes the materials file alone; the folder still follows from the last setFile().
        store.setMaterialsFile("elsewhere/USR2.DAT");
        QCOMPARE(store.materialsFile(), QStringLiteral("elsewhere/USR2.DAT"));
        QCOMPARE(store.databaseFolder(), QStringLiteral("User/Default"));
    }

    void loopFileFollowsTheUserName()
    {
        Database db(2);
        // The loop file takes its name from this user name, though it still lies beside the
        // materials file, which stays USR1.DAT.
        db.store.onUsr("USR7");
        db.store.loadMaterials();
        QVERIFY(db.store.saveMaterial(db.store.materialById(1), false));
        QCOMPARE(fileBytes(db.dir.filePath("USR7LOOP.DAT")), QByteArray("2"));
    }

    void filesFromAnotherLetterCase()
    {
        Database db(3);
        // The store was given the upper-case paths, so on a file system that tells case apart it
        // has to search the folder for each of the three files.
        QVERIFY(QFile::rename(db.materials, db.dir.filePath("usr1.dat")));
        writeBytes(db.dir.filePath("Usr1Loop.dat"), "3");
        QSettings(db.dir.filePath("modifiedmaterials.INI"), QSettings::IniFormat).setValue("2", "20200101000000");

        QCOMPARE(db.store.loadMaterials().size(), 3);
        QVERIFY(db.store.isMarkedModified(2));
        RawMaterial m = material(0, "Added");
        // Writes all three files: the record, the count in the loop file and the mark in the ini
        // file.
        QVERIFY(db.store.saveMaterial(m, true));
        QStringList files = QDir(db.dir.path()).entryList(QDir::Files);
        // A case-sensitive sort puts capitals first, hence "Usr1Loop.dat" before
        // "modifiedmaterials.INI". The list must have three entries: a fourth would mean that a
        // save made a second file in the other spelling.
        files.sort(Qt::CaseSensitive);
        QCOMPARE(files, (QStringList{"Usr1Loop.dat", "modifiedmaterials.INI", "usr1.dat"}));
        QCOMPARE(fileBytes(db.dir.filePath("usr1.dat")).size(), 4 * MaterialRecord::Size);
        QCOMPARE(fileBytes(db.dir.filePath("Usr1Loop.dat")), QByteArray("4"));
        QCOMPARE(fileBytes(findLegacyFile(db.dir.filePath("USR1LOOP.DAT"))), QByteArray("4"));
    }
};

BRELVIK_TEST_MAIN(TestKVFileRMService)
#include "tst_kvfilermservice.moc"
