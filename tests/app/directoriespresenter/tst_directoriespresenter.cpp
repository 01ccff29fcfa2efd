/*
 * Drives DirectoriesPresenter through the global Values it listens to, then checks the paths it
 * derives and the files it copies into a data directory. A typical test writes one source Value,
 * such as Directory or UsrName, and reads derived Values back, counts their notifications or looks
 * at the disk. initTestCase builds the only set of Values and the only presenter, so state carries
 * over from one test to the next. Qt Test runs the slots in declaration order. A test therefore
 * sets the mode it needs through useMode and puts back the names it changed.
 */
#include "../BuilderTestSupport.h"

#include "AutoConnector.h"
#include "CoreTestMain.h"
#include "Factory.h"
#include "LogCapture.h"
#include "Presenter.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Writes the file, making the folders it lies in first.
void placeFile(const QString &path, const QByteArray &bytes)
{
    // A failed check returns from this helper only: the test is marked as failed, the write is
    // skipped and the caller carries on.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    writeBytes(path, bytes);
}

// The Values the presenter derives, in the order of the path table.
const char *const derivedNames[] = {
    "FormulasFileName", "MaterialsFileName", "SettingsFileName", "FormulasFile", "FormulasDir",
    "MaterialsFile", "SettingsFile", "UpdateDbSettingsFile", "MeasureUnitsFile",
    "CurrencySettingsFile", "ModifiedMaterialsFile", "BackupsIniFile", "RecoveryDir",
    "ArchiveDir", "FormatsFile", "FormatsDirectory", "StockDir", "BackupsDirectory", "PicDir",
    "HtmlDir",
};

// The shipped data a new data directory is seeded from.
void makeSharedFolder(const QString &shared)
{
    // The texts all differ, so a later byte comparison tells which shipped file a copy came from,
    // and an empty file cannot pass for a copy.
    placeFile(shared + "/User/USR1/USR1FORM.DAT", "index");
    placeFile(shared + "/User/USR1/USR1.DAT", "materials");
    placeFile(shared + "/User/USR1/CurrencySettings.ini", "[Currency]\n");
    placeFile(shared + "/User/USR1/FORMULAS/AMB00001.KVF", "formula");
    // Both formats files ship in one folder, but in normal mode they part: FormatDB.DAT goes to
    // the root of the data directory, Chypre.brv to the formats folder under the documents.
    placeFile(shared + "/Formats/FormatDB.DAT", "formats");
    placeFile(shared + "/Formats/Chypre.brv", "chypre");
    placeFile(shared + "/Stock/STOCKUSE.DAT", "stock use");
    placeFile(shared + "/godwizard.ini", "[Fresh]\nA=1\n");
}

} // namespace

// The path Values of the data directory and the seeding of a new one, with
// the composition root's Values and a shipped folder of its own.
class TestDirectoriesPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Has to stay the first test: it reads Copied as the wiring left it, before a test writes a
    // source.
    void firstPassSeedsTheDataDirectory();
    void derivedValues_data();
    void derivedValues();
    void directoryWriteRederivesEverything();
    void usrNameMovesEveryDatabasePath();
    void sameUsrNameNotifiesAgain();
    void materialsFileEmptiesServiceFilter_data();
    void materialsFileEmptiesServiceFilter();
    void emptyFormulaIndexSeedsAgain();
    void sharedDirEqualToDirectory();
    void formatsFolderWithHiddenFilesOnly();
    void formulasDirNameLosesOneSlash_data();
    void formulasDirNameLosesOneSlash();
    void recoveryDirNameRecomputesArchive();

private:
    // A fresh empty data directory, ending with "/".
    QString freshDirectory();
    // Portable mode on or off, re-derived through a write of every source.
    void useMode(bool portableMode, const QString &directory);

    // Serves as program folder and as shared folder at once, and is deleted with its contents when
    // the test object goes.
    QTemporaryDir m_program;
    QString m_shared;
    // Read from the DocDir Value after construction. It ends with "/" and is the base of the
    // recovery, archive and formats folders in normal mode.
    QString m_docDir;
    // The data directory of the first pass, to which several tests return when they are done.
    QString m_first;
    // Holds the directories made by freshDirectory, so it must exist before that method is called;
    // initTestCase creates it.
    std::unique_ptr<QTemporaryDir> m_scratch;
    int m_fresh = 0;
    // Created with qApp as its parent argument; this class does not delete it.
    Presenter *m_presenter = nullptr;
};

QString TestDirectoriesPresenter::freshDirectory()
{
    // The counter goes up before use, so the first call gives ".../data1/" and no two calls share
    // a folder. The final slash matters because the tests append names such as "User/USR1/"
    // directly.
    const QString path = m_scratch->path() + QStringLiteral("/data%1/").arg(++m_fresh);
    QDir().mkpath(path);
    return path;
}

void TestDirectoriesPresenter::useMode(bool portableMode, const QString &directory)
{
    // Directory is written last, so the pass it starts already sees the new mode, shared folder
    // and documents folder. In the other order that pass would seed and derive from the previous
    // settings.
    global("Portable") = portableMode;
    global("SharedDir") = m_shared;
    global("DocDir") = m_docDir;
    global("Directory") = directory;
}

void TestDirectoriesPresenter::initTestCase()
{
    QVERIFY(QDir().mkpath(QDir::homePath() + "/.Brelvik"));
    m_shared = m_program.path();
    makeSharedFolder(m_shared);
    m_scratch = std::make_unique<QTemporaryDir>();
    BrelvikBuilder::setProgramFolder(m_shared);
    // The lambda captures the shared pointer by value, so the map outlives this function and every
    // store that is made works on the same secrets.
    auto secrets = std::make_shared<QHash<QString, QString>>();
    BrelvikBuilder::setCredentialStoreMaker(
        [secrets] { return std::make_unique<PersistentTestStore>(secrets); });
    BrelvikBuilder::instance()->construct();

    // Kept for the whole run, because useMode writes it back to DocDir and the expected paths are
    // built from it.
    m_docDir = globalText("DocDir");
    QCOMPARE(m_docDir,
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Brelvik/");
    m_first = freshDirectory();
    // Before the presenter is wired: only the first pass derives from it.
    global("Directory") = m_first;

    m_presenter = Singleton<Factory<Presenter>>::instance()->create("DirectoriesPresenter", qApp);
    QVERIFY(m_presenter);
    QCOMPARE(m_presenter->objectName(), QString("DirectoriesPresenter"));
    // Once connectGlobals has run, writing a source Value reaches the presenter. What the first
    // pass does is left for the first test to wait for.
    m_presenter->init();
    Singleton<AutoConnector>::instance()->connectGlobals(m_presenter);
}

// The first pass creates the database's folders and copies in what the
// shared folder ships for it.
void TestDirectoriesPresenter::firstPassSeedsTheDataDirectory()
{
    // Checked before the event loop gets a turn: Copied still reads as its own name, so seeding
    // has not happened yet. The two waits below let the pass run, after which Copied is the number
    // 1.
    QCOMPARE(globalText("Copied"), QString("Copied"));
    QTRY_COMPARE(globalText("FormulasFile"), m_first + "User/USR1/USR1FORM.DAT");
    QTRY_COMPARE(globalText("PicDir"), m_shared + "/pic");
    QCOMPARE(global("Copied").variant(), QVariant(1));

    QCOMPARE(fileBytes(m_first + "User/USR1/USR1FORM.DAT"), QByteArray("index"));
    QCOMPARE(fileBytes(m_first + "User/USR1/USR1.DAT"), QByteArray("materials"));
    QCOMPARE(fileBytes(m_first + "User/USR1/CurrencySettings.ini"), QByteArray("[Currency]\n"));
    QCOMPARE(fileBytes(m_first + "User/USR1/FORMULAS/AMB00001.KVF"), QByteArray("formula"));
    QCOMPARE(fileBytes(m_first + "Stock/STOCKUSE.DAT"), QByteArray("stock use"));
    QCOMPARE(fileBytes(m_first + "godwizard.ini"), QByteArray("[Fresh]\nA=1\n"));
    // The formats database beside the databases, the descriptions in the
    // documents' formats folder.
    QCOMPARE(fileBytes(m_first + "FormatDB.DAT"), QByteArray("formats"));
    QCOMPARE(fileBytes(globalText("FormatsDirectory") + "Chypre.brv"), QByteArray("chypre"));
    // The shared folder has no Backups, so this folder can only have been created, not copied.
    QVERIFY(QFileInfo(m_first + "Backups").isDir());
    QVERIFY(QFileInfo(m_docDir).isDir());
}

void TestDirectoriesPresenter::derivedValues_data()
{
    // Twenty names in two modes give forty rows. The members used in them are already set, since
    // Qt Test calls initTestCase before it asks for a test's data.
    QTest::addColumn<bool>("portable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const QString formatsNormal = m_docDir + "Formats/";
    for (const bool portable : { false, true }) {
        // Written in the portable rows' order, so the mode switches once.
        const QString d = m_first;
        const QString db = d + "User/USR1/";
        // Only recovery and archive use this base. With the data directory ".../data1/",
        // RecoveryDir is ".../data1/Recovery/USR1/" in portable mode and lies under the documents
        // folder in normal mode. ArchiveDir carries no database name in either.
        const QString base = portable ? d : m_docDir;
        const QList<QPair<const char *, QString>> rows = {
            { "FormulasFileName", "USR1FORM.DAT" },
            { "MaterialsFileName", "USR1.DAT" },
            { "SettingsFileName", "USR1SFX.DAT" },
            { "FormulasFile", db + "USR1FORM.DAT" },
            { "FormulasDir", db + "FORMULAS/" },
            { "MaterialsFile", db + "USR1.DAT" },
            { "SettingsFile", db + "USR1SFX.DAT" },
            { "UpdateDbSettingsFile", db + "UpdateOptions.ini" },
            { "MeasureUnitsFile", db + "MeasureUnits.ini" },
            { "CurrencySettingsFile", db + "CurrencySettings.ini" },
            { "ModifiedMaterialsFile", db + "ModifiedMaterials.ini" },
            { "BackupsIniFile", db + "BACKUPS.DAT" },
            { "RecoveryDir", base + "Recovery/USR1/" },
            { "ArchiveDir", base + "Archive/" },
            { "FormatsFile", portable ? d + "Formats/FormatDB.DAT" : d + "FormatDB.DAT" },
            { "FormatsDirectory", portable ? d + "Formats/" : formatsNormal },
            { "StockDir", d + "Stock/" },
            { "BackupsDirectory", d + "Backups/" },
            { "PicDir", m_shared + "/pic" },
            { "HtmlDir", m_shared + "/html" },
        };
        for (const auto &row : rows)
            QTest::addRow("%s %s", portable ? "portable" : "normal", row.first)
                << portable << QString::fromLatin1(row.first) << row.second;
    }
}

void TestDirectoriesPresenter::derivedValues()
{
    QFETCH(bool, portable);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // Lets the first pass finish when this test is run on its own; otherwise the value is already
    // there and the wait ends at once.
    QTRY_COMPARE(globalText("PicDir"), m_shared + "/pic");
    // The last row leaves portable mode on, which is why the next test begins by switching it off.
    if (global("Portable").variant().toBool() != portable)
        useMode(portable, m_first);
    QCOMPARE(globalText(name), expected);
}

void TestDirectoriesPresenter::directoryWriteRederivesEverything()
{
    useMode(false, m_first);
    // A QSignalSpy cannot be copied, so the list holds shared pointers. The spies are made after
    // useMode and do not count its notifications.
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (const char *name : derivedNames) {
        spies.append(std::make_shared<QSignalSpy>(
            &global(name), qOverload<const QString &>(&Value::valueChanged)));
    }
    const QString d = freshDirectory();
    // Seeding never overwrites: an empty wizard file stays empty.
    placeFile(d + "godwizard.ini", QByteArray());
    global("Directory") = d;
    QVERIFY(QFileInfo::exists(d + "godwizard.ini"));
    QCOMPARE(fileBytes(d + "godwizard.ini"), QByteArray());
    // Spy and name are matched by index alone, so the spies must be in the order of derivedNames.
    for (int i = 0; i < spies.size(); ++i) {
        const QString name = QString::fromLatin1(derivedNames[i]);
        // The names and the picture folders do not depend on the directory;
        // in normal mode the formats folder is read, never written.
        if (name.endsWith("FileName") || name == "PicDir" || name == "HtmlDir"
            || name == "FormatsDirectory") {
            // The suffix test picks out three names: FormulasFileName, MaterialsFileName and
            // SettingsFileName.
            QVERIFY2(spies[i]->isEmpty(), qPrintable(name));
            continue;
        }
        // At least one notification is required, even where the text stays the same: in normal
        // mode RecoveryDir is under the documents folder before and after, yet it must be
        // announced again.
        QVERIFY2(!spies[i]->isEmpty(), qPrintable(name));
        const QString value = globalText(name);
        QVERIFY2(value.startsWith(d) || value.startsWith(m_docDir), qPrintable(name + " " + value));
    }
    QCOMPARE(globalText("MaterialsFile"), d + "User/USR1/USR1.DAT");
    QVERIFY(QFileInfo(d + "User/USR1/FORMULAS").isDir());
    QCOMPARE(fileBytes(d + "User/USR1/FORMULAS/AMB00001.KVF"), QByteArray("formula"));
}

// Choosing another database moves every per-database path at once, the
// recovery folder with them; what lies outside the database stays.
void TestDirectoriesPresenter::usrNameMovesEveryDatabasePath()
{
    for (const bool portable : { false, true }) {
        // Each mode gets its own directory, so no LAB2 folder is left over from the previous
        // round.
        const QString d = freshDirectory();
        useMode(portable, d);
        // Taken before the switch, to prove below that these two do not follow the database name.
        const QString formatsFile = globalText("FormatsFile");
        const QString stockDir = globalText("StockDir");
        global("UsrName") = QString("LAB2");
        const QString db = d + "User/LAB2/";
        // UsrName serves both as folder name and as file name prefix: LAB2 gives
        // "User/LAB2/LAB2FORM.DAT".
        QCOMPARE(globalText("FormulasFileName"), QString("LAB2FORM.DAT"));
        QCOMPARE(globalText("MaterialsFileName"), QString("LAB2.DAT"));
        QCOMPARE(globalText("SettingsFileName"), QString("LAB2SFX.DAT"));
        QCOMPARE(globalText("FormulasFile"), db + "LAB2FORM.DAT");
        QCOMPARE(globalText("FormulasDir"), db + "FORMULAS/");
        QCOMPARE(globalText("MaterialsFile"), db + "LAB2.DAT");
        QCOMPARE(globalText("SettingsFile"), db + "LAB2SFX.DAT");
        // From here to BACKUPS.DAT the file names are fixed, and only the folder moves with the
        // database.
        QCOMPARE(globalText("UpdateDbSettingsFile"), db + "UpdateOptions.ini");
        QCOMPARE(globalText("MeasureUnitsFile"), db + "MeasureUnits.ini");
        QCOMPARE(globalText("CurrencySettingsFile"), db + "CurrencySettings.ini");
        QCOMPARE(globalText("ModifiedMaterialsFile"), db + "ModifiedMaterials.ini");
        QCOMPARE(globalText("BackupsIniFile"), db + "BACKUPS.DAT");
        QCOMPARE(globalText("RecoveryDir"), (portable ? d : m_docDir) + "Recovery/LAB2/");
        QCOMPARE(globalText("FormatsFile"), formatsFile);
        QCOMPARE(globalText("StockDir"), stockDir);
        // Put back inside the loop, so the next round and the later tests start from USR1.
        global("UsrName") = QString("USR1");
        QCOMPARE(globalText("RecoveryDir"), (portable ? d : m_docDir) + "Recovery/USR1/");
    }
    useMode(false, m_first);
}

void TestDirectoriesPresenter::sameUsrNameNotifiesAgain()
{
    const char *const consumers[] = { "FormulasFileName", "FormulasDir", "MaterialsFileName",
                                      "MaterialsFile", "SettingsFileName", "SettingsFile",
                                      "RecoveryDir", "FormulasFile", "UpdateDbSettingsFile",
                                      "MeasureUnitsFile", "CurrencySettingsFile",
                                      "ModifiedMaterialsFile", "BackupsIniFile" };
    // Makes sure USR1 is already in place, so that both writes in the loop set a value that does
    // not change.
    global("UsrName") = QString("USR1");
    for (int round = 0; round < 2; ++round) {
        // New spies in each round keep the counts apart; a presenter that fell silent after the
        // first repeat would fail in the second.
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (const char *name : consumers)
            spies.append(std::make_shared<QSignalSpy>(
                &global(name), qOverload<const QString &>(&Value::valueChanged)));
        const QString before = globalText("MaterialsFile");
        global("UsrName") = QString("USR1");
        QCOMPARE(globalText("MaterialsFile"), before);
        // Exactly one notification each. MaterialsFile depends on UsrName directly and also
        // through MaterialsFileName, and must still not be announced twice for one write.
        for (int i = 0; i < spies.size(); ++i)
            QVERIFY2(spies[i]->count() == 1, consumers[i]);
    }
}

void TestDirectoriesPresenter::materialsFileEmptiesServiceFilter_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("text");
    // These rows write the text the source is expected to hold already, so the path stays the same
    // and the notification alone has to empty the filter.
    QTest::newRow("MaterialsFileName") << "MaterialsFileName" << "USR1.DAT";
    QTest::newRow("MaterialsFileSuffix") << "MaterialsFileSuffix" << ".DAT";
    QTest::newRow("UsrName") << "UsrName" << "USR1";
    QTest::newRow("UserDirName") << "UserDirName" << "User/";
    // The empty text is a marker: the test body replaces it with m_first.
    QTest::newRow("Directory") << "Directory" << QString();
}

void TestDirectoriesPresenter::materialsFileEmptiesServiceFilter()
{
    QFETCH(QString, source);
    QFETCH(QString, text);
    if (text.isEmpty())
        text = m_first;
    global("ServiceMaterialFilter") = QString("rose");
    // Created just before the write, so the count covers that write only. One is expected even for
    // UsrName, which reaches the path by two routes.
    QSignalSpy materialsFile(&global("MaterialsFile"),
                             qOverload<const QString &>(&Value::valueChanged));
    global(source) = text;
    QCOMPARE(materialsFile.count(), 1);
    QCOMPARE(globalText("ServiceMaterialFilter"), QString());
}

// An empty formula index counts as a new database: the copies run again,
// keep what is there (no error: as asked) and bring back what is missing.
void TestDirectoriesPresenter::emptyFormulaIndexSeedsAgain()
{
    const QString d = freshDirectory();
    // This seeds the new directory in full; the lines below then spoil it in three ways: an
    // emptied index, a changed materials file and a missing currency file.
    useMode(false, d);
    const QString db = d + "User/USR1/";
    placeFile(db + "USR1FORM.DAT", QByteArray());
    placeFile(db + "USR1.DAT", "my own materials");
    QVERIFY(QFile::remove(db + "CurrencySettings.ini"));
    // Reset by hand, so that a 1 afterwards can only come from the pass started by the next write
    // to UsrName.
    global("Copied") = 0;

    LogCapture log;
    global("UsrName") = QString("USR1");
    QCOMPARE(global("Copied").variant(), QVariant(1));
    // The shipped "index" does not replace the empty file, so the database still counts as new
    // until the index is filled.
    QCOMPARE(fileBytes(db + "USR1FORM.DAT"), QByteArray());
    QCOMPARE(fileBytes(db + "USR1.DAT"), QByteArray("my own materials"));
    QCOMPARE(fileBytes(db + "CurrencySettings.ini"), QByteArray("[Currency]\n"));
    QCOMPARE(log.containing("Error copying file"), QStringList());

    // A filled index is left alone.
    placeFile(db + "USR1FORM.DAT", "index");
    global("Copied") = 0;
    global("UsrName") = QString("USR1");
    // Copied keeps the 0 written above, which shows that the pass did not seed.
    QCOMPARE(global("Copied").variant(), QVariant(0));
}

void TestDirectoriesPresenter::sharedDirEqualToDirectory()
{
    const QString d = freshDirectory();
    // The empty index makes the pass seed although the folder has data, so each file's source is
    // also its target.
    placeFile(d + "User/USR1/USR1FORM.DAT", QByteArray());
    placeFile(d + "User/USR1/USR1.DAT", "materials");
    placeFile(d + "User/USR1/FORMULAS/ROS00001.KVF", "rose");
    global("Copied") = 0;
    global("Portable") = true;
    // Written before Directory, so the two are equal when the Directory write starts its pass. The
    // log is captured from that write on.
    global("SharedDir") = d;
    LogCapture log;
    global("Directory") = d;
    QCOMPARE(global("Copied").variant(), QVariant(1));
    QCOMPARE(log.containing("Error copying file"), QStringList());
    // The contents must survive: copying a file onto itself must neither empty nor remove it.
    QCOMPARE(fileBytes(d + "User/USR1/USR1.DAT"), QByteArray("materials"));
    QCOMPARE(fileBytes(d + "User/USR1/FORMULAS/ROS00001.KVF"), QByteArray("rose"));
    // Also puts SharedDir back to the shipped folder, which later tests copy from.
    useMode(false, m_first);
}

// Only hidden files count as no formats at all.
void TestDirectoriesPresenter::formatsFolderWithHiddenFilesOnly()
{
    const QString formats = freshDirectory() + "Formats/";
    // QDir leaves hidden files out of a plain listing, so it shows just "." and ".." here.
    placeFile(formats + ".directory", "hidden");
    const QString previous = globalText("FormatsDirectory");
    // A derived Value is written directly here to point the presenter at a prepared folder. The
    // write to FormatsFileName that follows starts the check, though its text is the usual one.
    global("FormatsDirectory") = formats;
    global("FormatsFileName") = QString("FormatDB.DAT");
    QCOMPARE(fileBytes(formats + "Chypre.brv"), QByteArray("chypre"));
    QCOMPARE(fileBytes(formats + ".directory"), QByteArray("hidden"));

    // Three visible entries are enough: nothing is copied.
    const QString filled = freshDirectory() + "Formats/";
    // The three are ".", ".." and Own.brv.
    placeFile(filled + "Own.brv", "own");
    global("FormatsDirectory") = filled;
    global("FormatsFileName") = QString("FormatDB.DAT");
    QVERIFY(!QFileInfo::exists(filled + "Chypre.brv"));
    global("FormatsDirectory") = previous;
}

void TestDirectoriesPresenter::formulasDirNameLosesOneSlash_data()
{
    QTest::addColumn<QString>("dirName");
    QTest::addColumn<QString>("copiedFolder");
    // The last column is the folder name expected in the log: at most one trailing slash is taken
    // off, so "FORMULAS//" becomes "FORMULAS/".
    QTest::newRow("none") << "FORMULAS" << "FORMULAS";
    QTest::newRow("one") << "FORMULAS/" << "FORMULAS";
    QTest::newRow("two") << "FORMULAS//" << "FORMULAS/";
}

// The folder the seeding copies from shows in the log line of a copy that
// fails (here: its target folder is a file).
void TestDirectoriesPresenter::formulasDirNameLosesOneSlash()
{
    QFETCH(QString, dirName);
    QFETCH(QString, copiedFolder);
    const QString d = freshDirectory();
    useMode(false, d);
    // Emptying the index makes the next pass copy again; without it no copy would be tried and no
    // error logged.
    placeFile(d + "User/USR1/USR1FORM.DAT", QByteArray());
    // The folder from the first seeding must go before a file can take its name.
    QVERIFY(QDir(d + "User/USR1/FORMULAS").removeRecursively());
    placeFile(d + "User/USR1/FORMULAS", "not a folder");
    global("FormulasDirName") = dirName;
    // The derived path keeps the name exactly as written, slashes included; only the copying
    // shortens it.
    QCOMPARE(globalText("FormulasDir"), d + "User/USR1/" + dirName);
    // Opened after the write to FormulasDirName, so only what the UsrName write causes is counted.
    LogCapture log;
    global("UsrName") = QString("USR1");
    const QString expected = QStringLiteral("Error copying file AMB00001.KVF from %1 to %2")
                                 .arg(m_shared + "/User/USR1/" + copiedFolder,
                                      d + "User/USR1/" + copiedFolder);
    // The shared folder ships a single formula, hence exactly one line.
    QCOMPARE(log.containing(expected).size(), 1);
    global("FormulasDirName") = QString("FORMULAS/");
    useMode(false, m_first);
}

void TestDirectoriesPresenter::recoveryDirNameRecomputesArchive()
{
    QSignalSpy archive(&global("ArchiveDir"), qOverload<const QString &>(&Value::valueChanged));
    QSignalSpy recovery(&global("RecoveryDir"), qOverload<const QString &>(&Value::valueChanged));
    global("RecoveryDirName") = QString("Rescue/");
    // ArchiveDir is announced although its text stays the same, because a write to RecoveryDirName
    // recomputes both folders.
    QCOMPARE(archive.count(), 1);
    QCOMPARE(recovery.count(), 1);
    QCOMPARE(globalText("RecoveryDir"), m_docDir + "Rescue/USR1/");
    QCOMPARE(globalText("ArchiveDir"), m_docDir + "Archive/");

    global("ArchiveDirName") = QString("Old/");
    // Writing ArchiveDirName alone starts nothing: the counts stay at one and ArchiveDir keeps its
    // old path. The new name is picked up at the next write to RecoveryDirName, below.
    QCOMPARE(archive.count(), 1);
    QCOMPARE(recovery.count(), 1);
    QCOMPARE(globalText("ArchiveDir"), m_docDir + "Archive/");

    global("RecoveryDirName") = QString("Recovery/");
    QCOMPARE(globalText("ArchiveDir"), m_docDir + "Old/");
    // By the same rule this leaves ArchiveDir on "Old/", so a test added after this one has to
    // write RecoveryDirName first if it reads that path.
    global("ArchiveDirName") = QString("Archive/");
}

BRELVIK_TEST_CORE_MAIN(TestDirectoriesPresenter)

#include "tst_directoriespresenter.moc"
