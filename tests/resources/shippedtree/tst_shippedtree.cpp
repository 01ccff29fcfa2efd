/*
 * Runs the tool that turns a CSV seed into the data tree of a new installation, and checks what it
 * made by reading it back through the application's own services. The fixture tests write a small
 * seed into a temporary folder, start the tool as a separate process and open the resulting tree
 * with the materials store and the formats service. The bad-row test builds a good tree first,
 * spoils one cell and builds again, so that the refused build has something to leave untouched.
 * The last two tests start no tool: they read the pictures and the tree that the project's build
 * has already produced. Each check on a built tree needs the order seed, tool, store or service.
 */
#include "CsvFile.h"
#include "GodDefinitionsFile.h"
#include "KVFileFormatsService.h"
#include "KVFileRMService.h"
#include "PerfumeFormat.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Cells = QMap<QString, QString>;

// The five materials of the fixture, in the seed's own column layout; the
// second name holds a comma, so the file quotes it; the third is longer than
// the materials record's 50 bytes.
QList<Cells> fixtureMaterials()
{
    // A column left out here becomes an empty cell in the CSV. The rows stand in id order, and the
    // tests rely on that: row 1 is G0001 and is expected back with Id 1.
    return {
        { { "id", "1" }, { "Reference", "G0001" }, { "Artical", "Hedione" },
          { "CasNo", "24851-98-7" }, { "Class2", "FJ" }, { "Class_6", "60" },
          { "Class_10", "30" }, { "Class_3", "10" }, { "BriefDescription", "floral, jasmin" } },
        { { "id", "2" }, { "Reference", "G0002" }, { "Artical", "Ethyl 2,4-decadienoate" },
          { "CasNo", "3025-30-7" }, { "Class2", "GF" }, { "Class_7", "70" }, { "Class_6", "30" } },
        { { "id", "3" }, { "Reference", "G0003" },
          { "Artical", "1-(1,2,3,4,5,6,7,8-Octahydro-2,3,8,8-tetramethyl-2-naphthyl)ethan-1-one" },
          { "CasNo", "54464-57-2" }, { "Class2", "WA" }, { "Class_23", "90" }, { "Class_1", "10" } },
        { { "id", "4" }, { "Reference", "G0004" }, { "Artical", "Linalool" },
          { "CasNo", "78-70-6" }, { "Class2", "FH" }, { "Class_6", "50" }, { "Class_8", "50" } },
        { { "id", "5" }, { "Reference", "G0005" }, { "Artical", "Vanillin" },
          { "CasNo", "121-33-5" }, { "Class2", "V" }, { "Class_22", "100" } },
    };
}

// The order of these names is the column order of families.csv, since tableOf() lays the cells out
// by the header.
const QStringList familiesHeader = { "name", "family", "gender", "descriptors" };

QList<Cells> fixtureFamilies()
{
    // The first family has two descriptors parted by a semicolon, one of them known only as a
    // synonym. The family with a comma makes the CSV quoting matter here too.
    return {
        { { "name", "Rose garden" }, { "family", "Floral" }, { "gender", "Female" },
          { "descriptors", "rose;jasmine" } },
        { { "name", "Forest" }, { "family", "Woody, dry" }, { "gender", "Male" },
          { "descriptors", "woody" } },
    };
}

// The numbers are chosen so that the family profiles can be worked out by hand. The word "jasmine"
// has no section of its own and reaches [jasmin] through the synonyms. The built tree must hold
// these bytes unchanged.
const char *fixtureDefinitions = "[rose]\nA=10\nB=30\n\n"
                                 "[jasmin]\nB=10\nC=10\n\n"
                                 "[woody]\nW=25\n\n"
                                 "[GODSynonyms]\njasmine=jasmin\n\n"
                                 "[GODVariables]\nGetGODMatsP0=2\n";

// The header of the seed's own materials table.
QStringList seedHeader()
{
    // Taking the header from the real seed keeps the fixture in step with its columns. An
    // unreadable file gives an empty list, which the size check in init() turns into a failure.
    QFile file(QStringLiteral(BRELVIK_SEED_DIR "/brelvik.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A plain split is enough only as long as no column name holds a comma; trimmed() takes off
    // the line end that readLine() keeps.
    return QString::fromUtf8(file.readLine()).trimmed().split(',');
}

// Lays the rows out under the header, which becomes row 0, so data row n is table[n]. A column
// without a cell gives an empty string, and a cell whose key is not in the header is dropped
// without notice.
QList<QStringList> tableOf(const QStringList &header, const QList<Cells> &rows)
{
    QList<QStringList> table { header };
    for (const Cells &cells : rows) {
        QStringList row;
        for (const QString &column : header)
            row << cells.value(column);
        table << row;
    }
    return table;
}

// A file that cannot be opened gives the same empty array as an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run
{
    // Stays -1 when the tool does not finish, which differs from both the 0 and the 1 that the
    // tests expect.
    int exitCode = -1;
    QString output;
    QString errors;
};

// Opens the materials of a tree while the store's other files are placed in the scratch folder, so
// that the tree can be compared entry by entry afterwards. The scratch folder must outlive the
// store; callers declare it first, so it is destroyed last.
std::unique_ptr<KVFileRMService> storeOf(const QString &tree, const QString &scratch)
{
    const QString file = tree + "/User/USR1/USR1.DAT";
    auto store = std::make_unique<KVFileRMService>(scratch + "/ModifiedMaterials.ini", file,
                                                   scratch + "/Backups/", scratch + "/BACKUPS.DAT",
                                                   scratch + "/UpdateOptions.ini");
    // The directory and file are set before loadMaterials(), and the directory is passed with its
    // closing slash.
    store->setDirectory(tree + "/");
    store->setFile(file);
    store->loadMaterials();
    return store;
}

} // namespace

class TestShippedTree : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Both paths lie in the temporary folder of the current test. Only the seed folder is created
    // here; share/brelvik and its parent are left to the tool.
    QString seed() const { return m_dir->filePath("seed"); }
    QString tree() const { return m_dir->filePath("share/brelvik"); }

    // Writes all four seed files, replacing those of an earlier call. A QVERIFY that fails in here
    // marks the test as failed but returns only from this helper.
    void writeSeed(const QList<QStringList> &materials, const QList<QStringList> &families)
    {
        QVERIFY(QDir().mkpath(seed()));
        QVERIFY(CsvFile::write(seed() + "/brelvik.csv", materials));
        QVERIFY(CsvFile::write(seed() + "/families.csv", families));
        // The catalog has its header and no products.
        QFile catalog(seed() + "/catalog.csv");
        QVERIFY(catalog.open(QIODevice::WriteOnly | QIODevice::Truncate));
        catalog.write("id,sku,name,description,image,price,IFRA_PDF,category\n");
        catalog.close();
        // This file is closed, and so flushed, when the function returns, which is before the tool
        // is started.
        QFile definitions(seed() + "/godwizard.ini");
        QVERIFY(definitions.open(QIODevice::WriteOnly | QIODevice::Truncate));
        definitions.write(fixtureDefinitions);
    }

    void writeFixture()
    {
        writeSeed(tableOf(seedHeader(), fixtureMaterials()),
                  tableOf(familiesHeader, fixtureFamilies()));
    }

    Run runTool()
    {
        QProcess tool;
        tool.start(SHIPPED_TREE_TOOL, { seed(), tree(), m_dir->filePath("stamp") });
        Run run;
        // After 120 seconds, or if the tool cannot start, the untouched Run goes back with its
        // exit code of -1.
        if (!tool.waitForFinished(120000))
            return run;
        run.exitCode = tool.exitCode();
        run.output = QString::fromUtf8(tool.readAllStandardOutput());
        run.errors = QString::fromUtf8(tool.readAllStandardError());
        return run;
    }

private slots:
    // QtTest calls this before each test function and each data row, so no test sees another's
    // seed, tree or stamp. Replacing the pointer deletes the previous folder.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The bad-row message about 233 cells counts on this width, so a new seed column means
        // changing both numbers.
        QCOMPARE(seedHeader().size(), 232);
    }

    // The records read back through the store as they stand in the CSV.
    void materialsFromTheSeed()
    {
        writeFixture();
        // Makes sure the fixture really puts a quoted comma before the tool.
        QVERIFY(fileBytes(seed() + "/brelvik.csv").contains("\"Ethyl 2,4-decadienoate\""));
        const Run run = runTool();
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
        // The one long name is the third: 71 characters, of which the first 50 end at
        // "tetramethyl-2", as in the list of names below.
        QVERIFY(run.output.contains("1 names are longer than the materials record holds"));
        QVERIFY(QFileInfo::exists(m_dir->filePath("stamp")));

        QTemporaryDir scratch;
        auto store = storeOf(tree(), scratch.path());
        QCOMPARE(store->allMaterials().size(), 5);
        // The count lies beside the records as bare text, with no line end.
        QCOMPARE(fileBytes(tree() + "/User/USR1/USR1LOOP.DAT"), QByteArray("5"));
        const QStringList names = { "Hedione", "Ethyl 2,4-decadienoate",
                                    "1-(1,2,3,4,5,6,7,8-Octahydro-2,3,8,8-tetramethyl-2",
                                    "Linalool", "Vanillin" };
        const QList<Cells> rows = fixtureMaterials();
        for (int r = 0; r < rows.size(); ++r) {
            const Cells &cells = rows.at(r);
            const RawMaterial m = store->materialByStockRef(cells.value("Reference"));
            QVERIFY2(m.isValid(), qPrintable(cells.value("Reference")));
            QCOMPARE(m.Id.value(), qint64(r + 1));
            QCOMPARE(m.Name.value(), names.at(r));
            QCOMPARE(m.CasNo.value(), cells.value("CasNo"));
            QCOMPARE(m.CLass2.value(), cells.value("Class2"));
            QVERIFY(!m.Hidden);
            const Odosets profile = m.Class;
            // Index 0 is Class_1 and index 25 is Class_26. Hedione's Class_6 of 60 is therefore
            // expected at profile[5], and the columns that the fixture leaves empty must read as
            // 0.
            for (int k = 0; k < 26; ++k)
                QCOMPARE(profile[k], cells.value(QString("Class_%1").arg(k + 1), "0").toDouble());
        }
        QCOMPARE(store->materialByStockRef("G0001").BriefDescription.value(),
                 QString("floral, jasmin"));
        // The descriptors are the odour description, which the searches read.
        QCOMPARE(store->materialByStockRef("G0001").OdourDescription.value(),
                 QString("floral, jasmin"));
        // This row has no BriefDescription, so nothing may be filled in for it.
        QCOMPARE(store->materialByStockRef("G0002").OdourDescription.value(), QString());

        // Only what a new data folder receives lies in the tree.
        QCOMPARE(QDir(tree() + "/User").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList { "USR1" });
        // Comparing the full listing also catches surplus files, which checks for single names
        // would miss.
        QCOMPARE(QDir(tree() + "/User/USR1").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList { "FORMULAS", "USR1.DAT", "USR1LOOP.DAT" }));
        QVERIFY(QDir(tree() + "/User/USR1/FORMULAS").isEmpty());
        // Existence is checked first because a missing directory also counts as empty.
        QVERIFY(QDir(tree() + "/Stock").exists());
        QVERIFY(QDir(tree() + "/Stock").isEmpty());
        QVERIFY(QDir(tree() + "/Translations").exists());
        QCOMPARE(fileBytes(tree() + "/godwizard.ini"), QByteArray(fixtureDefinitions));
        QCOMPARE(QDir(tree() + "/pic").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList { "1.ADS", "2.ADS", "3.ADS" }));
        QVERIFY(!QFileInfo::exists(tree() + ".partial"));
    }

    // One description per family: its words, and the sum of their
    // definitions (a synonym resolved) as percentages.
    void formatsFromTheFamilies()
    {
        writeFixture();
        QCOMPARE(runTool().exitCode, 0);
        KVFileFormatsService service(tree() + "/Formats", tree() + "/Formats/FormatDB.DAT");
        const QList<PerfumeFormat> formats = service.formats();
        QCOMPARE(formats.size(), 2);
        // Index 1 of the database file carries the name "Perfume Name", yet formats() begins with
        // Rose garden, so an index into the file is not a position in that list.
        QCOMPARE(PerfumeFormat(tree() + "/Formats/FormatDB.DAT", 1).name(),
                 QString("Perfume Name"));

        const PerfumeFormat rose = formats.at(0);
        QCOMPARE(rose.name(), QString("Rose garden"));
        QCOMPARE(rose.family(), QString("Floral"));
        QCOMPARE(rose.gender().toString(), QString("Female"));
        // The words stay as the seed wrote them: "jasmine" is not replaced by the "jasmin" whose
        // definition it uses.
        QCOMPARE(rose.description().split('\n', Qt::SkipEmptyParts),
                 (QStringList { "rose", "jasmine" }));
        // rose gives A 10 and B 30, jasmin gives B 10 and C 10; the sums are A 10, B 40 and C 10,
        // together 60. As percentages that is 100/6, 400/6 and 100/6, compared with a tolerance
        // because they are not whole.
        const Odosets p = rose.profile();
        QVERIFY(qAbs(p['A'] - 100.0 / 6) < 1e-4);
        QVERIFY(qAbs(p['B'] - 400.0 / 6) < 1e-4);
        QVERIFY(qAbs(p['C'] - 100.0 / 6) < 1e-4);
        QVERIFY(qAbs(p.total() - 100.0) < 1e-3);

        const PerfumeFormat forest = formats.at(1);
        QCOMPARE(forest.family(), QString("Woody, dry"));
        QCOMPARE(forest.gender().toString(), QString("Male"));
        // One word with the single class W=25 makes up the whole sum, so 25 becomes 100.
        QCOMPARE(forest.profile()['W'], 100.0);
        QCOMPARE(forest.profile().total(), 100.0);
    }

    // A bad seed row stops the build, naming the row; a tree made before
    // stays as it was and nothing half-made is left.
    void badRowStopsTheBuild_data()
    {
        QTest::addColumn<QString>("file");
        // Counts data rows from 1, as the messages do, which also makes it the index into the
        // table whose row 0 is the header. The column "+" stands for an extra cell at the row's
        // end.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("one cell too many") << "brelvik.csv" << 3 << "+" << "extra"
                                           << "brelvik.csv row 3: 233 cells, the header has 232";
        QTest::newRow("no name") << "brelvik.csv" << 4 << "Artical" << ""
                                 << "brelvik.csv row 4: no material in the store";
        QTest::newRow("name read back as hidden")
            << "brelvik.csv" << 2 << "Artical" << "$!Hidden"
            << "brelvik.csv row 2: the name \"$!Hidden\" is stored as \"Hidden\" (hidden)";
        QTest::newRow("no stock reference") << "brelvik.csv" << 1 << "Reference" << ""
                                            << "brelvik.csv row 1: no stock reference";
        QTest::newRow("stock reference again")
            << "brelvik.csv" << 5 << "Reference" << "G0001"
            << "brelvik.csv row 5: stock reference G0001 again, first in row 1";
        // Class_3 is the third letter, C. The message sets the seed's text against the value that
        // the store gives back.
        QTest::newRow("class not a whole number")
            << "brelvik.csv" << 2 << "Class_3" << "12.5"
            << "brelvik.csv row 2: class C is \"12.5\" in the seed, 0 in the store";
        QTest::newRow("odour life not a number")
            << "brelvik.csv" << 2 << "ClassHr" << "long"
            << "brelvik.csv row 2: ClassHr \"long\" is stored as 0";
        // "woody" is defined, so the message must single out "cedar".
        QTest::newRow("word without definition")
            << "families.csv" << 2 << "descriptors" << "woody;cedar"
            << "families.csv row 2: no definition for \"cedar\"";
        QTest::newRow("unknown gender") << "families.csv" << 1 << "gender" << "Robot"
                                        << "families.csv row 1: unknown gender \"Robot\"";
    }

    void badRowStopsTheBuild()
    {
        QFETCH(QString, file);
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, message);

        writeFixture();
        QCOMPARE(runTool().exitCode, 0);
        const QByteArray before = fileBytes(tree() + "/User/USR1/USR1.DAT");
        const QByteArray formatsBefore = fileBytes(tree() + "/Formats/FormatDB.DAT");
        // With the first run's stamp gone, a stamp found later could only come from the refused
        // run.
        QFile::remove(m_dir->filePath("stamp"));

        QList<QStringList> materials = tableOf(seedHeader(), fixtureMaterials());
        QList<QStringList> families = tableOf(familiesHeader, fixtureFamilies());
        // The reference binds to one of the two local tables, so the change below reaches
        // writeSeed() while the other table stays good.
        QList<QStringList> &table = file == "brelvik.csv" ? materials : families;
        if (column == "+")
            table[row] << value;
        else
            table[row][table.first().indexOf(column)] = value;
        writeSeed(materials, families);

        const Run run = runTool();
        // Exactly 1, so that a tool that timed out, with -1, does not pass for a refusal.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QVERIFY(!QFileInfo::exists(m_dir->filePath("stamp")));
        QVERIFY(!QFileInfo::exists(tree() + ".partial"));
        QCOMPARE(fileBytes(tree() + "/User/USR1/USR1.DAT"), before);
        QCOMPARE(fileBytes(tree() + "/Formats/FormatDB.DAT"), formatsBefore);
    }

    // The advertisement pictures of the built tree: PNG banners that read
    // whole, each with its tool tip after the image data.
    void theShippedPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("1") << "1.ADS" << "Brelvik: the perfumer's and flavourist's workbench";
        QTest::newRow("2") << "2.ADS" << "Odour profiles over the 26 classes A to Z";
        QTest::newRow("3") << "3.ADS"
                           << "Up to ten formulas side by side, with their totals and prices";
    }

    void theShippedPictures()
    {
        QFETCH(QString, name);
        QFETCH(QString, toolTip);
        const QString path = QStringLiteral(BRELVIK_SHARED_BUILD_DIR "/pic/") + name;
        QImageReader reader(path);
        // The .ADS suffix names no image format, so the reader is told to go by the bytes alone.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.size(), QSize(600, 140));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        // Not a flat panel: the banner holds both its paper and its ink.
        QVERIFY(image.pixelColor(300, 8).lightness() > 200);
        // Each comparison adds 0 or 1 over the 84000 pixels of a 600 by 140 banner.
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += image.pixelColor(x, y).lightness() < 80;
        QVERIFY2(dark > 500, qPrintable(QString::number(dark)));

        const QByteArray bytes = fileBytes(path);
        // A single opening mark leaves no doubt where the tip begins. The file is the PNG, then
        // ":om:", the tip in UTF-8 and ":em:" as the very last bytes.
        QCOMPARE(bytes.count(":om:"), 1);
        QVERIFY(bytes.endsWith(":om:" + toolTip.toUtf8() + ":em:"));
    }

    // The tree this build made from the project's seed.
    void theShippedTree()
    {
        const QString shipped = QStringLiteral(BRELVIK_SHARED_BUILD_DIR);
        QTemporaryDir scratch;
        auto store = storeOf(shipped, scratch.path());
        const QList<RawMaterial> all = store->allMaterials();
        // The exact totals here follow the project's seed and change with it, whereas the lower
        // bounds further down let the data grow but not shrink.
        QCOMPARE(all.size(), 3134);
        QCOMPARE(store->materialByStockRef("G3134").Id.value(), qint64(3134));
        QCOMPARE(GodDefinitionsFile(shipped + "/godwizard.ini").names().size(), 160);

        // What the analyses need: odour lives, impacts, odour descriptions.
        int lives = 0, impacts = 0, descriptions = 0;
        for (const RawMaterial &m : all) {
            lives += m.ClassHr > 0;
            impacts += m.Impact > 0;
            descriptions += !QString(m.OdourDescription).trimmed().isEmpty();
        }
        QVERIFY2(lives >= 990, qPrintable(QString::number(lives)));
        QVERIFY2(impacts >= 525, qPrintable(QString::number(impacts)));
        QVERIFY2(descriptions >= 3090, qPrintable(QString::number(descriptions)));

        // The solvents and diluents are of class Z, and the only ones.
        QStringList solvents;
        for (const RawMaterial &m : all) {
            if (QString(m.CLass2).startsWith('Z'))
                solvents << m.Name;
        }
        // Ten in all, of which seven are checked by name.
        QCOMPARE(solvents.size(), 10);
        for (const char *name : { "Dipropylene Glycol (DPG)", "Diethyl Phthalate (DEP)",
                                  "Isopropyl Myristate (IPM)", "Propylene Glycol (PG)",
                                  "Ethanol (EtOH)", "Triethyl Citrate (TEC)", "Water" })
            QVERIFY2(solvents.contains(name), name);

        // A name cut to the record's 50 bytes is kept whole as a synonym.
        bool read = false;
        // Unlike seedHeader(), this needs the full CSV reader, since the data rows hold quoted
        // commas. The header comes back as the first row, hence the mid(1) below.
        const QList<QStringList> seedRows
            = CsvFile::readToList(QStringLiteral(BRELVIK_SEED_DIR "/brelvik.csv"), &read);
        QVERIFY(read);
        const int reference = seedRows.first().indexOf("Reference");
        const int article = seedRows.first().indexOf("Artical");
        int cut = 0;
        for (const QStringList &row : seedRows.mid(1)) {
            const RawMaterial m = store->materialByStockRef(row.at(reference));
            // A name that fitted is equal to the seed's and needs no synonym; the rest of the loop
            // deals with the cut ones.
            if (m.Name == row.at(article))
                continue;
            ++cut;
            // The limit is in bytes, so the UTF-8 length is measured and not the number of
            // characters.
            QVERIFY2(m.Name.value().toUtf8().size() <= 50, qPrintable(m.Name));
            QCOMPARE(m.Synonyms.value(), row.at(article));
        }
        QVERIFY2(cut >= 280, qPrintable(QString::number(cut)));

        KVFileFormatsService service(shipped + "/Formats", shipped + "/Formats/FormatDB.DAT");
        const QList<PerfumeFormat> formats = service.formats();
        QCOMPARE(formats.size(), 12);
        for (const PerfumeFormat &format : formats)
            QVERIFY2(qAbs(format.profile().total() - 100.0) < 1e-3, qPrintable(format.name()));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
BRELVIK_TEST_MAIN(TestShippedTree)
#include "tst_shippedtree.moc"
