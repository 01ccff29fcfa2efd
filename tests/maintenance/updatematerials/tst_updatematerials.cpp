/*
 * Drives the material-merge page and its presenter with real mouse clicks against databases
 * written in a temporary directory. A test fills the user's store, writes an update database
 * beside it, builds the page, hands over the update file and presses the button. What the merge
 * left behind is mostly read through a newly opened store, so it is checked as saved on disk,
 * while errors, requests and commands are collected through signals. The order matters: the store
 * must be registered before the page exists, and the presenter must exist before the update file
 * is announced.
 */
#include "AutoConnector.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "KVFileRMService.h"
#include "Presenter.h"
#include "Request.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "StockRefIndex.h"
#include "TestEnvironment.h"
#include "TestGlobals.h"
#include "UpdateMaterials.h"
#include "UpdateMaterialsPresenter.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A store whose writes of some materials fail, as a full disk would make them.
class FailingStore : public KVFileRMService
{
public:
    using KVFileRMService::KVFileRMService;
    // Ids whose saves report false and write nothing. While the set is empty the store behaves as
    // its base class, so fixtures can be filled first.
    QSet<qint64> failingIds;
    bool saveMaterial(RawMaterial &material, bool markModified) override
    {
        if (failingIds.contains(material.Id))
            return false;
        return KVFileRMService::saveMaterial(material, markModified);
    }
};

// Rows of a test database. Price and synonyms have defaults, so a row may stop after the stock
// reference or the price.
struct Spec
{
    qint64 id;
    QString name;
    QString stockRef;
    double price = 0;
    QString synonyms = QString();
};

} // namespace

class TestUpdateMaterials : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The service registered with setRmService, which is given a bare pointer. Replacing or
    // dropping this store therefore means registering again or clearing the registration.
    std::unique_ptr<KVFileRMService> m_store;
    std::unique_ptr<UpdateMaterials> m_page;
    // The requests are not owned here. A QPointer turns null when its request is deleted, so a
    // test can check that one is still alive before answering it.
    QList<QPointer<Request>> m_requests;
    QStringList m_errors;
    int m_restarts = 0;
    int m_quickStarts = 0;

    // Ends with a slash, as database() does too; the other paths are built by plain appending.
    QString data() const { return m_dir->path() + "/data/"; }
    QString database() const { return data() + "User/USR1/"; }
    QString materialsFile() const { return database() + "USR1.DAT"; }
    QString updateFile() const { return data() + "User/UPD1/UPD1.DAT"; }

    // Looked up afresh at each call, as the presenter lives only from buildPage() to cleanup().
    // The result is null while none is registered under this name.
    static UpdateMaterialsPresenter *presenter()
    {
        return qobject_cast<UpdateMaterialsPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("UpdateMaterialsPresenter"));
    }
    template<class T> T *widget(const QString &name) const
    {
        return m_page->findChild<T *>(name);
    }

    // Opens a store of its own on the user's files. Used after a merge, it shows what reached the
    // disk rather than what m_store holds in memory.
    template<class Store = KVFileRMService> std::unique_ptr<Store> openStore() const
    {
        auto store = std::make_unique<Store>(database() + "ModifiedMaterials.ini", materialsFile(),
                                             "Backups", "BACKUP.DAT", "UpdateOptions.ini");
        store->setDirectory(data());
        store->setFile(materialsFile());
        store->setBackupsDir(data() + "Backups/");
        store->setBackupsFile(database() + "BACKUPS.DAT");
        store->setModifiedMaterialsFile(database() + "ModifiedMaterials.ini");
        store->setUpdateSettingsIni(database() + "UpdateOptions.ini");
        // Loading comes after the setters, so that it works with the paths of this test's
        // directory and not with the bare names given to the constructor.
        store->loadMaterials();
        return store;
    }

    static RawMaterial material(const Spec &spec)
    {
        RawMaterial m;
        m.Id = spec.id;
        m.Name = spec.name;
        m.StockRef6 = spec.stockRef;
        m.ArtPrice = spec.price;
        m.KVPrice = spec.price;
        m.Synonyms = spec.synonyms;
        m.CLass2 = "FC";
        // The store assigns the real position on saving: the third material written by
        // writeUpdate() reads back with position 3.
        m.Position = -1;
        m.calculateGuid();
        return m;
    }

    // Saves without the modified mark, so a test decides itself which materials count as changed
    // by the user. A failed QVERIFY leaves only this helper; the calling test is marked as failed
    // but runs on.
    static void fill(IRMService &store, const QList<Spec> &specs)
    {
        for (const Spec &spec : specs) {
            RawMaterial m = material(spec);
            QVERIFY(store.saveMaterial(m, false));
        }
    }

    // The maker's update database, written as the database update page writes it.
    void writeUpdate(const QList<Spec> &specs)
    {
        QVERIFY(QDir().mkpath(data() + "User/UPD1"));
        // Lets a test call this again after buildFixture(): the second list replaces the first
        // instead of being added to it.
        QFile::remove(updateFile());
        KVFileRMService update("ModifiedMaterials.ini", "USR1.DAT", "Backups", "BACKUP.DAT",
                               "UpdateOptions.ini");
        update.setModifiedMaterialsFile(data() + "User/UPD1/ModifiedMaterials.ini");
        update.setFile(updateFile());
        update.loadMaterials();
        fill(update, specs);
    }

    // The user's database and the maker's update of it.
    void buildFixture()
    {
        // Each row stands for one case of matching. A100* is met by the maker's A100, B200 is
        // equal on both sides, E400 meets only a starred E400*, which does not match, and U900
        // belongs to a material the user made.
        fill(*m_store,
             { { 1, "Amber", "A100*", 5, "mine" },
               { 2, "Bergamot", "B200", 4, "mine" },
               { 3, "Elemi", "E400", 3, "mine" },
               { 100000, "My Accord", "U900", 12, "mine" } });
        // This mark is what tells the modes apart: UpdateAdd leaves Bergamot as "mine", UpdateAll
        // turns it into "maker".
        m_store->setMarkedModified(2, true);
        writeUpdate({ { 1, "Amber Crystals", "A100", 9, "maker" },
                      { 2, "Bergamot", "B200", 8, "maker" },
                      { 30, "Cedarwood", "D300", 6, "maker" },
                      { 40, "Elemi Resin", "E400*", 7, "maker" },
                      { 50, "Maker Accord", "U900", 1, "maker" } });
    }

    // The page comes from the factory by name and is then wired by the connector; only after that
    // is the presenter asked for. It needs the store registered by init().
    void buildPage()
    {
        m_page.reset(qobject_cast<UpdateMaterials *>(
            Singleton<Factory<QWidget>>::instance()->create("UpdateMaterials")));
        QVERIFY(m_page);
        Singleton<AutoConnector>::instance()->uiConnector(m_page.get(), true);
        QVERIFY(presenter());
        // This connection ends with the presenter, which cleanup() deletes, so requests are not
        // collected twice in later tests.
        connect(presenter(), &Presenter::request, this, [this](Request *r) { m_requests << r; });
        m_page->resize(480, 680);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Setting the value makes the presenter load the file at once, so writeUpdate() and
    // buildPage() must both have run before.
    void loadUpdate() { *TestGlobals::value("UpdatedMaterialsFile") = updateFile(); }

    void click(QAbstractButton *button)
    {
        QVERIFY(button);
        // A disabled button would ignore the click, and the test would then fail later at a less
        // telling place.
        QVERIFY(button->isEnabled());
        // Radio buttons and check boxes react on their box and text only.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    void choose(const QString &mode) { click(widget<QRadioButton>("rb" + mode)); }

    // Chooses the mode, ticks the options and presses "Update Now".
    void runMerge(const QString &mode, const QStringList &options = {})
    {
        // The mode comes first because the option boxes can be clicked only in UpdateCustom. A
        // click toggles, so the options named here must be unticked beforehand.
        choose(mode);
        for (const QString &option : options)
            click(widget<QCheckBox>("cb" + option));
        click(widget<QPushButton>("pbUpdate"));
    }

    QList<RawMaterial> reloaded() const
    {
        auto store = openStore();
        return store->allMaterials();
    }

private slots:
    // These connections are made once and last for all tests, which is why init() has to clear the
    // lists and counters they fill.
    void initTestCase()
    {
        for (const char *name : { "ErrorCaption", "Status", "Progress", "NextUpdate", "DBUpdated",
                                  "UpdatedMaterialsDB", "UpdatedMaterialsFile", "UsrName" })
            TestGlobals::value(name);
        for (const char *name : { "ShowProgress", "UpdateMaterials", "CurrentDBClosed" })
            TestGlobals::command(name);
        connect(TestGlobals::value("Error"), qOverload<const QString &>(&Value::valueChanged), this,
                [this](const QString &t) {
                    // The caption is read when the error text arrives, so it must have been set
                    // before the text. An entry then reads like "Materials update: No backup
                    // point...".
                    m_errors << TestGlobals::value("ErrorCaption")->toString() + ": " + t;
                });
        connect(TestGlobals::command("Restart"), &Command::triggered, this, [this] { ++m_restarts; });
        connect(TestGlobals::command("QuickStart"), &Command::triggered, this,
                [this] { ++m_quickStarts; });
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(database()));
        QVERIFY(QDir().mkpath(data() + "Backups"));
        *TestGlobals::value("UsrName") = QString("USR1");
        *TestGlobals::value("Status") = QString();
        // The directories must exist and the store must be loaded before it is registered, as the
        // page built later works on the registered service.
        m_store = openStore();
        setRmService(m_store.get());
        m_requests.clear();
        m_errors.clear();
        m_restarts = m_quickStarts = 0;
    }

    // Takes things down in reverse order of use: page and presenter while the store still exists,
    // then the registration, then the store, and the directory last, when no store works in it any
    // more.
    void cleanup()
    {
        m_page.reset();
        delete presenter();
        setRmService(nullptr);
        m_store.reset();
        m_dir.reset();
    }

    void pageOptions()
    {
        buildPage();
        QCOMPARE(m_page->findChildren<QRadioButton *>().size(), 4);
        auto *area = widget<QScrollArea>("scrollArea");
        const QList<QCheckBox *> options = area->findChildren<QCheckBox *>();
        // One box for each option bit, 0 to 17.
        QCOMPARE(options.size(), 18);
        QVERIFY(!area->isEnabled());
        QVERIFY(!widget<QCheckBox>("cbHideUpdates")->isVisible());
        for (QCheckBox *box : options)
            QVERIFY(!box->isChecked());

        auto *update = widget<QPushButton>("pbUpdate");
        // No update store: disabled whatever the mode.
        for (const QString mode : { "DontUpdate", "UpdateAdd", "UpdateAll", "UpdateCustom" }) {
            choose(mode);
            QVERIFY(!update->isEnabled());
            QCOMPARE(update->text(), mode == "DontUpdate" ? QString("Do not update")
                                                          : QString("Update Now"));
            QCOMPARE(area->isEnabled(), mode == "UpdateCustom");
        }

        // Possible only because the loop above ended in UpdateCustom, which left the scroll area
        // enabled.
        click(widget<QCheckBox>("cbPrices"));
        // Closing the database is what writes the options. Prices alone is stored as 4, that is
        // bit 2.
        TestGlobals::command("CurrentDBClosed")->execute();
        QSettings ini(database() + "UpdateOptions.ini", QSettings::IniFormat);
        QCOMPARE(ini.value("CustomOptions").toUInt(), 4u);

        // Another database: its options are read afresh, bits above 17 ignored.
        QVERIFY(m_store->setCustomOptions(0xFFFFFFFFu));
        *TestGlobals::value("UsrName") = QString("USR2");
        for (QCheckBox *box : options)
            QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
        QCOMPARE(presenter()->options(), UpdateMaterialsPresenter::allOptions);
        // 262143 is 2^18 - 1, all eighteen bits set, although 32 set bits were stored.
        QCOMPARE(presenter()->options(), 262143u);

        // Cancel brings the quick-start page forward and changes nothing.
        click(widget<QPushButton>("pbCancel"));
        QCOMPARE(m_quickStarts, 1);
        QCOMPARE(presenter()->options(), 262143u);
        QVERIFY(TestGlobals::value("NextUpdate")->toDate() != QDate::currentDate().addMonths(1));
    }

    void loadAndCustomGuard()
    {
        buildFixture();
        buildPage();
        QSignalSpy shown(TestGlobals::command("UpdateMaterials"), &Command::triggered);
        loadUpdate();
        QVERIFY(presenter()->updateStore());
        QCOMPARE(presenter()->updateStore()->allMaterials().size(), 5);
        // The update store names a materials file that is not on disk: the five materials are held
        // in memory, with no copy left behind.
        QVERIFY(!QFile::exists(presenter()->updateStore()->materialsFile()));
        // The update page hands over and shows the page, which offers "UpdateAll".
        TestGlobals::command("UpdateMaterials")->execute();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(TestGlobals::value("Status")->toString(), QString("Updated materials database available"));
        auto *update = widget<QPushButton>("pbUpdate");
        QVERIFY(widget<QRadioButton>("rbUpdateAll")->isChecked());
        QVERIFY(update->isEnabled());

        // Custom mode promises that only ticked groups change: nothing ticked, no update.
        choose("UpdateCustom");
        QVERIFY(!update->isEnabled());
        click(widget<QCheckBox>("cbSuppliers"));
        QVERIFY(update->isEnabled());
        click(widget<QCheckBox>("cbSuppliers"));
        QVERIFY(!update->isEnabled());

        // Too short to be a materials database: the update store stays.
        KVFileRMService *before = presenter()->updateStore();
        *TestGlobals::value("UpdatedMaterialsDB") = QString(99, 'x');
        // Compares pointers: the very same store object must still be there, not a new one with
        // equal content.
        QCOMPARE(presenter()->updateStore(), before);
    }

    void mergeModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("amberName");
        QTest::addColumn<double>("amberPrice");
        QTest::addColumn<QString>("bergamotSynonyms");
        // New records expected. Cedarwood and Elemi Resin make 2; Maker Accord is not counted,
        // since its U900 matches the user's own material.
        QTest::addColumn<int>("created");

        QTest::newRow("add: changed materials left alone")
            << "UpdateAdd" << QStringList() << "Amber Crystals" << 9.0 << "mine" << 2;
        QTest::newRow("all: changed materials replaced")
            << "UpdateAll" << QStringList() << "Amber Crystals" << 9.0 << "maker" << 2;
        // Without AddNew nothing is created, and Amber keeps its name while its price goes from 5
        // to 9.
        QTest::newRow("custom prices only")
            << "UpdateCustom" << QStringList { "Prices" } << "Amber" << 9.0 << "mine" << 0;
        // Amber's price stays 5 as Prices is not ticked. Bergamot's synonyms are replaced although
        // it is marked modified: that mark does not protect it in custom mode.
        QTest::newRow("custom synonyms and new")
            << "UpdateCustom" << QStringList { "Synonyms", "AddNew" } << "Amber" << 5.0
            << "maker" << 2;
    }

    void mergeModes()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, options);
        QFETCH(QString, amberName);
        QFETCH(double, amberPrice);
        QFETCH(QString, bergamotSynonyms);
        QFETCH(int, created);

        buildFixture();
        buildPage();
        loadUpdate();
        // Four materials from the fixture, so the modes that create expect six afterwards.
        const int before = m_store->allMaterials().size();
        runMerge(mode, options);
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(TestGlobals::value("Status")->toString(), QString("Materials database sucessfully updated"));

        auto store = openStore();
        const RawMaterial amber = store->materialById(1);
        QCOMPARE(amber.Name.value(), amberName);
        QCOMPARE(amber.ArtPrice.value(), amberPrice);
        // The maker's list price is copied in every mode, Prices ticked or not.
        QCOMPARE(amber.KVPrice.value(), 9.0);
        // The user's stock mark survives, and a custom merge never touches it.
        QCOMPARE(amber.StockRef6.value(), QString("A100*"));
        QCOMPARE(store->materialById(2).Synonyms.value(), bergamotSynonyms);
        QCOMPARE(store->allMaterials().size(), before + created);

        if (created) {
            // New materials take their record number as Id; an update reference
            // with "*" never matches and is stored as new.
            const RawMaterial cedar = store->materialByName("Cedarwood", false);
            QVERIFY(cedar.isValid());
            // The maker's number 30 is not carried over; it could not be a position in a store of
            // six records.
            QCOMPARE(cedar.Id.value(), cedar.Position.value());
            const RawMaterial resin = store->materialByName("Elemi Resin", false);
            QVERIFY(resin.isValid());
            // Id 3 is the user's Elemi. Had E400* matched E400, its name would have been
            // overwritten below.
            QVERIFY(resin.Id != 3);
            QCOMPARE(store->materialById(3).Name.value(), QString("Elemi"));
        }
        // The user's own material keeps its content, whatever matched it.
        const RawMaterial own = store->materialById(100000);
        // The maker's U900 record is named differently and priced 1, so any copying would show
        // here.
        QCOMPARE(own.Name.value(), QString("My Accord"));
        QCOMPARE(own.ArtPrice.value(), 12.0);
        QCOMPARE(own.Synonyms.value(), QString("mine"));
    }

    void secondMergeIsTheSame()
    {
        buildFixture();
        // Without a starred reference, which is new every time.
        writeUpdate({ { 1, "Amber Crystals", "A100", 9, "maker" },
                      { 2, "Bergamot", "B200", 8, "maker" },
                      { 30, "Cedarwood", "D300", 6, "maker" },
                      { 50, "Maker Accord", "U900", 1, "maker" } });
        buildPage();
        loadUpdate();
        runMerge("UpdateAll");
        const QList<RawMaterial> first = reloaded();
        // The update store is as loaded.
        QCOMPARE(presenter()->updateStore()->materialById(1).StockRef6.value(), QString("A100"));
        // The merge gives Cedarwood a new Id and position in the user's store. Doing that on the
        // loaded record itself would change these two and spoil the second merge.
        QCOMPARE(presenter()->updateStore()->materialById(30).Id.value(), 30);
        QCOMPARE(presenter()->updateStore()->materialById(30).Position.value(), 3);

        // Choosing a mode again enables the button for a second merge.
        choose("UpdateAdd");
        // UpdateAll is still chosen from the first run, and clicking it again would change
        // nothing. Going through UpdateAdd makes it a real change of mode.
        runMerge("UpdateAll");
        const QList<RawMaterial> second = reloaded();
        QCOMPARE(second.size(), first.size());
        auto store = openStore();
        // Materials are paired by Id, so the order of the list does not matter. Comparing Hidden
        // also shows that the clean-up steps hide nothing more the second time.
        for (const RawMaterial &m : first) {
            const RawMaterial again = store->materialById(m.Id);
            QCOMPARE(again.Name.value(), m.Name.value());
            QCOMPARE(again.StockRef6.value(), m.StockRef6.value());
            QCOMPARE(again.ArtPrice.value(), m.ArtPrice.value());
            QCOMPARE(again.Position.value(), m.Position.value());
            QCOMPARE(again.Hidden.value(), m.Hidden.value());
        }
    }

    void cleanUps()
    {
        // Castor appears twice with names that differ only in punctuation, Rose twice with and
        // without "TM". The solutions name their strength and solvent, from which their cost is
        // worked out.
        fill(*m_store,
             { { 6, "DPG", "S600", 0 },
               { 10, "Vanillin", "V100", 40 },
               { 40, "Castor (Fixed Oil)", "C40", 3 },
               { 41, "Vanillin 10% in DPG", "V101", 100 },
               { 42, "Vanillin 50% in DPG", "V150", 1 },
               { 900, "Castor - Fixed Oil", "C900", 3 },
               { 901, "Rose TM", "R1", 3 },
               { 902, "Rose", "R1", 3 } });
        // Neither the duplicates nor the solutions are in the update, so what changes in them
        // comes from the merge's clean-up and not from copied records.
        writeUpdate({ { 10, "Vanillin", "V100", 40 }, { 11, "Padding material", "P1", 1 } });
        buildPage();
        loadUpdate();
        runMerge("UpdateAll");

        auto store = openStore();
        // The older material stays visible and takes over the newer one's stock reference.
        QCOMPARE(store->materialById(40).StockRef6.value(), QString("C900"));
        QVERIFY(!store->materialById(40).Hidden);
        QVERIFY(store->materialById(900).Hidden);
        // Same stock reference: only the newer is hidden.
        QCOMPARE(store->materialById(901).StockRef6.value(), QString("R1"));
        QVERIFY(!store->materialById(901).Hidden);
        QVERIFY(store->materialById(902).Hidden);
        // A solution's price is raised to what its parts cost, never lowered.
        QCOMPARE(store->materialById(41).ArtPrice.value(), 100.0);
        // Half Vanillin at 40 and half DPG at 0 cost 20, so the price of 1 is raised. The 10%
        // solution costs only 4 and keeps its 100.
        QCOMPARE(store->materialById(42).ArtPrice.value(), 40 * 0.5);
    }

    void copyUpdatedFields_data()
    {
        QTest::addColumn<unsigned>("options");
        QTest::addColumn<bool>("perfumeCopied");
        QTest::addColumn<bool>("nameCopied");
        QTest::addColumn<bool>("uniqueRefCopied");
        QTest::addColumn<bool>("sameId");

        using P = UpdateMaterialsPresenter;
        QTest::newRow("perfume use") << unsigned(P::PerfumeUse) << true << false << true << true;
        QTest::newRow("perfume performance")
            << unsigned(P::PerfumePerf) << true << false << true << true;
        QTest::newRow("prices") << unsigned(P::Prices) << false << false << true << true;
        // With no option bits the whole record is copied, and the Ids need not agree: here 6 is
        // copied over 5.
        QTest::newRow("empty set: whole record") << 0u << true << true << true << false;
        // With any bit set, differing Ids stop the copy altogether. With equal Ids, UniqueRef is
        // copied whichever group was asked for.
        QTest::newRow("Id differs: nothing")
            << unsigned(P::PerfumeUse) << false << false << false << false;
    }

    void copyUpdatedFields()
    {
        QFETCH(unsigned, options);
        QFETCH(bool, perfumeCopied);
        QFETCH(bool, nameCopied);
        QFETCH(bool, uniqueRefCopied);
        QFETCH(bool, sameId);

        RawMaterial from = material({ sameId ? 5 : 6, "Maker", "M5", 9 });
        from.Perfume = QVector<short>(21, 3);
        from.RemarkFra = QVector<QString>(21, "maker");
        from.DoseFraMax = 4;
        from.UniqueRef = "U-maker";
        from.Position = 77;
        RawMaterial to = material({ 5, "Mine", "M5*", 1 });
        to.Position = 3;
        const bool wholeRecord = options == 0;
        UpdateMaterialsPresenter::copyUpdatedFields(options, from, to);

        QCOMPARE(to.Perfume.value() == QVector<short>(21, 3), perfumeCopied);
        QCOMPARE(to.DoseFraMax.value() == 4.0, perfumeCopied);
        QCOMPARE(to.Name.value() == "Maker", nameCopied);
        // The whole-record copy also replaces "M5*" and so drops the user's star. A caller that
        // wants to keep the star has to put it back itself.
        QCOMPARE(to.StockRef6.value() == "M5", nameCopied);
        QCOMPARE(to.UniqueRef.value() == "U-maker", uniqueRefCopied);
        QCOMPARE(to.ArtPrice.value() == 9.0, options == UpdateMaterialsPresenter::Prices
                     || wholeRecord);
        // Id and record position are the user's.
        QCOMPARE(to.Id.value(), 5);
        // Holds for the whole-record copy too, where the source has Id 6 and position 77.
        QCOMPARE(to.Position.value(), 3);
    }

    void backupFailsNothingChanges()
    {
        buildFixture();
        QVERIFY(QDir(data() + "Backups").removeRecursively());
        // A plain file now takes the name of the backups directory, so the directory cannot be
        // created and the backup must fail. The real directory had to be removed first to free the
        // name.
        QFile blocker(data() + "Backups");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray before = [this] {
            QFile f(materialsFile());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        buildPage();
        loadUpdate();
        runMerge("UpdateAll");
        QCOMPARE(m_errors,
                 QStringList { "Materials update: No backup point could be made; the database "
                               "was not changed." });
        QFile f(materialsFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // No restart is asked for, since the merge stopped before changing anything.
        QVERIFY(m_requests.isEmpty());
    }

    void failedSavesAreReported()
    {
        m_store.reset();
        m_store = openStore<FailingStore>();
        auto *failing = static_cast<FailingStore *>(m_store.get());
        // init() registered the store that has just been destroyed, so the new one must be
        // registered before the page is built.
        setRmService(failing);
        buildFixture();
        // Set only after the fixture is written, or its own saves would fail. The count of 2 below
        // shows that the merge also saves the user's material 100000, though its content stays the
        // same.
        failing->failingIds = { 1, 100000 };
        buildPage();
        loadUpdate();
        runMerge("UpdateAll");
        const QString text
            = "Update incomplete: 2 materials could not be saved. Use Undo last update.";
        QCOMPARE(TestGlobals::value("Status")->toString(), text);
        QCOMPARE(m_errors, QStringList { "Materials update: " + text });
        // The restart question still follows, answered through the handler.
        QCOMPARE(m_requests.size(), 1);
        QVERIFY(m_requests.first());
        QCOMPARE(m_requests.first()->text(),
                 QString("Materials database updated.\nThe program needs to be "
                         "restarted.\nRestart now?"));
        m_requests.first()->accept();
        QCOMPARE(m_restarts, 1);
    }

    void declinedRestart()
    {
        buildFixture();
        buildPage();
        loadUpdate();
        runMerge("UpdateAdd");
        QCOMPARE(m_requests.size(), 1);
        // Declining leads back to the quick-start page instead of restarting, as the two counters
        // show.
        m_requests.first()->reject();
        QCOMPARE(m_restarts, 0);
        QCOMPARE(m_quickStarts, 1);
        // The merge is done: the button waits for a mode to be chosen again.
        QVERIFY(!widget<QPushButton>("pbUpdate")->isEnabled());
        QVERIFY(!presenter()->isMerging());
    }

    // The merge's index answers as the store's own look-up does, also after
    // saves change stock references and flags.
    void stockRefIndex()
    {
        // Covers a plain reference beside its starred form, two materials sharing X2, an empty
        // reference and a lone star.
        fill(*m_store,
             { { 1, "A", "X1", 1 },
               { 2, "B", "X1*", 1 },
               { 3, "C", "X2", 1 },
               { 4, "D", "X2", 1 },
               { 5, "E", "X3", 1 },
               { 6, "F", "", 1 },
               { 7, "G", "*", 1 } });
        // Hides the first of the two X2 materials, so index and store must agree on how hidden
        // ones are treated from the start.
        RawMaterial hidden = m_store->materialById(3);
        hidden.Hidden = true;
        QVERIFY(m_store->saveMaterial(hidden, false));
        StockRefIndex index(*m_store);
        const QStringList refs = { "X1", "X1*", "X2", "X3", "", "*", "X9" };
        auto compare = [&] {
            // Only Ids are compared. For X9, which no material has, both sides must give the same
            // Id for "not found".
            for (const QString &ref : refs)
                QCOMPARE(index.find(ref).Id.value(), m_store->materialForSku(ref).Id.value());
        };
        compare();
        // Hides 1, then 4, which leaves both X2 materials hidden, then moves 5 from X3 to X1, so
        // that X3 has no material left.
        for (qint64 id : { 1, 4, 5 }) {
            RawMaterial m = m_store->materialById(id);
            m.Hidden = id != 5;
            m.StockRef6 = id == 5 ? "X1" : m.StockRef6.value();
            QVERIFY(m_store->saveMaterial(m, false));
            // The index is told only the Id, so the new values must already be in the store:
            // saving comes first.
            index.update(id);
            compare();
        }
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
BRELVIK_TEST_MAIN(TestUpdateMaterials)
#include "tst_updatematerials.moc"
