/*
 * Tests the merge of a catalogue table and a materials table into the materials file, and the
 * helpers that recognise such a table and find its numbered columns. Each merge test writes CSV
 * files into a temporary folder, runs the merge on a store holding three known materials, then
 * compares the result. Results are read from the live store for what is kept in memory, and from a
 * second, freshly loaded store for what reached the disk. A write hook lets two tests count the
 * writes of the materials file or make them fail.
 */
#include "AtomicFile.h"
#include "CatalogMerge.h"
#include "CsvFile.h"
#include "KVFileRMService.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Cells = QMap<QString, QString>;

// One row of `header`, filled from the named cells.
QStringList rowOf(const QStringList &header, const Cells &cells)
{
    // Cells are looked up by column name, so a name missing from the header is dropped without
    // notice and a column without a cell becomes an empty string. The row always has as many
    // fields as the header; a row that is too short has to be built by hand.
    QStringList row;
    for (const QString &column : header)
        row << cells.value(column);
    return row;
}

void writeTable(const QString &path, const QStringList &header, const QList<Cells> &rows)
{
    // The header is the first row of the table, so an empty `rows` still gives a file with its
    // header line.
    QList<QStringList> table { header };
    for (const Cells &cells : rows)
        table << rowOf(header, cells);
    // On failure QVERIFY marks the test as failed but returns only from this helper; the calling
    // test runs on.
    QVERIFY(CsvFile::write(path, table, CsvFile::Quoting::Always));
}

const QStringList catalogHeader
    = { "id", "sku", "name", "description", "image", "price", "IFRA_PDF", "category", "weight" };

// Only some of the numbered columns are present, and some lie just outside the range that is read
// (Class_27, CHO_6), so the tests can check gaps and limits as well as ordinary values.
const QStringList materialsHeader
    = { "id",        "Reference",  "Artical",     "Synonym", "Class2",   "Impact",   "OrderNo",
        "DcCode",    "Class_0",    "Class_1",     "Class_2", "Class_26", "Class_27", "Perfume_0",
        "Perfume_1", "Perfume_21", "RemarkFra_1", "CHO_0",   "CHO_5",    "CHO_6",    "References",
        "Refer",     "ArtPrice",   "KVPrice",     "CasNo",   "Flavour_0" };

// Counts the writes of the materials file: its rewrites (each writes its own
// temporary file beside it) and the journals that carry its records into it;
// makes the journal's writes fail when told to.
struct MaterialsFileWrites
{
    // A set of names, because one temporary file may be written in several calls and must still
    // count as one rewrite.
    QSet<QString> temporaries;
    int journals = 0;
    bool fail = false;

    // The hook captures `this`, so the object has to stay where it was built for as long as the
    // hook is installed. Writes of other files pass through unchanged.
    MaterialsFileWrites()
    {
        AtomicFile::setWriteFunction([this](QFile &file, const char *data, qint64 length) -> qint64 {
            const QString name = QFileInfo(file.fileName()).fileName();
            // The leading dot tells the temporary files apart from the journal, whose name starts
            // with "USR1.DAT" itself.
            if (name.startsWith(".USR1.DAT."))
                temporaries.insert(file.fileName());
            if (name != "USR1.DAT.journal")
                return file.write(data, length);
            // Position 0 means the first write to this journal; later pieces of the same journal
            // are not counted again. A journal whose write is about to fail has already been
            // counted here.
            if (file.pos() == 0)
                ++journals;
            // -1 is what QFile::write itself returns on an error, so the caller sees an ordinary
            // failed write.
            return fail ? -1 : file.write(data, length);
        });
    }
    // Removes the hook, which would otherwise keep pointing to a destroyed object and affect the
    // tests that follow.
    ~MaterialsFileWrites() { AtomicFile::setWriteFunction(nullptr); }
};

} // namespace

// The class is declared in a .cpp file, so the moc output for Q_OBJECT has to be included at the
// end of this file. Qt Test runs the private slots as tests, apart from init, cleanup and the
// _data functions.
class TestCatalogMerge : public QObject
{
    Q_OBJECT

private:
    // Declared before the store so that it is destroyed after it: the folder must outlast the
    // store that works in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KVFileRMService> m_store;

    QString usersFolder() const { return m_dir->path() + "/User"; }
    QString materialsFile() const { return usersFolder() + "/Default/USR1.DAT"; }
    QString catalogFile() const { return usersFolder() + "/catalog.csv"; }
    QString brelvikFile() const { return usersFolder() + "/brelvik.csv"; }

    // Returns a store that has not read anything yet; the caller has to call loadMaterials(). All
    // stores made here within one test share the same files, so a second one sees only what the
    // first has saved.
    std::unique_ptr<KVFileRMService> newStore() const
    {
        auto store = std::make_unique<KVFileRMService>(
            usersFolder() + "/Default/ModifiedMaterials.ini", materialsFile(), "Backups",
            "BACKUP.DAT", "UpdateOptions.ini");
        store->setDirectory(m_dir->path() + "/");
        store->setFile(materialsFile());
        return store;
    }

    // A saved material with a stock reference and a few fields filled.
    RawMaterial addMaterial(qint64 id, const QString &name, const QString &stockRef)
    {
        // The old values are chosen so that a test can tell a kept field from a changed one: most
        // are filled and differ from what the tables bring.
        RawMaterial m;
        m.Id = id;
        m.Name = name;
        m.StockRef6 = stockRef;
        m.Synonyms = "old synonyms";
        m.CLass2 = "FC";
        m.Impact = 40.0;
        m.KVPrice = 12.5;
        // The remaining 21 of the 26 values are zero. The non-zero ones at indexes 0, 1 and 4 show
        // whether a merge replaced or cleared the profile.
        const double profile[26] = { 10, 20, 0, 0, 5 };
        m.Class = Odosets(profile);
        m.Refer = "old refer";
        m.CHO = QVector<short> { 1, 2, 3, 4, 5, 6 };
        m.SKU = "";
        m.Position = -1;
        // QVERIFY contains a plain return and cannot be used in a function that returns a value,
        // so a failed save is only reported as a warning.
        if (!m_store->saveMaterial(m, false))
            qWarning() << "fixture material not saved";
        return m;
    }

    RawMaterial reloaded(const QString &stockRef) const
    {
        // Reads the files again with a separate store, so the result shows what was saved and not
        // what m_store holds in memory.
        auto store = newStore();
        store->loadMaterials();
        // A copy keeps the shared values alive after the store is gone.
        return RawMaterial(store->materialByStockRef(stockRef));
    }

    bool merge(bool createNew = false, const QString &file = QString())
    {
        // With an empty `file` the merge takes catalog.csv and then brelvik.csv from the user
        // folder; with a named file it takes its rows from that file alone.
        return m_store->mergeCatalog(createNew, file);
    }

private slots:
    void init()
    {
        // Qt Test calls init before every test function, and again for each data row, so no test
        // sees the files of another.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(usersFolder() + "/Default"));
        // The folder has no materials file yet, so the store starts empty and holds exactly the
        // three materials added below.
        m_store = newStore();
        m_store->loadMaterials();
        addMaterial(1, "Amberwood Crystals", "AB1001");
        addMaterial(2, "Velvet Petal Base", "AB1002");
        addMaterial(3, "Citrine Aldehyde", "AB1003");
        // Tables with only a header line are valid and change nothing. A test therefore needs to
        // write only the table it is about.
        writeTable(catalogFile(), catalogHeader, {});
        writeTable(brelvikFile(), materialsHeader, {});
    }

    void cleanup()
    {
        // The store goes first, because destroying the QTemporaryDir deletes the folder with its
        // files.
        m_store.reset();
        m_dir.reset();
    }

    void catalogueAndMaterialsUpdateFieldByField()
    {
        // The three materials stand for three cases: the first takes values in nearly every field,
        // the second is marked as modified and must stay untouched, and the third gets blank or
        // unusable cells next to good ones.
        m_store->setMarkedModified(2, true);
        writeTable(
            catalogFile(), catalogHeader,
            { { { "id", "1" },
                { "sku", "AB1001" },
                { "name", "Amberwood Crystals Extra" },
                { "description", "dry, ambery" },
                { "image", "ab1001.jpg" },
                { "price", "33.5" },
                { "IFRA_PDF", "ab1001.pdf" } },
              { { "id", "2" },
                { "sku", "AB1002" },
                { "name", "Changed by the maker" },
                { "price", "9" } },
              { { "id", "3" }, { "sku", "AB1003" }, { "name", "  " }, { "price", "NULL" } } });
        writeTable(brelvikFile(), materialsHeader,
                   { { { "id", "1" },
                       { "Reference", "AB1001" },
                       { "Synonym", "NULLABLE" },
                       { "Class2", "NULL" },
                       { "Impact", "55.5" },
                       { "Class_1", "30" },
                       { "Class_2", "NULL" },
                       { "Class_26", "7" },
                       { "Class_27", "99" },
                       { "OrderNo", "P" },
                       { "DcCode", "70000" },
                       { "Perfume_1", "6" },
                       { "Perfume_21", "3" },
                       { "RemarkFra_1", "good in soap" },
                       { "CHO_0", "10" },
                       { "CHO_5", "0" },
                       { "CHO_6", "77" },
                       { "References", "book A" },
                       { "Refer", "" },
                       { "ArtPrice", "1000" },
                       { "KVPrice", "1000" },
                       { "Artical", "Ignored name" } },
                     { { "id", "2" }, { "Reference", "AB1002" }, { "Synonym", "maker synonyms" } },
                     { { "id", "3" },
                       { "Reference", "AB1003" },
                       { "References", "book B" },
                       { "Refer", "paper C" },
                       { "Impact", "abc" },
                       { "CasNo", " 1234-56-7 " } } });

        QVERIFY(merge());

        // The shop fields live in memory only; the materials file has no place for them.
        const RawMaterial inMemory = m_store->materialByStockRef("AB1001");
        QCOMPARE(QString(inMemory.CatalogName), QString("Amberwood Crystals Extra"));
        QCOMPARE(QString(inMemory.Image), QString("ab1001.jpg"));
        QCOMPARE(QString(inMemory.PdfLink), QString("ab1001.pdf"));
        QCOMPARE(QString(inMemory.SKU), QString("AB1001")); // was empty

        // The same checks run on the material in memory and on the one read back from disk, so a
        // field that is merged but not saved fails in the second round.
        for (const RawMaterial &a : { inMemory, reloaded("AB1001") }) {
            QCOMPARE(QString(a.Name), QString("Amberwood Crystals Extra"));
            QCOMPARE(QString(a.OdourDescription), QString("dry, ambery"));
            QCOMPARE(double(a.KVPrice), 33.5); // the materials columns do not price a match
            // The one catalogue price fills both price fields. The 1000 in the ArtPrice and
            // KVPrice columns of the materials table reaches neither.
            QCOMPARE(double(a.ArtPrice), 33.5);
            // "NULL" is cut out of the longer text "NULLABLE" and the rest is stored, while a cell
            // that is nothing but "NULL" leaves the field as it was, as Class2 shows.
            QCOMPARE(QString(a.Synonyms), QString("ABLE"));
            QCOMPARE(QString(a.CLass2), QString("FC")); // "NULL" never overwrites
            QCOMPARE(double(a.Impact), 55.5);
            // The letter is stored as its character code, so "P" becomes 80.
            QCOMPARE(int(a.ProductionOrder), int('P'));
            // The value wraps to 16 bits instead of being refused: 70000 - 65536 = 4464.
            QCOMPARE(short(a.DcCode), short(70000 - 65536));
            const Odosets profile = a.Class;
            // Class columns count from 1 and the profile from 0: Class_1 lands at index 0 and
            // Class_26 at index 25. The 99 in Class_27 is beyond the range and is ignored.
            QCOMPARE(profile[0], 30.0);
            QCOMPARE(profile[1], 0.0); // "NULL" in the profile clears the class
            QCOMPARE(profile[4], 0.0); // no column: cleared too
            QCOMPARE(profile[25], 7.0);
            const QVector<short> perfume = a.Perfume;
            // Perfume columns count from 1 as well, so Perfume_1 is index 0 and Perfume_21 is
            // index 20.
            QCOMPARE(perfume.at(0), short(6));
            QCOMPARE(perfume.at(20), short(3));
            QCOMPARE(a.RemarkFra.value().at(0), QString("good in soap"));
            // CHO columns count from 0, unlike the class and perfume columns: the 10 in CHO_0
            // replaces the 1 at index 0, and the 0 in CHO_5 leaves the 6 at index 5.
            QCOMPARE(a.CHO.value(),
                     (QVector<short> { 10, 2, 3, 4, 5, 6 })); // 0 and CHO_6 change nothing
            QCOMPARE(QString(a.Refer).trimmed(),
                     QString("book A")); // empty Refer: References holds
        }

        // Marked as modified: neither pass touches it.
        for (const RawMaterial &b :
             { RawMaterial(m_store->materialByStockRef("AB1002")), reloaded("AB1002") }) {
            QCOMPARE(QString(b.Name), QString("Velvet Petal Base"));
            QCOMPARE(QString(b.Synonyms), QString("old synonyms"));
            QCOMPARE(double(b.KVPrice), 12.5);
            QCOMPARE(b.Class.value()[0], 10.0);
        }

        const RawMaterial c = reloaded("AB1003");
        QCOMPARE(QString(c.Name), QString("Citrine Aldehyde")); // blank name kept
        QCOMPARE(double(c.KVPrice), 12.5); // "NULL" price kept
        QCOMPARE(double(c.Impact), 40.0); // "abc" kept
        QCOMPARE(QString(c.Refer).trimmed(), QString("paper C")); // Refer wins over References
        QCOMPARE(QString(c.CasNo), QString("1234-56-7"));
        // The row fills no class cell, so the old profile 10, 20, 0, 0, 5 is wiped, although the
        // other blank or unusable cells of this row keep the old values.
        QVERIFY(c.Class.value().isNull());
    }

    void missingClassColumnsZeroTheProfile()
    {
        // The merge accepts a table with just these three columns, but a matched row still
        // replaces the whole profile, here with zeros.
        writeTable(brelvikFile(), { "id", "Reference", "Synonym" },
                   { { { "id", "1" }, { "Reference", "AB1001" }, { "Synonym", "s" } } });
        QVERIFY(merge());
        QVERIFY(reloaded("AB1001").Class.value().isNull());
        QVERIFY(!reloaded("AB1002").Class.value().isNull()); // no row, no change
    }

    void nonEmptySkuIsKept()
    {
        // The SKU is changed and checked through m_store, because it is held in memory only and a
        // reloaded store would not have it.
        RawMaterial m = m_store->materialByStockRef("AB1001");
        m.SKU = "SHOP-1";
        QVERIFY(m_store->saveMaterial(m, false));
        writeTable(catalogFile(), catalogHeader,
                   { { { "id", "1" }, { "sku", "AB1001" }, { "name", "New" } } });
        writeTable(brelvikFile(), materialsHeader,
                   { { { "id", "1" }, { "Reference", "AB1001" } } });
        QVERIFY(merge());
        const RawMaterial a = m_store->materialByStockRef("AB1001");
        QCOMPARE(QString(a.SKU), QString("SHOP-1"));
        // The new name shows that the row was matched and applied, so the kept SKU is not just the
        // result of a skipped row.
        QCOMPARE(QString(a.Name), QString("New"));
    }

    void badLinesStopAfterTheEarlierRows()
    {
        // A short materials row: the rows before it are applied and saved.
        writeTable(brelvikFile(), materialsHeader,
                   { { { "id", "1" }, { "Reference", "AB1001" }, { "Synonym", "first" } } });
        {
            // The short row is added to the finished table because rowOf() pads its rows to the
            // full width. With the header as row 0, the good row is 1, the short one 2 and the
            // unreached one 3.
            QList<QStringList> rows = CsvFile::readToList(brelvikFile());
            rows << QStringList { "3", "AB1003", "too short" };
            rows << rowOf(materialsHeader,
                          { { "id", "2" }, { "Reference", "AB1002" }, { "Synonym", "third" } });
            QVERIFY(CsvFile::write(brelvikFile(), rows));
        }
        // Has to be announced before the merge runs. It also works as a check, since Qt Test fails
        // the test if the message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("brelvik.csv BAD LINE.*2"));
        // False does not mean that nothing changed: the row before the bad line is already in the
        // file, as the next check shows.
        QVERIFY(!merge());
        QCOMPARE(QString(reloaded("AB1001").Synonyms), QString("first"));
        QCOMPARE(QString(reloaded("AB1002").Synonyms), QString("old synonyms"));

        // A bad catalogue row ends the merge before the materials pass.
        writeTable(catalogFile(), catalogHeader,
                   { { { "id", "3" }, { "sku", "AB1003" }, { "name", "Renamed" } } });
        {
            QList<QStringList> rows = CsvFile::readToList(catalogFile());
            rows << QStringList { "1", "AB1001" };
            QVERIFY(CsvFile::write(catalogFile(), rows));
        }
        // This table is well formed, so the synonym "x" could stay out only because the materials
        // pass never started.
        writeTable(brelvikFile(), materialsHeader,
                   { { { "id", "2" }, { "Reference", "AB1002" }, { "Synonym", "x" } } });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("catalog.csv BAD LINE.*2"));
        QVERIFY(!merge());
        QCOMPARE(QString(m_store->materialByStockRef("AB1003").Name),
                 QString("Renamed")); // in memory
        QCOMPARE(QString(reloaded("AB1002").Synonyms), QString("old synonyms"));
    }

    void missingFilesAndColumns_data()
    {
        // Each row names a setup and the expected result of the merge. Whatever the result, the
        // materials file must keep its exact bytes.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("result");
        QTest::newRow("no catalogue") << "no-catalog" << false;
        QTest::newRow("no materials table") << "no-brelvik" << false;
        QTest::newRow("catalogue without sku") << "no-sku" << false;
        QTest::newRow("empty materials table") << "empty-brelvik" << false;
        // Matches none of the setup branches in the test, so the header-only tables from init()
        // are merged as they are.
        QTest::newRow("header lines only") << "headers" << true;
    }

    void missingFilesAndColumns()
    {
        QFETCH(QString, setup);
        QFETCH(bool, result);
        if (setup == "no-catalog")
            QVERIFY(QFile::remove(catalogFile()));
        if (setup == "no-brelvik")
            QVERIFY(QFile::remove(brelvikFile()));
        if (setup == "no-sku")
            writeTable(catalogFile(), { "id", "name" }, { { { "id", "1" }, { "name", "x" } } });
        if (setup == "empty-brelvik") {
            // Zero bytes, unlike the header-only table: there is no header line in which a column
            // could be found.
            QVERIFY(AtomicFile::save(brelvikFile(), QByteArray()));
            // A plain string has to equal the whole message, whereas the regular expressions used
            // elsewhere need to match only a part of it.
            QTest::ignoreMessage(QtWarningMsg, "if (0 > kv_csv.hdr.indexOf");
        }
        // Taken after the setup and just before the merge, so that only the merge can cause a
        // difference.
        const QByteArray before = fileBytes(materialsFile());
        QCOMPARE(merge(), result);
        QCOMPARE(fileBytes(materialsFile()), before);
    }

    void unmatchedRowsCreateNothingWithoutCreation()
    {
        // Each table has one row whose reference belongs to no material, so both passes meet an
        // unknown one.
        writeTable(catalogFile(), catalogHeader,
                   { { { "id", "50" }, { "sku", "ZZ9" }, { "name", "Stranger" } } });
        writeTable(brelvikFile(), materialsHeader,
                   { { { "id", "51" }, { "Reference", "ZZ8" }, { "Synonym", "s" } } });
        const QByteArray before = fileBytes(materialsFile());
        QVERIFY(merge(false));
        QCOMPARE(fileBytes(materialsFile()), before);
        QCOMPARE(m_store->allMaterials().size(), 3);
    }

    void droppedFileCreatesMaterials()
    {
        // The three rows cover a new material with a free Id, a new one whose Id is taken, and one
        // that matches an existing material.
        const QString dropped = m_dir->path() + "/dropped.csv";
        // Id 2 is held by another material: the new one gets a free Id.
        writeTable(dropped, materialsHeader,
                   { { { "id", "40" },
                       { "Reference", "NW4000" },
                       { "Artical", "Mossy Resin Accord" },
                       { "ArtPrice", "21.5" },
                       { "KVPrice", "19" },
                       { "Synonym", "moss" },
                       { "Class_1", "12" } },
                     { { "id", "2" }, { "Reference", "NW4001" }, { "Artical", "Second Newcomer" } },
                     { { "id", "1" },
                       { "Reference", "AB1001" },
                       { "Synonym", "matched" },
                       { "Artical", "not taken" } } });
        // The catalogue must exist, but is not merged with a named file.
        writeTable(catalogFile(), catalogHeader,
                   { { { "id", "1" }, { "sku", "AB1001" }, { "name", "Catalogue name" } } });
        QVERIFY(merge(true, dropped));

        // Asked of the live store because the SKU is not saved; the checks below use a fresh store
        // to see what is on disk.
        QCOMPARE(QString(m_store->materialByStockRef("NW4000").SKU), QString("NW4000"));
        auto store = newStore();
        store->loadMaterials();
        const RawMaterial created = store->materialByStockRef("NW4000");
        QVERIFY(created.isValid());
        QCOMPARE(qint64(created.Id), qint64(40));
        QCOMPARE(QString(created.Name), QString("Mossy Resin Accord"));
        // A created material takes its prices from the ArtPrice and KVPrice columns, while a
        // matched one ignores them.
        QCOMPARE(double(created.ArtPrice), 21.5);
        QCOMPARE(double(created.KVPrice), 19.0);
        QCOMPARE(QString(created.Synonyms), QString("moss"));

        const RawMaterial second = store->materialByStockRef("NW4001");
        QVERIFY(second.isValid());
        QCOMPARE(QString(second.Name), QString("Second Newcomer"));
        // Which free Id is given is left open. What matters is that Id 2 was not taken from its
        // owner, which the next check confirms.
        QVERIFY(qint64(second.Id) != 2);
        QCOMPARE(QString(store->materialById(2).Name), QString("Velvet Petal Base"));

        const RawMaterial matched = store->materialByStockRef("AB1001");
        QCOMPARE(QString(matched.Synonyms), QString("matched"));
        // The "Artical" column names a material only when it is created; a match keeps its own
        // name.
        QCOMPARE(QString(matched.Name), QString("Amberwood Crystals"));
        QCOMPARE(store->allMaterials().size(), 5);
    }

    // However many materials the passes save, they reach the file through
    // one journal, and the file is never rewritten.
    void mergeWritesTheFileOnce()
    {
        // One row matches and one creates, and the materials table below saves all four materials,
        // so the merge has several saves to gather into one write.
        writeTable(catalogFile(), catalogHeader,
                   { { { "id", "1" }, { "sku", "AB1001" }, { "name", "Amber Crystals" } },
                     { { "id", "60" }, { "sku", "CT6000" }, { "name", "Cedar Smoke" } } });
        QList<Cells> rows;
        for (int n = 1; n <= 3; ++n)
            rows.append({ { "id", QString::number(n) },
                          { "Reference", QStringLiteral("AB100%1").arg(n) },
                          { "Synonym", QStringLiteral("merged %1").arg(n) } });
        // Created by the catalogue pass, then found and saved again here.
        rows.append({ { "id", "60" }, { "Reference", "CT6000" }, { "Synonym", "from the table" } });
        writeTable(brelvikFile(), materialsHeader, rows);

        // Installed after the fixtures and tables are written, so the counts cover the merge
        // alone.
        MaterialsFileWrites writes;
        QVERIFY(merge(true));
        QCOMPARE(writes.journals, 1);
        QCOMPARE(writes.temporaries.size(), 0);

        // A fresh store has to find the journalled records on loading, which shows that the single
        // write carried all of them.
        auto store = newStore();
        store->loadMaterials();
        QCOMPARE(store->allMaterials().size(), 4);
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(QString(store->materialByStockRef(QStringLiteral("AB100%1").arg(n)).Synonyms),
                     QStringLiteral("merged %1").arg(n));
        QCOMPARE(QString(store->materialByStockRef("AB1001").Name), QString("Amber Crystals"));
        const RawMaterial cedar = store->materialByStockRef("CT6000");
        QCOMPARE(qint64(cedar.Id), qint64(60));
        // The three materials from init() come first, so the created one is fourth. Saving it
        // again in the second pass must not give it another place or add a second record.
        QCOMPARE(qint64(cedar.Position), qint64(4));
        QCOMPARE(QString(cedar.Name), QString("Cedar Smoke"));
        QCOMPARE(QString(cedar.Synonyms), QString("from the table"));
        // The file holds just the digit 4 with no line end, which agrees with the four materials
        // and the highest Position.
        QCOMPARE(fileBytes(usersFolder() + "/Default/USR1LOOP.DAT"),
                 QByteArray("4"));
    }

    void failedWriteLeavesTheDatabaseAsItWas()
    {
        const QString dropped = m_dir->path() + "/dropped.csv";
        // One row updates a material and the other creates one, so the test covers undoing both
        // kinds of change.
        writeTable(dropped, materialsHeader,
                   { { { "id", "1" }, { "Reference", "AB1001" }, { "Synonym", "lost" } },
                     { { "id", "40" }, { "Reference", "NW4000" }, { "Artical", "Mossy Accord" } } });
        const QByteArray before = fileBytes(materialsFile());
        {
            // The inner block ends the hook's life before the second merge, which has to write
            // normally again.
            MaterialsFileWrites writes;
            writes.fail = true;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error saving to file: .*USR1.DAT"));
            // The 2 counts both rows, the update and the creation: when the journal fails, neither
            // of them is kept.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("None of the 2 saved materials"));
            QVERIFY(!merge(true, dropped));
        }
        QCOMPARE(fileBytes(materialsFile()), before);
        // The live store has to drop the created material too. If it stayed in memory, the store
        // would no longer agree with the file.
        QVERIFY(!m_store->materialByStockRef("NW4000").isValid());
        QCOMPARE(m_store->allMaterials().size(), 3);
        QCOMPARE(QString(reloaded("AB1001").Synonyms), QString("old synonyms"));

        // The same merge once the disk takes it again.
        QVERIFY(merge(true, dropped));
        // The same store is used again without reloading, so the failure must not leave it
        // unusable. Id 40 is given once more, which shows that the failed merge did not keep it
        // reserved.
        QCOMPARE(QString(reloaded("NW4000").Name), QString("Mossy Accord"));
        QCOMPARE(qint64(reloaded("NW4000").Id), qint64(40));
    }

    void catalogueCreatesMaterialsWhenAsked()
    {
        // The materials table still has only its header line, so the material can come only from
        // the catalogue pass.
        writeTable(catalogFile(), catalogHeader,
                   { { { "id", "60" },
                       { "sku", "CT6000" },
                       { "name", "Cedar Smoke" },
                       { "price", "7.25" } } });
        QVERIFY(merge(true));
        const RawMaterial created = reloaded("CT6000");
        QVERIFY(created.isValid());
        QCOMPARE(qint64(created.Id), qint64(60));
        QCOMPARE(QString(created.Name), QString("Cedar Smoke"));
        QCOMPARE(double(created.KVPrice), 7.25);
        QCOMPARE(QString(m_store->materialByStockRef("CT6000").SKU), QString("CT6000"));
    }

    void recognisesMaterialsCsv_data()
    {
        // The first line has to hold seven column names: id, Reference, Synonym, Class2, Class_0,
        // Perfume_0 and Flavour_0. The rows vary how they are written or leave something out.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << QByteArray(
            "id,Reference,Synonym,Class2,Class_0,Perfume_0,Flavour_0\n1,2,3,4,5,6,7\n")
                               << true;
        // Quotes, a blank after a comma, a Windows line end and an extra column in front make no
        // difference.
        QTest::newRow("quoted, blanks, more columns")
            << QByteArray("\"Artical\", "
                          "\"id\",\"Reference\",\"Synonym\",\"Class2\",\"Class_0\",\"Perfume_0\","
                          "\"Flavour_0\"\r\n")
            << true;
        // The escape \xBF ends at the "i" because that is not a hexadecimal digit; a column name
        // starting with a letter from a to f would be read as part of the escape.
        QTest::newRow("with byte-order mark")
            << QByteArray("\xEF\xBB\xBFid,Reference,Synonym,Class2,Class_0,Perfume_0,Flavour_0\n")
            << true;
        // The names are compared with their case, so "ID" does not count as "id".
        QTest::newRow("ID in capitals")
            << QByteArray("ID,Reference,Synonym,Class2,Class_0,Perfume_0,Flavour_0\n") << false;
        QTest::newRow("one missing")
            << QByteArray("id,Reference,Synonym,Class2,Class_0,Perfume_0\n") << false;
        // Only the first line is looked at; a good header on the second line does not help.
        QTest::newRow("first line empty")
            << QByteArray("\nid,Reference,Synonym,Class2,Class_0,Perfume_0,Flavour_0\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }

    void recognisesMaterialsCsv()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, expected);
        const QString path = m_dir->path() + "/drop.csv";
        QVERIFY(AtomicFile::save(path, content));
        QCOMPARE(isMaterialsCsv(path), expected);
        // A file that does not exist gives false, just like one with the wrong content.
        QVERIFY(!isMaterialsCsv(m_dir->path() + "/missing.csv"));
    }

    void numberedColumns()
    {
        // The result has one entry for each number of the range, both ends included, holding the
        // position in the header or -1 if there is no such column. For 0 to 6 that makes seven
        // entries, with CHO_6 at position 3. CHO_10 must not be taken for CHO_1, whose entry stays
        // -1.
        const QStringList header = { "CHO_0", "x", "CHO_2", "CHO_6", "CHO_10" };
        QCOMPARE(numberedColumnIndexes(header, "CHO_", 0, 6),
                 (QVector<int> { 0, -1, 2, -1, -1, -1, 3 }));
        // Entries count from the start of the range, not from zero, so the range 10 to 10 gives a
        // single entry.
        QCOMPARE(numberedColumnIndexes(header, "CHO_", 10, 10), QVector<int> { 4 });
        QVERIFY(numberedColumnIndexes(header, "Class_", 1, 26).count(-1) == 26);
    }
};

BRELVIK_TEST_MAIN(TestCatalogMerge)
#include "tst_catalogmerge.moc"
