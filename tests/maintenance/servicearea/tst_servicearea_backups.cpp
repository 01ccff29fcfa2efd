// The import and restore page of the service area over a temporary data
// folder: the backups list built from the recovery folder and the other
// database folders, the background load of a chosen row, the restore of the
// whole database, the import of materials and the rename of a database,
// through the bound dialog and the real materials and formula stores.

#include "RequiredChild.h"
#include "ServiceAreaFixture.h"

#include "AtomicFile.h"
#include "BrelvikConfig.h"
#include "DatabaseList.h"
#include "FormulasModel.h"
#include "Holder.h"
#include "KVFileFormulasService.h"
#include "KVFileRMService.h"
#include "MaterialTaggedText.h"
#include "MaterialsModel.h"
#include "ModelTexts.h"
#include "Request.h"
#include "ServicePointers.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThreadPool>
#include <QtTest>

#include <functional>
#include <memory>

using namespace ServiceAreaFixture;

namespace {

// Builds one raw material whose fields follow from its Id and name, so a test can tell from the
// odour text alone which list a stored record came from. The stock reference pads the Id to six
// digits: Id 7 gives 0RM000007 and Id 100005 gives 0RM100005. The Guid is calculated last, once
// the other fields are filled.
RawMaterial material(qint64 id, const QString &name, bool binned = false, bool own = false)
{
    RawMaterial m;
    m.Id = id;
    m.Name = name;
    m.StockRef6 = QStringLiteral("0RM%1").arg(id, 6, 10, QLatin1Char('0'));
    m.CLass2 = QStringLiteral("F");
    m.OdourDescription = QStringLiteral("Odour of %1").arg(name);
    m.Hidden = binned;
    m.Private = own;
    m.calculateGuid();
    return m;
}

// A materials file as the materials store writes it (made once per list).
QByteArray materialsFile(QList<RawMaterial> materials)
{
    // The cache lives for the whole run, because makeData() asks for the same lists before nearly
    // every test. The key holds only Id, name, Hidden and Private. Two lists that differ in
    // another field alone would get the same bytes, so a test that varies such a field must extend
    // the key.
    static QHash<QString, QByteArray> made;
    QString key;
    for (const RawMaterial &m : materials)
        key += QStringLiteral("%1:%2:%3:%4;").arg(qint64(m.Id)).arg(QString(m.Name)).arg(bool(m.Hidden)).arg(bool(m.Private));
    if (made.contains(key))
        return made.value(key);
    // The bytes come from a real store saving into a scratch folder, so the fixtures keep to the
    // store's own record layout. The folder goes when the function returns, which is why the
    // content is read into the cache first.
    QTemporaryDir scratch;
    const QString path = scratch.filePath("SCRATCH.DAT");
    KVFileRMService store(scratch.filePath("Modified.ini"), path, "Backups", "BACKUP.DAT",
                          "UpdateOptions.ini");
    store.loadMaterials();
    if (!store.saveMaterials(materials, false))
        qFatal("scratch materials not saved");
    made.insert(key, fileBytes(path));
    return made.value(key);
}

// Makes materials with Ids 1 to count, named by prefix and Id. From firstBinned on they are
// binned, and 0 bins none: numbered(200, "Backup", 198) bins 198, 199 and 200 and leaves 197
// visible.
QList<RawMaterial> numbered(int count, const QString &prefix, int firstBinned = 0)
{
    QList<RawMaterial> list;
    for (int id = 1; id <= count; ++id)
        list << material(id, QStringLiteral("%1 %2").arg(prefix).arg(id),
                         firstBinned > 0 && id >= firstBinned);
    return list;
}

// A formula index of `count` formulas coded <prefix>00001 .., as the formula
// store writes it.
QByteArray formulaIndex(int count, const QString &prefix)
{
    static QHash<QString, QByteArray> made;
    // Prefix and count are joined without a separator, as in CUR40. A prefix ending in a digit
    // could therefore share a key with another one: A1 with 1 and A with 11 both give A11.
    const QString key = prefix + QString::number(count);
    if (made.contains(key))
        return made.value(key);
    QTemporaryDir scratch;
    QDir(scratch.path()).mkdir("F");
    KVFileFormulasService store(scratch.filePath("F"), scratch.filePath("INDEX.DAT"));
    for (int n = 1; n <= count; ++n) {
        // The code is the prefix with a five-digit number, such as CUR00001. formulaFiles() names
        // its files the same way, so an index and a folder made with equal arguments belong
        // together.
        Formular entry(QStringLiteral("%1 formula %2").arg(prefix).arg(n),
                       QStringLiteral("%1%2").arg(prefix).arg(n, 5, 10, QLatin1Char('0')),
                       QString(), 0, QDateTime::currentDateTime(), 1, -1, 0, false);
        if (!store.saveHeader(entry))
            qFatal("scratch formula not saved");
    }
    made.insert(key, fileBytes(scratch.filePath("INDEX.DAT")));
    return made.value(key);
}

// Writes the formula files that go with formulaIndex(). The content is plain text naming prefix
// and number, enough to show by a byte comparison whether a file was copied from the right folder.
void formulaFiles(const QString &folder, int count, const QString &prefix)
{
    QDir().mkpath(folder);
    for (int n = 1; n <= count; ++n)
        writeBytes(QStringLiteral("%1/%2%3.KVF").arg(folder, prefix).arg(n, 5, 10, QLatin1Char('0')),
                   QStringLiteral("formula %1 %2").arg(prefix).arg(n).toUtf8());
}

// Sets the modification time that the backups list shows for a generation. The file has to be open
// for setFileTime(), and ReadWrite opens it without truncating. A failing check returns from this
// helper only, so the calling function goes on.
void setTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Every file below a folder with its content, by relative path.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Two snapshots compare equal only if the same files exist with the same bytes, hidden ones
    // included. Empty folders and file times leave no trace in the map, so a change to those alone
    // goes unnoticed.
    QMap<QString, QByteArray> files;
    QDir root(folder);
    // A std::function is used because the lambda calls itself for subfolders, which a lambda held
    // by auto could not do by its own name.
    std::function<void(const QString &)> walk = [&](const QString &path) {
        for (const QFileInfo &info :
             QDir(path).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (info.isDir())
                walk(info.absoluteFilePath());
            else
                files.insert(root.relativeFilePath(info.absoluteFilePath()), fileBytes(info.absoluteFilePath()));
        }
    };
    walk(folder);
    return files;
}

// Lists only the files directly in the folder, sorted by name so that two lists can be compared.
// Subfolders such as FORMULAS/keep are left out.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// One dialog and one presenter serve the whole run, while init() gives the tests after the first a
// new data folder and new stores. Qt Test runs the private slots in the order of their
// declaration, and the tests rely on it at both ends: the first needs the start-up period still
// running, and the last destroys the dialog and the presenter.
class TestServiceAreaBackups : public QObject
{
    Q_OBJECT

    FakeMainWindow window;
    // Declared before the stores, so it is destroyed after them and the folder still exists while
    // they are torn down.
    QTemporaryDir dir;
    // Ends with a slash, since path() simply appends the relative name.
    QString data;
    std::unique_ptr<KVFileRMService> store;
    std::unique_ptr<KVFileFormulasService> formulas;
    // The addresses of this model and of formulaList are handed out as numbers in global values.
    // As members they keep the same address while openStores() refills them for the next test.
    MaterialsModel materials;
    FormulasModel formulaList;
    ServiceArea *dialog = nullptr;
    // The answer given to the next question, read at the moment the question comes. A test sets it
    // to false before the click, and init() sets it back.
    bool answerYes = true;
    // Captions of the questions asked since init(); askedTexts holds the matching texts at the
    // same positions.
    QStringList asked;
    QStringList askedTexts;

    template<class T> T *child(const char *name) const { return requiredChild<T>(dialog, name); }
    QComboBox *backups() const { return child<QComboBox>("comboBox"); }
    QListView *restoreList() const { return child<QListView>("rMaterials"); }
    QAbstractButton *button(const char *name) const { return child<QAbstractButton>(name); }
    SAPresenter *sa() const { return presenter(); }
    // Reads a value of the presenter itself. global() reaches a separate value that may have the
    // same name, which is why the tests check Status in both places.
    QString text(const char *name) const { return sa()->value(QLatin1String(name))->toString(); }
    QString path(const QString &relative) const { return data + relative; }
    QString database() const { return path("User/USR1"); }
    QStringList rows() const { return cellTexts(*backups()->model()); }
    QStringList shownRestoreNames() const { return shownRows(restoreList()); }
    // The row text expected for a backup generation: weekday, counts in brackets, then date and
    // time in the short format of the default locale. It reads the time from the file, so the file
    // must have its final time before this is called.
    static QString generationText(const QString &file, const QString &counts)
    {
        const QDateTime time = QFileInfo(file).lastModified();
        return QLocale().toString(time, QStringLiteral("dddd")) + " (" + counts + ") "
            + QLocale().toString(time, QLocale::ShortFormat);
    }

    void makeData();
    void openStores();
    // Gives the presenter the recovery folder, which is the same one for every test.
    // sameFolderAgain() covers what a repeated call does to the list.
    void list() { sa()->setRecoveryDir(path("Recovery/")); }
    void load(int row);
    void clickRestoreRow(const QString &name);

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Must stay the first test, as it is the only one for which init() does not wait until the
    // start-up period is over.
    void quietPeriod();
    void rowsInOrder();
    void counts_data();
    void counts();
    void sameFolderAgain();
    void loadingARow_data();
    void loadingARow();
    void olderLoadGivesWay();

    void restoreQuestion_data();
    void restoreQuestion();
    void restore_data();
    void restore();
    void restoreOfVanishedSource();
    void restoreOfDamagedSource_data();
    void restoreOfDamagedSource();
    void restoreFailingHalfWay_data();
    void restoreFailingHalfWay();
    void restoreRefusedOrNoRow();

    void selectingAMaterial();
    void restoreListSearch();
    void importOne_data();
    void importOne();
    void importAll_data();
    void importAll();
    void importOverTheCurrentMaterial();

    void renameEnabling_data();
    void renameEnabling();
    void rename();
    void renameNotSaved();

    // Must stay the last test, because no dialog or presenter is left after it.
    void destroyedWhileLoading();
};

void TestServiceAreaBackups::initTestCase()
{
    QVERIFY(dir.isValid());
    data = dir.path() + QStringLiteral("/data/");
    registerGlobals();
    for (const char *name : { "LoadFound", "ShowProgress" })
        Singleton<CommandRepository>::instance()->quietly(QLatin1String(name));
    // A long quiet period: the first test loads inside it, the others after.
    SAPresenter::setStartTimers(40, 2500);
    // The data and the global paths are in place before the dialog is made. The first test works
    // on this data too, since init() does not make it again for that one.
    makeData();
    openStores();

    dialog = createDialog(&window);
    QVERIFY(dialog);
    bind(dialog);
    QVERIFY(sa());
    // Questions are answered here without a visible message box. Caption and text are recorded
    // before the answer, so a test can check them after the click whether it was accepted or
    // rejected.
    answerRequests(this, [this](Request *request) {
        asked << request->caption();
        askedTexts << request->text();
        if (answerYes)
            request->accept();
        else
            request->reject();
    });
    *global("Initialized") = 1;
    // Gives events posted while Initialized was set their turn before the presenter's state is
    // checked.
    QCoreApplication::processEvents();
    QVERIFY(sa()->isInitialized());
    sa()->command("ImportRestore")->setChecked(true);
    dialog->show();
}

// The data folder of every test, made anew.
void TestServiceAreaBackups::makeData()
{
    // Removes whatever the former test left, including the folder that renameNotSaved() puts in
    // place of dbnames.ini.
    QDir(data).removeRecursively();
    QDir().mkpath(path("Recovery"));
    const QString recovery = path("Recovery/");
    const QDateTime now = QDateTime::currentDateTime();

    // The current database: 180 materials (one of them the user's own) and 40 formulas.
    QList<RawMaterial> current = numbered(179, "Current");
    // The Id lies far above the numbered ones, so importing the numbered materials of a backup
    // cannot touch this one. It brings the total to the 180 that the restore question and the
    // failure tests expect.
    current << material(100005, "Own blend", false, true);
    // The keep subfolder stands for content in the formulas folder that is not a formula file of
    // the database. restore() checks that it survives.
    QDir().mkpath(database() + "/FORMULAS/keep");
    writeBytes(database() + "/USR1.DAT", materialsFile(current));
    writeBytes(database() + "/USR1FORM.DAT", formulaIndex(40, "CUR"));
    formulaFiles(database() + "/FORMULAS", 40, "CUR");
    writeBytes(database() + "/FORMULAS/keep/inner.KVF", "kept");

    // Generation 0: 150 materials, 30 formulas.
    writeBytes(recovery + "USR1.000", materialsFile(numbered(150, "Early")));
    writeBytes(recovery + "USR1FORM.000", formulaIndex(30, "EAR"));
    formulaFiles(recovery + "FORMULAS.000", 30, "EAR");
    // Generation 1: 200 materials, 3 of them binned; 48 formulas. Material 50
    // carries the name of current material 60.
    QList<RawMaterial> backup = numbered(200, "Backup", 198);
    // Ids start at 1, so index 49 is material 50. Its odour text still says Backup 50, and
    // importOne() uses that to recognise it under its new name.
    backup[49].Name = QStringLiteral("Current 60");
    // The Guid was calculated in material() under the former name, so it is calculated again after
    // the change.
    backup[49].calculateGuid();
    writeBytes(recovery + "USR1.001", materialsFile(backup));
    writeBytes(recovery + "USR1FORM.001", formulaIndex(48, "BAK"));
    formulaFiles(recovery + "FORMULAS.001", 48, "BAK");
    // Generation 2: materials only.
    writeBytes(recovery + "USR1.002", materialsFile(numbered(190, "Late")));
    // The times rise together with the suffix, a day apart, so the newest file is also the one
    // with the highest number and the row order is definite. A .003 file written later by a test
    // carries the present time and becomes row 0.
    setTime(recovery + "USR1.000", now.addDays(-3));
    setTime(recovery + "USR1.001", now.addDays(-2));
    setTime(recovery + "USR1.002", now.addDays(-1));

    // Another database with 200 materials, the last the user's own under an
    // Id the current database gives to another material, and 12 formulas.
    QList<RawMaterial> other = numbered(199, "Other");
    // This Id is already taken by Own blend in the current database. Importing it must give the
    // material a new Id instead of replacing the user's own one.
    other << material(100005, "Second accord", false, true);
    QDir().mkpath(path("User/USR2"));
    writeBytes(path("User/USR2/USR2.DAT"), materialsFile(other));
    writeBytes(path("User/USR2/USR2FORM.DAT"), formulaIndex(12, "OTH"));
    formulaFiles(path("User/USR2/FORMULAS"), 12, "OTH");
    // A database whose name holds the current one's, and one without materials.
    QDir().mkpath(path("User/USR10"));
    // USR10 starts with USR1, so a lookup by a part of the name would mistake it for the current
    // database. It has no formula index, and its row shows 5/0.
    writeBytes(path("User/USR10/USR10.DAT"), materialsFile(numbered(5, "Tenth")));
    // Having a folder but no USR3.DAT, this database must not get a row.
    QDir().mkpath(path("User/USR3/FORMULAS"));

    // The shared list is set anew for each data set, as sameFolderAgain() empties it. The current
    // database is in it as well but does not appear among the backups.
    databaseFolders() = QStringList { "USR1", "USR2", "USR3", "USR10" };
    databaseDisplayNames().clear();
    // Only USR2 gets a display name. The row of USR10 therefore starts with the blanks that would
    // follow a name.
    databaseDisplayNames().insert("USR2", "OLD");
}

// Points the global paths at the current database and opens new stores on it. It needs the files
// written by makeData(), so the two are called in that order.
void TestServiceAreaBackups::openStores()
{
    const QString folder = database() + "/";
    *global("Directory") = data;
    *global("UserDirName") = QString("User/");
    *global("UsrName") = QString("USR1");
    *global("MaterialsFileSuffix") = QString(".DAT");
    *global("FormulasDirName") = QString("FORMULAS/");
    *global("FormulasFileSuffix") = QString("FORM.DAT");
    *global("MaterialsFile") = folder + "USR1.DAT";
    *global("FormulasFile") = folder + "USR1FORM.DAT";
    *global("FormulasDir") = folder + "FORMULAS/";

    // The registered pointers are cleared before the assignments below destroy the former stores,
    // so nothing can reach a deleted store through them in between.
    setRmService(nullptr);
    setFormulasService(nullptr);
    store = std::make_unique<KVFileRMService>(folder + "ModifiedMaterials.ini", folder + "USR1.DAT",
                                              "Backups", "BACKUP.DAT", "UpdateOptions.ini");
    store->setFile(folder + "USR1.DAT");
    setRmService(store.get());
    materials.setMaterials(store->loadMaterials());
    formulas = std::make_unique<KVFileFormulasService>(folder + "FORMULAS", folder + "USR1FORM.DAT");
    setFormulasService(formulas.get());
    // The models are filled from the new stores and then published by address, the same two
    // objects in every test.
    formulaList.setFormulas(formulas->formulas());
    *global("MaterialsList") = static_cast<qulonglong>(reinterpret_cast<quintptr>(&materials));
    *global("FormulasModel") = static_cast<qulonglong>(reinterpret_cast<quintptr>(&formulaList));
}

// Runs before each test and each data row. The first test has to load a row while the quiet start
// still lasts, so it goes on with the data made in initTestCase(). For the others the quiet start
// must be over before the files and stores are replaced.
void TestServiceAreaBackups::init()
{
    if (QTest::currentTestFunction() != QByteArray("quietPeriod")) {
        QTRY_VERIFY(!sa()->isQuietStart());
        makeData();
        openStores();
    }
    // Events left over from the former test are handled now, before the values below are cleared.
    // Handled later, they could write an old status or message into the new test.
    QCoreApplication::processEvents();
    // A write function of a former test would make file writes fail here too, and its captured
    // locals are gone by now.
    AtomicFile::setWriteFunction(nullptr);
    asked.clear();
    askedTexts.clear();
    answerYes = true;
    // Emptied so that a text found by the test was written during that test. Several tests also
    // check that the status stays empty.
    for (const char *name : { "Status", "Message", "Progress", "SARenItem" })
        *global(QLatin1String(name)) = QString();
    *sa()->value("Status") = QString();
    // This command is global and keeps its state between tests. importAll() switches it on, and a
    // later import of one material would otherwise take the whole list.
    globalCommand("RSelectAll")->setChecked(false);
    list();
    // Five rows are three generations, USR2 and USR10. The current USR1 and the USR3 without
    // materials are left out.
    QCOMPARE(backups()->count(), 5);
}

// The dialog pointer is null if the last test has run, and deleting null does nothing. The service
// pointers are cleared before the stores are destroyed along with this object.
void TestServiceAreaBackups::cleanupTestCase()
{
    AtomicFile::setWriteFunction(nullptr);
    delete dialog;
    setRmService(nullptr);
    setFormulasService(nullptr);
}

// Chooses a row and waits until its load has been fully taken over. The row must differ from the
// current one, or the combo box signals no change. A wait that times out returns from this helper
// only, and the caller goes on.
void TestServiceAreaBackups::load(int row)
{
    backups()->setCurrentIndex(row);
    QTRY_VERIFY(!sa()->isLoadingBackup());
    QTRY_VERIFY(backups()->isEnabled());
    // The list's start-up timer may enable it while the load still runs.
    QTRY_COMPARE(global("SASelectedDbNumber")->variant().toInt(), row);
}

// Clicks the row whose text equals the whole name, so Backup 7 does not hit Backup 70, and waits
// until the material's data is shown.
void TestServiceAreaBackups::clickRestoreRow(const QString &name)
{
    QAbstractItemModel *model = restoreList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() != name)
            continue;
        // The click is given in viewport coordinates, so the row has to be scrolled into view
        // before its rectangle is asked for.
        restoreList()->scrollTo(index);
        QTest::mouseClick(restoreList()->viewport(), Qt::LeftButton, {},
                          restoreList()->visualRect(index).center());
        QTRY_COMPARE(sa()->value("IRData")->toString().contains(name), true);
        return;
    }
    QFAIL(qPrintable("no row " + name));
}

// --- the list and the load ---------------------------------------------------

void TestServiceAreaBackups::quietPeriod()
{
    // Two loads are compared: the one inside the start-up period must report neither progress nor
    // a message, the one after it must report both.
    QVERIFY(sa()->isQuietStart());
    // The spy stays connected through both loads. It has to be found empty before the second one
    // starts.
    QSignalSpy progress(global("Progress"), qOverload<const Value &>(&Value::valueChanged));
    load(1);
    QVERIFY(progress.isEmpty());
    QVERIFY(global("Message")->toString().isEmpty());

    // The limit is twice the 2500 given to setStartTimers(), which leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!sa()->isQuietStart(), 5000);
    load(0);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).value<Value>().variant().toDouble(), 100.0);
    // Row 0 is the newest generation, so the message names USR1.002.
    QCOMPARE(global("Message")->toString(), "Loaded " + path("Recovery/USR1.002"));
}

void TestServiceAreaBackups::rowsInOrder()
{
    const QString recovery = path("Recovery/");
    // Generations come first, the newest on top, followed by the other databases. A generation
    // without a formula index shows the materials count alone, while a database shows both counts
    // even when the second is 0. The 200 of USR1.001 includes its three binned materials, though
    // only 197 are listed after loading.
    const QStringList expected { generationText(recovery + "USR1.002", "190"),
                                 generationText(recovery + "USR1.001", "200/48"),
                                 generationText(recovery + "USR1.000", "150/30"),
                                 "OLD    (USR2/200/12) ", "    (USR10/5/0) " };
    QCOMPARE(rows(), expected);
    // A new listing selects nothing, so Restore stays disabled until a row has been loaded.
    QCOMPARE(backups()->currentIndex(), -1);
    QCOMPARE(global("SASelectedDbNumber")->variant().toInt(), -1);
    QVERIFY(!sa()->command("Restore")->isEnabled());
}

void TestServiceAreaBackups::counts_data()
{
    QTest::addColumn<int>("materialsBytes");
    QTest::addColumn<int>("indexBytes"); // -1: no index copy
    QTest::addColumn<QString>("counts");
    // A materials record takes 5120 bytes and only whole records count: 5119 bytes give 0, 10240
    // give 2 and 1024000 give 200. The index sizes all fit (bytes + 3) / 100 in whole numbers: 96
    // gives 0, 97 gives 1 and 4797 gives 48.
    QTest::newRow("one record short") << 5119 << -1 << "0";
    QTest::newRow("two records") << 10240 << -1 << "2";
    QTest::newRow("index of 97 bytes") << 5120 << 97 << "1/1";
    QTest::newRow("index of 96 bytes") << 5120 << 96 << "1/0";
    QTest::newRow("index of 4797 bytes") << 1024000 << 4797 << "200/48";
}

void TestServiceAreaBackups::counts()
{
    QFETCH(int, materialsBytes);
    QFETCH(int, indexBytes);
    QFETCH(QString, counts);
    const QString recovery = path("Recovery/");
    // The files hold nothing but the letter x, so the counts can only come from their sizes and
    // not from readable records.
    writeBytes(recovery + "USR1.003", QByteArray(materialsBytes, 'x'));
    if (indexBytes >= 0)
        writeBytes(recovery + "USR1FORM.003", QByteArray(indexBytes, 'x'));
    list();
    // The new generation is the newest and comes first. value(0) yields an empty text for an empty
    // list, so the comparison fails instead of reading past the end.
    QCOMPARE(rows().value(0), generationText(recovery + "USR1.003", counts));
}

// Passing the same folder again builds a new list only while database folders are known. With none
// known, the former six rows stay although the .003 file is gone; once the folders are back, the
// list drops to five.
void TestServiceAreaBackups::sameFolderAgain()
{
    writeBytes(path("Recovery/USR1.003"), QByteArray(5120, 'x'));
    list();
    QCOMPARE(backups()->count(), 6);

    QFile::remove(path("Recovery/USR1.003"));
    // A copy is kept because the function gives access to the shared list itself, which the next
    // line empties.
    const QStringList known = databaseFolders();
    databaseFolders().clear();
    list();
    QCOMPARE(backups()->count(), 6);
    databaseFolders() = known;
    list();
    QCOMPARE(backups()->count(), 5);
}

void TestServiceAreaBackups::loadingARow_data()
{
    // Rows 0 to 2 are the generations .002, .001 and .000, row 3 is USR2 and row 4 is USR10. The
    // shown column counts visible materials, so USR1.001 gives 200 - 3 = 197. For a generation the
    // folder text is a single blank, not an empty string.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("firstName");
    QTest::newRow("generation") << 1 << 197 << " " << "Backup 1";
    QTest::newRow("materials only") << 0 << 190 << " " << "Late 1";
    QTest::newRow("another database") << 3 << 200 << "USR2" << "Other 1";
    QTest::newRow("name holding the current one's") << 4 << 5 << "USR10" << "Tenth 1";
}

void TestServiceAreaBackups::loadingARow()
{
    QFETCH(int, row);
    QFETCH(int, shown);
    QFETCH(QString, folder);
    QFETCH(QString, firstName);
    // Catches the switching of the backups list. One load must cause exactly two changes: off when
    // the row is chosen, on when the load is done.
    QSignalSpy enabled(sa()->value("BackupListEnabled"), qOverload<bool>(&Value::valueChanged));
    for (const char *name : { "ShowRMData", "RNoDoubles", "Restore" })
        QVERIFY2(!sa()->command(name)->isEnabled(), name);

    backups()->setCurrentIndex(row);
    // The list is switched off within setCurrentIndex() itself, before the event loop runs, so a
    // second row cannot be picked by hand during the load.
    QCOMPARE(enabled.size(), 1);
    QCOMPARE(enabled.at(0).at(0).toBool(), false);
    QVERIFY(!backups()->isEnabled());
    QTRY_COMPARE(enabled.size(), 2);
    QCOMPARE(enabled.at(1).at(0).toBool(), true);
    QVERIFY(backups()->isEnabled());

    for (const char *name : { "ShowRMData", "RNoDoubles", "Restore" })
        QVERIFY2(sa()->command(name)->isEnabled(), name);
    QVERIFY(globalCommand("RSelectAll")->isEnabled());
    QVERIFY(button("pushButton_6")->isEnabled());
    QCOMPARE(restoreList()->model()->rowCount(), shown);
    QCOMPARE(restoreList()->model()->index(0, 0).data().toString(), firstName);
    QCOMPARE(text("DbDirectoryName"), folder);
    QCOMPARE(child<QLabel>("lblDirName")->text(), folder);
    QCOMPARE(global("SASelectedDbNumber")->variant().toInt(), row);
    // Only another database can be renamed, so the name field is off for the generations, whose
    // folder text is a blank.
    QCOMPARE(child<QLineEdit>("leDbName")->isEnabled(), folder != " ");
    // A folder without a display name yields an empty text here, as for USR10 and for the blank of
    // a generation.
    QCOMPARE(child<QLineEdit>("leDbName")->text(), databaseDisplayNames().value(folder));
}

void TestServiceAreaBackups::olderLoadGivesWay()
{
    // The first load is done on the pool, its finish not yet handled, when
    // the second row is chosen.
    backups()->setCurrentIndex(1);
    // Waits for the worker threads without running the event loop, so the notice of the finished
    // load is still queued when the next row is chosen.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(!sa()->isLoadingBackup());
    backups()->setCurrentIndex(3);
    QTRY_VERIFY(!sa()->isLoadingBackup());
    QTRY_VERIFY(backups()->isEnabled());
    // Gives a late notice of the first load a last chance to arrive. If it were still obeyed, the
    // checks below would find the materials and folder of row 1.
    QCoreApplication::processEvents();
    QCOMPARE(text("DbDirectoryName"), QString("USR2"));
    QCOMPARE(global("SASelectedDbNumber")->variant().toInt(), 3);
    QCOMPARE(restoreList()->model()->index(0, 0).data().toString(), QString("Other 1"));
    QCOMPARE(global("Message")->toString(), "Loaded " + path("User/USR2/USR2.DAT"));
}

// --- restore -----------------------------------------------------------------

void TestServiceAreaBackups::restoreQuestion_data()
{
    // The question counts visible materials, so USR1.001 appears with 197 here although its row
    // says 200. Without a formula index copy, the text must also say that the present formulas
    // stay.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("backupSide");
    QTest::addColumn<bool>("formulasStay");
    QTest::newRow("generation") << 1 << "197 materials and 48 formulas" << false;
    QTest::newRow("materials only") << 0 << "190 materials and 0 formulas" << true;
    QTest::newRow("another database") << 3 << "200 materials and 12 formulas" << false;
}

void TestServiceAreaBackups::restoreQuestion()
{
    QFETCH(int, row);
    QFETCH(QString, backupSide);
    QFETCH(bool, formulasStay);
    load(row);
    answerYes = false;
    // The whole data folder is compared, so a refused restore may change neither the database nor
    // the backups.
    const auto before = snapshot(data);
    QTest::mouseClick(button("pushButton_6"), Qt::LeftButton);
    QCOMPARE(asked, QStringList { "CONFIRM RESTORE DATABASE" });
    // The current side counts the user's own material as well: 179 + 1 = 180. Only the beginning
    // of the text is compared, since a remark about the formulas may follow.
    const QString expected = "Do you really want to restore\n" + backupSide
        + " from this back up?\n\n" + rows().at(row)
        + "\n\nThis will overwrite your current database\nwith 180 materials and 40 formulas\n";
    QCOMPARE(askedTexts.at(0).startsWith(expected), true);
    QCOMPARE(askedTexts.at(0).contains("your formulas stay as they are"), formulasStay);
    QCOMPARE(snapshot(data), before);
    QVERIFY(text("Status").isEmpty());
}

void TestServiceAreaBackups::restore_data()
{
    // The source columns name the files whose bytes the database must hold afterwards. name5 is
    // the name of material 5 in that source; the Id exists in each of them, so the name shows
    // which list is in use.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("materialsSource");
    QTest::addColumn<QString>("indexSource");   // empty: the formulas stay
    QTest::addColumn<QString>("formulasSource");
    QTest::addColumn<QString>("name5");
    QTest::newRow("generation") << 1 << "Recovery/USR1.001" << "Recovery/USR1FORM.001"
                                << "Recovery/FORMULAS.001" << "Backup 5";
    QTest::newRow("materials only") << 0 << "Recovery/USR1.002" << "" << "" << "Late 5";
    QTest::newRow("another database") << 3 << "User/USR2/USR2.DAT" << "User/USR2/USR2FORM.DAT"
                                      << "User/USR2/FORMULAS" << "Other 5";
}

void TestServiceAreaBackups::restore()
{
    QFETCH(int, row);
    QFETCH(QString, materialsSource);
    QFETCH(QString, indexSource);
    QFETCH(QString, formulasSource);
    QFETCH(QString, name5);
    // Read before the restore, for the case in which the formulas must stay as they were.
    const QByteArray formerIndex = fileBytes(database() + "/USR1FORM.DAT");
    const QStringList formerFormulas = namesIn(database() + "/FORMULAS");
    load(row);
    const int shown = restoreList()->model()->rowCount();

    QTest::mouseClick(button("pushButton_6"), Qt::LeftButton);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(text("Status"), QString("Restored successfully"));
    QCOMPARE(global("Status")->toString(), QString("Restored successfully"));

    QCOMPARE(fileBytes(database() + "/USR1.DAT"), fileBytes(path(materialsSource)));
    if (indexSource.isEmpty()) {
        QCOMPARE(fileBytes(database() + "/USR1FORM.DAT"), formerIndex);
        QCOMPARE(namesIn(database() + "/FORMULAS"), formerFormulas);
    } else {
        QCOMPARE(fileBytes(database() + "/USR1FORM.DAT"), fileBytes(path(indexSource)));
        const QStringList restored = namesIn(path(formulasSource));
        // Equal lists mean that the former files are gone as well: after row 1 there are 48 BAK
        // files and none of the 40 CUR files.
        QCOMPARE(namesIn(database() + "/FORMULAS"), restored);
        for (const QString &name : restored)
            QCOMPARE(fileBytes(database() + "/FORMULAS/" + name),
                     fileBytes(path(formulasSource) + "/" + name));
        // The model, the reopened index and the files on disk must agree in number, for example 48
        // each for row 1.
        QCOMPARE(formulaList.rowCount(), formulas->formulas().size());
        QCOMPARE(formulaList.rowCount(), restored.size());
    }
    QCOMPARE(fileBytes(database() + "/FORMULAS/keep/inner.KVF"), QByteArray("kept"));
    // Nothing of the work is left in the database folder.
    QCOMPARE(QDir(database()).entryList({ ".restore-*" }, QDir::AllEntries | QDir::Hidden),
             QStringList());
    QCOMPARE(QDir(database() + "/FORMULAS").entryList({ ".restore-*" },
                                                       QDir::AllEntries | QDir::Hidden),
             QStringList());

    // The store and the lists hold the restored materials; the restore list stays.
    QCOMPARE(materials.rowCount(), store->visibleMaterials().size());
    QCOMPARE(QString(store->materialById(5).Name), name5);
    QVERIFY(materials.indexOfId(5).isValid());
    QCOMPARE(materials.indexOfId(5).data().toString(), name5);
    QCOMPARE(restoreList()->model()->rowCount(), shown);
    // The material selected before belonged to the replaced database, so none may be current after
    // the restore.
    QVERIFY(!currentMaterialHolder.value.isValid());

    // A save now writes into the restored file.
    QVERIFY(store->renameMaterial(6, "Renamed six"));
    // A second store reads the file from disk, so the checks see what was really written and not
    // the memory of the first store.
    KVFileRMService fresh(database() + "/fresh.ini", database() + "/USR1.DAT", "Backups",
                          "BACKUP.DAT", "UpdateOptions.ini");
    fresh.loadMaterials();
    QCOMPARE(QString(fresh.materialById(6).Name), QString("Renamed six"));
    QCOMPARE(QString(fresh.materialById(5).Name), name5);
    QCOMPARE(fresh.allMaterials().size(), store->allMaterials().size());
}

void TestServiceAreaBackups::restoreOfVanishedSource()
{
    load(1);
    // The file goes after the load, so the row and its materials are still there and the restore
    // can be asked for. Its absence shows only once the question has been accepted.
    QVERIFY(QFile::remove(path("Recovery/USR1.001")));
    const auto before = snapshot(database());
    // The click runs inside the capture so that the warning it causes can be checked.
    const QStringList lines = TestEnvironment::warningsDuring(
        [this] { QTest::mouseClick(button("pushButton_6"), Qt::LeftButton); });
    QCOMPARE(asked.size(), 1);
    QVERIFY2(lines.join('\n').contains("SAPresenter::restoreAll: Not exists: USR1.001"),
             qPrintable(lines.join('\n')));
    QCOMPARE(snapshot(database()), before);
    // A missing source ends with a warning alone. The status stays empty, unlike with a damaged
    // source, which reports an error.
    QVERIFY(text("Status").isEmpty());
    QVERIFY(global("Status")->toString().isEmpty());
}

void TestServiceAreaBackups::restoreOfDamagedSource_data()
{
    // Where no material can be read from the file, Restore is not offered at all. A truncated copy
    // still shows some materials, and a file replaced after the load shows the earlier ones; there
    // the restore is offered and must refuse by itself.
    QTest::addColumn<QString>("source");  // the file made damaged
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("afterLoad");  // damaged once the row is loaded
    QTest::addColumn<bool>("withFormulas"); // a formula index and folder copy beside it
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("restoreOffered");
    QTest::newRow("random bytes") << "Recovery/USR1.003" << "random" << false << false << 0 << false;
    QTest::newRow("empty file") << "Recovery/USR1.003" << "empty" << false << false << 0 << false;
    QTest::newRow("free slots only") << "Recovery/USR1.003" << "blank" << false << false << 0 << false;
    QTest::newRow("truncated copy") << "Recovery/USR1.003" << "truncated" << false << false << 0 << true;
    QTest::newRow("truncated generation with formulas")
        << "Recovery/USR1.003" << "truncated" << false << true << 0 << true;
    QTest::newRow("another database, truncated")
        << "User/USR2/USR2.DAT" << "truncated" << false << false << 3 << true;
    QTest::newRow("replaced by junk after the load")
        << "Recovery/USR1.001" << "random" << true << true << 1 << true;
}

void TestServiceAreaBackups::restoreOfDamagedSource()
{
    QFETCH(QString, source);
    QFETCH(QString, damage);
    QFETCH(bool, afterLoad);
    QFETCH(bool, withFormulas);
    QFETCH(int, row);
    QFETCH(bool, restoreOffered);
    // Writes the damaged file. It is a lambda because the damage happens either before the listing
    // or only after the row has been loaded.
    const auto damageIt = [&] {
        QByteArray bytes;
        if (damage == "random") {
            // A fixed seed gives the same bytes in every run. With 300 bytes the file is shorter
            // than one record of 5120.
            QRandomGenerator random(300);
            bytes.resize(300);
            for (char &c : bytes)
                c = char(random.bounded(256));
        } else if (damage == "blank") {
            // Three whole records of zero bytes: the size suggests three materials, but none of
            // the slots is filled.
            bytes = QByteArray(3 * 5120, '\0');
        } else if (damage == "truncated") {
            // Keeps seven whole records and 1000 bytes of the eighth, 36840 bytes in all, so the
            // file ends inside a record.
            bytes = materialsFile(numbered(150, "Damaged")).left(7 * 5120 + 1000);
        }
        writeBytes(path(source), bytes);
    };
    if (!afterLoad)
        damageIt();
    // Only the .003 generation needs formulas added; USR1.001 has its own from makeData(). Sound
    // formulas beside damaged materials must not lead to a restore of the formulas alone.
    if (withFormulas && source.endsWith(".003")) {
        writeBytes(path("Recovery/USR1FORM.003"), formulaIndex(30, "DAM"));
        formulaFiles(path("Recovery/FORMULAS.003"), 30, "DAM");
    }
    list();
    load(row);
    if (afterLoad)
        damageIt();
    QCOMPARE(sa()->command("Restore")->isEnabled(), restoreOffered);
    QCOMPARE(button("pushButton_6")->isEnabled(), restoreOffered);
    const auto before = snapshot(database());

    QTest::mouseClick(button("pushButton_6"), Qt::LeftButton);
    // Clicking a disabled button asks nothing. The count is checked before the slot is called
    // directly, so it speaks for the click alone.
    QCOMPARE(asked.size(), restoreOffered ? 1 : 0);
    // Run by whatever way, the restore itself refuses the file as well.
    if (!restoreOffered)
        QVERIFY(QMetaObject::invokeMethod(sa(), "restoreAll"));
    QCOMPARE(text("Status"), QString("Error on restoring"));
    QCOMPARE(global("Status")->toString(), QString("Error on restoring"));
    QCOMPARE(snapshot(database()), before);
    // Not only the files but also the open store and both lists must still hold the former
    // database.
    QCOMPARE(store->visibleMaterials().size(), 180);
    QCOMPARE(materials.rowCount(), 180);
    QCOMPARE(formulaList.rowCount(), 40);
}

void TestServiceAreaBackups::restoreFailingHalfWay_data()
{
    // goodWrites counts calls of the write function, not files as such. With 20 the first twenty
    // writes succeed, and the twenty-first and all later ones fail, at a point where part of the
    // formulas has been copied.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("goodWrites"); // writes that succeed before the failing one
    QTest::newRow("materials copy") << 1 << 0;
    QTest::newRow("formula index copy") << 1 << 1;
    QTest::newRow("a formula file") << 1 << 20;
    QTest::newRow("another database's formulas") << 3 << 5;
}

void TestServiceAreaBackups::restoreFailingHalfWay()
{
    QFETCH(int, row);
    QFETCH(int, goodWrites);
    load(row);
    // Taken from the database folder after loading, so the comparison also reveals work files left
    // behind by the broken restore.
    const auto before = snapshot(database());
    int writes = 0;
    // Each failing call first writes half of its block and then reports -1, so an incomplete file
    // really exists for the restore to clear away. The counter is captured by reference and must
    // outlive the installed function.
    AtomicFile::setWriteFunction([&writes, goodWrites](QFile &file, const char *bytes, qint64 length) {
        if (writes++ < goodWrites)
            return file.write(bytes, length);
        // Half the block, then the disk is full.
        return file.write(bytes, length / 2) > 0 ? qint64(-1) : qint64(-1);
    });
    QTest::mouseClick(button("pushButton_6"), Qt::LeftButton);
    // Removed before the checks, because a failing check returns at once and would leave the
    // function installed with a reference to a dead local.
    AtomicFile::setWriteFunction(nullptr);
    // Proves that the failure was reached. A restore needing no more than goodWrites writes would
    // otherwise never meet it.
    QVERIFY(writes > goodWrites);
    QCOMPARE(text("Status"), QString("Error on restoring"));
    QCOMPARE(global("Status")->toString(), QString("Error on restoring"));
    QCOMPARE(snapshot(database()), before);
    QCOMPARE(store->visibleMaterials().size(), 180);
}

void TestServiceAreaBackups::restoreRefusedOrNoRow()
{
    const auto before = snapshot(data);
    // No row has been loaded since the new listing, so the command must end without even asking.
    sa()->command("Restore")->execute();
    QVERIFY(asked.isEmpty());

    load(1);
    answerYes = false;
    QTest::mouseClick(button("pushButton_6"), Qt::LeftButton);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(snapshot(data), before);
    QVERIFY(text("Status").isEmpty());
    // The store in memory must be as unchanged as the files.
    QCOMPARE(QString(store->materialById(5).Name), QString("Current 5"));
}

// --- import ------------------------------------------------------------------

void TestServiceAreaBackups::selectingAMaterial()
{
    load(1);
    QVERIFY(!button("pushButton_30")->isEnabled());
    clickRestoreRow("Backup 7");
    // The expected text comes from a separate store opened on the backup file, independent of what
    // the presenter loaded.
    KVFileRMService backup(database() + "/fresh.ini", path("Recovery/USR1.001"), "Backups",
                           "BACKUP.DAT", "UpdateOptions.ini");
    backup.loadMaterials();
    QCOMPARE(text("IRData"), toTaggedText(backup.materialById(7), false, false));
    QVERIFY(text("IRData").contains("Odour of Backup 7"));
    QVERIFY(!text("IRData").contains("<Record-Number="));
    QCOMPARE(child<QLineEdit>("restoreMaterial")->text(), QString("Backup 7"));
    // Choosing a material puts its name into the search field. That must not count as typing, or
    // the list would shrink to the matching names.
    QCOMPARE(shownRestoreNames().size(), 197); // no search started
    QCOMPARE(child<QLabel>("label_2")->text(), QString("7"));
    QTRY_VERIFY(button("pushButton_30")->isEnabled());

    // Refused on purpose: only the wording of the question matters here, and the selection must
    // still exist for the next step.
    answerYes = false;
    QTest::mouseClick(button("pushButton_30"), Qt::LeftButton);
    QCOMPARE(askedTexts, QStringList { "Do you really want to add\nBackup 7\nto your database?" });
    QCOMPARE(asked, QStringList { "CONFIRM IMPORT DATA" });

    // Another row empties the selection.
    backups()->setCurrentIndex(0);
    QTRY_VERIFY(backups()->isEnabled());
    QCOMPARE(text("IRData"), QString("Select a material from the list to display its data"));
    QVERIFY(!button("pushButton_30")->isEnabled());
}

void TestServiceAreaBackups::restoreListSearch()
{
    load(1);
    QLineEdit *field = child<QLineEdit>("restoreMaterial");
    field->clear();
    // The search finds the text anywhere in a name. One match is Backup 19 itself, one is Backup
    // 119 and eight are 190 to 197, which makes 10.
    QTest::keyClicks(field, "Backup 19");
    // "Backup 19", "Backup 119" and "Backup 190" .. "Backup 197" are shown,
    // the binned 198 and 199 not.
    QTRY_COMPARE(shownRestoreNames().size(), 10);
    QVERIFY(shownRestoreNames().contains("Backup 119"));
    QCOMPARE(global("Status2")->variant().toInt(), 10);
    QCOMPARE(global("Message")->toString(), QString("Materials found: 10"));
    // Nothing matching: every material shows again.
    QTest::keyClicks(field, "x");
    // A search without a match shows the full list again instead of an empty one.
    QTRY_COMPARE(shownRestoreNames().size(), 197);
}

void TestServiceAreaBackups::importOne_data()
{
    // An Id already in the current database is written over in its place and adds no record; a new
    // Id adds one. A storedId of -1 means a newly given Id, as 100005 is taken. Current 60 is
    // material 50 in the backup: skipped as a double because the current 60 has that name, or, if
    // doubles are allowed, written over the current 50.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("noDoubles");
    QTest::addColumn<int>("imported");
    QTest::addColumn<qint64>("storedId"); // the Id the imported material then has, 0: none
    QTest::addColumn<int>("addedRecords");
    QTest::newRow("Id present") << 1 << "Backup 7" << true << 1 << qint64(7) << 0;
    QTest::newRow("Id absent") << 1 << "Backup 195" << true << 1 << qint64(195) << 1;
    QTest::newRow("own material of another database")
        << 3 << "Second accord" << true << 1 << qint64(-1) << 1;
    QTest::newRow("maker's material of another database")
        << 3 << "Other 9" << true << 1 << qint64(9) << 0;
    QTest::newRow("double skipped") << 1 << "Current 60" << true << 0 << qint64(0) << 0;
    QTest::newRow("double allowed") << 1 << "Current 60" << false << 1 << qint64(50) << 0;
}

void TestServiceAreaBackups::importOne()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(bool, noDoubles);
    QFETCH(int, imported);
    QFETCH(qint64, storedId);
    QFETCH(int, addedRecords);
    const qint64 size = QFileInfo(database() + "/USR1.DAT").size();
    // The place of material 7 in the file must stay the same, also in the row that imports over
    // it.
    const qint64 position7 = store->materialById(7).Position;
    // The user's own material must keep its name even when another one with the same Id is
    // imported.
    const QString own = store->materialById(100005).Name;
    load(row);
    child<QCheckBox>("checkBox_2")->setChecked(noDoubles);
    clickRestoreRow(name);
    QTest::mouseClick(button("pushButton_30"), Qt::LeftButton);
    QCOMPARE(asked, QStringList { "CONFIRM IMPORT DATA" });

    QString status = QStringLiteral("Materials imported: %1").arg(imported);
    if (imported == 0)
        status += ", skipped as doubles: 1";
    QCOMPARE(text("Status"), status);
    QCOMPARE(global("Status")->toString(), status);
    // 5120 is the size of one record, so the file grows by exactly one record or not at all.
    QCOMPARE(QFileInfo(database() + "/USR1.DAT").size(), size + addedRecords * 5120);
    QCOMPARE(store->materialById(100005).Name.value(), own);

    KVFileRMService fresh(database() + "/fresh.ini", database() + "/USR1.DAT", "Backups",
                          "BACKUP.DAT", "UpdateOptions.ini");
    fresh.loadMaterials();
    RawMaterial stored = fresh.materialByName(name, false);
    if (storedId == 0) {
        QCOMPARE(qint64(stored.Id), qint64(60)); // the current material of that name, untouched
        QCOMPARE(QString(fresh.materialById(50).Name), QString("Current 50"));
        return;
    }
    // Looked up by Id, because with doubles allowed both 50 and 60 are called Current 60 and a
    // search by name could return the wrong one.
    if (storedId > 0)
        stored = fresh.materialById(storedId);
    QVERIFY(stored.isValid());
    QCOMPARE(QString(stored.Name), name);
    // The new Id must differ from the one taken and still lie at 100000 or above, like the other
    // own material.
    if (storedId < 0)
        QVERIFY(qint64(stored.Id) != 100005 && qint64(stored.Id) >= 100000);
    // The odour shows that the data came from the backup. Material 50 was renamed only after its
    // odour text was made, so it still says Backup 50.
    QCOMPARE(QString(stored.OdourDescription), "Odour of " + (name == "Current 60" ? "Backup 50" : name));
    QCOMPARE(qint64(fresh.materialById(7).Position), position7);
    QVERIFY(materials.indexOfId(int(stored.Id)).isValid());
    QCOMPARE(materials.indexOfId(int(stored.Id)).data().toString(), name);
}

void TestServiceAreaBackups::importAll_data()
{
    QTest::addColumn<bool>("failing");
    QTest::addColumn<bool>("noDoubles");
    QTest::addColumn<QString>("status");
    // The backup holds 200 materials, the binned ones included: 199 imported and 1 skipped make up
    // the total. When the commit fails, none counts as imported.
    QTest::newRow("no doubles") << false << true << "Materials imported: 199, skipped as doubles: 1";
    QTest::newRow("doubles allowed") << false << false << "Materials imported: 200";
    QTest::newRow("failing commit") << true << false << "Materials imported: 0";
}

void TestServiceAreaBackups::importAll()
{
    QFETCH(bool, failing);
    QFETCH(bool, noDoubles);
    QFETCH(QString, status);
    const QByteArray former = fileBytes(database() + "/USR1.DAT");
    load(1);
    child<QCheckBox>("checkBox_2")->setChecked(noDoubles);
    child<QCheckBox>("checkBox")->setChecked(true);
    QVERIFY(globalCommand("RSelectAll")->isChecked());
    // One material is selected as well. With the box for all checked, the question and the import
    // must still cover the whole list.
    clickRestoreRow("Backup 3");

    // What the page offers while the import runs.
    QList<QWidget *> controls { backups(),
                                button("pushButton_6"),
                                button("pushButton_30"),
                                button("pushButton_31"),
                                child<QCheckBox>("checkBox"),
                                child<QCheckBox>("checkBox_2"),
                                child<QLineEdit>("restoreMaterial") };
    QList<bool> enabledMeanwhile;
    QList<double> progress;
    QStringList messages;
    // The states are read at the first progress report, while the import is still running, and the
    // message is noted at each report. The lambda refers to locals of this test, so the connection
    // is cut after the click.
    QMetaObject::Connection watch
        = connect(global("Progress"), qOverload<double>(&Value::valueChanged), this,
                  [&](double percent) {
                      if (progress.isEmpty())
                          for (QWidget *w : controls)
                              enabledMeanwhile << w->isEnabled();
                      progress << percent;
                      messages << global("Message")->toString();
                  });
    if (failing)
        AtomicFile::setWriteFunction([](QFile &, const char *, qint64) { return qint64(-1); });
    QTest::mouseClick(button("pushButton_30"), Qt::LeftButton);
    AtomicFile::setWriteFunction(nullptr);
    disconnect(watch);

    QCOMPARE(askedTexts, QStringList { "Do you really want to add all materials to your database?" });
    QCOMPARE(enabledMeanwhile, QVector<bool>(controls.size(), false).toList());
    // One report per material of the backup, also for the skipped double and when the commit
    // fails.
    QCOMPARE(progress.size(), 200);
    QCOMPARE(progress.last(), 100.0);
    // None of the progress reports may come with the final message already set; it appears only
    // after the last one.
    QVERIFY(!messages.contains("Import finished"));
    QCOMPARE(global("Message")->toString(), QString("Import finished"));
    QCOMPARE(text("Status"), status);
    QCOMPARE(global("Status")->toString(), status);
    QCoreApplication::processEvents();
    // All but the rename, which is for other databases only.
    controls.removeAt(3);
    for (QWidget *w : controls)
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));

    KVFileRMService fresh(database() + "/fresh.ini", database() + "/USR1.DAT", "Backups",
                          "BACKUP.DAT", "UpdateOptions.ini");
    fresh.loadMaterials();
    if (failing) {
        // After a failed commit the file must be byte for byte the former one, not partly
        // imported.
        QCOMPARE(fileBytes(database() + "/USR1.DAT"), former);
        return;
    }
    // The binned materials came too, as binned ones.
    QCOMPARE(QString(fresh.materialById(199).Name), QString("Backup 199"));
    QVERIFY(bool(fresh.materialById(199).Hidden));
    QCOMPARE(QString(fresh.materialById(7).Name), QString("Backup 7"));
    // Backup material 50 is named Current 60, a name the database already has. It is skipped
    // without doubles, leaving Current 50, and otherwise replaces it.
    QCOMPARE(QString(fresh.materialById(50).Name), noDoubles ? "Current 50" : "Current 60");
    QCOMPARE(QString(fresh.materialById(100005).Name), QString("Own blend"));
    QCOMPARE(materials.rowCount(), store->visibleMaterials().size());
}

// The material open in the editor is imported over: the editor shows the
// imported data, and a save from it keeps them.
void TestServiceAreaBackups::importOverTheCurrentMaterial()
{
    // The current material is held globally. The guard empties it on each way out, including a
    // failing check, so later tests start without one.
    const auto none = qScopeGuard([] { currentMaterialHolder.set(RawMaterial()); });
    currentMaterialHolder.set(store->materialById(7));
    QVERIFY(text("RMEdit").contains("<Odour=>Odour of Current 7\n"));
    load(1);
    clickRestoreRow("Backup 7");
    QTest::mouseClick(button("pushButton_30"), Qt::LeftButton);
    QCOMPARE(text("Status"), QString("Materials imported: 1"));

    // The import wrote material 7 in the store, so the presenter's current material and the editor
    // text must follow it.
    QCOMPARE(QString(sa()->current().Name), QString("Backup 7"));
    QCOMPARE(text("RMEdit"), toTaggedText(store->materialById(7), false, true));
    QVERIFY(text("RMEdit").contains("<Odour=>Odour of Backup 7\n"));
    QCOMPARE(text("Selected4NameChange"), QString("Backup 7"));

    *sa()->value("RMEdit") = text("RMEdit").replace("<Synonyms=>", "<Synonyms=>edited");
    // The save takes its data from the editor text. Had the old text stayed there, this step would
    // write the odour of Current 7 back over the import.
    sa()->command("SaveChanges")->execute();
    QCOMPARE(text("Status"), QString("Material Backup 7 saved."));
    KVFileRMService fresh(database() + "/fresh.ini", database() + "/USR1.DAT", "Backups",
                          "BACKUP.DAT", "UpdateOptions.ini");
    fresh.loadMaterials();
    const RawMaterial read = fresh.materialById(7);
    QCOMPARE(QString(read.Name), QString("Backup 7"));
    QCOMPARE(QString(read.OdourDescription), QString("Odour of Backup 7"));
    QVERIFY(QString(read.Synonyms).startsWith("edited"));
}

// --- database rename ---------------------------------------------------------

void TestServiceAreaBackups::renameEnabling_data()
{
    // USR2 is named OLD at the start. The button needs a text that is neither empty nor the
    // present name, and a row that is another database.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("another name") << 3 << "NEW" << true;
    QTest::newRow("one character more") << 3 << "OLDE" << true;
    QTest::newRow("the current name") << 3 << "OLD" << false;
    QTest::newRow("empty") << 3 << "" << false;
    QTest::newRow("a backup generation") << 1 << "NEW" << false;
}

void TestServiceAreaBackups::renameEnabling()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    load(row);
    QVERIFY(!button("pushButton_31")->isEnabled());
    QLineEdit *field = child<QLineEdit>("leDbName");
    // QLineEdit signals no change when it is given the text it already holds. Another text goes in
    // first, so that setting OLD again is a real change.
    field->setText("something else");
    field->setText(typed);
    QCOMPARE(button("pushButton_31")->isEnabled(), enabled);
}

void TestServiceAreaBackups::rename()
{
    load(3);
    QCOMPARE(backups()->currentText(), QString("OLD    (USR2/200/12) "));
    QLineEdit *field = child<QLineEdit>("leDbName");
    field->selectAll();
    // The trailing blank is part of the name and must be kept in the row, in the ini file and in
    // the list of names.
    QTest::keyClicks(field, "NEW ");
    QVERIFY(button("pushButton_31")->isEnabled());
    QTest::mouseClick(button("pushButton_31"), Qt::LeftButton);

    // After a rename the row consists of the name, one blank and the brackets, so NEW with its own
    // blank shows two. A fresh listing instead puts four blanks after the name and one at the end.
    QCOMPARE(backups()->currentText(), QString("NEW  (USR2/200/12)"));
    QCOMPARE(QSettings(data + "dbnames.ini", QSettings::IniFormat).value("USR2").toString(),
             QString("NEW "));
    QCOMPARE(databaseDisplayNames().value("USR2"), QString("NEW "));
    QCOMPARE(text("Status"), QString("Database renamed"));
    QCOMPARE(global("Status")->toString(), QString("Database renamed"));
    QVERIFY(!button("pushButton_31")->isEnabled());

    // Differs from the stored name only by the missing blank, which is enough to make the button
    // usable again.
    field->setText("NEW");
    QTest::mouseClick(button("pushButton_31"), Qt::LeftButton);
    QCOMPARE(backups()->currentText(), QString("NEW (USR2/200/12)"));
    // The next listing shows the name in its own layout.
    list();
    QCOMPARE(rows().at(3), QString("NEW    (USR2/200/12) "));
}

void TestServiceAreaBackups::renameNotSaved()
{
    // A folder takes the place of the ini file, so the settings cannot be written there.
    QVERIFY(QDir().mkpath(data + "dbnames.ini"));
    load(3);
    child<QLineEdit>("leDbName")->setText("NEW");
    QTest::mouseClick(button("pushButton_31"), Qt::LeftButton);
    QCOMPARE(text("Status"), QString("Database name not saved"));
    QCOMPARE(global("Status")->toString(), QString("Database name not saved"));
    // The name in memory and the row must keep the old name when saving fails, or they would
    // disagree with what the next start reads.
    QCOMPARE(databaseDisplayNames().value("USR2"), QString("OLD"));
    QCOMPARE(backups()->currentText(), QString("OLD    (USR2/200/12) "));
}

// --- end of life -------------------------------------------------------------

void TestServiceAreaBackups::destroyedWhileLoading()
{
    // A database large enough to be still loading when the presenter goes.
    QList<RawMaterial> many = numbered(6000, "Many");
    writeBytes(path("User/USR2/USR2.DAT"), materialsFile(many));
    list();
    backups()->setCurrentIndex(3);
    // The watcher is a child of the presenter and goes with it. The copied future shares the state
    // of the running load and can still be asked afterwards.
    auto *watcher = sa()->findChild<QFutureWatcher<QList<RawMaterial>> *>();
    QVERIFY(watcher);
    QFuture<QList<RawMaterial>> future = watcher->future();
    // Without this check the test would prove nothing on a machine that finishes the load before
    // the deletion.
    QVERIFY(!future.isFinished());
    delete dialog;
    // Set to null because cleanupTestCase() deletes the dialog once more.
    dialog = nullptr;
    delete sa();
    // The presenter may only be gone once its load has ended, as a worker still running could
    // touch destroyed objects.
    QVERIFY(future.isFinished());
}

BRELVIK_TEST_MAIN(TestServiceAreaBackups)
#include "tst_servicearea_backups.moc"
