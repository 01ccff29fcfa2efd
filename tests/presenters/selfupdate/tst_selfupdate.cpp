/*
 * Runs a started presenter and its network service against a local fake server and checks what
 * reaches the globals, the request log and the program folder. Requests leave on the service's own
 * thread, so checks on their results poll or wait, while direct calls of presenter slots are
 * checked at once. A download first lands beside the program as a ".new" file, and only a restart
 * swaps it in. One presenter, one server and the global values serve the whole run: init() clears
 * texts, requests and files before each row, and cleanup() takes injected hooks out again.
 */
#include "../brelvikpresenter/StartedPresenter.h"

#include "AtomicFile.h"
#include "BackgroundThread.h"
#include "BrelvikConfig.h"
#include "BuildInfo.h"
#include "FailingSwapSystem.h"
#include "FakeFormulasStore.h"
#include "FakeHttpServer.h"
#include "HttpService.h"
#include "LogCapture.h"
#include "ProgramSignature.h"
#include "RunningProgram.h"
#include "Singleton.h"
#include "TestSigningKey.h"
#include "TranslationsManager.h"
#include "VersionText.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <private/qzipwriter_p.h>

using Answer = FakeHttpServer::Answer;

namespace {

// Looked up on each call, since the object may not exist until its thread has created it;
// initTestCase() polls this until it is non-null.
HttpService *service()
{
    return Singleton<BackgroundThread<HttpService>>::instance()->object();
}

// The same singleton as in service(), but as the thread object that onDownloaderInitialized()
// takes.
BackgroundThreadBase *networkThread()
{
    return Singleton<BackgroundThread<HttpService>>::instance();
}

// An unreadable file gives "<missing>" instead of an empty array, so a comparison can tell it from
// an empty file, and QTRY_COMPARE can poll for a file that has yet to appear.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed check here leaves this helper and marks the test as failed; the calling test function
// still goes on with its next line.
void writeContent(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// Makes every atomic save fail whose file lies in `folder` (all of them for
// an empty folder), as a full disk would.
void failWritesIn(const QString &folder)
{
    // The folder is captured by value because the function stays installed after this call
    // returns, until cleanup() removes it. The added slash keeps a sibling out: for "/a/run", the
    // file "/a/run/x" fails but "/a/run2/x" is written. -1 is how QIODevice::write() reports an
    // error.
    AtomicFile::setWriteFunction([folder](QFile &file, const char *data, qint64 length) -> qint64 {
        if (folder.isEmpty() || file.fileName().startsWith(folder + QLatin1Char('/')))
            return -1;
        return file.write(data, length);
    });
}

} // namespace

// The program's version text from its build information, the update channel,
// the answers of the update server (a newer build, the signed program file),
// the restart into a new version, the network errors and received translations.
class TestSelfUpdate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once before the first test, and init() and cleanup() around each
    // test function and each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    void versionText_data();
    void versionText();
    void buildInformationFromTheResources();

    void updateChannel_data();
    void updateChannel();
    void updateOnStartup_data();
    void updateOnStartup();
    void updateLatestCommandSetsTheChannelSetting();

    void publishedStampNotNewer_data();
    void publishedStampNotNewer();
    void newerStampDownloadsTheSignedProgram();
    void signedDownloads_data();
    void signedDownloads();
    void unwritableProgramFolder_data();
    void unwritableProgramFolder();

    void restart_data();
    void restart();

    void networkErrors();
    void networkErrorsWithoutHost();

    void receivedTranslations();
    void badTranslationsArchiveIsIgnored();

private:
    QString program() const { return RunningProgram::filePath(); }
    QString newProgram() const { return program() + ".new"; }
    // The server's answers to the version and program requests of both channels.
    void publish(const QByteArray &stamp, const QByteArray &body);

    // Declared before m_app and so destroyed after it: the server outlives the presenter that was
    // given its address.
    FakeHttpServer m_server;
    StartedPresenter m_app;
    // Verifiers in these tests are built from the public half of m_key. m_otherKey only signs the
    // body that such a verifier has to refuse.
    TestSigningKey m_key;
    TestSigningKey m_otherKey;
};

// The order matters: the server must be listening before its address is read, and beforeForm must
// be set before start() so that the address is in the settings when the program begins to use
// them.
void TestSelfUpdate::initTestCase()
{
    QVERIFY(m_server.start());
    m_app.beforeForm = [this] {
        Singleton<BrelvikConfig>::instance()->settings()->setValue("UpdateServerAddress", m_server.address());
    };
    m_app.start();
    QTRY_VERIFY(service());
    // The presenter has met the network service.
    QTRY_COMPARE(m_app.presenter()->value("UpdateToStable")->variant().toBool(), true);
}

// Blank texts matter for the polling checks: a status left by an earlier row could otherwise
// satisfy QTRY_COMPARE before the new answer has arrived.
void TestSelfUpdate::init()
{
    m_app.requests->reset();
    m_server.clearAnswers();
    m_server.clearRequests();
    for (const char *name : { "Message", "Status", "Error", "ErrorCaption", "Info", "InfoCaption" })
        global(name) = QString();
    // A restart row can leave a swapped program and an ".old" file behind, so all three names are
    // removed and the program is written afresh.
    QFile::remove(program());
    QFile::remove(newProgram());
    QFile::remove(program() + ".old");
    writeContent(program(), "running program");
    // Owner may read, write and execute, the group may read and execute, others nothing. The
    // download test compares the new file's permissions with these.
    QVERIFY(QFile::setPermissions(program(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                 | QFileDevice::ExeGroup));
}

// Runs after a failed test too. The swap system and the quit function refer to local variables of
// restart(), so they must not stay installed for the next test.
void TestSelfUpdate::cleanup()
{
    AtomicFile::setWriteFunction(nullptr);
    m_app.presenter()->setProgramSwapSystem(nullptr);
    m_app.presenter()->setQuit(nullptr);
    service()->setProgramVerifier(ProgramSignature::verifier());
    global("UpdateToLatest") = false;
}

// Both channels get identical answers, so the only sign of which one was used is the path of the
// recorded request.
void TestSelfUpdate::publish(const QByteArray &stamp, const QByteArray &body)
{
    for (const char *channel : { "latest", "stable" }) {
        m_server.answer(QByteArray("/") + channel + "/win/datebuilt.txt", Answer::ok(stamp));
        m_server.answer(QByteArray("/") + channel + "/win/Brelvik.exe", Answer::ok(body));
    }
}

void TestSelfUpdate::versionText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("hasRevision");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("revision"); // "<kept>": the stored one stays

    const QString master = QStringLiteral("master");
    QTest::newRow("described, dirty") << "24.4.0-12-g1a2b3c4-dirty" << true << master << "24.4.0.12"
                                      << "1a2b3c4d-d.12";
    QTest::newRow("release candidate") << "25.1-RC2" << true << master << "25.1-RC2" << "1a2b3c4d";
    QTest::newRow("beta") << "25.1-Beta3" << true << master << "25.1-Beta3" << "1a2b3c4d";
    QTest::newRow("Alpha gets a blank") << "25.1-Alpha" << true << master << "25.1 Alpha" << "1a2b3c4d";
    QTest::newRow("alpha is not Alpha") << "25.1-alpha" << true << master << "25.1.alpha" << "1a2b3c4d";
    QTest::newRow("two numbers on master") << "26.6" << true << master << "26.6" << "1a2b3c4d";
    QTest::newRow("two numbers on another branch") << "26.6" << true << "t" << "26.6 t" << "1a2b3c4d";
    QTest::newRow("a branch holding master") << "26.6" << true << "old-master-fix" << "26.6" << "1a2b3c4d";
    QTest::newRow("three numbers") << "24.4.0" << true << master << "24.4.0" << "1a2b3c4d";
    QTest::newRow("five numbers") << "1.2.3.4.5" << true << master << "1.2.3.4.5" << "1a2b3c4d";
    QTest::newRow("four numbers, no revision") << "24.4.0.7" << false << master << "24.4.0.7" << ".7";
    QTest::newRow("no revision") << "26.6" << false << "develop" << "26.6 develop" << "<kept>";
}

void TestSelfUpdate::versionText()
{
    QFETCH(QString, version);
    QFETCH(bool, hasRevision);
    QFETCH(QString, branch);
    QFETCH(QString, shown);
    QFETCH(QString, revision);

    // The revision is passed with all its 40 digits, while the rows expect eight. The master flag
    // is a plain substring test, which is why "old-master-fix" adds no branch name to 26.6.
    const VersionText::Result result = VersionText::compose(
        version, hasRevision, QStringLiteral("1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d"),
        branch.contains(QLatin1String("master")), branch);
    QCOMPARE(result.version, shown);
    // The kept row checks only the flag; the revision text in such a result is left unchecked.
    QCOMPARE(result.revisionChanged, revision != "<kept>");
    if (result.revisionChanged)
        QCOMPARE(result.revision, revision);
}

void TestSelfUpdate::buildInformationFromTheResources()
{
    // The test's resources: 24.4.0-12-g1a2b3c4-dirty from revision
    // 1a2b3c4d… on "master" (a second line below it), stamp 2412011230
    // followed by a NUL and garbage.
    QCOMPARE(QCoreApplication::applicationVersion(), QString("24.4.0.12"));
    QCOMPARE(globalText("Revision"), QString("1a2b3c4d-d.12"));
    // The resource says "master", but the global holds "stable". Status texts of the update check
    // depend on this value.
    QCOMPARE(globalText("Branch"), QString("stable"));
    // The stamp ends at the NUL, so the garbage behind it must not show up here. The update tests
    // publish this same number or one just above it.
    QCOMPARE(globalText("Built"), QString("2412011230"));
    // Agrees with the leading 24 of the stamp 2412011230.
    QCOMPARE(BuildInfo::year(), QString("2024"));

    // A failed read returns false and leaves the output string as it was, so a caller can preset a
    // default.
    QString text = "untouched";
    QVERIFY(!BuildInfo::read(":/no-such.txt", &text));
    QCOMPARE(text, QString("untouched"));
}

void TestSelfUpdate::updateChannel_data()
{
    QTest::addColumn<bool>("updateToLatest");
    QTest::addColumn<bool>("updateToStable");
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("latest") << true << false << QByteArray("/latest/win/datebuilt.txt");
    QTest::newRow("stable") << false << true << QByteArray("/stable/win/datebuilt.txt");
}

// The setting takes effect through onDownloaderInitialized(), so it is set first. The request is
// then made on the other thread and has to be waited for before its path is read.
void TestSelfUpdate::updateChannel()
{
    QFETCH(bool, updateToLatest);
    QFETCH(bool, updateToStable);
    QFETCH(QByteArray, request);

    global("UpdateToLatest") = updateToLatest;
    m_app.presenter()->onDownloaderInitialized(networkThread());
    QCOMPARE(m_app.presenter()->value("UpdateToStable")->variant().toBool(), updateToStable);
    service()->getLatestVersionNumber();
    QVERIFY(m_server.waitForRequests(1));
    QCOMPARE(m_server.requests().at(0).path(), request);
}

// "stays" tells whether UpdateOnStartup is still true afterwards. Only a date before today
// switches it off: -1 does, 0 does not. A program folder ending in ".old" keeps the setting even
// with yesterday's date.
void TestSelfUpdate::updateOnStartup_data()
{
    QTest::addColumn<int>("nextUpdate"); // days from today
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("stays");
    QTest::newRow("next update was yesterday") << -1 << "" << false;
    QTest::newRow("next update is today") << 0 << "" << true;
    QTest::newRow("run from an .old folder") << -1 << "run.old" << true;
}

void TestSelfUpdate::updateOnStartup()
{
    QFETCH(int, nextUpdate);
    QFETCH(QString, programFolder);
    QFETCH(bool, stays);

    const QString folder = RunningProgram::folder();
    if (!programFolder.isEmpty()) {
        QVERIFY(QDir(folder).mkpath(programFolder));
        RunningProgram::setFolder(folder + "/" + programFolder);
    }
    // A pointer to the presenter's own value, so the assignment below and the later check work on
    // the same setting.
    Value *onStartup = m_app.presenter()->value("UpdateOnStartup");
    *onStartup = true;
    global("NextUpdate") = QDate::currentDate().addDays(nextUpdate);
    m_app.presenter()->onDownloaderInitialized(networkThread());
    // Put back before the comparison, since a failing QCOMPARE returns at once and later tests
    // would then run in the wrong folder.
    RunningProgram::setFolder(folder);
    QCOMPARE(onStartup->variant().toBool(), stays);
    // Nothing is asked of the server on the way.
    QTest::qWait(50);
    // That no request comes can't be polled for, hence the fixed wait before counting.
    QCOMPARE(m_server.requestCount(), 0);
}

void TestSelfUpdate::updateLatestCommandSetsTheChannelSetting()
{
    Command *updateLatest = Singleton<CommandRepository>::instance()->find("UpdateLatest");
    QVERIFY(updateLatest);
    // valueChanged has several overloads; the spy takes the bool one.
    QSignalSpy changed(&global("UpdateToLatest"), qOverload<bool>(&Value::valueChanged));
    updateLatest->setChecked(true);
    QCOMPARE(global("UpdateToLatest").variant().toBool(), true);
    // Every execution is announced, also one that changes nothing.
    updateLatest->execute();
    // One signal from setChecked(true) and one from execute(), although the value was already
    // true. Switching off below makes the third.
    QCOMPARE(changed.size(), 2);
    updateLatest->setToggled(false);
    QCOMPARE(global("UpdateToLatest").variant().toBool(), false);
    QCOMPARE(changed.size(), 3);
}

// The text depends on whether the build's branch matches the channel: a stable build asking
// "latest", or a develop build asking "stable", is told it has the newer version, while a matching
// pair is told it has the latest one.
void TestSelfUpdate::publishedStampNotNewer_data()
{
    QTest::addColumn<bool>("updateToLatest");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("status");
    QTest::newRow("latest, stable build") << true << "stable" << "You have the newer version.";
    QTest::newRow("latest, develop build") << true << "develop" << "You have the latest version of the Brelvik";
    QTest::newRow("stable, develop build") << false << "develop" << "You have the newer version.";
    QTest::newRow("stable, stable build") << false << "stable" << "You have the latest stable version of the Brelvik";
}

void TestSelfUpdate::publishedStampNotNewer()
{
    QFETCH(bool, updateToLatest);
    QFETCH(QString, branch);
    QFETCH(QString, status);

    global("UpdateToLatest") = updateToLatest;
    m_app.presenter()->onDownloaderInitialized(networkThread());
    global("Branch") = branch;
    // Exactly the stamp of this build, with a line end added: an equal stamp doesn't count as
    // newer, and the line end must not disturb the comparison. The program is published as well,
    // so a mistaken download would succeed and be noticed.
    publish("2412011230\n", m_key.signedBody("new program"));
    service()->getLatestVersionNumber();
    QTRY_COMPARE(globalText("Status"), status);
    // init() doesn't reset Branch, so it is put back here for the following tests.
    global("Branch") = QString("stable");

    // Leaves time for a second request, for the program itself, which must not follow the one for
    // the stamp.
    QTest::qWait(100);
    QCOMPARE(m_server.requestCount(), 1);
    QVERIFY(m_app.presenter()->command("CheckForUpdates")->isEnabled());
    QVERIFY(!QFile::exists(newProgram()));
}

// Goes through the whole chain twice: first from the stamp with the default verifier, which
// refuses the body, then straight to the download with a verifier for m_key, which accepts it.
void TestSelfUpdate::newerStampDownloadsTheSignedProgram()
{
    m_app.presenter()->onDownloaderInitialized(networkThread());
    Command *check = m_app.presenter()->command("CheckForUpdates");
    check->setEnabled(true);
    // The length is given because the text holds a NUL that would otherwise end it: 12 bytes
    // before it, the NUL itself and 6 after it make 19.
    const QByteArray newer("new program \0 bytes", 19);
    // One above the build's own 2412011230, the smallest step that counts as newer.
    publish("2412011231", m_key.signedBody(newer));

    // The program's own verifier knows no release key yet: nothing is taken.
    LogCapture log;
    service()->getLatestVersionNumber();
    QTRY_COMPARE(globalText("Status"), QString("Downloading the latest stable version..."));
    QVERIFY(!check->isEnabled());
    QVERIFY(m_server.waitForRequests(2));
    QCOMPARE(m_server.requests().at(1).path(), QByteArray("/stable/win/Brelvik.exe"));
    // The refusal is visible only in the log, so the test waits for that entry before it checks
    // that no file was written.
    QTRY_COMPARE(log.containing("program download not verified").size(), 1);
    QTest::qWait(50);
    QVERIFY(!QFile::exists(newProgram()));

    // Signed with a key the verifier trusts, the program arrives with its
    // block, for the launcher to check again.
    m_app.presenter()->onInitialized(1);
    service()->setProgramVerifier(ProgramSignature::verifier(m_key.publicKey()));
    // Declines the restart question. It must be set before the download starts, because the
    // question comes as soon as the file is saved.
    m_app.requests->answers = { false };
    service()->getLatest();
    QTRY_COMPARE(fileContent(newProgram()), m_key.signedBody(newer));
    // The new file takes over the permissions set in init(), including the right to execute it.
    QCOMPARE(QFile::permissions(newProgram()), QFile::permissions(program()));
    // Downloading leaves the running program alone; with the restart declined, nothing is swapped.
    QCOMPARE(fileContent(program()), QByteArray("running program"));
    QCOMPARE(globalText("Status"), QString("The Brelvik has updated, restart it please."));
    QCOMPARE(m_app.requests->captions, QStringList { "Software update" });
    QCOMPARE(m_app.requests->texts, QStringList { "The Brelvik has updated.\nRestart it now?" });
}

void TestSelfUpdate::signedDownloads_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("written");
    QTest::newRow("signed") << "signed" << true;
    QTest::newRow("signed by another key") << "other key" << false;
    QTest::newRow("a program byte changed") << "changed" << false;
    QTest::newRow("no block") << "bare" << false;
}

// getLatest() asks for the program without comparing stamps, so the published "0" doesn't hold it
// back and the signature alone decides whether a file appears.
void TestSelfUpdate::signedDownloads()
{
    QFETCH(QString, body);
    QFETCH(bool, written);

    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x7f escape.
    const QByteArray program("\x7f" "ELF new version");
    // The changed row overwrites the byte at index 2, the L of ELF, after signing, so the
    // signature no longer fits the content.
    QByteArray sent = m_key.signedBody(program);
    if (body == "other key")
        sent = m_otherKey.signedBody(program);
    else if (body == "changed")
        sent[2] = 'X';
    else if (body == "bare")
        sent = program;
    publish("0", sent);
    service()->setProgramVerifier(ProgramSignature::verifier(m_key.publicKey()));
    // Created before the request so that the signal can't be missed. It comes for refused bodies
    // too, as it reports the transfer and not the verification, so the file is looked for a little
    // later.
    QSignalSpy ok(service(), &HttpService::networkOk);
    service()->getLatest();
    QVERIFY(ok.wait(5000));
    QTest::qWait(50);
    QCOMPARE(QFile::exists(newProgram()), written);
    if (written)
        QCOMPARE(fileContent(newProgram()), sent);
    // this-> is needed because the local byte array hides the method of the same name.
    QCOMPARE(fileContent(this->program()), QByteArray("running program"));
}

void TestSelfUpdate::unwritableProgramFolder_data()
{
    QTest::addColumn<bool>("fallbackWritable");
    QTest::newRow("fallback written") << true;
    QTest::newRow("both fail") << false;
}

// Hands the body directly to the presenter, with no server or signature involved, so only the
// saving is under test.
void TestSelfUpdate::unwritableProgramFolder()
{
    QFETCH(bool, fallbackWritable);

    Command *check = m_app.presenter()->command("CheckForUpdates");
    // Disabled as during a download, so that an enabled command later proves that the presenter
    // switched it back on.
    check->setEnabled(false);
    const QString folder = RunningProgram::folder();
    // Refusing only the program folder leaves the temporary folder as a fallback; the empty string
    // refuses every atomic save.
    failWritesIn(fallbackWritable ? folder : QString());
    LogCapture log;
    m_app.presenter()->onLatestReceived("new program");

    QVERIFY(!QFile::exists(newProgram()));
    QCOMPARE(log.containing("Couldn't write new file, check is it enough space on").size(), 1);
    QCOMPARE(globalText("ErrorCaption"), QString("Couldn't write new file"));
    QCOMPARE(globalText("Error"), "Check is it enough space on " + folder);
    if (!fallbackWritable) {
        // With no copy saved anywhere, the check becomes available again and no info text is
        // shown. When the fallback works, the command stays disabled.
        QVERIFY(check->isEnabled());
        QCOMPARE(globalText("Info"), QString());
        QCOMPARE(globalText("Status"), "Check is it enough space on " + folder);
        return;
    }
    QVERIFY(!check->isEnabled());
    QCOMPARE(globalText("InfoCaption"), QString("Software update"));
    // A heading, the path of the saved file and a piece of advice, each on its own line; the
    // middle one is used below to find the file.
    const QStringList lines = globalText("Info").split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QString("The new version of The Brelvik saved to:"));
    QCOMPARE(lines.at(2), QString("You can try to update it manually."));
    const QFileInfo saved(lines.at(1));
    QCOMPARE(saved.fileName(), BrelvikPresenter::programFileName());
    // A fresh private folder, not a fixed name in the shared temporary folder.
    QCOMPARE(QFileInfo(saved.absolutePath()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // Masks out the read and write bits of group and others; none of them may be set.
    QCOMPARE(QFile::permissions(saved.absolutePath())
                 & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(fileContent(saved.absoluteFilePath()), QByteArray("new program"));
    // The status shows the same message on one line, each line break turned into a blank.
    QCOMPARE(globalText("Status"), globalText("Info").replace('\n', ' '));
    // The presenter leaves the folder for the user, so the test has to delete it.
    QDir(saved.absolutePath()).removeRecursively();
}

// Declining to save doesn't stop the restart, but a save that was wanted and failed does. A
// failing start ends with the program still running and its files as before.
void TestSelfUpdate::restart_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("save"); // 0 no, 1 yes and saved, 2 yes and the save fails
    QTest::addColumn<bool>("startFails");
    QTest::addColumn<bool>("started");

    QTest::newRow("unmodified") << false << 0 << false << true;
    QTest::newRow("unmodified, the start fails") << false << 0 << true << false;
    QTest::newRow("modified, saved first") << true << 1 << false << true;
    QTest::newRow("modified, not saved") << true << 0 << false << true;
    QTest::newRow("modified, the save fails") << true << 2 << false << false;
}

void TestSelfUpdate::restart()
{
    QFETCH(bool, modified);
    QFETCH(int, save);
    QFETCH(bool, startFails);
    QFETCH(bool, started);

    writeContent(newProgram(), "new program");
    // Records the steps of the swap by text. An entry in its failing list has the same form as a
    // recorded step, "start " and the program's file name.
    FailingSwapSystem system;
    system.recordStartsOnly = true;
    const QString name = BrelvikPresenter::programFileName();
    if (startFails)
        system.failing << "start " + name;
    // Counts the calls instead of ending the test process.
    int quits = 0;
    BrelvikPresenter *presenter = m_app.presenter();
    presenter->setProgramSwapSystem(&system);
    presenter->setQuit([&quits] { ++quits; });
    global("ProgramEntered") = 1;

    FakeFormulasStore refusing;
    IFormulasService *store = formulasService();
    // Saving needs a formula in the grid, so one is created through onNewFile() first. Its
    // question is then cleared, which makes the save question the first one recorded. The refusing
    // store goes in only afterwards, so that creating the formula still uses the real one.
    if (modified) {
        m_app.grid()->clearAll();
        m_app.requests->answers = { QString("Restart") };
        presenter->onNewFile();
        QVERIFY(!m_app.grid()->formulaCode(1).isEmpty());
        m_app.grid()->setModified(true);
        global("Modified") = true;
        m_app.requests->reset();
        if (save == 2)
            setFormulasService(&refusing);
    }
    global("Modified") = modified;
    // The first answer is for the save question. Unmodified rows ask nothing and leave both
    // answers unused.
    m_app.requests->answers = { save != 0, false };
    presenter->onRestart();
    // Restored before the checks, which return on failure: the refusing store is a local object
    // and must not stay installed after this function.
    setFormulasService(store);

    if (modified) {
        QCOMPARE(m_app.requests->captions.value(0), QString("Save ?"));
        QCOMPARE(m_app.requests->texts.value(0),
                 QString("Do you want to save changes\nto Column Formula '1' before restarting?"));
        // Only a successful save clears the flag; after a declined or failed one the changes still
        // count as unsaved.
        QCOMPARE(global("Modified").variant().toBool(), save != 1);
    } else {
        QCOMPARE(m_app.requests->captions, QStringList());
    }
    QCOMPARE(quits, started ? 1 : 0);
    QCOMPARE(global("ProgramEntered").variant().toInt(), started ? 0 : 1);
    // A failed save ends the restart before its first step: no lock is released and no file is
    // moved.
    if (save == 2) {
        QCOMPARE(system.steps, QStringList());
    } else {
        QVERIFY(system.steps.contains("release lock"));
        QVERIFY(system.steps.contains("start " + name));
        // One start, with an empty argument list.
        QCOMPARE(system.startArguments, QList<QStringList> { QStringList() });
        QCOMPARE(system.startFolders, QStringList { QFileInfo(RunningProgram::folder()).absoluteFilePath() });
    }
    // After the swap the new program has the program's name and the former one is kept as ".old".
    if (started) {
        QCOMPARE(fileContent(program()), QByteArray("new program"));
        QCOMPARE(fileContent(program() + ".old"), QByteArray("running program"));
        QCOMPARE(globalText("Error"), QString());
    } else {
        // The same final state is reached in two ways: after a failed save nothing was moved, and
        // after a failed start the swap was undone. The ".new" file is still there for another
        // attempt.
        QCOMPARE(fileContent(program()), QByteArray("running program"));
        QCOMPARE(fileContent(newProgram()), QByteArray("new program"));
        QVERIFY(!QFile::exists(program() + ".old"));
        if (startFails) {
            QVERIFY(system.steps.contains("retake lock"));
            QCOMPARE(globalText("ErrorCaption"), QString("Couldn't restart"));
        }
    }
    // init() doesn't reset these flags, and a later test would otherwise start with unsaved
    // changes.
    global("Modified") = false;
    m_app.grid()->setModified(false);
}

// Five errors in a row from one host are shown; the sixth and seventh only reach the log, with
// their running number. The counts are checked right after each emit, without waiting, so the
// presenter has to handle the signals within the emit.
void TestSelfUpdate::networkErrors()
{
    QSignalSpy shown(&global("Message"), qOverload<const QString &>(&Value::valueChanged));
    LogCapture log;
    for (int n = 1; n <= 7; ++n)
        emit service()->networkError(QString("error %1").arg(n), "h");
    QCOMPARE(shown.size(), 5);
    QCOMPARE(shown.last().at(0).toString(), QString("error 5"));
    QCOMPARE(log.containing("Suppressed repeated network error").size(), 2);
    QCOMPARE(log.containing("Suppressed repeated network error from h (x6): error 6").size(), 1);
    QCOMPARE(log.containing("Suppressed repeated network error from h (x7): error 7").size(), 1);

    // Another host has its own count.
    emit service()->networkError("other", "k");
    // Five from h and one from k make six, although h is still being suppressed.
    QCOMPARE(shown.size(), 6);

    // A success of the host shows its next errors again.
    emit service()->networkOk("h");
    emit service()->networkError("error again", "h");
    QCOMPARE(shown.size(), 7);
    QCOMPARE(globalText("Message"), QString("error again"));
}

// Errors with an empty host share one count, logged under "?". The success between the sixth and
// seventh doesn't restart it, so the seventh is still suppressed and logged as x7.
void TestSelfUpdate::networkErrorsWithoutHost()
{
    QSignalSpy shown(&global("Message"), qOverload<const QString &>(&Value::valueChanged));
    LogCapture log;
    for (int n = 1; n <= 6; ++n)
        emit service()->networkError(QString("no host %1").arg(n), QString());
    // A success without a host forgets nothing.
    emit service()->networkOk(QString());
    emit service()->networkError("no host 7", QString());
    QCOMPARE(shown.size(), 5);
    QCOMPARE(log.containing("Suppressed repeated network error").size(), 2);
    QCOMPARE(log.containing("Suppressed repeated network error from ? (x6): no host 6").size(), 1);
    QCOMPARE(log.containing("Suppressed repeated network error from ? (x7): no host 7").size(), 1);
}

// Five of the six archive entries must be dropped: a path leading upwards, an absolute path, a
// file in a subfolder, a symbolic link with an acceptable name and a file of another type. The
// subfolder entry shares its name with the good one, so the content "german" shows which was
// extracted.
void TestSelfUpdate::receivedTranslations()
{
    const QString data = globalText("Directory");
    const QString folder = data + "/Translations/";
    QDir(folder).removeRecursively();
    QTemporaryDir build;
    const QString archivePath = build.filePath("translations.zip");
    {
        // The inner block closes and destroys the writer before the archive is read back.
        QZipWriter writer(archivePath);
        writer.addFile("../x.qm", "escape");
        writer.addFile("/x/y.qm", "absolute");
        writer.addFile("sub/brelvik_de.qm", "in a folder");
        writer.addSymLink("brelvik_fr.qm", "/etc/passwd");
        writer.addFile("readme.txt", "not a catalogue");
        writer.addFile("brelvik_de.qm", "german");
        writer.close();
    }
    // Any non-zero value will do: an accepted archive sets it to 0, a refused one leaves it.
    global("TranslationsDate") = qlonglong(17);
    TranslationsManager *translations = Singleton<TranslationsManager>::instance();
    // Makes sure that German, when listed later, comes from this archive and not from an earlier
    // state.
    QVERIFY(!translations->languages().contains("German"));

    m_app.presenter()->onLatestTranslations(fileContent(archivePath));

    // Hidden and system entries are listed too, since QDir leaves out broken symbolic links
    // without the System filter.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList { "brelvik_de.qm" });
    QCOMPARE(fileContent(folder + "brelvik_de.qm"), QByteArray("german"));
    // Where "../x.qm" would land if it were resolved against the translations folder.
    QVERIFY(!QFile::exists(data + "/x.qm"));
    QVERIFY(!QFile::exists(folder + "../x.qm"));
    QVERIFY(!QFile::exists("/x/y.qm"));
    // The language list picks up the new file during the run, without a restart.
    QVERIFY(translations->languages().contains("German"));
    QCOMPARE(globalText("Status"), QString("New translations received"));
    QCOMPARE(global("TranslationsDate").variant().toLongLong(), qlonglong(0));
}

// The first input starts with the letters of a zip archive but isn't one, the second is empty.
// Both must leave the status blank, as init() set it, and the date at 17.
void TestSelfUpdate::badTranslationsArchiveIsIgnored()
{
    global("TranslationsDate") = qlonglong(17);
    m_app.presenter()->onLatestTranslations("PK not really a zip archive");
    m_app.presenter()->onLatestTranslations(QByteArray());
    QCOMPARE(globalText("Status"), QString());
    QCOMPARE(global("TranslationsDate").variant().toLongLong(), qlonglong(17));
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
BRELVIK_TEST_MAIN(TestSelfUpdate)
#include "tst_selfupdate.moc"
