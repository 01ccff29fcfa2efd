/*
 * Runs the database update page against a local fake web server and a fresh data folder for each
 * test. The dates, CSV files and pictures served by that server pass through the HTTP service's
 * own thread to the presenter, which merges them in the background into the current database and
 * builds a separate update database beside it. The tests act by clicking the page, writing shared
 * values or calling the presenter, and judge by the files, by stores opened anew and by the
 * errors, infos and requests collected in members. Other parts cover restoring a backup, failed
 * writes, and closing the page in the middle of a merge. The service thread is shared by all
 * tests, so each test's cleanup first gives its pending requests time to drain.
 */
#include "AtomicFile.h"
#include "AutoConnector.h"
#include "BackgroundThread.h"
#include "BackupsListModel.h"
#include "BrelvikConfig.h"
#include "ClippedTexts.h"
#include "Command.h"
#include "CommandRepository.h"
#include "CsvFile.h"
#include "Factory.h"
#include "FakeHttpServer.h"
#include "HttpService.h"
#include "KVFileRMService.h"
#include "LogCapture.h"
#include "Presenter.h"
#include "Request.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestGlobals.h"
#include "UpdateDB.h"
#include "UpdateDBPresenter.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCommandLinkButton>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimeZone>
#include <QtTest>

#include <functional>
#include <memory>

using Answer = FakeHttpServer::Answer;
using Cells = QMap<QString, QString>;

namespace {

// csvText writes cells in the order of this list and looks them up by these names. A row whose key
// is not in the header loses that cell without notice.
const QStringList catalogHeader
    = { "id", "sku", "name", "description", "image", "price", "IFRA_PDF", "category", "weight" };
const QStringList materialsHeader
    = { "id",        "Reference",  "Artical",     "Synonym", "Class2",   "Impact",   "OrderNo",
        "DcCode",    "Class_0",    "Class_1",     "Class_2", "Class_26", "Class_27", "Perfume_0",
        "Perfume_1", "Perfume_21", "RemarkFra_1", "CHO_0",   "CHO_5",    "CHO_6",    "References",
        "Refer",     "ArtPrice",   "KVPrice",     "CasNo",   "Flavour_0" };

// A CSV text as the web service sends it: every cell quoted.
QByteArray csvText(const QStringList &header, const QList<Cells> &rows)
{
    // A quote inside a cell is doubled, so a"b is written as "a""b" and the reader can tell it
    // from the end of the cell.
    auto line = [](const QStringList &cells) {
        QStringList quoted;
        for (QString cell : cells)
            quoted << '"' + cell.replace('"', "\"\"") + '"';
        return quoted.join(',') + '\n';
    };
    QString text = line(header);
    for (const Cells &cells : rows) {
        QStringList row;
        // A column the row does not mention yields an empty text, so each line has as many cells
        // as the header.
        for (const QString &column : header)
            row << cells.value(column);
        text += line(row);
    }
    // The names contain letters outside ASCII, and the encoding has to be UTF-8 whatever the
    // locale of the machine is.
    return text.toUtf8();
}

// The catalogue the maker publishes: two known materials and a new one.
QByteArray newCatalog()
{
    return csvText(catalogHeader,
                   { { { "id", "1" },
                       { "sku", "AB1001" },
                       { "name", "Amberwood Crystals Extra" },
                       { "image", "img/ab1001.png" } },
                     { { "id", "2" }, { "sku", "AB1002" }, { "name", "Velvet Zoë Ångström" } },
                     { { "id", "3" },
                       { "sku", "AB1003" },
                       { "name", "Citrine Aldehyde" },
                       { "image", "img/ab1003.png" } } });
}

// Reference holds the sku of the catalogue row, which ties the two tables together. Only the first
// row has synonyms, so a merge of this table shows in material 1.
QByteArray newMaterialsTable()
{
    return csvText(materialsHeader,
                   { { { "id", "1" }, { "Reference", "AB1001" }, { "Synonym", "maker synonyms" } },
                     { { "id", "2" }, { "Reference", "AB1002" } },
                     { { "id", "3" }, { "Reference", "AB1003" } } });
}

// What an earlier run left in the users' folder.
QByteArray oldCatalog()
{
    // The name differs both from the new catalogue and from the names the tests store, so it can
    // be seen which file a value came from.
    return csvText(catalogHeader,
                   { { { "id", "1" }, { "sku", "AB1001" }, { "name", "Amberwood" } } });
}

QByteArray oldMaterialsTable()
{
    return csvText(materialsHeader, { { { "id", "1" }, { "Reference", "AB1001" } } });
}

// One thread for the whole run: initTestCase starts it and cleanupTestCase ends it, while pages
// and presenters come and go.
BackgroundThread<HttpService> *serviceThread()
{
    return Singleton<BackgroundThread<HttpService>>::instance();
}

// A server date text: the local time `t` in the maker's zone.
QString serverText(const QDateTime &t)
{
    // The text carries no zone, so the reader has to know that it is New York time. Fractions of a
    // second are lost in it.
    return t.toTimeZone(QTimeZone("America/New_York")).toString("yyyy-MM-dd hh:mm:ss");
}

// The file must be open for its time to be set. A failed check here leaves this helper only, not
// the test that called it.
void setModified(const QString &path, const QDateTime &t)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(t, QFileDevice::FileModificationTime));
}

} // namespace

class TestUpdateDBPage : public QObject
{
    Q_OBJECT

    FakeHttpServer m_server;
    // Replaced in init, so no test sees the files of another.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KVFileRMService> m_store;
    std::unique_ptr<UpdateDB> m_page;
    // Guarded pointers, because a request may be deleted while it is still listed here. Such
    // entries turn null and lastRequest skips them.
    QList<QPointer<Request>> m_requests;
    // An error is kept as its caption, a colon and the text, so the expected strings name both
    // parts.
    QStringList m_errors, m_infos;
    int m_restarts = 0;
    int m_updates = 0;
    QString m_updatedFile;

    // The layout that init creates: the data folder holds Backups, pic and User, and User holds
    // USR1 with USR1.DAT. The downloaded CSV files and the UPD1 folder go into User as well.
    QString data() const { return m_dir->path() + "/data/"; }
    QString users() const { return data() + "User/"; }
    QString database() const { return users() + "USR1/"; }
    QString materialsFile() const { return database() + "USR1.DAT"; }
    QString pictures() const { return data() + "pic"; }

    // Looked up by name on each call, because every test builds a page with a presenter of its own
    // and deletes it in cleanup.
    static UpdateDBPresenter *presenter()
    {
        return qobject_cast<UpdateDBPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("UpdateDBPresenter"));
    }
    template<class T> T *widget(const char *name) const { return m_page->findChild<T *>(name); }

    // Serves two purposes: the store that the page works on, and a second, independent reader that
    // shows what is really on disk. The materials are loaded last, once the paths are set.
    std::unique_ptr<KVFileRMService> openStore() const
    {
        auto store
            = std::make_unique<KVFileRMService>(data() + "ModifiedMaterials.ini", materialsFile(),
                                                "Backups", "BACKUP.DAT", "UpdateOptions.ini");
        store->setDirectory(data());
        store->setFile(materialsFile());
        store->setBackupsDir(data() + "Backups/");
        store->setBackupsFile(database() + "BACKUPS.DAT");
        store->setModifiedMaterialsFile(data() + "ModifiedMaterials.ini");
        store->loadMaterials();
        return store;
    }

    void addMaterial(qint64 id, const QString &name, const QString &stockRef = QString(),
                     const QString &image = QString())
    {
        RawMaterial m;
        m.Id = id;
        m.Name = name;
        m.StockRef6 = stockRef;
        m.Image = image;
        m.CLass2 = "FC";
        // With -1 the store assigns the place itself, in the order of saving. In the restore test
        // below, the fourth material added ends up at position 4.
        m.Position = -1;
        QVERIFY(m_store->saveMaterial(m, false));
    }

    // Builds the page through the binder, as the main window's dock does.
    void buildPage()
    {
        m_page.reset(
            qobject_cast<UpdateDB *>(Singleton<Factory<QWidget>>::instance()->create("UpdateDB")));
        QVERIFY(m_page);
        Singleton<AutoConnector>::instance()->uiConnector(m_page.get(), true);
        QVERIFY(presenter());
        // Requests are only collected here. Nothing answers them, so a test decides itself when to
        // accept or reject.
        connect(presenter(), &Presenter::request, this, [this](Request *r) { m_requests << r; });
        m_page->resize(340, 420);
        m_page->show();
        // The tests click on real widget positions, which needs the window to be laid out and
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        // The backups list arrives from the thread pool.
        QTest::qWait(50);
    }

    // The main window has been shown: the catalogue check starts.
    void start() { *TestGlobals::value("Initialized2") = 1; }

    QList<QByteArray> requestedPaths() const
    {
        QList<QByteArray> paths;
        for (const auto &r : m_server.requests())
            paths << r.path();
        return paths;
    }

    // Searches from the newest request backwards, so an older one with the same caption is not
    // returned by mistake.
    Request *lastRequest(const QString &caption) const
    {
        for (int i = m_requests.size() - 1; i >= 0; --i) {
            if (m_requests.at(i) && m_requests.at(i)->caption() == caption)
                return m_requests.at(i);
        }
        return nullptr;
    }

    void clickRow(int row)
    {
        auto *list = widget<QListView>("listView");
        const QModelIndex index = list->model()->index(row, 0);
        // Mouse events of an item view go to its viewport, and visualRect is given in the
        // viewport's coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }

    // Checks first that the button is enabled, since a click on a disabled one is ignored and the
    // test would fail later in a less obvious place.
    void click(QAbstractButton *button)
    {
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Runs the work with the system's temporary folder pointed at an empty
    // folder of the test's own; returns what the work left in it.
    QStringList leftInTemp(const std::function<void()> &work)
    {
        const QString temp = m_dir->filePath("tmp");
        // Returns a text instead of an empty list, so a caller that expects nothing to be left
        // fails rather than passes.
        if (!QDir().mkpath(temp))
            return { "no temporary folder" };
        const QByteArray before = qgetenv("TMPDIR");
        // Tells an unset variable from one set to an empty text. qgetenv returns an empty array
        // for both, and only the unset one may be removed again.
        const bool had = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        work();
        had ? qputenv("TMPDIR", before) : qunsetenv("TMPDIR");
        // Hidden entries are listed too, so a temporary folder or file whose name begins with a
        // dot is not overlooked.
        return QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        // The addresses are written before the service thread is started, so the service finds the
        // fake server and not a real one.
        auto settings = Singleton<BrelvikConfig>::instance()->settings();
        settings->setValue("WebSiteAddress", m_server.address());
        settings->setValue("WebServiceAddress", m_server.address());
        settings->sync();
        serviceThread()->start(QThread::LowPriority);
        // The service object comes into being on the other thread after start, so it has to be
        // awaited before anything connects to it.
        QTRY_VERIFY(serviceThread()->object());

        for (const char *name : { "ErrorCaption", "InfoCaption", "UpdatedMaterialsFile", "Status", "Progress",
                                  "Initialized2", "DBUpdated" })
            TestGlobals::value(name);
        // The caption is read when the text changes, so it must have been set before the text.
        connect(TestGlobals::value("Error"), qOverload<const QString &>(&Value::valueChanged), this,
                [this](const QString &t) {
                    m_errors << TestGlobals::value("ErrorCaption")->toString() + ": " + t;
                });
        connect(TestGlobals::value("Info"), qOverload<const QString &>(&Value::valueChanged), this,
                [this](const QString &t) { m_infos << t; });
        connect(TestGlobals::command("Restart"), &Command::triggered, this, [this] { ++m_restarts; });
        // The file name is taken when the command fires, which means that UpdatedMaterialsFile has
        // to be written before the command is executed.
        connect(TestGlobals::command("UpdateMaterials"), &Command::triggered, this, [this] {
            ++m_updates;
            m_updatedFile = TestGlobals::value("UpdatedMaterialsFile")->toString();
        });
        TestGlobals::command("CheckPictures");
    }

    void cleanupTestCase()
    {
        serviceThread()->quit();
        // Waits up to five seconds for the thread to end, so it does not run on into the teardown
        // of the program.
        QVERIFY(serviceThread()->wait(5000));
    }

    // The folders are made before the store is opened on them. Initialized2 goes back to 0 so that
    // start, which writes 1, is a change again in every test.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(database()));
        QVERIFY(QDir().mkpath(data() + "Backups"));
        QVERIFY(QDir().mkpath(pictures()));
        *TestGlobals::value("Directory") = data();
        *TestGlobals::value("UserDirName") = QString("User/");
        *TestGlobals::value("UsrName") = QString("USR1");
        *TestGlobals::value("PicDir") = pictures();
        *TestGlobals::value("Status") = QString();
        *TestGlobals::value("Initialized2") = 0;
        // A date stored by an earlier test would otherwise decide whether this one sees an update.
        Singleton<BrelvikConfig>::instance()->settings()->remove("DBUpdated");
        m_store = openStore();
        setRmService(m_store.get());
        m_server.clearAnswers();
        m_server.clearRequests();
        m_requests.clear();
        m_errors.clear();
        m_infos.clear();
        m_restarts = m_updates = 0;
        m_updatedFile.clear();
    }

    void cleanup()
    {
        // Requests still queued in the service reach the server now, not in the next test.
        QTest::qWait(100);
        // The page goes first, then its presenter, then the service pointer and the store, and the
        // folder last. In this order nothing is left using an object that is already gone.
        m_page.reset();
        delete presenter();
        setRmService(nullptr);
        m_store.reset();
        m_dir.reset();
    }

    // Without a stored date the page has to take the date 768 days back, and without writing it to
    // the settings.
    void dbUpdatedDefaultsTo768DaysBeforeTheStart()
    {
        const QDateTime before = QDateTime::currentDateTime().addDays(-768);
        buildPage();
        const QDateTime read = TestGlobals::value("DBUpdated")->toDateTime();
        QVERIFY(read.isValid());
        // The clock runs on between the two readings, so a few seconds of difference are allowed.
        QVERIFY(qAbs(before.secsTo(read)) < 5);
        // The default is not stored; a stored date is what later starts read.
        QVERIFY(!Singleton<BrelvikConfig>::instance()->settings()->contains("DBUpdated"));
    }

    // Two separate comparisons are varied. The server's dates against the local files decide what
    // is downloaded, and the server's dates against DBUpdated decide whether the button starts an
    // update.
    void startUp_data()
    {
        QTest::addColumn<int>("updatedDaysAgo"); // -1: no stored date
        QTest::addColumn<int>("serverDaysAgo");
        QTest::addColumn<bool>("localFiles");
        QTest::addColumn<bool>("eightBitLocale");
        QTest::addColumn<QStringList>("downloads");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("updateStarts");

        // The order counts: the materials table is requested before the catalogue.
        const QStringList both { "/brelvik/db/brelvik.csv", "/brelvik/db/catalog.csv" };
        QTest::newRow("nothing newer")
            << 0 << 10 << true << false << QStringList() << QStringList() << false << false;
        // The default date is 768 days back, so files 700 days old count as an update and the
        // button starts it. The local files carry today's date, so nothing is downloaded or
        // offered.
        QTest::newRow("no stored date, server 700 days old")
            << -1 << 700 << true << false << QStringList() << QStringList() << false << true;
        // The database was updated 30 days ago, the local files are 5 days old and the server's
        // are 1 day old, so both comparisons favour the server.
        QTest::newRow("both newer")
            << 30 << 1 << true << false << both << QStringList() << true << true;
        // The same case under an ISO-8859-1 locale. The files are UTF-8, so a conversion through
        // the locale would spoil names such as "Velvet Zoë Ångström".
        QTest::newRow("both newer, 8-bit locale")
            << 30 << 1 << true << true << both << QStringList() << true << true;
        QTest::newRow("no local catalogue yet")
            << 30 << 1 << false << false << both << QStringList() << true << true;
    }

    // Takes the page from the start signal over the dates, the downloads and the merge to the
    // start of an update. Which of these stages are expected comes from the data row.
    void startUp()
    {
        QFETCH(int, updatedDaysAgo);
        QFETCH(int, serverDaysAgo);
        QFETCH(bool, localFiles);
        QFETCH(bool, eightBitLocale);
        QFETCH(QStringList, downloads);
        QFETCH(QStringList, errors);
        QFETCH(bool, offered);
        QFETCH(bool, updateStarts);

        QTextCodec *localCodec = QTextCodec::codecForLocale();
        if (eightBitLocale)
            QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        // A failed check returns early, and the guard still puts the codec back so that later
        // tests are not affected.
        auto restoreCodec
            = qScopeGuard([localCodec] { QTextCodec::setCodecForLocale(localCodec); });

        const QDateTime now = QDateTime::currentDateTime();
        addMaterial(1, "Amberwood Crystals", "AB1001", "img/ab1001.png");
        addMaterial(2, "Velvet Petal Base", "AB1002");
        if (updatedDaysAgo >= 0)
            Singleton<BrelvikConfig>::instance()->settings()->setValue(
                "DBUpdated", now.addDays(-updatedDaysAgo).toString(Qt::ISODate));
        if (localFiles) {
            writeBytes(users() + "catalog.csv", oldCatalog());
            writeBytes(users() + "brelvik.csv", oldMaterialsTable());
            // Older than the server's copies when those are a day old, newer otherwise.
            const QDateTime stamp = now.addDays(serverDaysAgo > 1 ? 0 : -5);
            setModified(users() + "catalog.csv", stamp);
            setModified(users() + "brelvik.csv", stamp);
        }
        const QString serverDate = serverText(now.addDays(-serverDaysAgo));
        m_server.answer("/brelvik/db/csv_dates.php",
                        Answer::ok(QJsonDocument(QJsonObject { { "catalog.csv", serverDate },
                                                               { "brelvik.csv", serverDate } })
                                       .toJson()));
        m_server.answer("/brelvik/db/catalog.csv", Answer::ok(newCatalog()));
        m_server.answer("/brelvik/db/brelvik.csv", Answer::ok(newMaterialsTable()));
        // Answers the picture requests, which have no entry of their own.
        m_server.setDefaultAnswer(Answer::ok("\x89PNG\r\n\x1a\npicture"));

        buildPage();
        auto *update = widget<QCommandLinkButton>("commandLinkButton");
        // The button stays disabled until Initialized2 tells that the main window has been shown.
        QVERIFY(!update->isEnabled());
        start();
        QVERIFY(update->isEnabled());
        QTRY_VERIFY(presenter()->catalogueDate().isValid());
        // Shows that the New York text was turned back into the right moment. secsTo drops
        // fractions, so the part of a second missing from the text does not matter.
        QCOMPARE(presenter()->catalogueDate().secsTo(now.addDays(-serverDaysAgo)), 0);

        // Received files and errors are added up, so a failed download ends the wait too and is
        // reported by the comparison of errors. Where nothing should be fetched there is no event
        // to wait for, hence the fixed pause.
        if (!downloads.isEmpty())
            QTRY_COMPARE(presenter()->receivedCsvFiles() + m_errors.size(), downloads.size());
        else
            QTest::qWait(200);
        QList<QByteArray> csvPaths;
        for (const QByteArray &path : requestedPaths())
            if (path.startsWith("/brelvik/"))
                csvPaths << path;
        // The dates have to be asked for before any file. Taking this entry out leaves the
        // downloads in the order of their requests.
        QCOMPARE(csvPaths.takeFirst(), QByteArray("/brelvik/db/csv_dates.php"));
        QStringList got;
        for (const QByteArray &p : csvPaths)
            got << QString::fromLatin1(p);
        QCOMPARE(got, downloads);
        QCOMPARE(m_errors, errors);
        QCOMPARE(lastRequest("A new update available") != nullptr, offered);

        if (downloads.size() == 2 && errors.isEmpty()) {
            // Both files merged into the current database, after one backup point.
            auto reread = openStore();
            QCOMPARE(QString(reread->materialById(1).Name), QString("Amberwood Crystals Extra"));
            QCOMPARE(QString(reread->materialById(2).Name), QString("Velvet Zoë Ångström"));
            // Two files came in, yet a single backup point was made, which shows that they were
            // treated as one update.
            QCOMPARE(reread->listBackups().size(), 1);
            QFile saved(users() + "catalog.csv");
            QVERIFY(saved.open(QIODevice::ReadOnly));
            // The file is kept byte for byte as it was sent, with no conversion of encoding or
            // line ends.
            QCOMPARE(saved.readAll(), newCatalog());
            // Both files are merged together: every picture requested once.
            QTRY_COMPARE(requestedPaths().count("/img/ab1001.png"), 1);
        }

        // "Update local database", or accepting the offer.
        if (offered)
            lastRequest("A new update available")->accept();
        else
            click(update);
        if (updateStarts) {
            QCOMPARE(m_updates, 1);
            // The update is pointed at the separate update database in UPD1, not at the current
            // materials file.
            QCOMPARE(m_updatedFile, users() + "UPD1/UPD1.DAT");
            QVERIFY(m_infos.isEmpty());
        } else {
            QCOMPARE(m_updates, 0);
            QCOMPARE(m_infos,
                     QStringList { "There are no new updates available for the database" });
        }
        if (offered) {
            // The update database holds the whole catalogue.
            KVFileRMService upd("", "", "", "", "");
            upd.setFile(users() + "UPD1/UPD1.DAT");
            upd.loadMaterials();
            // Three, although the test stored only two materials: the new catalogue row goes into
            // the update database.
            QCOMPARE(upd.allMaterials().size(), 3);
        }
    }

    // Rejecting the offer must not start the update, but has to tell the user how to reach it
    // later.
    void declinedOfferTellsWhereTheUpdateIs()
    {
        buildPage();
        presenter()->offerUpdate();
        Request *offer = lastRequest("A new update available");
        QVERIFY(offer);
        QCOMPARE(offer->text(),
                 QString("Do you want to start the raw materials database update now?"));
        offer->reject();
        QCOMPARE(m_infos,
                 QStringList { "You can update the database at any time later by choosing "
                               "Wizards -> Update materials from the main menu." });
        QCOMPARE(m_updates, 0);
    }

    void backupFailureStopsTheMerge()
    {
        // No materials file: no backup point can be made.
        writeBytes(users() + "catalog.csv", newCatalog());
        writeBytes(users() + "brelvik.csv", newMaterialsTable());
        buildPage();
        // Started directly, without the server: the CSV files are already in the users' folder.
        presenter()->processCatalogFiles();
        QTRY_COMPARE(m_errors,
                     QStringList { "Update from CSV: No backup could be made; the catalogue "
                                   "was not merged." });
        // The failure has to clear the merging state, and no file counts as received and no update
        // database is built.
        QVERIFY(!presenter()->isMerging());
        QCOMPARE(presenter()->receivedCsvFiles(), 0);
        QVERIFY(!QFile::exists(users() + "UPD1/UPD1.DAT"));
    }

    // Both server files newer than the local ones; `first` is answered at
    // once, the other a moment later.
    void serveBothFiles(const QByteArray &first, const Answer &catalog, const Answer &materials)
    {
        const QString serverDate = serverText(QDateTime::currentDateTime().addDays(-1));
        m_server.answer("/brelvik/db/csv_dates.php",
                        Answer::ok(QJsonDocument(QJsonObject { { "catalog.csv", serverDate },
                                                               { "brelvik.csv", serverDate } })
                                       .toJson()));
        // The file that is not first is delayed by 400 milliseconds, so the order of arrival is
        // known and there is time for the presenter to handle the first one alone.
        const bool catalogFirst = first == "catalog.csv";
        m_server.answer("/brelvik/db/catalog.csv",
                        catalogFirst ? catalog : Answer::delayed(400, catalog));
        m_server.answer("/brelvik/db/brelvik.csv",
                        catalogFirst ? Answer::delayed(400, materials) : materials);
        m_server.setDefaultAnswer(Answer::ok("\x89PNG\r\n\x1a\npicture"));
    }

    // Both orders have to give the same result, because the merge needs the two files together and
    // cannot rely on which one arrives first.
    void bothFilesAreMergedTogether_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::newRow("materials file first") << QByteArray("brelvik.csv");
        QTest::newRow("catalogue first") << QByteArray("catalog.csv");
    }

    void bothFilesAreMergedTogether()
    {
        QFETCH(QByteArray, first);

        // The first update: no catalogue file is here yet.
        addMaterial(1, "Amberwood Crystals", "AB1001", "img/ab1001.png");
        addMaterial(2, "Velvet Petal Base", "AB1002");
        serveBothFiles(first, Answer::ok(newCatalog()), Answer::ok(newMaterialsTable()));
        buildPage();
        start();

        // Both files are counted only when they have been dealt with, so the checks below may look
        // at the result at once.
        QTRY_COMPARE(presenter()->receivedCsvFiles(), 2);
        QCOMPARE(m_errors, QStringList());
        QVERIFY(lastRequest("A new update available"));
        // The page's own store has to show the new name without being loaded again. The next check
        // reads the synonyms from disk.
        QCOMPARE(QString(m_store->materialById(1).Name), QString("Amberwood Crystals Extra"));
        QCOMPARE(QString(openStore()->materialById(1).Synonyms), QString("maker synonyms"));
        KVFileRMService upd("", "", "", "", "");
        upd.setFile(users() + "UPD1/UPD1.DAT");
        upd.loadMaterials();
        QCOMPARE(upd.allMaterials().size(), 3);
    }

    // A service that gave no dates tells nothing about an update: "Update
    // local database" says so, not that there is none, and asks again.
    void unreachedServiceIsNoAnswerOfNoUpdate_data()
    {
        QTest::addColumn<Answer>("dates");
        QTest::newRow("server error") << Answer::withStatus(500);
        QTest::newRow("connection dropped") << Answer::dropConnection();
        // A proper answer that lacks both dates must be treated like a failed request.
        QTest::newRow("no date in the answer") << Answer::ok("{}");
    }

    void unreachedServiceIsNoAnswerOfNoUpdate()
    {
        QFETCH(Answer, dates);
        m_server.answer("/brelvik/db/csv_dates.php", dates);
        buildPage();
        start();
        // The service's answer, seen here after the page (which connected on
        // start) has seen it.
        QObject watch;
        int answers = 0;
        const auto answered = [&answers] { ++answers; };
        // The queued connection brings the count to the test's thread, where watch lives. Success
        // and failure are both counted, because the rows end in one or the other.
        connect(serviceThread()->object(), &HttpService::csvDates, &watch, answered, Qt::QueuedConnection);
        connect(serviceThread()->object(), &HttpService::requestFailed, &watch, answered, Qt::QueuedConnection);
        QTRY_VERIFY(answers > 0);
        // Counted before the click, so that only a request caused by the click can satisfy the
        // last check.
        const int asked = requestedPaths().count("/brelvik/db/csv_dates.php");

        click(widget<QCommandLinkButton>("commandLinkButton"));
        QCOMPARE(m_updates, 0);
        QCOMPARE(m_infos, QStringList { "The update service could not be reached, so it is not "
                                        "known whether an update is available. It is asked "
                                        "again now: try again in a moment." });
        QTRY_VERIFY(requestedPaths().count("/brelvik/db/csv_dates.php") > asked);
    }

    // The database is merged, but no update database can be made beside it
    // (a file stands where its folder goes): that is said, and no update is
    // offered.
    void updateDatabaseThatCannotBeBuiltIsReported()
    {
        addMaterial(1, "Amberwood Crystals", "AB1001");
        writeBytes(users() + "UPD1", "not a folder");
        serveBothFiles("brelvik.csv", Answer::ok(newCatalog()), Answer::ok(newMaterialsTable()));
        buildPage();
        start();

        QTRY_VERIFY(m_errors.join('\n').contains("The update database could not be built."));
        QVERIFY(!presenter()->isMerging());
        // The failure concerns the update database only: the merge into the current one stays in
        // effect.
        QCOMPARE(QString(m_store->materialById(1).Name), QString("Amberwood Crystals Extra"));
        QVERIFY(!lastRequest("A new update available"));
    }

    void downloadThatIsNoFileKeepsTheLocalOne_data()
    {
        QTest::addColumn<Answer>("answer");
        // The redirect has a body, so saving whatever arrives would replace the local file with
        // HTML.
        Answer redirect = Answer::withStatus(301, "<html>moved</html>");
        redirect.headers = { { "Location", "/moved/catalog.csv" } };
        QTest::newRow("redirect") << redirect;
        QTest::newRow("empty body") << Answer::ok(QByteArray());
        // Sent with a success status, so only the content shows that it is not a CSV file.
        QTest::newRow("HTML error page")
            << Answer::ok("<!DOCTYPE html>\n<html><body>502 Bad Gateway</body></html>\n");
    }

    void downloadThatIsNoFileKeepsTheLocalOne()
    {
        QFETCH(Answer, answer);

        addMaterial(1, "Amberwood Crystals", "AB1001");
        writeBytes(users() + "catalog.csv", oldCatalog());
        writeBytes(users() + "brelvik.csv", oldMaterialsTable());
        for (const char *name : { "catalog.csv", "brelvik.csv" })
            setModified(users() + name, QDateTime::currentDateTime().addDays(-5));
        // The materials table arrives at once, and the unusable catalogue answer follows 400
        // milliseconds later.
        serveBothFiles("brelvik.csv", answer, Answer::ok(newMaterialsTable()));
        buildPage();
        start();

        // Three requests are due: the dates and the two files.
        QVERIFY(m_server.waitForRequests(3));
        QTRY_VERIFY(requestedPaths().contains("/brelvik/db/catalog.csv"));
        // The file that came is merged with the local copy of the one that did not.
        QTRY_COMPARE(presenter()->receivedCsvFiles(), 1);
        QTRY_VERIFY(!presenter()->isMerging());
        QFile kept(users() + "catalog.csv");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The bad answer must not have touched the local catalogue, while the materials table next
        // to it has been replaced.
        QCOMPARE(kept.readAll(), oldCatalog());
        QCOMPARE(fileBytes(users() + "brelvik.csv"), newMaterialsTable());
        QVERIFY(!m_errors.join('\n').contains("CSV file does not exist or is incorrect"));
    }

    // The catalogue of a large update: `rows` materials, of which the first
    // `known` are in the database already.
    void writeLargeCatalogue(int rows)
    {
        QList<QStringList> catalog { catalogHeader };
        QList<QStringList> materials { materialsHeader };
        for (int i = 1; i <= rows; ++i) {
            const QString id = QString::number(i);
            // The number is padded to six digits, so row 7 has the sku LC000007. addKnownMaterials
            // builds its stock codes the same way, and the two formats have to stay alike for the
            // rows to find their materials.
            const QString sku = QString("LC%1").arg(i, 6, 10, QChar('0'));
            QStringList c;
            for (const QString &column : catalogHeader)
                c << (column == "id" ? id
                                     : column == "sku" ? sku
                                     : column == "name" ? "Catalogue " + id
                                     : column == "price" ? "12.5"
                                                         : QString());
            catalog << c;
            QStringList m;
            for (const QString &column : materialsHeader)
                m << (column == "id" ? id
                                     : column == "Reference" ? sku
                                     : column == "Synonym" ? "synonym " + id
                                     : column == "Class_1" ? "3"
                                                           : QString());
            materials << m;
        }
        QVERIFY(CsvFile::write(users() + "catalog.csv", catalog));
        QVERIFY(CsvFile::write(users() + "brelvik.csv", materials));
    }

    // Saves materials 1 to known between beginSaveBatch and commitSaveBatch, so thousands of
    // records are committed as one batch. A test must not look for them on disk before the commit.
    void addKnownMaterials(int known)
    {
        m_store->beginSaveBatch();
        for (int i = 1; i <= known; ++i) {
            RawMaterial m;
            m.Id = i;
            m.Name = QString("Known %1").arg(i);
            m.StockRef6 = QString("LC%1").arg(i, 6, 10, QChar('0'));
            m.CLass2 = "FC";
            m.Position = -1;
            QVERIFY(m_store->saveMaterial(m, false));
        }
        QVERIFY(m_store->commitSaveBatch());
    }

    // Merges 100000 catalogue rows into 3000 known materials and watches the event loop meanwhile.
    // It checks that the window keeps working, that saves are refused during the merge, and that
    // the result reaches the file, the store and records already handed out.
    void windowKeepsTurningDuringALargeMerge()
    {
        const int rows = 100000;
        const int known = 3000;
        addKnownMaterials(known);
        writeLargeCatalogue(rows);
        buildPage();
        // A record handed out before the merge: it shares the stored values.
        const RawMaterial shown = m_store->materialById(7);
        QCOMPARE(QString(shown.Name), QString("Known 7"));

        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        // A timer without interval fires once on every turn of the event loop.
        int turns = 0;
        QTimer turning;
        turning.setInterval(0);
        connect(&turning, &QTimer::timeout, this, [&turns] { ++turns; });
        QList<int> progress;
        QList<int> turnsAt;
        // Notes for each progress step how many turns the event loop had made by then, which is
        // compared further down.
        const QMetaObject::Connection watching
            = connect(TestGlobals::value("Progress"), qOverload<int>(&Value::valueChanged), this,
                      [&](int percent) {
                          progress << percent;
                          turnsAt << turns;
                      });
        // The connected lambda refers to local variables, so it has to be disconnected on every
        // way out, early returns from failed checks included.
        auto unwatch = qScopeGuard([watching] { QObject::disconnect(watching); });
        // The merge warns of every catalogue row it finds no material for.
        LogCapture quiet;

        timer.start();
        turning.start();
        presenter()->processCatalogFiles();
        // The state is set as soon as the call returns. The save attempt below depends on a merge
        // being under way.
        QVERIFY(presenter()->isMerging());
        // The worker writes the database: the page's store saves nothing meanwhile.
        RawMaterial edited = m_store->materialById(9).clone();
        edited.Id = 9;
        // A save now could collide with the worker's writing of the same file, so the store has to
        // refuse it and say so by its result.
        QVERIFY(!m_store->saveMaterial(edited, true));
        QTRY_VERIFY_WITH_TIMEOUT(!presenter()->isMerging(), 280000);
        timer.stop();
        turning.stop();

        // The loop turned while the worker ran...
        QVERIFY(ticks > 10);
        QVERIFY(progress.size() > 3);
        // The bar has to end at 100 and not stop where the worker's share does.
        QCOMPARE(progress.last(), 100);
        // ...and the merged values came into the store in parts (the steps
        // past the worker's nine tenths of the bar), with the loop turning
        // between each two of them.
        QList<int> turnsAtParts;
        for (int i = 0; i < progress.size(); ++i) {
            if (progress.at(i) > 90)
                turnsAtParts << turnsAt.at(i);
        }
        QStringList steps;
        for (int percent : progress)
            steps << QString::number(percent);
        const QString seen = "progress " + steps.join(',');
        // Takes at least two steps above 90. With a single one there would be no gap to examine,
        // and the loop below would pass without checking anything.
        QVERIFY2(turnsAtParts.size() >= 2, qPrintable(seen));
        // The count of turns must grow from one part to the next. Equal counts would mean that two
        // parts were applied without the event loop running in between.
        for (int i = 1; i < turnsAtParts.size(); ++i)
            QVERIFY2(turnsAtParts.at(i) > turnsAtParts.at(i - 1), qPrintable(seen));
        QCOMPARE(m_errors, QStringList());
        // Merged in the file, in the store, and in the record shown before.
        QCOMPARE(QString(openStore()->materialById(7).Name), QString("Catalogue 7"));
        QCOMPARE(QString(m_store->materialById(7).Synonyms), QString("synonym 7"));
        // This record was fetched before the merge and shows the new name, because it shares its
        // values with the store. That is also why an edit works on a clone.
        QCOMPARE(QString(shown.Name), QString("Catalogue 7"));
        QCOMPARE(QString(m_store->materialByName("Catalogue 7", false).Name),
                 QString("Catalogue 7"));
        // Writes go through again.
        QVERIFY(m_store->saveMaterial(edited, true));
        KVFileRMService upd("", "", "", "", "");
        upd.setFile(users() + "UPD1/UPD1.DAT");
        upd.loadMaterials();
        // The update database has all 100000 rows, not only the 3000 known ones.
        QCOMPARE(upd.allMaterials().size(), rows);
    }

    // Deletes the page and the presenter while the worker is still busy, then demands a complete
    // database and a store that takes saves.
    void closingDuringTheMergeLeavesTheDatabaseWhole()
    {
        addKnownMaterials(2000);
        writeLargeCatalogue(20000);
        buildPage();
        LogCapture quiet;
        presenter()->processCatalogFiles();
        QVERIFY(presenter()->isMerging());
        // The program ends: the page and its presenter go first.
        m_page.reset();
        // The file is opened right after this without any waiting, so the worker's writing has to
        // be finished when the delete returns.
        delete presenter();
        auto reread = openStore();
        // The current database keeps its 2000 materials. The other 18000 catalogue rows have no
        // material there and are not added to it.
        QCOMPARE(reread->allMaterials().size(), 2000);
        // The first, a middle and the last material all carry the merged name, so the file is not
        // half old and half new.
        for (int id : { 1, 1000, 2000 })
            QCOMPARE(QString(reread->materialById(id).Name), QString("Catalogue %1").arg(id));
        // And the store takes saves again.
        RawMaterial edited = m_store->materialById(5).clone();
        edited.Id = 5;
        QVERIFY(m_store->saveMaterial(edited, true));
    }

    void failedCsvSaveKeepsTheOldFile()
    {
        writeBytes(users() + "catalog.csv", oldCatalog());
        buildPage();
        start();
        LogCapture log;
        // The folder of the users' databases becomes read-only.
        // Every write fails part of the way through.
        AtomicFile::setWriteFunction([](QFile &, const char *, qint64) -> qint64 { return -1; });
        presenter()->saveCsvFile("catalog.csv", QString::fromUtf8(newCatalog()));
        AtomicFile::setWriteFunction(nullptr);
        QFile kept(users() + "catalog.csv");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), oldCatalog());
        // The failure must be logged exactly once, and the old catalogue must still be there
        // unchanged.
        QCOMPARE(log.containing("couldn't save").size(), 1);
    }

    // An empty second column means that the address has to be refused. The other rows give the
    // plain file name that the picture must be saved under.
    void savePicture_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("savedAs");
        QTest::newRow("plain") << "img/a.png"
                               << "a.png";
        // The host, the folder and the query after the question mark are all dropped from the
        // name.
        QTest::newRow("whole address") << m_server.address() + "/img/b.png?v=2"
                                       << "b.png";
        QTest::newRow("no folder") << "c.png"
                                   << "c.png";
        QTest::newRow("parent") << "img/.."
                                << "";
        // Decodes to "..", so the check on the name has to look at the decoded text.
        QTest::newRow("encoded parent") << "img/%2e%2e"
                                        << "";
        // The address decodes to a path whose last component is plain.
        QTest::newRow("encoded slashes") << "img/x%2F..%2Fy.png"
                                         << "y.png";
        QTest::newRow("backslash") << "img/a\\b.png"
                                   << "";
        QTest::newRow("drive") << "img/c:x.png"
                               << "";
        // %0A decodes to a line feed, which must not end up in a file name.
        QTest::newRow("control character") << "img/a%0Ab.png"
                                           << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void savePicture()
    {
        QFETCH(QString, address);
        QFETCH(QString, savedAs);
        buildPage();
        LogCapture log;
        presenter()->savePicture(qMakePair(address, QByteArray("PNG bytes")));
        const QStringList files = QDir(pictures()).entryList(QDir::Files | QDir::Hidden);
        // Lists the folder one level above the pictures, where a name such as ".." could lead.
        // Init creates only folders there, so any file would be a stray picture.
        const QStringList above = QDir(data()).entryList(QDir::Files);
        QVERIFY(above.isEmpty());
        if (savedAs.isEmpty()) {
            QVERIFY(files.isEmpty());
            QCOMPARE(log.containing("Picture refused").size(), 1);
        } else {
            QCOMPARE(files, QStringList { savedAs });
            QFile saved(pictures() + "/" + savedAs);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), QByteArray("PNG bytes"));
            // An accepted picture is saved without any message, so the log has to be empty.
            QVERIFY(log.all().isEmpty());
        }
    }

    // Covers the four states a material can be in: picture present, picture missing, unusable
    // picture name and no picture at all.
    void picturesFromTheServer()
    {
        addMaterial(1, "Has its picture", "P1", "img/p1.png");
        addMaterial(2, "Lacks its picture", "P2", "img/p2.png");
        addMaterial(3, "Bad picture name", "P3", "img/..");
        addMaterial(4, "No picture", "P4");
        writeBytes(pictures() + "/p1.png", "old");
        // 11 bytes of a picture.
        m_server.setDefaultAnswer(Answer::ok("\x89PNG\r\n\x1a\nnew"));
        buildPage();
        start();
        QTRY_VERIFY(m_server.requestCount() >= 1);
        // Drops the request for the dates that start sent, so the counts below concern pictures
        // only.
        m_server.clearRequests();

        // Only the missing picture.
        TestGlobals::command("CheckPictures")->execute();
        QTRY_COMPARE(m_server.requestCount(), 1);
        // Waits a little longer so that a second, unwanted request would show up in the list.
        QTest::qWait(100);
        QCOMPARE(requestedPaths(), QList<QByteArray> { "/img/p2.png" });
        QFile saved(pictures() + "/p2.png");
        QTRY_VERIFY(saved.exists());
        // Eight bytes of PNG signature and the three letters of "new" make 11.
        QTRY_COMPARE(QFileInfo(saved).size(), qint64(11));

        // All of them.
        m_server.clearRequests();
        presenter()->requestPictures(false);
        // Asked without the limit to missing files, the three materials that name a picture are
        // requested and the fourth, which names none, is not. The stale p1.png is then replaced.
        QTRY_COMPARE(m_server.requestCount(), 3);
        QFile replaced(pictures() + "/p1.png");
        QTRY_COMPARE(QFileInfo(replaced).size(), qint64(11));
    }

    void noBackupYet()
    {
        buildPage();
        auto *stack = widget<QStackedWidget>("stackedWidget");
        QCOMPARE(stack->currentIndex(), 0);
        click(widget<QCommandLinkButton>("commandLinkButton_2"));
        QCOMPARE(stack->currentIndex(), 1);
        QCOMPARE(widget<QLabel>("label_4")->text(), QString("There are no backups yet."));
        QCOMPARE(widget<QListView>("listView")->model()->rowCount(), 0);
        // With an empty list there is nothing to choose, so undo has to stay disabled.
        QVERIFY(!widget<QPushButton>("pushButton_3")->isEnabled());
    }

    void chooseAndCancel()
    {
        addMaterial(1, "Maker One", "M1");
        QVERIFY(m_store->zipBackup());
        QVERIFY(m_store->zipBackup());
        buildPage();
        // The list is filled at start-up already.
        QTRY_COMPARE(widget<QListView>("listView")->model()->rowCount(), 2);
        auto *stack = widget<QStackedWidget>("stackedWidget");
        auto *undo = widget<QPushButton>("pushButton_3");
        click(widget<QCommandLinkButton>("commandLinkButton_2"));
        QCOMPARE(widget<QLabel>("label_4")->text(), QString("Select a point of backup:"));
        // Having backups is not enough: undo is enabled by choosing a row and disabled again by
        // cancelling.
        QVERIFY(!undo->isEnabled());
        clickRow(1);
        QVERIFY(undo->isEnabled());
        click(widget<QPushButton>("pushButton_4"));
        QVERIFY(!undo->isEnabled());
        QCOMPARE(stack->currentIndex(), 0);
        // Undo without a selection does nothing.
        presenter()->onUndo();
        // No question and no error may come from an undo without a chosen backup.
        QVERIFY(m_requests.isEmpty());
        QVERIFY(m_errors.isEmpty());
    }

    // A restore brings back the maker's materials into the records they occupy now. It leaves
    // alone the user's own material 100001 and the material added since the backup, and it offers
    // a restart at the end.
    void restoreWritesMakerMaterialsOverTheCurrentRecords()
    {
        addMaterial(1, "Maker One", "M1");
        addMaterial(2, "Maker Two", "M2");
        addMaterial(3, "Maker Three", "M3");
        addMaterial(100001, "My Accord", "U1");
        for (int i = 0; i < 5; ++i)
            QVERIFY(m_store->zipBackup());

        // The database since: other records, in another order, and one more.
        setRmService(nullptr);
        // The pointer was cleared before the store is destroyed. The file is removed next, so the
        // reopened store starts out empty and can number its records differently.
        m_store.reset();
        QVERIFY(QFile::remove(materialsFile()));
        m_store = openStore();
        setRmService(m_store.get());
        addMaterial(4, "Added Since", "M4");
        addMaterial(2, "Maker Two changed", "M2");
        addMaterial(100001, "My Accord changed", "U1");
        addMaterial(1, "Maker One changed", "M1");
        addMaterial(3, "Maker Three changed", "M3");
        // Material 1 was added first before the backup and fourth now. Its position has to stay 4,
        // which proves that the restore goes by id and not by the order in the backup.
        const qint64 positionOfOne = m_store->materialById(1).Position;
        QCOMPARE(positionOfOne, qint64(4));

        buildPage();
        QStringList statuses;
        // Samples the three commands at each change of the status, that is, during the restore.
        // One enabled command would let the user begin a second restore in the middle of the
        // first.
        QList<bool> commandsOn;
        connect(TestGlobals::value("Status"), qOverload<const QString &>(&Value::valueChanged), this,
                [&](const QString &t) {
                    statuses << t;
                    for (const char *name : { "Undo", "CancelUndo", "UndoLastUpdate" })
                        commandsOn << presenter()->command(name)->isEnabled();
                });
        click(widget<QCommandLinkButton>("commandLinkButton_2"));
        clickRow(0);
        LogCapture log;
        // The backup is extracted into a private folder there, gone afterwards.
        const QStringList left = leftInTemp([&] { click(widget<QPushButton>("pushButton_3")); });
        // The lambda refers to local lists, so it is cut off before they go and before later
        // status changes can reach it.
        disconnect(TestGlobals::value("Status"), nullptr, this, nullptr);
        QCOMPARE(left, QStringList());

        // The backup holds four materials, so each one moves the progress by 25 percent, including
        // 100001, whose current record is not overwritten.
        QCOMPARE(statuses,
                 (QStringList { "Restore: 25 %", "Restore: 50 %", "Restore: 75 %", "Restore: 100 %",
                                "Materials database successfully restored from backup." }));
        QVERIFY(!commandsOn.contains(true));
        QCOMPARE(log.containing("Steps: 5").size(), 1);
        QVERIFY(m_errors.isEmpty());

        auto reread = openStore();
        // Five records of 5120 bytes: the restore overwrites records in place and appends none.
        QCOMPARE(QFileInfo(materialsFile()).size(), qint64(5 * 5120));
        QCOMPARE(QString(reread->materialById(1).Name), QString("Maker One"));
        QCOMPARE(qint64(reread->materialById(1).Position), positionOfOne);
        QCOMPARE(QString(reread->materialById(2).Name), QString("Maker Two"));
        QCOMPARE(QString(reread->materialById(3).Name), QString("Maker Three"));
        QCOMPARE(QString(reread->materialById(4).Name), QString("Added Since"));
        QCOMPARE(QString(reread->materialById(100001).Name), QString("My Accord changed"));

        // Back on the first page, a restart offered.
        QCOMPARE(widget<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QCOMPARE(widget<QLabel>("label_2")->text(),
                 QString("Materials database successfully restored from backup."));
        QVERIFY(!widget<QPushButton>("pushButton_3")->isEnabled());
        QVERIFY(widget<QCommandLinkButton>("commandLinkButton_2")->isEnabled());
        Request *restart = lastRequest("The Brelvik");
        QVERIFY(restart);
        QCOMPARE(restart->text(),
                 QString("Materials database successfully restored from backup.\n"
                         "The program needs to be restarted.\nRestart now?"));
        // The offer alone must not restart the program. Only accepting it does.
        QCOMPARE(m_restarts, 0);
        restart->accept();
        QCOMPARE(m_restarts, 1);
    }

    // A catalogue file that comes in while a backup is being restored is
    // merged once the restore is done: the restore is written whole, and the
    // merge then runs over the restored database.
    void catalogueDuringARestoreWaitsForIt()
    {
        addMaterial(1, "Amberwood Crystals", "AB1001");
        addMaterial(4, "Maker Four", "M4");
        QVERIFY(m_store->zipBackup());
        RawMaterial changed = m_store->materialById(4).clone();
        changed.Id = 4;
        changed.Name = QString("Maker Four changed");
        // Makes the database differ from the backup, so that a restored name can be told from an
        // untouched one.
        QVERIFY(m_store->replaceMaterial(changed));
        writeBytes(users() + "catalog.csv", newCatalog());
        writeBytes(users() + "brelvik.csv", newMaterialsTable());
        buildPage();
        bool arrived = false;
        connect(TestGlobals::value("Status"), qOverload<const QString &>(&Value::valueChanged), this,
                [&](const QString &text) {
                    // Reacts to the first progress text only. Without the flag each restored
                    // material would start the catalogue processing again.
                    if (arrived || !text.startsWith("Restore: "))
                        return;
                    // As a downloaded catalogue file does, between two
                    // restored materials.
                    arrived = true;
                    presenter()->processCatalogFiles();
                });
        click(widget<QCommandLinkButton>("commandLinkButton_2"));
        clickRow(0);
        {
            LogCapture log;
            click(widget<QPushButton>("pushButton_3"));
        }
        disconnect(TestGlobals::value("Status"), nullptr, this, nullptr);
        // Confirms that the files really came in during the restore. Otherwise the rest would test
        // nothing but two separate runs.
        QVERIFY(arrived);
        QCOMPARE(m_errors.join('\n'), QString());
        QVERIFY(lastRequest("The Brelvik"));

        QTRY_VERIFY(!presenter()->isMerging());
        QCOMPARE(m_errors.join('\n'), QString());
        QCOMPARE(presenter()->receivedCsvFiles(), 1);
        auto reread = openStore();
        // One check for each half: material 4 has the name from the backup, and material 1 has the
        // name that only the later merge can give it.
        QCOMPARE(QString(reread->materialById(4).Name), QString("Maker Four"));
        QCOMPARE(QString(reread->materialById(1).Name), QString("Amberwood Crystals Extra"));
    }

    void restoreThatFails_data()
    {
        QTest::addColumn<bool>("archiveBroken");
        QTest::addColumn<QString>("error");
        QTest::newRow("unreadable archive")
            << true << "Undo update: The backup could not be read; nothing was restored.";
        QTest::newRow("materials file cannot be written")
            << false
            << "Undo update: The restored materials could not be written; nothing was "
               "restored.";
    }

    // Breaks either the archive or the writing of the materials file, and in both cases expects
    // one error, no restart offer, no leftover files and the changed name still in place.
    void restoreThatFails()
    {
        QFETCH(bool, archiveBroken);
        QFETCH(QString, error);
        addMaterial(1, "Maker One", "M1");
        QVERIFY(m_store->zipBackup());
        const BackupPoint point = m_store->listBackups().first();
        if (archiveBroken)
            writeBytes(point.backupPath() + point.zipFile(), "not a zip archive");
        RawMaterial changed = m_store->materialById(1).clone();
        changed.Id = 1;
        changed.Name = QString("Maker One changed");
        // The name now differs from the one in the backup, so a partial restore would be visible.
        QVERIFY(m_store->replaceMaterial(changed));

        buildPage();
        click(widget<QCommandLinkButton>("commandLinkButton_2"));
        clickRow(0);
        if (!archiveBroken) {
            // Every write into the database folder fails (the extraction goes elsewhere).
            const QString folder = QFileInfo(database()).canonicalFilePath();
            AtomicFile::setWriteFunction(
                [folder](QFile &file, const char *data, qint64 length) -> qint64 {
                    // Canonical paths are compared because the temporary folder may be reached
                    // through a symbolic link, and the plain texts would then differ for the same
                    // folder.
                    if (QFileInfo(QFileInfo(file.fileName()).absolutePath()).canonicalFilePath()
                        == folder)
                        return -1;
                    // Files elsewhere are written normally, so the extraction succeeds and the
                    // failure strikes only when the materials are written.
                    return file.write(data, length);
                });
        }
        QStringList left;
        {
            LogCapture log;
            left = leftInTemp([&] { click(widget<QPushButton>("pushButton_3")); });
        }
        // Put back before the checks, since a failing one returns from the test and would leave
        // the next tests unable to write.
        AtomicFile::setWriteFunction(nullptr);
        QCOMPARE(m_errors, QStringList { error });
        // The private extraction folder is gone after a failed undo as well.
        QCOMPARE(left, QStringList());
        QVERIFY(!lastRequest("The Brelvik"));
        QVERIFY(!TestGlobals::value("Status")->toString().contains("successfully"));
        // The file and the page's store are both checked: neither may have taken over values from
        // the failed restore.
        QCOMPARE(QString(openStore()->materialById(1).Name), QString("Maker One changed"));
        QCOMPARE(QString(m_store->materialById(1).Name), QString("Maker One changed"));
        QVERIFY(widget<QCommandLinkButton>("commandLinkButton_2")->isEnabled());
        QCOMPARE(widget<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QCOMPARE(m_restarts, 0);
    }

    // The first page with a restore under way, then the list of three backup
    // points with one chosen: every text shown whole, every point listed.
    // UPDATEDB_SCREENSHOT=<seconds> keeps each page on screen half that long.
    void screenshot()
    {
        // Without the variable this is 0 and the pauses vanish. A value of 4 gives 2000
        // milliseconds for each of the two pages.
        const int seconds = qEnvironmentVariableIntValue("UPDATEDB_SCREENSHOT");
        addMaterial(1, "Maker One", "M1");
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_store->zipBackup());
        buildPage();
        m_page->move(40, 40);
        *presenter()->value("Status") = QString("Restore: 50 %");
        QTRY_COMPARE(clippedTexts(m_page.get()), QStringList());
        QTest::qWait(seconds * 500);
        click(widget<QCommandLinkButton>("commandLinkButton_2"));
        clickRow(1);
        auto *list = widget<QListView>("listView");
        QCOMPARE(list->model()->rowCount(), 3);
        QCOMPARE(list->currentIndex().row(), 1);
        // The bottom edge of the third row has to lie inside the viewport, so all three backup
        // points are visible without scrolling.
        QVERIFY(list->visualRect(list->model()->index(2, 0)).bottom() < list->viewport()->height());
        QVERIFY(widget<QPushButton>("pushButton_3")->isEnabled());
        QTRY_COMPARE(clippedTexts(m_page.get()), QStringList());
        QTest::qWait(seconds * 500);
    }
};

BRELVIK_TEST_MAIN(TestUpdateDBPage)
#include "tst_updatedbpage.moc"
