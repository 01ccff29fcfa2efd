/*
 * Drives the real page and its presenter through logging in, renewing, filtering, downloading and
 * uploading, against a local HTTP server, a formulas store in a temporary folder and a credential
 * store in memory. A test calls bind() for a fresh page and presenter, then sets the global value
 * "Initialized", which sets the presenter going. Page, presenter and tests share the global values
 * and the settings, and init() puts those back before every test. The service thread is started by
 * the first test that needs it and then runs to the end, so the test that expects it stopped has
 * to come first.
 */
#include "AutoConnector.h"
#include "BackgroundThread.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "CommandRepository.h"
#include "FakeHttpServer.h"
#include "FakeMaterialsStore.h"
#include "Factory.h"
#include "Formula.h"
#include "FormulasModel.h"
#include "HttpService.h"
#include "KVFileFormulasService.h"
#include "LogCapture.h"
#include "MemoryCredentialStore.h"
#include "QAESEncryption.h"
#include "RemoteFormulas.h"
#include "RemoteFormulasModel.h"
#include "RemoteFormulasPresenter.h"
#include "Request.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStringListModel>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Answer = FakeHttpServer::Answer;

namespace {

// The memory store standing in for the desktop's secret service: it keeps
// what it is given as a persistent store would, for the test's run.
class PersistentMemoryStore : public MemoryCredentialStore
{
public:
    // The presenter keeps a login only with a store that says it is persistent. The plain memory
    // store is used where the login must not be kept.
    bool persistent() const override { return true; }
};

// Shown whenever no login is kept, even while the user is logged in. A kept login replaces it;
// logging out or a refusal brings it back.
const char loggedOutTitle[] = "Login to your Kestova account to download or upload formulas to The Tarsel";

// Looks a shared value up by name. The name has to be among those registered in initTestCase, and
// writing through the returned pointer changes the value for everyone who holds it.
Value *global(const char *name)
{
    return (*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

// Its enabled state is what the tests read as the sign of being logged in.
Command *exportCommand()
{
    return (*Singleton<CommandRepository>::instance())[QStringLiteral("ExportFormula")];
}

// Used both to set the server's answers and to pick out its requests, so the two cannot drift
// apart.
QByteArray path(const char *operation)
{
    return QByteArray("/TKVWebService/items/") + operation;
}

Answer json(const QJsonObject &object)
{
    Answer answer = Answer::ok(QJsonDocument(object).toJson(QJsonDocument::Compact));
    answer.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return answer;
}

// Gives ids ON100 to ON103. The two Amber names sit at rows 1 and 2, so in a list filtered for
// them the second row shown is row 2 of the account, with id ON102.
QJsonArray accountList()
{
    QJsonArray list;
    const char *names[] = { "Rose Garden", "Amber Night", "Amber Day", "Vetiver Study" };
    for (int i = 0; i < 4; ++i)
        list.append(QJsonObject { { "formulaId", QString("ON%1").arg(100 + i) },
                                  { "formulaName", names[i] },
                                  { "formula_refID", QString("F-%1").arg(i) },
                                  { "cdatetime ", "2026-03-12T09:30:00" } });
    return list;
}

QJsonObject readAnswer(const QString &id, const QString &name)
{
    // The formula's lines travel as compact JSON in base64 inside a text field, so they are
    // encoded twice within the answer.
    const QJsonObject data { { "items",
                               QJsonArray { QJsonObject { { "name", "Rose oxide" }, { "sku", "RX1" },
                                                          { "qtn", 2.5 } } } } };
    return QJsonObject { { "statusCode", "000" },
                         { "formulaId", id },
                         { "formulaName", name },
                         { "formulaMemo", "From the account" },
                         { "formulaData",
                           QString::fromLatin1(QJsonDocument(data).toJson(QJsonDocument::Compact).toBase64()) } };
}

// The same formula as the service hands it on, its data decoded.
QJsonObject deliveredFormula(const QString &id, const QString &name)
{
    QJsonObject object = readAnswer(id, name);
    // Insert replaces the base64 text under the same key; the other fields stay as the server
    // sends them.
    object.insert("formulaData", QJsonDocument::fromJson(QByteArray::fromBase64(
                                     object.value("formulaData").toString().toLatin1())).object());
    return object;
}

BackgroundThread<HttpService> *serviceThread()
{
    return Singleton<BackgroundThread<HttpService>>::instance();
}

} // namespace

class TestRemoteFormulasPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void automaticLoginWaitsForTheService();
    void loginSendsTheFieldsJoined_data();
    void loginSendsTheFieldsJoined();
    void loginNotKept();
    void keptLoginRenewsUntilLogout();
    void logoutWinsOverARenewalOnItsWay_data();
    void logoutWinsOverARenewalOnItsWay();
    void unreadableKeptLoginIsCleared_data();
    void unreadableKeptLoginIsCleared();
    void cipherKeepsAlignedTexts_data();
    void cipherKeepsAlignedTexts();
    void alignedCredentialsLogInNextRun();
    void olderKeptLoginMoves_data();
    void olderKeptLoginMoves();
    void withoutSecretStoreTheLoginLastsTheSession_data();
    void withoutSecretStoreTheLoginLastsTheSession();
    void refusalLogsOut();
    void droppedConnectionChangesNothing();
    void filterWaitsForTwoCharacters();
    void selectionInFilteredListActsOnShownRow();
    void downloadLandsInTheStore();
    void downloadWithoutBrowserIsSavedSilently_data();
    void downloadWithoutBrowserIsSavedSilently();
    void downloadedFormulaIsNeverPrinted();
    void failedSaveSetsNothing();
    void downloadOfVanishedRowDoesNothing();
    void uploadOfFormulaWithoutLines();
    void uploadOfUnreadableFormula();
    void uploadSendsTheFormula_data();
    void uploadSendsTheFormula();

private:
    RemoteFormulasPresenter *bind();
    void startService();
    void logIn(const QString &email, const QString &password, bool keep);
    QStringList tokenCredentials() const;
    QList<FakeHttpServer::Request> requestsTo(const char *operation) const;
    void keepPhrases(const QString &key, const QString &iv);
    Request *takeRequest();
    QString formulaFile(const QString &code) const;

    // Stands in for the account. Tests change its answers midway to play a refusal, a late answer
    // or a lost connection.
    FakeHttpServer m_server;
    // Holds the settings file, the formulas and their copies. It is declared before the store, so
    // it outlives it, and the folder is removed at the end.
    QTemporaryDir m_dir;
    FakeMaterialsStore m_materials;
    // Built in initTestCase, because its paths depend on the temporary folder.
    std::unique_ptr<KVFileFormulasService> m_store;
    // The formula list a download has to show up in. The presenter gets its address as a number
    // through the global value "FormulasModel".
    FormulasModel m_browser;
    // Lives through the whole run, so phrases written by one presenter can be read by the next, as
    // between two runs of the program.
    PersistentMemoryStore m_secrets;
    std::unique_ptr<RemoteFormulas> m_page;
    // Owned by the test between bind() and cleanup(), which deletes it.
    RemoteFormulasPresenter *m_presenter = nullptr;
    // The questions the presenter has asked and the test has not yet answered, oldest first.
    QList<Request *> m_requests;
};

void TestRemoteFormulasPresenter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    BrelvikConfig *config = Singleton<BrelvikConfig>::instance();
    // Settings go to a file in the temporary folder. This comes before the first call of
    // settings(), so nothing is written to the user's own settings.
    config->setUseIni(true);
    config->setIniPath(m_dir.filePath("brelvik.ini"));
    QVERIFY(m_server.start());
    config->settings()->setValue("WebServiceAddress", m_server.address());

    // As the composition root makes them: by name, each holding its name.
    for (const char *name : { "Initialized", "Formula", "FilterDelay", "FormulaToExport", "DockWindow",
                              "RemoteFormulasTitle", "Status", "ImportedFormula", "ErrorCaption",
                              "ErrorP", "Error", "FormulasModel" }) {
        // The presenter and the page find these by name, so a value used by a test has to be in
        // this list before the first bind().
        auto *value = new Value(QString::fromLatin1(name));
        value->setObjectName(QString::fromLatin1(name));
        Singleton<ValueRepository>::instance()->insert(QString::fromLatin1(name), value);
    }
    *global("FilterDelay") = 60;
    // Registered before any presenter exists, as the presenter switches this command on and off
    // when the login changes.
    Singleton<CommandRepository>::instance()->insert(QStringLiteral("ExportFormula"),
                                                    new Command(QStringLiteral("ExportFormula")));

    // The upload test expects this reference to arrive as RX12, with the asterisks taken out. The
    // empty one of the next material has to arrive as an empty text.
    m_materials.add(12, "Rose oxide").StockRef6 = "*RX*12*";
    m_materials.add(13, "Bergamot oil").StockRef6 = QString();
    QVERIFY(QDir().mkpath(m_dir.filePath("formulas")));
    m_store = std::make_unique<KVFileFormulasService>(m_dir.filePath("formulas"),
                                                      m_dir.filePath("USRFORM.DAT"));
    // The CSV and text copies of every save go beside the formulas, not
    // into the working folder.
    m_store->setArchiveDir(m_dir.filePath("archive"));
    m_store->setRecoveryDir(m_dir.filePath("recovery"));
    // Both stores are installed before the first presenter is made. The pointers are only lent, so
    // cleanupTestCase takes them back.
    setRmService(&m_materials);
    setFormulasService(m_store.get());
    ICredentialStore::setInstalled(&m_secrets);
}

void TestRemoteFormulasPresenter::init()
{
    // Many tests count requests, so each one starts from zero.
    m_server.clearRequests();
    m_server.clearAnswers();
    // The usual answers: a token is granted, the list has four entries and an upload is accepted.
    // No answer is set for readItem, so a test that downloads from the server sets its own.
    m_server.answer(path("get-token"), json({ { "statusCode", "000" }, { "access_token", "T1" } }));
    m_server.answer(path("listItem"),
                    json({ { "statusCode", "000" },
                           { "formulaList", QJsonObject { { "items", accountList() } } } }));
    m_server.answer(path("sendItem"), json({ { "statusCode", "000" } }));
    // A test may have installed another store, or none, and stopped before putting this one back.
    ICredentialStore::setInstalled(&m_secrets);
    // Empty phrases count as none, so a test that keeps a login sees new ones being made.
    m_secrets.write(RemoteFormulasPresenter::keyPhraseName(), QString());
    m_secrets.write(RemoteFormulasPresenter::ivPhraseName(), QString());
    auto settings = Singleton<BrelvikConfig>::instance()->settings();
    for (const char *key : { "DockWindow", "KeepMeLoggedIn", "CredentialsKeyPhrase", "CredentialsIvPhrase" })
        settings->remove(key);
    *global("DockWindow") = QString();
    *global("RemoteFormulasTitle") = QString::fromLatin1(loggedOutTitle);
    for (const char *name : { "Status", "ImportedFormula", "ErrorCaption", "ErrorP", "Error" })
        *global(name) = QString();
    *global("FormulasModel") = static_cast<qulonglong>(reinterpret_cast<quintptr>(&m_browser));
    // Questions left unanswered belong to a presenter that is already gone.
    m_requests.clear();
}

void TestRemoteFormulasPresenter::cleanup()
{
    // The page goes first because its buttons and its table are tied to the presenter's commands
    // and models. Some tests call this midway to play the end of a run; the second call then finds
    // two null pointers and does nothing.
    m_page.reset();
    delete m_presenter;
    m_presenter = nullptr;
}

void TestRemoteFormulasPresenter::cleanupTestCase()
{
    ICredentialStore::setInstalled(nullptr);
    // The thread is stopped before the stores are withdrawn, so no late answer from the service is
    // handled without them.
    serviceThread()->quit();
    serviceThread()->wait(5000);
    setFormulasService(nullptr);
    setRmService(nullptr);
}

// The real page bound to a fresh presenter, whose questions the test answers.
RemoteFormulasPresenter *TestRemoteFormulasPresenter::bind()
{
    // The page is replaced and the presenter is then looked up by name. Either may be missing, in
    // which case null is returned and the caller's QVERIFY fails.
    m_page.reset(qobject_cast<RemoteFormulas *>(
        Singleton<Factory<QWidget>>::instance()->create("RemoteFormulas")));
    if (!m_page)
        return nullptr;
    Singleton<AutoConnector>::instance()->uiConnector(m_page.get(), true);
    m_presenter = qobject_cast<RemoteFormulasPresenter *>(
        Singleton<AutoConnector>::instance()->presenters.value("RemoteFormulasPresenter"));
    if (!m_presenter)
        return nullptr;
    // Cuts off whoever would normally answer the presenter's questions, so no dialog opens and
    // waits for a user. From here on the questions are collected for the test.
    disconnect(m_presenter, &Presenter::request, nullptr, nullptr);
    connect(m_presenter, &Presenter::request, this, [this](Request *r) { m_requests << r; });
    m_page->resize(620, 300);
    // The page is shown because the tests click its buttons and table rows.
    m_page->show();
    return m_presenter;
}

void TestRemoteFormulasPresenter::startService()
{
    // The thread is shared by all tests, so it is started once and later calls only check that its
    // object exists.
    if (!serviceThread()->isRunning())
        serviceThread()->start(QThread::LowPriority);
    QTRY_VERIFY(serviceThread()->object());
}

QList<FakeHttpServer::Request> TestRemoteFormulasPresenter::requestsTo(const char *operation) const
{
    QList<FakeHttpServer::Request> found;
    // Compares the whole path, so requests for other operations never count.
    for (const FakeHttpServer::Request &request : m_server.requests())
        if (request.path() == path(operation))
            found << request;
    return found;
}

QStringList TestRemoteFormulasPresenter::tokenCredentials() const
{
    QStringList sent;
    // Each token request carries the e-mail and password, joined by a colon, as base64 in a
    // header. The list shows what was sent, and its length tells how often a token was asked for.
    for (const FakeHttpServer::Request &request : requestsTo("get-token"))
        sent << QString::fromUtf8(QByteArray::fromBase64(request.header("clientCredentials")));
    return sent;
}

void TestRemoteFormulasPresenter::keepPhrases(const QString &key, const QString &iv)
{
    // Plays a store that already has the phrases of an earlier run, so a login encrypted with them
    // can be read.
    m_secrets.write(RemoteFormulasPresenter::keyPhraseName(), key);
    m_secrets.write(RemoteFormulasPresenter::ivPhraseName(), iv);
}

Request *TestRemoteFormulasPresenter::takeRequest()
{
    // Gives null when nothing was asked, so a test can tell a missing question from one to answer.
    return m_requests.isEmpty() ? nullptr : m_requests.takeFirst();
}

QString TestRemoteFormulasPresenter::formulaFile(const QString &code) const
{
    return m_store->formulaFilePath(code);
}

// Types the login, sets the box and clicks Login; waits for the list page.
void TestRemoteFormulasPresenter::logIn(const QString &email, const QString &password, bool keep)
{
    auto *emailEdit = m_page->findChild<QLineEdit *>("lineEdit");
    auto *passwordEdit = m_page->findChild<QLineEdit *>("lineEdit_2");
    emailEdit->setText(email);
    passwordEdit->setText(password);
    // The presenter works with its own values, not with the fields. The click has to wait until
    // the typed text has reached them, or it could send what was there before. The box below is
    // waited for in the same way.
    QTRY_COMPARE(m_presenter->value("Password")->toString(), password);
    m_page->findChild<QCheckBox *>("checkBox")->setChecked(keep);
    QTRY_COMPARE(bool(*m_presenter->value("KeepMeLoggedIn")), keep);
    QTest::mouseClick(m_page->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
    // The list page comes up once the token is granted, so this also shows that the login went
    // through.
    QTRY_COMPARE(m_page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);
}

void TestRemoteFormulasPresenter::automaticLoginWaitsForTheService()
{
    // Holds only as long as no earlier test has called startService(), which is why this test is
    // the first one.
    QVERIFY(!serviceThread()->isRunning());
    keepPhrases("k1", "i1");
    // This is what an earlier run would leave behind: the login in the settings, encrypted with
    // the phrases in the secret store.
    Singleton<BrelvikConfig>::instance()->settings()->setValue(
        "DockWindow", RemoteFormulasPresenter::encryptCredentials("ann@b.c:pw", "k1", "i1"));
    QVERIFY(bind());
    *global("Initialized") = 1;
    // The presenter is ready but has no service to send with, so the log-in page stays and nothing
    // is lost: the login goes out once the thread runs.
    QCOMPARE(m_page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
    QTest::qWait(100);
    QCOMPARE(m_server.requestCount(), 0);

    startService();
    // Exactly one token request is expected; a wait that sent the login twice would fail here.
    QTRY_COMPARE(tokenCredentials(), QStringList { "ann@b.c:pw" });
    QTRY_COMPARE(m_page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);
    QTRY_COMPARE(m_page->findChild<QTableView *>("tableView")->model()->rowCount(), 4);
    QVERIFY(exportCommand()->isEnabled());
}

void TestRemoteFormulasPresenter::loginSendsTheFieldsJoined_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sent");
    // Two empty fields are still sent, as a lone colon. The page does not stop them, so the
    // account is the one to refuse.
    QTest::newRow("both empty") << "" << "" << ":";
    // The password may hold a colon itself; it is passed on unchanged, so the first colon is the
    // one that ends the e-mail.
    QTest::newRow("both given") << "ann@b.c" << "p:w" << "ann@b.c:p:w";
}

void TestRemoteFormulasPresenter::loginSendsTheFieldsJoined()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, sent);
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    // Before the login nothing can be exported.
    QCOMPARE(exportCommand()->isEnabled(), false);
    logIn(email, password, false);
    QCOMPARE(tokenCredentials(), QStringList { sent });
    // Nothing of the login is written to the settings.
    QFile ini(Singleton<BrelvikConfig>::instance()->iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray stored = ini.readAll();
    // The empty password is left out because every text contains the empty text, so the check
    // would fail whatever the file holds.
    if (!password.isEmpty())
        QVERIFY(!stored.contains(password.toUtf8()));
}

void TestRemoteFormulasPresenter::loginNotKept()
{
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("ann@b.c", "pw", false);
    // The user is logged in, but the title changes only for a login that is kept.
    QCOMPARE(global("RemoteFormulasTitle")->toString(), QString::fromLatin1(loggedOutTitle));
    QCOMPARE(global("DockWindow")->toString(), QString());
    QVERIFY(exportCommand()->isEnabled());
    // The token has to be renewed during the session even when the login is not kept.
    QVERIFY(m_presenter->isRefreshing());
}

void TestRemoteFormulasPresenter::keptLoginRenewsUntilLogout()
{
    startService();
    QVERIFY(bind());
    // The usual interval is 900000 milliseconds, or 15 minutes. It is cut to 150 so that several
    // renewals fit into the test.
    QCOMPARE(m_presenter->refreshInterval(), 900000);
    m_presenter->setRefreshInterval(150);
    *global("Initialized") = 1;
    logIn("ann@b.c", "secret", true);

    const QString kept = global("DockWindow")->toString();
    // The kept login is written as lower case hex digits, which fit into a settings file as plain
    // text.
    QVERIFY(QRegularExpression("^[0-9a-f]+$").match(kept).hasMatch());
    const QString key = m_secrets.read(RemoteFormulasPresenter::keyPhraseName());
    const QString iv = m_secrets.read(RemoteFormulasPresenter::ivPhraseName());
    // Both phrases are made for this login and have to be long and different from each other; a
    // phrase used twice would fail here.
    QVERIFY(key.size() >= 32 && iv.size() >= 32 && key != iv);
    QCOMPARE(RemoteFormulasPresenter::decryptCredentials(kept.toUtf8(), key, iv), QString("ann@b.c:secret"));
    auto settings = Singleton<BrelvikConfig>::instance()->settings();
    QCOMPARE(settings->value("DockWindow").toString(), kept);
    QVERIFY(settings->value("KeepMeLoggedIn").toBool());
    // Lets go of the settings object before the file is read as raw bytes, as QSettings writes
    // pending changes when it is destroyed.
    settings.reset();
    QFile ini(Singleton<BrelvikConfig>::instance()->iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray stored = ini.readAll();
    // Neither the password nor the phrases may stand in the file. The phrases are held in the
    // secret store alone, so the file does not give the login away by itself.
    QVERIFY(!stored.contains("secret"));
    QVERIFY(!stored.contains(key.toUtf8()));
    QVERIFY(!stored.contains(iv.toUtf8()));

    QCOMPARE(global("RemoteFormulasTitle")->toString(), QString("Formulas on your Kestova account"));
    QVERIFY(exportCommand()->isEnabled());
    // The renewal asks for a new token by itself, and the list comes again.
    QTRY_VERIFY(tokenCredentials().size() >= 3);
    QVERIFY(requestsTo("listItem").size() >= 2);
    // All requests, the first and the renewals, have to carry the same login, so the set comes
    // down to one entry.
    QCOMPARE(tokenCredentials().toSet(), QSet<QString> { "ann@b.c:secret" });
    // A second kept login keeps the same phrases.
    QCOMPARE(m_secrets.read(RemoteFormulasPresenter::keyPhraseName()), key);

    QTest::mouseClick(m_page->findChild<QPushButton *>("pushButton_3"), Qt::LeftButton);
    QVERIFY(!m_presenter->isRefreshing());
    QCOMPARE(global("RemoteFormulasTitle")->toString(), QString::fromLatin1(loggedOutTitle));
    QCOMPARE(global("DockWindow")->toString(), QString());
    QVERIFY(!exportCommand()->isEnabled());
    QCOMPARE(m_page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
    // Changing the interval while logged out must not start the timer again.
    m_presenter->setRefreshInterval(150);
    QVERIFY(!m_presenter->isRefreshing());
    // A request already on its way when the user logged out may still arrive;
    // after that nothing more is sent.
    QTest::qWait(200);
    // The count is taken after the late requests have arrived. It must not grow in the next 400
    // milliseconds, in which a running timer would have fired at least twice.
    const int sent = tokenCredentials().size();
    QTest::qWait(400);
    QCOMPARE(tokenCredentials().size(), sent);
}

void TestRemoteFormulasPresenter::logoutWinsOverARenewalOnItsWay_data()
{
    QTest::addColumn<bool>("granted");
    QTest::newRow("token") << true;
    QTest::newRow("refusal") << false;
}

// A renewal is sent, the user logs out, then its late answer arrives: the
// user stays logged out, nothing is kept, no error shows and nothing more is
// sent.
void TestRemoteFormulasPresenter::logoutWinsOverARenewalOnItsWay()
{
    QFETCH(bool, granted);
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("ann@b.c", "secret", true);
    // The first login has to be finished with its list before the answer changes, or the late
    // answer could go to the login instead of the renewal.
    QTRY_VERIFY(!requestsTo("listItem").isEmpty());

    const QJsonObject late = granted
        ? QJsonObject { { "statusCode", "000" }, { "access_token", "T2" } }
        : QJsonObject { { "statusCode", "401" }, { "statusMessage", "no" } };
    // The answer takes 400 milliseconds, which leaves time to log out while it is on its way.
    m_server.answer(path("get-token"), Answer::delayed(400, json(late)));
    const int before = tokenCredentials().size();
    m_presenter->setRefreshInterval(50);
    // One more request than before means a renewal has reached the server and is still without an
    // answer.
    QTRY_VERIFY(tokenCredentials().size() > before);
    QTest::mouseClick(m_page->findChild<QPushButton *>("pushButton_3"), Qt::LeftButton);
    QCOMPARE(global("DockWindow")->toString(), QString());
    // Renewals already on their way reach the server a little later.
    QTest::qWait(150);
    const int sent = tokenCredentials().size();

    // Longer than the delay of 400, so the late answer has arrived by the time of the checks.
    QTest::qWait(700);
    QCOMPARE(global("DockWindow")->toString(), QString());
    QCOMPARE(Singleton<BrelvikConfig>::instance()->settings()->value("DockWindow").toString(),
             QString());
    QVERIFY(!exportCommand()->isEnabled());
    QVERIFY(!m_presenter->isRefreshing());
    QCOMPARE(m_page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
    // A refusal normally shows an error, as refusalLogsOut checks. After the user has logged out
    // it has to be ignored as well.
    QCOMPARE(global("ErrorP")->toString(), QString());
    QCOMPARE(tokenCredentials().size(), sent);
}

void TestRemoteFormulasPresenter::unreadableKeptLoginIsCleared_data()
{
    QTest::addColumn<QString>("kept");
    // The cipher's key is the SHA-256 of one phrase, 32 bytes as AES-256 needs, and its start
    // vector the MD5 of the other, 16 bytes for one block. The presenter derives them alike, so it
    // can decrypt the rows made here and has to reject what they hold.
    const QByteArray key = QCryptographicHash::hash("k1", QCryptographicHash::Sha256);
    const QByteArray iv = QCryptographicHash::hash("i1", QCryptographicHash::Md5);
    auto enciphered = [&](const QByteArray &text) {
        return QAESEncryption::toHexText(
            QAESEncryption(QAESEncryption::AES_256, QAESEncryption::CBC).encode(text, key, iv));
    };
    // Good hex of whole blocks, but encrypted with other phrases than the k1 and i1 in the store.
    QTest::newRow("other phrases") << RemoteFormulasPresenter::encryptCredentials("ann@b.c:pw", "x", "y");
    // Fourteen hex digits are 7 bytes, and the cipher works on blocks of 16.
    QTest::newRow("no whole block") << "00112233445566";
    QTest::newRow("no hex") << "zz-not hex";
    // This one decrypts well, but without a colon it cannot be split into e-mail and password.
    QTest::newRow("no colon") << enciphered("annpw");
    QTest::newRow("invalid UTF-8") << enciphered("ann\xff\xfe:pw");
    QTest::newRow("empty text") << enciphered(QByteArray(16, '\0'));
}

void TestRemoteFormulasPresenter::unreadableKeptLoginIsCleared()
{
    QFETCH(QString, kept);
    startService();
    // The store does have phrases, so it is the kept text itself that cannot be read.
    keepPhrases("k1", "i1");
    Singleton<BrelvikConfig>::instance()->settings()->setValue("DockWindow", kept);
    QVERIFY(bind());
    *global("Initialized") = 1;
    // Cleared during the assignment to "Initialized", in the shared value and in the settings, so
    // the next start does not try the same text again.
    QCOMPARE(global("DockWindow")->toString(), QString());
    QCOMPARE(Singleton<BrelvikConfig>::instance()->settings()->value("DockWindow").toString(), QString());
    QTest::qWait(300);
    // Nothing may be sent, not even a broken login; a request would be refused and show an error
    // the user did not cause.
    QCOMPARE(m_server.requestCount(), 0);
    QCOMPARE(m_page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
}

void TestRemoteFormulasPresenter::cipherKeepsAlignedTexts_data()
{
    QTest::addColumn<QString>("credentials");
    QTest::addColumn<int>("hexLength");
    // Fifteen bytes fit into one block of 16, which is 32 hex digits.
    QTest::newRow("15 bytes") << "abc@de.f:passwo" << 32;
    // À takes two bytes in UTF-8, so these 15 characters are 16 bytes. A text that fills its
    // blocks gets one more: 32 bytes, or 64 digits.
    QTest::newRow("16 bytes ending in À") << QString::fromUtf8("abcd@de.f:passÀ") << 64;
    // Two full blocks become three, so 48 bytes or 96 digits.
    QTest::newRow("32 bytes") << "abcdefgh@example.com:password123" << 96;
}

void TestRemoteFormulasPresenter::cipherKeepsAlignedTexts()
{
    QFETCH(QString, credentials);
    QFETCH(int, hexLength);
    const QString hex = RemoteFormulasPresenter::encryptCredentials(credentials, "k1", "i1");
    QCOMPARE(hex.size(), hexLength);
    QCOMPARE(RemoteFormulasPresenter::decryptCredentials(hex.toUtf8(), "k1", "i1"), credentials);
    // Kept logins written before the extra block still read.
    const QByteArray key = QCryptographicHash::hash("k1", QCryptographicHash::Sha256);
    const QByteArray iv = QCryptographicHash::hash("i1", QCryptographicHash::Md5);
    // Encrypts with the plain cipher, without the presenter's step for full blocks. Its 10 bytes
    // show that the shorter form is still accepted.
    const QByteArray old = QAESEncryption(QAESEncryption::AES_256, QAESEncryption::CBC)
                               .encode(QByteArray("ann@b.c:pw"), key, iv);
    QCOMPARE(RemoteFormulasPresenter::decryptCredentials(old.toHex(), "k1", "i1"), QString("ann@b.c:pw"));
}

void TestRemoteFormulasPresenter::alignedCredentialsLogInNextRun()
{
    const QString credentials = QString::fromUtf8("abcd@de.f:passÀ");
    // Makes sure the text really fills one block; with any other length the test would pass
    // without touching the case it is for.
    QCOMPARE(credentials.toUtf8().size(), 16);
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("abcd@de.f", QString::fromUtf8("passÀ"), true);
    // Plays the end of the program: the page and the presenter go, while the settings and the
    // secret store stay. The requests are cleared so that the first run's login is not counted.
    cleanup();
    m_server.clearRequests();

    QVERIFY(bind());
    *global("Initialized") = 1;
    // The new presenter logs in without any typing, so the login has come back from the settings
    // whole, with its last letter.
    QTRY_COMPARE(tokenCredentials(), QStringList { credentials });
}

void TestRemoteFormulasPresenter::olderKeptLoginMoves_data()
{
    QTest::addColumn<QString>("keyPhrase");
    QTest::addColumn<QString>("ivPhrase");
    // Empty means that the settings hold no phrases, so the login was encrypted with those built
    // into the program.
    QTest::newRow("built-in phrases") << "" << "";
    QTest::newRow("phrases of the settings") << "Xy7abcde" << "Qw3fghij";
}

void TestRemoteFormulasPresenter::olderKeptLoginMoves()
{
    QFETCH(QString, keyPhrase);
    QFETCH(QString, ivPhrase);
    startService();
    {
        // The block lets go of the settings object before the presenter starts and reads them.
        auto settings = Singleton<BrelvikConfig>::instance()->settings();
        if (!keyPhrase.isEmpty()) {
            settings->setValue("CredentialsKeyPhrase", keyPhrase);
            settings->setValue("CredentialsIvPhrase", ivPhrase);
        }
        settings->setValue("KeepMeLoggedIn", true);
        settings->setValue("DockWindow",
                           RemoteFormulasPresenter::encryptCredentials(
                               "old@b.c:pw", keyPhrase.isEmpty() ? "Marov5ut" : keyPhrase,
                               ivPhrase.isEmpty() ? "qBen4wor" : ivPhrase));
    }
    QVERIFY(bind());
    *global("Initialized") = 1;
    // The old login is used for this start first; the checks below then see it stored in the new
    // form.
    QTRY_COMPARE(tokenCredentials(), QStringList { "old@b.c:pw" });
    QTRY_COMPARE(m_page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);

    const QString key = m_secrets.read(RemoteFormulasPresenter::keyPhraseName());
    const QString iv = m_secrets.read(RemoteFormulasPresenter::ivPhraseName());
    QVERIFY(!key.isEmpty() && !iv.isEmpty());
    auto settings = Singleton<BrelvikConfig>::instance()->settings();
    // The settings hold the same login again, now encrypted with the phrases made for the secret
    // store.
    QCOMPARE(RemoteFormulasPresenter::decryptCredentials(settings->value("DockWindow").toByteArray(), key, iv),
             QString("old@b.c:pw"));
    // The old phrases have to leave the settings, or the file would still hold both the login and
    // what opens it.
    QVERIFY(!settings->contains("CredentialsKeyPhrase"));
    QVERIFY(!settings->contains("CredentialsIvPhrase"));
}

void TestRemoteFormulasPresenter::withoutSecretStoreTheLoginLastsTheSession_data()
{
    QTest::addColumn<bool>("sessionStore");
    QTest::newRow("no store") << false;
    QTest::newRow("a store for this run only") << true;
}

void TestRemoteFormulasPresenter::withoutSecretStoreTheLoginLastsTheSession()
{
    QFETCH(bool, sessionStore);
    // Unlike the fixture's store this one does not say it is persistent, so it has to be treated
    // like no store at all.
    MemoryCredentialStore forgetful;
    ICredentialStore::setInstalled(sessionStore ? &forgetful : nullptr);
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    // The box is ticked, so it is the missing store and not the user's choice that stops the login
    // from being kept.
    logIn("ann@b.c", "pw", true);
    QCOMPARE(global("DockWindow")->toString(), QString());
    QCOMPARE(Singleton<BrelvikConfig>::instance()->settings()->value("DockWindow").toString(), QString());
    // The user is told why, while the login itself goes on as usual.
    QCOMPARE(global("Status")->toString(), QString("Login can't be kept: no secret store on this system"));
    QVERIFY(exportCommand()->isEnabled());
    // No phrase is written to a store that would forget it, as a login encrypted with it could not
    // be read in the next run.
    QVERIFY(forgetful.read(RemoteFormulasPresenter::keyPhraseName()).isEmpty());

    // An older kept login is used once and then not kept either.
    cleanup();
    m_server.clearRequests();
    Singleton<BrelvikConfig>::instance()->settings()->setValue(
        "DockWindow", RemoteFormulasPresenter::encryptCredentials("old@b.c:pw", "Marov5ut", "qBen4wor"));
    QVERIFY(bind());
    *global("Initialized") = 1;
    QTRY_COMPARE(tokenCredentials(), QStringList { "old@b.c:pw" });
    // By the time the old login has been sent it is no longer in the settings, so it cannot log in
    // a second time.
    QCOMPARE(Singleton<BrelvikConfig>::instance()->settings()->value("DockWindow").toString(), QString());
    // The other store is a local object, so the pointer to it must not stay installed after this
    // function.
    ICredentialStore::setInstalled(&m_secrets);
}

void TestRemoteFormulasPresenter::refusalLogsOut()
{
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("ann@b.c", "pw", true);
    QVERIFY(!global("DockWindow")->toString().isEmpty());

    // The password has stopped working since the login. A refresh asks for a new token first, so
    // it meets this refusal.
    m_server.answer(path("get-token"), json({ { "statusCode", "401" }, { "statusMessage", "no" } }));
    QTest::mouseClick(m_page->findChild<QPushButton *>("pushButton_4"), Qt::LeftButton); // Refresh
    QTRY_COMPARE(global("ErrorP")->toString(), QString("Incorrect email or password"));
    QCOMPARE(global("ErrorCaption")->toString(), QString("Authentication Error"));
    // A refusal ends like a log-out and also drops the kept login, which would only be refused
    // again at the next start.
    QCOMPARE(global("DockWindow")->toString(), QString());
    QVERIFY(!exportCommand()->isEnabled());
    QVERIFY(!m_presenter->isRefreshing());
    QCOMPARE(m_page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
    QCOMPARE(global("RemoteFormulasTitle")->toString(), QString::fromLatin1(loggedOutTitle));
}

void TestRemoteFormulasPresenter::droppedConnectionChangesNothing()
{
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("ann@b.c", "pw", true);
    const QString kept = global("DockWindow")->toString();

    // The renewal, then the next run's automatic login, on a lost connection.
    m_server.answer(path("get-token"), Answer::dropConnection());
    // The service object lives as long as the thread, so this spy also serves the second presenter
    // below.
    QSignalSpy failed(serviceThread()->object(), &HttpService::networkError);
    m_presenter->onRefresh();
    QVERIFY(failed.wait(10000));
    QCOMPARE(global("DockWindow")->toString(), kept);
    QCOMPARE(global("ErrorP")->toString(), QString());
    QVERIFY(exportCommand()->isEnabled());
    // The timer goes on, so the next renewal can succeed once the connection is back.
    QVERIFY(m_presenter->isRefreshing());
    QCOMPARE(m_page->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);

    // Plays a restart while the connection is still lost; the kept login has to survive this too.
    cleanup();
    failed.clear();
    QVERIFY(bind());
    *global("Initialized") = 1;
    QVERIFY(failed.wait(10000));
    QCOMPARE(global("DockWindow")->toString(), kept);
    QCOMPARE(Singleton<BrelvikConfig>::instance()->settings()->value("DockWindow").toString(), kept);
    QCOMPARE(global("ErrorP")->toString(), QString());
}

void TestRemoteFormulasPresenter::filterWaitsForTwoCharacters()
{
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("ann@b.c", "pw", false);
    // This is the proxy, so its row count tells what the user sees.
    QAbstractItemModel *shown = m_page->findChild<QTableView *>("tableView")->model();
    QTRY_COMPARE(shown->rowCount(), 4);
    auto *filterEdit = m_page->findChild<QLineEdit *>("lineEdit_3");

    filterEdit->setText("am");
    // "FilterDelay" is set to 60, so right after typing all four rows are still shown. Then the
    // two Amber names stay.
    QCOMPARE(shown->rowCount(), 4); // not yet
    QTRY_COMPARE(shown->rowCount(), 2);
    filterEdit->setText("a"); // one character keeps the filter
    // Longer than the delay, so a filter for the single letter would have been applied by now.
    QTest::qWait(200);
    QCOMPARE(shown->rowCount(), 2);
    // An empty field does not wait for the delay, so the full list is back in the same step.
    filterEdit->setText(""); // cleared at once
    QCOMPARE(shown->rowCount(), 4);
    filterEdit->setText("AMBER d"); // case is ignored
    QTRY_COMPARE(shown->rowCount(), 1);
    QCOMPARE(shown->index(0, 0).data().toString(), QString("Amber Day"));
}

void TestRemoteFormulasPresenter::selectionInFilteredListActsOnShownRow()
{
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("ann@b.c", "pw", false);
    auto *view = m_page->findChild<QTableView *>("tableView");
    QTRY_COMPARE(view->model()->rowCount(), 4);
    m_page->findChild<QLineEdit *>("lineEdit_3")->setText("amber");
    QTRY_COMPARE(view->model()->rowCount(), 2);

    // The second row shown is the account's third formula.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    QTRY_COMPARE(global("Formula")->toString(), QString("Amber Day"));
    QCOMPARE(view->model()->rowCount(), 2); // the filter stays as it was
    // init() sets no answer for this operation, so it is given before the download asks for it.
    m_server.answer(path("readItem"), json(readAnswer("ON102", "Amber Day")));
    QTest::mouseClick(m_page->findChild<QPushButton *>("pushButton_2"), Qt::LeftButton);
    Request *question = takeRequest();
    QVERIFY(question);
    QCOMPARE(question->caption(), QString("Import formula"));
    QCOMPARE(question->text(), QString("Do you want to import Amber Day?"));
    question->accept();
    QTRY_COMPARE(requestsTo("readItem").size(), 1);
    // The request carries the account's id of the row that was shown as selected, not its position
    // or its code.
    QCOMPARE(QJsonDocument::fromJson(requestsTo("readItem").at(0).body).object().value("itemId").toString(),
             QString("ON102"));
}

void TestRemoteFormulasPresenter::downloadLandsInTheStore()
{
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("ann@b.c", "pw", false);
    auto *view = m_page->findChild<QTableView *>("tableView");
    QTRY_COMPARE(view->model()->rowCount(), 4);
    m_server.answer(path("readItem"), json(readAnswer("ON100", "Rose Garden")));
    // Sets the selection without a click and in the second column; the row decides, so the
    // formula's name is still found.
    m_presenter->value("SelectedFormula")->setValue(QVariant::fromValue(view->model()->index(0, 1)));
    QTRY_COMPARE(global("Formula")->toString(), QString("Rose Garden"));
    m_presenter->onDownload();
    Request *question = takeRequest();
    QVERIFY(question);
    // Refused: nothing is asked of the account.
    question->reject();
    QTest::qWait(100);
    // No request may go out before the user has agreed.
    QCOMPARE(requestsTo("readItem").size(), 0);

    m_presenter->onDownload();
    takeRequest()->accept();
    QTRY_COMPARE(global("ImportedFormula")->toString(), QString("ON100"));
    QCOMPARE(global("Status")->toString(), QString("Rose Garden imported successfully"));
    // The formula is stored under the account's id, ON100, and not under its code, F-0.
    const Formular entry = m_store->formular("ON100");
    // Compared in upper case, so the test does not depend on how the store writes the name.
    QCOMPARE(entry.Name.value().toUpper(), QString("ROSE GARDEN"));
    QVERIFY(QFile::exists(formulaFile("ON100")));
    // The open formula list has to show the new entry as well, which needs the address that init()
    // put into "FormulasModel".
    bool listed = false;
    for (int row = 0; row < m_browser.rowCount(); ++row)
        listed |= m_browser.formular(m_browser.index(row, 0)).Code.value() == "ON100";
    QVERIFY(listed);
}

void TestRemoteFormulasPresenter::downloadWithoutBrowserIsSavedSilently_data()
{
    QTest::addColumn<bool>("otherObject");
    QTest::newRow("no address") << false;
    // An address of some other object is no formula list to refresh.
    QTest::newRow("another object's address") << true;
}

void TestRemoteFormulasPresenter::downloadWithoutBrowserIsSavedSilently()
{
    QFETCH(bool, otherObject);
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    // An object that exists but is of another type. The presenter has to find that out before it
    // uses the address as a formula list.
    QStringListModel other(QStringList { "untouched" });
    *global("FormulasModel")
        = otherObject ? static_cast<qulonglong>(reinterpret_cast<quintptr>(&other)) : qulonglong(0);
    // Plays the service handing on a formula, with no login and no request. The formula is handled
    // as if it had been downloaded.
    emit serviceThread()->object()->formulaFromApi(deliveredFormula("ON200", "Quiet One"));
    QTRY_VERIFY(QFile::exists(formulaFile("ON200")));
    QTest::qWait(50);
    // The formula is saved, but without a list to show it in no message appears and no import is
    // announced.
    QCOMPARE(global("Status")->toString(), QString());
    QCOMPARE(global("ImportedFormula")->toString(), QString());
    QCOMPARE(other.stringList(), QStringList { "untouched" });
}

// The account's answer is the user's formula: it reaches the store, never
// the log or the debug output.
void TestRemoteFormulasPresenter::downloadedFormulaIsNeverPrinted()
{
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    // Started after bind(), so it holds only what is printed while the formula is handled.
    LogCapture log(LogCapture::Everything);
    emit serviceThread()->object()->formulaFromApi(deliveredFormula("ON210", "Private Amber 9"));
    // The file shows that the formula has gone all the way to the store, so the log is checked
    // after the work and not before it.
    QTRY_VERIFY(QFile::exists(formulaFile("ON210")));
    QTest::qWait(50);
    for (const QString &line : log.all())
        for (const char *secret : { "Private Amber 9", "From the account" })
            QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
}

void TestRemoteFormulasPresenter::failedSaveSetsNothing()
{
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    // A directory where the formula file must go.
    QVERIFY(QDir().mkpath(formulaFile("ON300")));
    // An id that would lead out of the store's folder if it were used as part of a file name.
    QJsonObject refused = deliveredFormula("../x", "Bad code");
    emit serviceThread()->object()->formulaFromApi(deliveredFormula("ON300", "Blocked"));
    QTRY_VERIFY(!global("Error")->toString().isEmpty());
    QCOMPARE(global("ErrorCaption")->toString(), QString("Import formula"));
    QCOMPARE(global("Status")->toString(), QString());
    // Others take a value here for a finished import, so it has to stay empty after a failure.
    QCOMPARE(global("ImportedFormula")->toString(), QString());

    *global("Error") = QString();
    emit serviceThread()->object()->formulaFromApi(refused);
    // The error was emptied just before, so this text belongs to the second formula.
    QTRY_VERIFY(global("Error")->toString().contains("refused"));
    QCOMPARE(global("ImportedFormula")->toString(), QString());
    QCOMPARE(global("Status")->toString(), QString());
    // Neither formula came from the server and nobody logged in, so a failed save must not cause a
    // request either.
    QCOMPARE(m_server.requestCount(), 0);
}

void TestRemoteFormulasPresenter::downloadOfVanishedRowDoesNothing()
{
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("ann@b.c", "pw", false);
    auto *view = m_page->findChild<QTableView *>("tableView");
    QTRY_COMPARE(view->model()->rowCount(), 4);
    m_presenter->value("SelectedFormula")->setValue(QVariant::fromValue(view->model()->index(3, 0)));
    QTRY_COMPARE(global("Formula")->toString(), QString("Vetiver Study"));
    // The account now has a single formula, so the selected fourth row is gone while the selection
    // was never changed.
    emit serviceThread()->object()->formulasListFromApi(QJsonArray { accountList().at(0) });
    QTRY_COMPARE(view->model()->rowCount(), 1);
    m_presenter->onDownload();
    // No question may be asked, as there is no formula left that it could name.
    QVERIFY(m_requests.isEmpty());
    QTest::qWait(100);
    QCOMPARE(requestsTo("readItem").size(), 0);
}

void TestRemoteFormulasPresenter::uploadOfFormulaWithoutLines()
{
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("ann@b.c", "pw", false);
    Formula empty("Nothing", QString());
    QVERIFY(m_store->saveFormula(empty));
    // The second id belongs to no stored formula. It has to end with the same message as a formula
    // without lines.
    for (qlonglong id : { qlonglong(empty.Id.value()), 987654LL }) {
        *global("Error") = QString();
        *global("FormulaToExport") = id;
        QCOMPARE(global("ErrorCaption")->toString(), QString("Empty formula"));
        QCOMPARE(global("Error")->toString(), QString("Can not export formula because there are no materials in it."));
        QVERIFY(m_requests.isEmpty());
    }
    // Gives a request that was sent all the same the time to reach the server.
    QTest::qWait(100);
    QCOMPARE(requestsTo("sendItem").size(), 0);
}

void TestRemoteFormulasPresenter::uploadOfUnreadableFormula()
{
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("ann@b.c", "pw", false);
    Formula formula("Lost", QString());
    formula.Data = QList<MaterialPair> { MaterialPair(m_materials.byId[12], 1.0) };
    QVERIFY(m_store->saveFormula(formula));
    // The store keeps its entry for the formula while the file with its lines is gone.
    QVERIFY(QFile::remove(formulaFile(formula.Code.value())));

    *global("FormulaToExport") = qlonglong(formula.Id.value());
    // This is told apart from an empty formula: the caption differs and the text names the code,
    // so the user knows which one cannot be read.
    QCOMPARE(global("ErrorCaption")->toString(), QString("Export formula"));
    QVERIFY(global("Error")->toString().contains(formula.Code.value()));
    QVERIFY(m_requests.isEmpty());
    QTest::qWait(100);
    QCOMPARE(requestsTo("sendItem").size(), 0);
}

void TestRemoteFormulasPresenter::uploadSendsTheFormula_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("the name confirmed") << "My Rose";
    QTest::newRow("an empty answer") << "";
}

void TestRemoteFormulasPresenter::uploadSendsTheFormula()
{
    QFETCH(QString, answer);
    startService();
    QVERIFY(bind());
    *global("Initialized") = 1;
    logIn("ann@b.c:x", "pw", false);
    // Takes away the login's own token request, so the one counted at the end is the one after the
    // upload.
    m_server.clearRequests();

    Formula formula("Rose", QString());
    formula.Memo = "A memo";
    formula.Data = QList<MaterialPair> { MaterialPair(m_materials.byId[12], 2.5),
                                         MaterialPair(m_materials.byId[13], 0.125) };
    // Saving comes first, because the upload finds the formula by the id it has in the store.
    QVERIFY(m_store->saveFormula(formula));
    *global("FormulaToExport") = qlonglong(formula.Id.value());
    Request *question = takeRequest();
    QVERIFY(question);
    QCOMPARE(question->caption(), QString("Export formula to The Tarsel Online"));
    const QString nameAndCode = formula.Name.value() + " " + formula.Code.value();
    QCOMPARE(question->text(), QString("Do you want to upload %1 to ann@b.c account?").arg(nameAndCode));
    // The question offers the name with the code as its suggestion; what the user answers replaces
    // it.
    QCOMPARE(question->value.toString(), nameAndCode);
    question->accept(answer);

    QTRY_COMPARE(requestsTo("sendItem").size(), 1);
    const QJsonObject sent = QJsonDocument::fromJson(requestsTo("sendItem").at(0).body).object();
    QCOMPARE(sent.value("formulaName").toString(), answer);
    // Reading a missing key also gives an empty text, so for the empty answer this shows that the
    // name was really sent.
    QVERIFY(sent.contains("formulaName"));
    QCOMPARE(sent.value("formula_refID").toString(), formula.Code.value());
    QCOMPARE(sent.value("formulaMemo").toString(), QString("A memo"));
    QCOMPARE(sent.value("email_user").toString(), QString("ann@b.c"));
    const QByteArray data = QByteArray::fromBase64(sent.value("formulaData").toString().toLatin1());
    // The lines keep the formula's order, and each quantity is sent as a number.
    const QJsonObject items { { "items", QJsonArray { QJsonObject { { "name", "Rose oxide" }, { "sku", "RX12" }, { "qtn", 2.5 } },
                                                     QJsonObject { { "name", "Bergamot oil" }, { "sku", "" }, { "qtn", 0.125 } } } } };
    // The bytes can be compared because QJsonObject writes its keys in sorted order, so equal
    // content gives equal compact text.
    QCOMPARE(data, QJsonDocument(items).toJson(QJsonDocument::Compact));

    // The account's answer: the status, and a new token so the list shows it.
    QTRY_COMPARE(global("Status")->toString(), QString("Exported successfully"));
    QTRY_COMPARE(requestsTo("get-token").size(), 1);
}

// The moc output for the test class follows, since the class is declared in this source file and
// not in a header.
BRELVIK_TEST_MAIN(TestRemoteFormulasPresenter)
#include "tst_remoteformulaspresenter.moc"
