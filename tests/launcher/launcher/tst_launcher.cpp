#include "CoreTestMain.h"
#include "FailingSwapSystem.h"
#include "Launcher.h"
#include "TestFiles.h"
#include "TestSigningKey.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString ProgramName = QString::fromLatin1(Launcher::ProgramFileName);

// The release key of these tests, and one that is not.
const TestSigningKey &releaseKey()
{
    // Made once, on first use. Every call has to return the same key, since files signed with it
    // are checked later against its public key.
    static const TestSigningKey key;
    return key;
}
const TestSigningKey &otherKey()
{
    static const TestSigningKey key;
    return key;
}

// The length is given because the literal contains a zero byte, at which a length found by
// QByteArray itself would stop.
const QByteArray randomBytes("\x12\x9e\x03 not a program \xff\x00\x7f", 22);

// The bytes of the stand-ins that lay() puts down.
QByteArray bytesOf(const QString &kind)
{
    // kindAt() builds these bytes again to recognise a file, so signing the same body with the
    // same key has to give the same bytes each time.
    const QByteArray installed = fileBytes(QStringLiteral(MARKER_INSTALLED));
    const QByteArray fresh = fileBytes(QStringLiteral(MARKER_NEW));
    if (kind == QLatin1String("installed"))
        return installed;
    if (kind == QLatin1String("new")) // signed, as a download is
        return releaseKey().signedBody(fresh);
    if (kind == QLatin1String("unsigned new"))
        return fresh;
    if (kind == QLatin1String("new of another key"))
        return otherKey().signedBody(fresh);
    if (kind == QLatin1String("signed random bytes"))
        return releaseKey().signedBody(randomBytes);
    if (kind == QLatin1String("random bytes"))
        return randomBytes;
    // Writes its own tag to the same marker file, so startedIn() would return "script" if it were
    // ever run.
    if (kind == QLatin1String("script")) // would start in place of the program
        return "#!/bin/sh\necho script > started\n";
    return QByteArray();
}

// The kinds that kindAt() tells apart by content; the first match wins, so their bytes have to
// differ. Links and folders are missing because it recognises those by file type.
const QStringList kinds { "installed",     "new",           "unsigned new",
                          "new of another key", "signed random bytes", "random bytes", "script" };

// Puts the stand-in program of a kind above, a non-empty folder ("<dir>"), a
// link to a signed new program elsewhere ("link") or nothing ("") at `path`.
void lay(const QString &path, const QString &kind)
{
    if (kind.isEmpty())
        return;
    if (kind == QLatin1String("<dir>")) {
        // The inner folder matters: a folder with something in it cannot be removed by a plain
        // delete. A failed QVERIFY in this helper marks the test as failed but returns only from
        // the helper.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        return;
    }
    if (kind == QLatin1String("link")) {
        const QString target = path + QStringLiteral(".target");
        // The target is a properly signed new version, so the link itself is the only thing that
        // can get it refused.
        writeBytes(target, bytesOf(QStringLiteral("new")));
        QVERIFY(QFile::setPermissions(target, QFile::permissions(QStringLiteral(MARKER_NEW))));
        QVERIFY(QFile::link(target, path));
        return;
    }
    writeBytes(path, bytesOf(kind));
    // Every kind gets the permissions of a real program, even the script and the random bytes, so
    // none is passed over merely because it cannot be executed.
    QVERIFY(QFile::setPermissions(path, QFile::permissions(QStringLiteral(MARKER_INSTALLED))));
}

// What lies at `path` in the notation of lay().
QString kindAt(const QString &path)
{
    const QFileInfo info(path);
    // Has to come first, because isDir() and exists() follow a link and would describe its target.
    if (info.isSymLink())
        return QStringLiteral("link");
    if (info.isDir())
        return QStringLiteral("<dir>");
    if (!info.exists())
        return QString();
    const QByteArray content = fileBytes(path);
    for (const QString &kind : kinds)
        if (content == bytesOf(kind))
            return kind;
    return QStringLiteral("<other>");
}

// The tag the started stand-in wrote into `folder`; waits for it a while.
QString startedIn(const QString &folder)
{
    // Waits for content and not just for the file, which exists a moment before the tag is
    // written. The result of the wait is ignored: after 10 seconds without a tag an empty string
    // is returned and the caller's comparison fails.
    const QString marker = QDir(folder).filePath(QStringLiteral("started"));
    (void)QTest::qWaitFor([&marker]() { return !fileBytes(marker).isEmpty(); }, 10000);
    return QString::fromUtf8(fileBytes(marker));
}

QProcessEnvironment headless()
{
    // Keeps the rest of the environment but takes away both display variables, so the launcher
    // behaves the same on a desktop and on a build machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void swapsAndStarts_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("failingStep");
        QTest::addColumn<QString>("started");
        QTest::addColumn<QStringList>("after"); // P, ".new", ".old"

        // arg() replaces both places of %1, which gives the step that moves the ".new" file to the
        // program's own name.
        const QString failedRename = QStringLiteral("rename %1.new>%1").arg(ProgramName);
        QTest::newRow("nothing waiting") << "installed" << "" << "new" << "" << "installed"
                                         << QStringList { "installed", "", "new" };
        // The program moves to ".old", replacing what was there, and the new version takes its
        // place.
        QTest::newRow("new and old") << "installed" << "new" << "new" << "" << "new"
                                     << QStringList { "new", "", "installed" };
        QTest::newRow("new without program") << "" << "new" << "" << "" << "new"
                                             << QStringList { "new", "", "" };
        // Without room for the old program the swap is not begun, and the new version stays
        // waiting.
        QTest::newRow("old cannot be deleted") << "installed" << "new" << "<dir>" << "" << "installed"
                                               << QStringList { "installed", "new", "<dir>" };
        // Here the program has already been moved aside when the second rename fails. It has to be
        // moved back, which leaves ".old" empty again.
        QTest::newRow("new cannot take the program's place")
            << "installed" << "new" << "" << failedRename << "installed"
            << QStringList { "installed", "new", "" };
        // Only a regular file signed with the release key is taken; anything
        // else waits where it lies and the installed program starts.
        for (const char *refused : { "unsigned new", "new of another key", "link", "random bytes", "script" })
            QTest::newRow(refused) << "installed" << refused << "new" << "" << "installed"
                                   << QStringList { "installed", refused, "new" };
        // The signature is right, so the swap takes place and only the start fails. Both files
        // then go back, but the earlier ".old" was deleted to make room and is gone.
        QTest::newRow("signed but not a program is put back")
            << "installed" << "signed random bytes" << "new" << "" << "installed"
            << QStringList { "installed", "signed random bytes", "" };
    }

    void swapsAndStarts()
    {
        QFETCH(QString, program);
        QFETCH(QString, waiting);
        QFETCH(QString, kept);
        QFETCH(QString, failingStep);
        QFETCH(QString, started);
        QFETCH(QStringList, after);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString p = Launcher::programPath(dir.path());
        QCOMPARE(p, dir.filePath(ProgramName));
        lay(p, program);
        lay(p + ".new", waiting);
        lay(p + ".old", kept);
        // Only the step named in the row is made to fail; with an empty column none is.
        FailingSwapSystem system;
        if (!failingStep.isEmpty())
            system.failing << failingStep;
        QVERIFY(Launcher::run(dir.path(), system, releaseKey().publicKey()));
        QCOMPARE(startedIn(dir.path()), started);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QStringList { kindAt(p), kindAt(p + ".new"), kindAt(p + ".old") }), after);
    }

    void missingProgramIsReportedOnStderr()
    {
        QTemporaryDir installation;
        QTemporaryDir elsewhere;
        const QString launcher = installation.filePath(QStringLiteral("brelvik-launcher"));
        // QFile::copy() also copies the permissions, so the copy can be run. The folder holds
        // nothing else, so there is no program to find.
        QVERIFY(QFile::copy(QStringLiteral(LAUNCHER_PROGRAM), launcher));

        QProcess process;
        process.setProcessEnvironment(headless());
        process.setWorkingDirectory(elsewhere.path());
        process.start(launcher, QStringList());
        QVERIFY(process.waitForFinished(20000));
        // The exit code only has a meaning after a normal exit. It is 0 even though no program was
        // found, so the message is the only sign of the failure.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(QString::fromLocal8Bit(process.readAllStandardError()).contains(Launcher::failureText()),
                 "no failure message on stderr");
        QCOMPARE(Launcher::failureText(),
                 QStringLiteral("Program components not found.\nTry to reinstall program\n"));
    }

    void findsTheProgramBesideItself()
    {
        // Started from another folder that holds a program of that name too.
        QTemporaryDir installation;
        QTemporaryDir elsewhere;
        const QString launcher = installation.filePath(QStringLiteral("brelvik-launcher"));
        QVERIFY(QFile::copy(QStringLiteral(LAUNCHER_PROGRAM), launcher));
        const QString p = Launcher::programPath(installation.path());
        lay(p, QStringLiteral("installed"));
        // The two programs carry different tags, so the marker tells which one was started.
        lay(QDir(elsewhere.path()).filePath(ProgramName), QStringLiteral("new"));

        QProcess process;
        process.setProcessEnvironment(headless());
        process.setWorkingDirectory(elsewhere.path());
        process.start(launcher, QStringList());
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        // The marker lies in the installation although the launcher was run from elsewhere, so the
        // launcher sets the program's working directory itself.
        QCOMPARE(startedIn(installation.path()), QStringLiteral("installed"));
        QVERIFY(!QFile::exists(QDir(elsewhere.path()).filePath(QStringLiteral("started"))));
        QVERIFY(process.readAllStandardError().isEmpty());
    }

    // Files planted as the waiting new version beside the built launcher,
    // which holds no release key yet: none is swapped in or started, the
    // installed program starts, and every file stays as it was.
    void plantedNewVersionIsNotTaken_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("script") << "script";
        QTest::newRow("link to a program elsewhere") << "link";
        QTest::newRow("random bytes") << "random bytes";
        // Signed with the key of these tests, which swapsAndStarts() passes in but the built
        // launcher does not know.
        QTest::newRow("signed new version") << "new";
    }

    void plantedNewVersionIsNotTaken()
    {
        QFETCH(QString, planted);
        QTemporaryDir installation;
        const QString launcher = installation.filePath(QStringLiteral("brelvik-launcher"));
        QVERIFY(QFile::copy(QStringLiteral(LAUNCHER_PROGRAM), launcher));
        const QString p = Launcher::programPath(installation.path());
        lay(p, QStringLiteral("installed"));
        lay(p + ".new", planted);
        // Differs from the installed program, so a swap that moved that one to ".old" would be
        // noticed.
        lay(p + ".old", QStringLiteral("unsigned new"));

        QProcess process;
        process.setProcessEnvironment(headless());
        process.start(launcher, QStringList());
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(startedIn(installation.path()), QStringLiteral("installed"));
        QCOMPARE((QStringList { kindAt(p), kindAt(p + ".new"), kindAt(p + ".old") }),
                 (QStringList { "installed", planted, "unsigned new" }));
    }

    void display_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<bool>("shown");

        QTest::newRow("X display") << "" << ":0" << "" << true;
        QTest::newRow("Wayland") << "" << "" << "wayland-0" << true;
        QTest::newRow("nothing") << "" << "" << "" << false;
        // A display variable alone is not enough: the offscreen and minimal platforms show no
        // window.
        QTest::newRow("offscreen with X") << "offscreen" << ":0" << "" << false;
        QTest::newRow("minimal") << "minimal" << ":0" << "" << false;
        // The xcb platform needs DISPLAY; a Wayland display does not make up for it.
        QTest::newRow("xcb without X") << "xcb" << "" << "wayland-0" << false;
        QTest::newRow("xcb") << "xcb" << ":1" << "" << true;
    }

    void display()
    {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(bool, shown);

        // Starts empty and not from the system's variables, so the result does not depend on the
        // machine. An empty column leaves its variable unset.
        QProcessEnvironment environment;
        if (!platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        if (!wayland.isEmpty())
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
        QCOMPARE(Launcher::hasDisplay(environment), shown);
    }
};

BRELVIK_TEST_CORE_MAIN(TestLauncher)
#include "tst_launcher.moc"
