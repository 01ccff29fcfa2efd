/*
 * Exercises a formula store's import and export: archives written and read back, CSV exports
 * reopened, and formulas built from online JSON objects. Each test builds its own temporary store
 * and materials database, usually through a shared three-line sample formula, then checks what
 * comes back. The tests look mostly at identity: which Id a formula receives, and whether a line
 * binds to a local material record or keeps the archived one. Input that can't be accepted must
 * raise std::runtime_error, while some malformed input gives an empty or partial formula instead.
 * The material service is registered globally by the fixture, so the most recently built fixture
 * is the one in force.
 */
#include "KVFileFormulasService.h"
#include "KVFileRMService.h"
#include "PropertiesJson.h"
#include "TestEnvironment.h"
#include "TextMarkers.h"
#include "ZipArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// A materials database and a formula store in one temporary folder.
struct Fixture
{
    // Declared first so that it is destroyed last: both services are gone before the temporary
    // folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<KVFileRMService> materials;
    std::unique_ptr<KVFileFormulasService> formulas;

    Fixture()
    {
        materials = std::make_unique<KVFileRMService>(dir.filePath("ModifiedMaterials.ini"),
                                                      dir.filePath("USR1.DAT"), "Backups",
                                                      "BACKUP.DAT", "UpdateOptions.ini");
        materials->loadMaterials();
        QDir(dir.path()).mkpath("Formulas");
        formulas = std::make_unique<KVFileFormulasService>(dir.filePath("Formulas"),
                                                           dir.filePath("USR1FORM.DAT"));
        // Kept inside the temporary folder, so that copies made by writeCsvAndTxt() land where the
        // "copy" case of refused() looks for them.
        formulas->setArchiveDir(dir.path() + "/Archive/");
        formulas->setRecoveryDir(dir.path() + "/Recovery/");
        // Registers a raw pointer while ownership stays with the unique_ptr. When a test holds two
        // fixtures, the second registration replaces the first, so finish work that needs the
        // first database before building the second.
        setRmService(materials.get());
    }
    // The destructor body runs before the members are destroyed, so the registered pointer is
    // cleared while the service still exists.
    ~Fixture() { setRmService(nullptr); }

    // Saves a material and hands back the record the service now holds, not the local one, so that
    // formula lines are built from stored data. A failed save aborts through qFatal, because
    // QVERIFY can't be used in a function that returns a value.
    RawMaterial add(qint64 id, const QString &name, const QString &stockRef, bool isPrivate = false,
                    const QString &sku = QString())
    {
        RawMaterial m;
        m.Id = id;
        m.Name = name;
        m.StockRef6 = stockRef;
        m.SKU = sku;
        m.CLass2 = QStringLiteral("FA");
        m.Private = isPrivate;
        // Called once the identifying fields are set; the guid is what later tests use to find
        // archived materials with materialByGuid().
        m.calculateGuid();
        if (!materials->saveMaterial(m, false))
            qFatal("material not saved");
        return materials->materialById(id);
    }

    QString path(const QString &name) const { return dir.filePath(name); }
};

// Saves its three materials into the given fixture as a side effect, so the database is never
// empty afterwards. Ids 1 and 2 are ordinary materials, while 100001 is private, which gives
// archive reading both kinds to resolve. The formula itself is not saved; its Id of 7 is only a
// value for the tests to look for.
Formula sampleFormula(Fixture &f)
{
    Formula formula(QStringLiteral("ROSE ACCORD"), QStringLiteral("ROS00042"));
    formula.Id = 7;
    formula.Memo = QStringLiteral("A fresh rose.");
    formula.Price = 12.5;
    formula.Data = QList<MaterialPair> {
        MaterialPair(f.add(1, "Phenyl Ethyl Alcohol", "3RM00001*"), 40),
        MaterialPair(f.add(2, "Geraniol", "3RM00002"), 25.5),
        MaterialPair(f.add(100001, "My Rose Base", "USR00001", true), 10),
    };
    return formula;
}

// Bypasses writeKvoFile(), so a test can choose the entry name and supply content that the normal
// writer would not produce.
bool writeJsonArchive(const QString &path, const QString &entryName, const QJsonObject &object)
{
    return ZipArchive::write(path, { { entryName, QJsonDocument(object).toJson() } });
}

} // namespace

class TestFormulaArchive : public QObject
{
    Q_OBJECT

private slots:
    void writeThenRead();
    void archiveLeavesFormulaUnchanged();
    void localRecordMatchedUnderLocalName();
    void otherLocalMaterialKeepsArchived();
    void readsBinaryEntry();
    void unreadableJsonGivesEmptyFormula();
    void refusesUnsafeCode();
    void csvExportReopens();
    void csvUnknownMaterialsFromRecord();
    void refused_data();
    void refused();
    void longestFormulaIsRead();
    void onlineFormulaOfTooManyLinesIsRefused();
    void onlineFormula();
    void onlineFormulaWithoutSku();
    void onlineFormulaCodes_data();
    void onlineFormulaCodes();
    void formulaById();
};

// Covers the round trip and the numbering of opened archives. Imported formulas get Ids from
// 100000 upwards, and the Id they had when written moves to DbId, here 7.
void TestFormulaArchive::writeThenRead()
{
    Fixture f;
    Formula formula = sampleFormula(f);
    const QString first = f.path("rose.kvo");
    const QString second = f.path("other.kvo");
    // The one-second margin keeps the lower bound true even if the fraction of a second is lost on
    // the way: an export at 5.9 s read back as 5.0 s still lies after 4.9 s.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(f.formulas->writeKvoFile(formula, first));
    QVERIFY(f.formulas->writeKvoFile(formula, second));

    const ZipArchive zip(first);
    QCOMPARE(zip.entries().size(), 1);
    QCOMPARE(zip.entries().first().name, QStringLiteral("formula.json"));

    const Formula read = f.formulas->readKvoFile(first);
    QCOMPARE(qint64(read.Id), qint64(100000));
    QCOMPARE(qint64(read.DbId), qint64(7));
    QVERIFY(bool(read.imported));
    QVERIFY(read.Exported.value() >= before);
    QVERIFY(read.Exported.value() <= QDateTime::currentDateTime());
    QCOMPARE(QString(read.Name), QStringLiteral("ROSE ACCORD"));
    QCOMPARE(QString(read.Code), QStringLiteral("ROS00042"));
    QCOMPARE(QString(read.Memo), QStringLiteral("A fresh rose."));
    QCOMPARE(double(read.Price), 12.5);

    const QList<MaterialPair> lines = read.Data;
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).amount, 40.0);
    QCOMPARE(lines.at(1).amount, 25.5);
    // Local materials are the local records again (sharing their values).
    for (int i = 0; i < 2; ++i) {
        const RawMaterial &local = f.materials->materialById(i + 1);
        QCOMPARE(qint64(lines.at(i).material.Id), qint64(i + 1));
        QCOMPARE(RawMaterial::GUID(lines.at(i).material.guid), RawMaterial::GUID(local.guid));
    }
    // The write goes through a copy of the line's material, yet the change shows in the service.
    // Editing a material of an opened formula therefore edits the local database record.
    RawMaterial shared = lines.at(0).material;
    shared.Synonyms = QStringLiteral("PEA");
    QCOMPARE(QString(f.materials->materialById(1).Synonyms), QStringLiteral("PEA"));
    // The private material stays as archived, and is cached by its guid.
    const RawMaterial &archived = lines.at(2).material;
    // An archived material that isn't bound to a local record has Id -1, and its former Id is kept
    // in DbId.
    QCOMPARE(qint64(archived.Id), qint64(-1));
    QCOMPARE(int(archived.DbId), 100001);
    QVERIFY(bool(archived.Private));
    QCOMPARE(QString(f.materials->materialByGuid(archived.guid).Name),
             QStringLiteral("My Rose Base"));

    // The number belongs to the file, not to the read: a second file takes the next Id, 100001,
    // and reading the first one again returns its earlier 100000.
    QCOMPARE(qint64(f.formulas->readKvoFile(second).Id), qint64(100001));
    QCOMPARE(qint64(f.formulas->readKvoFile(first).Id), qint64(100000));
}

// Writing an archive fills in DbId and an export time, as writeThenRead() shows. Here neither may
// leak back into the caller's formula, the store's entry or the materials, whose values can be
// shared between copies.
void TestFormulaArchive::archiveLeavesFormulaUnchanged()
{
    Fixture f;
    // The formula saved here is a temporary that dies with this statement, so everything checked
    // below has to come from the store itself.
    QVERIFY(f.formulas->saveFormula(*std::make_unique<Formula>(sampleFormula(f))));
    // The returned list is dropped. The tests that save a formula and then look it up by code or
    // Id all make this call in between.
    f.formulas->formulas();
    Formular entry = f.formulas->formular("ROS00042");
    QVERIFY(qint64(entry.Id) > 0);
    Formula stored = f.formulas->formula("ROS00042", "ROSE ACCORD");
    const qint64 id = stored.Id;
    QVERIFY(f.formulas->writeKvoFile(stored, f.path("rose.kvo")));
    QCOMPARE(qint64(stored.Id), id);
    // Still -1 and still without an export time, although the archive just written carries both.
    QCOMPARE(qint64(stored.DbId), qint64(-1));
    QVERIFY(stored.Exported.value().isNull());
    QCOMPARE(qint64(entry.Id), id);
    QCOMPARE(qint64(f.formulas->formular("ROS00042").Id), id);
    QCOMPARE(qint64(f.materials->materialById(1).Id), qint64(1));
    QCOMPARE(int(f.materials->materialById(1).DbId), -1);

    // Saving again overwrites the entry instead of adding one.
    const int count = f.formulas->formulas().size();
    QVERIFY(f.formulas->saveFormula(stored));
    QCOMPARE(f.formulas->formulas().size(), count);
}

// The archive says "Geraniol" while the local record has since become "Geraniol Pure". The line
// must still bind to Id 2 and show the local name, so a match can't depend on names being equal.
void TestFormulaArchive::localRecordMatchedUnderLocalName()
{
    Fixture f;
    Formula formula = sampleFormula(f);
    QVERIFY(f.formulas->writeKvoFile(formula, f.path("rose.kvo")));
    QVERIFY(f.materials->renameMaterial(2, "Geraniol Pure"));
    const Formula read = f.formulas->readKvoFile(f.path("rose.kvo"));
    const RawMaterial m = read.Data.value().at(1).material;
    QCOMPARE(qint64(m.Id), qint64(2));
    QCOMPARE(QString(m.Name), QStringLiteral("Geraniol Pure"));
}

// Ids are only meaningful within one database. If Id 1 alone were enough for a match, the 40 parts
// of Phenyl Ethyl Alcohol would silently turn into Linalool.
void TestFormulaArchive::otherLocalMaterialKeepsArchived()
{
    Fixture source;
    Formula formula = sampleFormula(source);
    QVERIFY(source.formulas->writeKvoFile(formula, source.path("rose.kvo")));

    // Another database where Id 1 is some other material and Id 2 is missing.
    Fixture other;
    // By now the archive has been written and the second fixture is the registered one. The first
    // is needed only for the path of its file.
    other.add(1, "Linalool", "3RM00099");
    const Formula read = other.formulas->readKvoFile(source.path("rose.kvo"));
    const QList<MaterialPair> lines = read.Data;
    QCOMPARE(QString(lines.at(0).material.Name), QStringLiteral("Phenyl Ethyl Alcohol"));
    QCOMPARE(qint64(lines.at(0).material.Id), qint64(-1));
    QCOMPARE(int(lines.at(0).material.DbId), 1);
    QCOMPARE(QString(lines.at(1).material.Name), QStringLiteral("Geraniol"));
    QVERIFY(lines.at(1).material.isValid());
    // The archived material is reachable by guid without displacing the local record that has the
    // same Id.
    QCOMPARE(QString(other.materials->materialById(1).Name), QStringLiteral("Linalool"));
    QCOMPARE(QString(other.materials->materialByGuid(lines.at(0).material.guid).Name),
             QStringLiteral("Phenyl Ethyl Alcohol"));
}

// An archive may also hold its formula as Qt binary JSON in an entry called "formula". The
// unrelated entry placed before it shows that the reader picks by name and doesn't simply take the
// first entry.
void TestFormulaArchive::readsBinaryEntry()
{
    Fixture f;
    Formula formula(QStringLiteral("BINARY"), QStringLiteral("BIN00001"));
    formula.Memo = QStringLiteral("from the app");
    // toBinaryData() is deprecated in Qt, so the warning is silenced around this one call.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QByteArray binary = QJsonDocument(propertiesToJson(formula.properties())).toBinaryData();
    QT_WARNING_POP
    QVERIFY(
        ZipArchive::write(f.path("app.kvo"), { { "readme.txt", "hello" }, { "formula", binary } }));
    const Formula read = f.formulas->readKvoFile(f.path("app.kvo"));
    QCOMPARE(QString(read.Code), QStringLiteral("BIN00001"));
    QCOMPARE(QString(read.Memo), QStringLiteral("from the app"));
    QCOMPARE(qint64(read.Id), qint64(100000));
}

// An entry with the right name but broken JSON is not an error. The result is a blank formula that
// is still marked as imported and still uses up an Id, unlike the cases in refused().
void TestFormulaArchive::unreadableJsonGivesEmptyFormula()
{
    Fixture f;
    QVERIFY(ZipArchive::write(f.path("bad.kvo"), { { "formula.json", "{ not json" } }));
    const Formula read = f.formulas->readKvoFile(f.path("bad.kvo"));
    QVERIFY(QString(read.Name).isEmpty());
    QCOMPARE(int(read.Rating), 0);
    QVERIFY(read.Data.value().isEmpty());
    QCOMPARE(qint64(read.Id), qint64(100000));
    QVERIFY(bool(read.imported));
}

// Codes become file names, as in "Archive/ROS00042.CSV", so one containing path parts could point
// outside the store's folder. Length is limited as well: the second code has 11 characters, where
// the accepted ones in these tests have at most 8.
void TestFormulaArchive::refusesUnsafeCode()
{
    Fixture f;
    Formula formula(QStringLiteral("EVIL"), QStringLiteral("../../x"));
    QVERIFY(writeJsonArchive(f.path("evil.kvo"), "formula.json",
                             propertiesToJson(formula.properties())));
    QVERIFY_EXCEPTION_THROWN(f.formulas->readKvoFile(f.path("evil.kvo")), std::runtime_error);
    formula.Code = QStringLiteral("TOOLONGCODE");
    QVERIFY(writeJsonArchive(f.path("long.kvo"), "formula.json",
                             propertiesToJson(formula.properties())));
    QVERIFY_EXCEPTION_THROWN(f.formulas->readKvoFile(f.path("long.kvo")), std::runtime_error);
}

// The export drops everything from the private notes marker onwards, so "secret" must not come
// back. Reading also has to recognise CSV by content, since the file carries the archive
// extension.
void TestFormulaArchive::csvExportReopens()
{
    Fixture f;
    Formula formula = sampleFormula(f);
    formula.Memo = QStringLiteral("Shown memo\n") + untranslatedPrivateNotesMarker()
        + QStringLiteral("\nsecret");
    // A ".kvo" name holding the CSV export.
    const QString path = f.path("export.kvo");
    QVERIFY(f.formulas->exportCsvFile(formula, path));
    const Formula read = f.formulas->readKvoFile(path);
    QCOMPARE(QString(read.Name), QStringLiteral("ROSE ACCORD"));
    QCOMPARE(QString(read.Code), QStringLiteral("ROS00042"));
    QVERIFY(QString(read.Memo).startsWith("Shown memo"));
    QVERIFY(!QString(read.Memo).contains("secret"));
    // A formula read from CSV is marked as imported but gets no number from the 100000 range.
    QCOMPARE(qint64(read.Id), qint64(-1));
    QVERIFY(bool(read.imported));
    const QList<MaterialPair> lines = read.Data;
    QCOMPARE(lines.size(), 3);
    QCOMPARE(qint64(lines.at(0).material.Id), qint64(1));
    QCOMPARE(lines.at(0).amount, 40.0);
    QCOMPARE(lines.at(1).amount, 25.5);
    // The private material binds to the local record here, in contrast to reading an archive,
    // where it stays as archived with Id -1.
    QCOMPARE(qint64(lines.at(2).material.Id), qint64(100001));
}

// Four rows, two survivors. Id 77 is unknown but its reference finds local record 5; 88 matches
// nothing and is built from the row; the row with Id 0 and the one with amount "x" are dropped.
void TestFormulaArchive::csvUnknownMaterialsFromRecord()
{
    Fixture f;
    f.add(5, "Hedione", "0HE00005*");
    const QByteArray csv
        = "\"Program\"\n\"User\"\n\"Formula Name & Code\",\"MUGUET\",\"MUG00003\"\n"
          "\"<Memo>\"\n\"Lily of the valley\"\n"
          "\"Id\",\"Ref\",\"Class\",\"Name\",\"Amount\",\"Price\",\"Impact\",\"Life\",\"Profile\","
          "\"Remarks\"\n"
          "\"77\",\"0HE00005*\",\"FA\",\"Hedione old\",\"30\",\"1\",\"5\",\"2\",\"\",\"\"\n"
          "\"88\",\"0XX00088\",\"GB\",\"Unknown musk\",\"2.5\",\"1\",\"7\",\"48.5\",\"M=3 "
          "A=1\",\"\"\n"
          "\"0\",\"0XX00000\",\"GB\",\"Id zero\",\"2.5\",\"1\",\"7\",\"48.5\",\"\",\"\"\n"
          "\"89\",\"0XX00089\",\"GB\",\"Bad amount\",\"x\",\"1\",\"7\",\"48.5\",\"\",\"\"\n";
    QFile file(f.path("muguet.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(csv);
    // Closing flushes the bytes to disk before the reader opens the same path.
    file.close();
    const Formula read = f.formulas->readKvoFile(f.path("muguet.csv"));
    QCOMPARE(QString(read.Memo), QStringLiteral("Lily of the valley"));
    const QList<MaterialPair> lines = read.Data;
    QCOMPARE(lines.size(), 2);
    // By stock reference when the Id is unknown.
    QCOMPARE(qint64(lines.at(0).material.Id), qint64(5));
    // With no local match the row itself supplies the material: its Id is kept, and the Life
    // column ends up in ClassHr.
    const RawMaterial built = lines.at(1).material;
    QCOMPARE(QString(built.Name), QStringLiteral("Unknown musk"));
    QCOMPARE(qint64(built.Id), qint64(88));
    QCOMPARE(double(built.Impact), 7.0);
    QCOMPARE(double(built.ClassHr), 48.5);
    QCOMPARE(QString(built.CLass2), QStringLiteral("GB"));
    QCOMPARE(QString(built.StockRef6), QStringLiteral("0XX00088"));
    // Class values are scaled to percentages of their sum: "M=3 A=1" adds up to 4, so M becomes 3
    // / 4 * 100 = 75.
    QCOMPARE(built.Class.value()['M'], 75.0);
    QCOMPARE(lines.at(1).amount, 2.5);
    // Still only Hedione: a material built from a CSV row is used by the formula but not added to
    // the database.
    QCOMPARE(f.materials->allMaterials().size(), 1);
}

// Each row's text selects a branch in refused(), which runs once per row with a fresh fixture.
void TestFormulaArchive::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("entry named Formula.json") << "case";
    QTest::newRow("archive without formula") << "other";
    QTest::newRow("oversize entry") << "oversize";
    QTest::newRow("CSV copy, third record one field") << "copy";
    QTest::newRow("CSV over 650 records") << "long";
    QTest::newRow("3 KB archive of 100000 empty lines") << "json-lines";
    QTest::newRow("JSON of 651 lines") << "json-651";
    QTest::newRow("binary JSON of 651 lines") << "binary-651";
    QTest::newRow("CSV without material lines") << "nolines";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("empty file") << "empty";
}

// Prepares one file per kind at the same path and expects the same error for all of them, so
// callers see a single message whatever the cause. The "missing" kind has no branch on purpose of
// the row: the file is simply never created.
void TestFormulaArchive::refused()
{
    QFETCH(QString, kind);
    Fixture f;
    const QString path = f.path("formula.kvo");
    // These are five records: program, user, name and code, memo marker and memo text. The "long"
    // case relies on that count.
    const QByteArray head
        = "\"Program\"\n\"User\"\n\"Formula Name & Code\",\"A\",\"A0001\"\n\"<Memo>\"\n\"m\"\n";
    // The file is closed when the lambda returns, so the content is complete before it is read. A
    // failing QVERIFY in here leaves only the lambda, not the test.
    auto writeText = [&](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    Formula formula(QStringLiteral("X"), QStringLiteral("X0001"));
    const QJsonObject object = propertiesToJson(formula.properties());
    if (kind == "case") {
        QVERIFY(writeJsonArchive(path, "Formula.json", object));
    } else if (kind == "other") {
        QVERIFY(writeJsonArchive(path, "formula.txt", object));
    } else if (kind == "oversize") {
        QJsonObject big = object;
        // The memo alone already has the maximum entry size, so the surrounding JSON pushes the
        // entry over the limit.
        big.insert("Memo", QString(int(FormulaArchive::maxEntrySize), QLatin1Char('a')));
        QVERIFY(writeJsonArchive(path, "formula.json", big));
    } else if (kind == "copy") {
        // The copy the store leaves in its archive folder: its third record is the owner line.
        QVERIFY(f.formulas->writeCsvAndTxt(sampleFormula(f)));
        // The fixture's archive folder, with the formula's code as the file name.
        QFile copy(f.dir.path() + "/Archive/ROS00042.CSV");
        QVERIFY(copy.open(QIODevice::ReadOnly));
        writeText(copy.readAll());
    } else if (kind == "long") {
        // The 5 head records plus 646 material rows make 651, one more than the 650 allowed.
        QByteArray bytes = head;
        for (int i = 0; i < 646; ++i)
            bytes += "\"1\",\"R\",\"FA\",\"Rose\",\"10\",\"1\",\"1\",\"1\",\"\",\"\"\n";
        writeText(bytes);
    } else if (kind == "json-lines") {
        // Repeated empty objects compress extremely well, so a tiny file expands to 100000 lines.
        // The size check after writing proves that the archive's size on disk says nothing about
        // its content.
        QByteArray json = "{\"Name\": \"X\", \"Data\": [\n";
        for (int i = 0; i < 100000; ++i)
            json += i ? ",{}\n" : "{}\n";
        json += "]}";
        QVERIFY(ZipArchive::write(path, { { "formula.json", json } }));
        QVERIFY(QFileInfo(path).size() < 4096);
    } else if (kind == "json-651" || kind == "binary-651") {
        // The same 651 lines are packed once as text and once as binary JSON, so the line limit
        // has to hold for both formats.
        QJsonObject many = object;
        QJsonArray lines;
        for (int i = 0; i < 651; ++i)
            lines.append(QJsonObject { { "Q", 1 } });
        many.insert("Data", lines);
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const bool binary = kind == "binary-651";
        QVERIFY(ZipArchive::write(path,
                                  { { binary ? "formula" : "formula.json",
                                      binary ? QJsonDocument(many).toBinaryData()
                                             : QJsonDocument(many).toJson() } }));
        QT_WARNING_POP
    } else if (kind == "nolines") {
        // This row ends after the amount, at five fields instead of the ten in the "long" rows,
        // and does not count as a material line.
        writeText(head + "\"1\",\"R\",\"FA\",\"Rose\",\"10\"\n");
    } else if (kind == "empty") {
        writeText(QByteArray());
    }
    // A std::runtime_error is expected, and its text must name the path. QFAIL returns from the
    // test rather than throwing, so it can't be caught by the handler below.
    try {
        f.formulas->readKvoFile(path);
        QFAIL("no error raised");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromStdString(error.what()),
                 QStringLiteral("Formula not found inside ") + path);
    }
}

// The accepting side of the limit: exactly maxFormulaLines lines must be read. Each amount equals
// its index, so the last being maxFormulaLines - 1 shows that the end of the list wasn't cut off.
void TestFormulaArchive::longestFormulaIsRead()
{
    Fixture f;
    QJsonObject object
        = propertiesToJson(Formula(QStringLiteral("X"), QStringLiteral("X0001")).properties());
    QJsonArray lines;
    for (int i = 0; i < maxFormulaLines; ++i)
        lines.append(QJsonObject { { "Q", i } });
    object.insert("Data", lines);
    QVERIFY(writeJsonArchive(f.path("long.kvo"), "formula.json", object));
    const Formula read = f.formulas->readKvoFile(f.path("long.kvo"));
    QCOMPARE(read.Data.value().size(), maxFormulaLines);
    QCOMPARE(read.Data.value().last().amount, double(maxFormulaLines - 1));
}

// One line over the limit, each with its own new SKU. The refusal must come before any material is
// created, which the empty database at the end confirms; a check made while adding lines would
// leave strays behind.
void TestFormulaArchive::onlineFormulaOfTooManyLinesIsRefused()
{
    Fixture f;
    QJsonArray items;
    for (int i = 0; i < maxFormulaLines + 1; ++i)
        items.append(
            QJsonObject { { "sku", QString("SKU%1").arg(i) }, { "name", "New" }, { "qtn", 1 } });
    const QJsonObject online { { "formulaId", "ONL00001" },
                               { "formulaName", "ONLINE" },
                               { "formulaData", QJsonObject { { "items", items } } } };
    try {
        f.formulas->formulaFromJson(online);
        QFAIL("no error raised");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromStdString(error.what()),
                 QStringLiteral("Formula not found inside online formula"));
    }
    QVERIFY(f.materials->allMaterials().isEmpty());
}

// An online formula whose code is already stored takes over that entry's Id. Its items bind to
// materials by SKU, and an unknown SKU adds a new material to the database.
void TestFormulaArchive::onlineFormula()
{
    Fixture f;
    f.add(1, "Phenyl Ethyl Alcohol", "3RM00001*");
    Formula saved(QStringLiteral("ROSE"), QStringLiteral("ROS00042"));
    QVERIFY(f.formulas->saveFormula(saved));
    f.formulas->formulas();
    const qint64 entryId = f.formulas->formular("ROS00042").Id;
    QVERIFY(entryId > 0);
    const int materials = f.materials->allMaterials().size();

    // The three items cover a known SKU, a new one, and a known one without a quantity. "3RM00001"
    // has to find the stock reference "3RM00001*", so the trailing star doesn't count in the
    // comparison.
    const QJsonObject object {
        { "formulaId", "ROS00042" },
        { "formulaName", "Rose from the account" },
        { "formulaMemo", "memo" },
        { "formulaData",
          QJsonObject {
              { "items",
                QJsonArray {
                    QJsonObject { { "sku", "3RM00001" }, { "name", "PEA" }, { "qtn", 12.5 } },
                    QJsonObject { { "sku", "9NEW0001" }, { "name", "New Musk" }, { "qtn", 3 } },
                    QJsonObject { { "sku", "3RM00001" } } } } } },
    };
    const Formula formula = f.formulas->formulaFromJson(object);
    QCOMPARE(qint64(formula.Id), entryId);
    QCOMPARE(QString(formula.Code), QStringLiteral("ROS00042"));
    // The name is cut to 18 characters, from the 21 of "Rose from the account".
    QCOMPARE(QString(formula.Name), QStringLiteral("Rose from the acco"));
    QCOMPARE(QString(formula.Memo), QStringLiteral("memo"));
    const QList<MaterialPair> lines = formula.Data;
    QCOMPARE(lines.size(), 3);
    QCOMPARE(qint64(lines.at(0).material.Id), qint64(1));
    QCOMPARE(lines.at(0).amount, 12.5);
    // A missing quantity reads as 0, and the line is kept.
    QCOMPARE(lines.at(2).amount, 0.0);

    const RawMaterial added = lines.at(1).material;
    QVERIFY(qint64(added.Id) > 0);
    QCOMPARE(f.materials->allMaterials().size(), materials + 1);
    const RawMaterial stored = f.materials->materialById(added.Id);
    QCOMPARE(QString(stored.Name), QStringLiteral("New Musk"));
    QCOMPARE(QString(stored.SKU), QStringLiteral("9NEW0001"));
    QCOMPARE(QString(stored.StockRef6), QStringLiteral("9NEW0001"));
    // A material added this way must not be flagged as a user's modification.
    QVERIFY(!f.materials->isMarkedModified(int(added.Id)));

    // A second formula with that SKU binds the material now stored.
    const Formula again = f.formulas->formulaFromJson(object);
    QCOMPARE(qint64(again.Data.value().at(1).material.Id), qint64(added.Id));
    QCOMPARE(f.materials->allMaterials().size(), materials + 1);
}

// Items without a usable SKU keep their name and amount but bind to no record. They must not match
// the local material whose stock reference is blank, and they add nothing to the database.
void TestFormulaArchive::onlineFormulaWithoutSku()
{
    Fixture f;
    f.add(1, "Blank stock", "");
    const QJsonObject object {
        { "formulaId", "NEW00001" },
        { "formulaName", "New" },
        { "formulaData",
          QJsonObject {
              { "items",
                QJsonArray {
                    QJsonObject { { "name", "No sku" }, { "qtn", 2 } },
                    QJsonObject { { "sku", "" }, { "name", "Empty sku" }, { "qtn", 1 } } } } } },
    };
    const Formula formula = f.formulas->formulaFromJson(object);
    QCOMPARE(qint64(formula.Id), qint64(-1));
    const QList<MaterialPair> lines = formula.Data;
    QCOMPARE(lines.size(), 2);
    for (const MaterialPair &line : lines) {
        QVERIFY(!line.material.isValid());
        QVERIFY(qint64(line.material.Id) != 1);
    }
    QCOMPARE(QString(lines.at(0).material.Name), QStringLiteral("No sku"));
    QCOMPARE(lines.at(0).amount, 2.0);
    QCOMPARE(f.materials->allMaterials().size(), 1);
}

// Lines count only inside "formulaData"; items at the top level are ignored without an error. A
// numeric code reads as empty and is accepted, whereas a path or a 10-character code is refused.
void TestFormulaArchive::onlineFormulaCodes_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("refused");
    const QJsonArray items { QJsonObject { { "name", "x" }, { "qtn", 1 } } };
    QTest::newRow("lines at the top level")
        << QJsonObject { { "formulaId", "TOP00001" }, { "items", items } } << "TOP00001" << 0
        << false;
    QTest::newRow("numeric code") << QJsonObject { { "formulaId", 42 } } << "" << 0 << false;
    QTest::newRow("path as code") << QJsonObject { { "formulaId", "../../etc" } } << "" << 0 << true;
    QTest::newRow("code too long") << QJsonObject { { "formulaId", "ABCDEFGHIJ" } } << "" << 0 << true;
    QTest::newRow("lines inside formulaData")
        << QJsonObject { { "formulaId", "IN000001" },
                         { "formulaData", QJsonObject { { "items", items } } } }
        << "IN000001" << 1 << false;
}

void TestFormulaArchive::onlineFormulaCodes()
{
    QFETCH(QJsonObject, object);
    QFETCH(QString, code);
    QFETCH(int, lines);
    QFETCH(bool, refused);
    Fixture f;
    if (refused) {
        QVERIFY_EXCEPTION_THROWN(f.formulas->formulaFromJson(object), std::runtime_error);
        // A refusal leaves no entry behind in the store.
        QCOMPARE(f.formulas->formulas().size(), 0);
        return;
    }
    const Formula formula = f.formulas->formulaFromJson(object);
    QCOMPARE(QString(formula.Code), code);
    // None of the accepted codes is in the empty store, so the formula stays without an Id.
    QCOMPARE(qint64(formula.Id), qint64(-1));
    QCOMPARE(formula.Data.value().size(), lines);
}

// Separates two failures: an Id that isn't listed gives an empty formula, while a listed one whose
// file is gone throws.
void TestFormulaArchive::formulaById()
{
    Fixture f;
    Formula first(QStringLiteral("FIRST"), QStringLiteral("FIR00001"));
    Formula second = sampleFormula(f);
    // Replaces the sample's 7, so that the store assigns the Id itself.
    second.Id = -1;
    QVERIFY(f.formulas->saveFormula(first));
    QVERIFY(f.formulas->saveFormula(second));
    f.formulas->formulas();
    // Saving writes the assigned Id back into the caller's formula. The first formula got 1, so
    // this one is 2.
    const qint64 id = second.Id;
    QCOMPARE(id, qint64(2));

    const Formula found = f.formulas->formulaById(int(id));
    QCOMPARE(QString(found.Code), QStringLiteral("ROS00042"));
    QCOMPARE(QString(found.Name), QStringLiteral("ROSE ACCORD"));
    QCOMPARE(qint64(found.Id), id);
    QCOMPARE(found.Data.value().size(), 3);
    QCOMPARE(qint64(found.Data.value().at(1).material.Id), qint64(2));

    const Formula none = f.formulas->formulaById(99);
    QCOMPARE(qint64(none.Id), qint64(-1));
    QVERIFY(QString(none.Code).isEmpty());

    // Removes only the file. The entry with Id 1 is still listed, so the lookup gets as far as the
    // missing file and throws.
    QVERIFY(QFile::remove(f.formulas->formulaFilePath("FIR00001")));
    QVERIFY_EXCEPTION_THROWN(f.formulas->formulaById(1), std::runtime_error);
}

// The moc include that follows is required because the Q_OBJECT class is declared in a .cpp; it
// must come after the class definition.
BRELVIK_TEST_MAIN(TestFormulaArchive)
#include "tst_formulaarchive.moc"
