#include "CoreTestMain.h"
#include "FailingSwapSystem.h"
#include "Launcher.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString ProgramName = QString::fromLatin1(Launcher::ProgramFileName);

QString sourceOf(const QString &kind)
{
    return kind == QLatin1String("installed") ? QStringLiteral(MARKER_INSTALLED)
                                              : QStringLiteral(MARKER_NEW);
}

// Puts the stand-in program of `kind` ("installed", "new"), a non-empty
// folder ("<dir>") or nothing ("") at `path`.
void lay(const QString &path, const QString &kind)
{
    if (kind.isEmpty())
        return;
    if (kind == QLatin1String("<dir>")) {
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        return;
    }
    QVERIFY(QFile::copy(sourceOf(kind), path));
}

// What lies at `path` in the notation of lay().
QString kindAt(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("<dir>");
    if (!info.exists())
        return QString();
    const QByteArray content = fileBytes(path);
    for (const QString &kind : { QStringLiteral("installed"), QStringLiteral("new") })
        if (content == fileBytes(sourceOf(kind)))
            return kind;
    return QStringLiteral("<other>");
}

// The tag the started stand-in wrote into `folder`; waits for it a while.
QString startedIn(const QString &folder)
{
    const QString marker = QDir(folder).filePath(QStringLiteral("started"));
    (void)QTest::qWaitFor([&marker]() { return !fileBytes(marker).isEmpty(); }, 10000);
    return QString::fromUtf8(fileBytes(marker));
}

QProcessEnvironment headless()
{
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

        const QString failedRename = QStringLiteral("rename %1.new>%1").arg(ProgramName);
        QTest::newRow("nothing waiting") << "installed" << "" << "new" << "" << "installed"
                                         << QStringList { "installed", "", "new" };
        QTest::newRow("new and old") << "installed" << "new" << "new" << "" << "new"
                                     << QStringList { "new", "", "installed" };
        QTest::newRow("new without program") << "" << "new" << "" << "" << "new"
                                             << QStringList { "new", "", "" };
        QTest::newRow("old cannot be deleted") << "installed" << "new" << "<dir>" << "" << "installed"
                                               << QStringList { "installed", "new", "<dir>" };
        QTest::newRow("new cannot take the program's place")
            << "installed" << "new" << "" << failedRename << "installed"
            << QStringList { "installed", "new", "" };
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
        FailingSwapSystem system;
        if (!failingStep.isEmpty())
            system.failing << failingStep;

        QVERIFY(Launcher::run(dir.path(), system));
        QCOMPARE(startedIn(dir.path()), started);
        QCOMPARE((QStringList { kindAt(p), kindAt(p + ".new"), kindAt(p + ".old") }), after);
    }

    void missingProgramIsReportedOnStderr()
    {
        QTemporaryDir installation;
        QTemporaryDir elsewhere;
        const QString launcher = installation.filePath(QStringLiteral("brelvik-launcher"));
        QVERIFY(QFile::copy(QStringLiteral(LAUNCHER_PROGRAM), launcher));

        QProcess process;
        process.setProcessEnvironment(headless());
        process.setWorkingDirectory(elsewhere.path());
        process.start(launcher, QStringList());
        QVERIFY(process.waitForFinished(20000));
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
        lay(p + ".new", QStringLiteral("new"));
        lay(QDir(elsewhere.path()).filePath(ProgramName), QStringLiteral("installed"));

        QProcess process;
        process.setProcessEnvironment(headless());
        process.setWorkingDirectory(elsewhere.path());
        process.start(launcher, QStringList());
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(startedIn(installation.path()), QStringLiteral("new"));
        QCOMPARE(kindAt(p), QStringLiteral("new"));
        QCOMPARE(kindAt(p + ".old"), QStringLiteral("installed"));
        QVERIFY(!QFile::exists(QDir(elsewhere.path()).filePath(QStringLiteral("started"))));
        QVERIFY(process.readAllStandardError().isEmpty());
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
        QTest::newRow("offscreen with X") << "offscreen" << ":0" << "" << false;
        QTest::newRow("minimal") << "minimal" << ":0" << "" << false;
        QTest::newRow("xcb without X") << "xcb" << "" << "wayland-0" << false;
        QTest::newRow("xcb") << "xcb" << ":1" << "" << true;
    }

    void display()
    {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(bool, shown);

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
