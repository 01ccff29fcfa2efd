#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// The runtime folder of the program started with `home`.
QString runtimeFolder(const QString &home)
{
    return home + "/.runtime";
}

// The built program started with its own empty HOME, offscreen.
std::unique_ptr<QProcess> start(const QString &home, const QByteArray &exitWhenShown = QByteArray())
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    QDir().mkpath(runtimeFolder(home));
    QFile::setPermissions(runtimeFolder(home),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert("XDG_RUNTIME_DIR", runtimeFolder(home));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("QT_LOGGING_RULES");
    if (!exitWhenShown.isEmpty())
        environment.insert("BRELVIK_EXIT_WHEN_SHOWN", QString::fromLatin1(exitWhenShown));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(BRELVIK_PROGRAM), QStringList());
    return process;
}

// Ends a process this test started, by its own id.
void stop(QProcess *process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->kill();
    process->waitForFinished(5000);
}

// The class names of the output's "Factory: error creating object" lines.
QStringList classesNotCreated(const QString &output)
{
    QStringList names;
    const QRegularExpression line(QStringLiteral("Factory: error creating object:\\s+(\\S+)"));
    auto it = line.globalMatch(output);
    while (it.hasNext())
        names << it.next().captured(1);
    names.removeDuplicates();
    names.sort();
    return names;
}

// The instance lock a program started with `home` made, once there is one.
QString lockFile(const QString &home)
{
    const QStringList locks =
        QDir(runtimeFolder(home)).entryList({ "brelvik-*.lock" }, QDir::Files | QDir::Hidden);
    return locks.size() == 1 ? runtimeFolder(home) + "/" + locks.first() : QString();
}

// Settings of the program started with `home`, before its first start.
void writeSettings(const QString &home, const QByteArray &lines)
{
    QDir().mkpath(home + "/.config/Kestova");
    QFile file(home + "/.config/Kestova/Brelvik.conf");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\n" + lines);
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void oneInstancePerDataFolder();
    void secondStartHandsOverWithEveryAIPreset_data();
    void secondStartHandsOverWithEveryAIPreset();
    void firstRunIsQuiet();
    void unusableLockIsReported_data();
    void unusableLockIsReported();
};

void TestProgram::oneInstancePerDataFolder()
{
    QTemporaryDir home, otherHome;
    auto first = start(home.path());
    QVERIFY(first->waitForStarted());
    // It seeds its data folder from the shipped one and stays up.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(home.path() + "/.Brelvik/User/USR1/USR1.DAT"), 20000);
    QVERIFY(!first->waitForFinished(2000));
    // The main window is built before the data folder is seeded: by now the
    // factories have answered for every page and presenter.
    QString firstOutput = QString::fromLocal8Bit(first->readAll());
    QCOMPARE(classesNotCreated(firstOutput), QStringList());

    auto second = start(home.path());
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((firstOutput += QString::fromLocal8Bit(first->readAll()))
                                 .contains("Message received: NewStarted"),
                             5000);

    // Other data, another instance beside it.
    auto other = start(otherHome.path());
    QVERIFY(other->waitForStarted());
    QVERIFY(!other->waitForFinished(4000));
    QVERIFY(first->state() == QProcess::Running);

    stop(other.get());
    stop(first.get());

    // A lock left by the killed process does not block the next start.
    auto again = start(home.path());
    QVERIFY(!again->waitForFinished(4000));
    stop(again.get());
}

void TestProgram::secondStartHandsOverWithEveryAIPreset_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("no provider set up") << QByteArray();
    QTest::newRow("Ollama") << QByteArray("AIProvider=openai-compat\nAIPreset=Ollama (local)\n"
                                          "AIBaseUrl=http://localhost:11434/v1\n"
                                          "AIModel=llama3.1:8b\n");
    QTest::newRow("llama.cpp") << QByteArray("AIProvider=openai-compat\n"
                                             "AIPreset=llama.cpp (local)\n"
                                             "AIBaseUrl=http://localhost:8080/v1\nAIModel=local\n");
    QTest::newRow("LM Studio") << QByteArray("AIProvider=openai-compat\n"
                                             "AIPreset=LM Studio (local)\n"
                                             "AIBaseUrl=http://localhost:1234/v1\nAIModel=local\n");
}

// A local provider's service holds network objects that must go before the
// application object, when a second start ends at once and when a run quits.
void TestProgram::secondStartHandsOverWithEveryAIPreset()
{
    QFETCH(QByteArray, settings);
    QTemporaryDir home;
    writeSettings(home.path(), settings);
    auto first = start(home.path());
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!lockFile(home.path()).isEmpty(), 20000);

    auto second = start(home.path());
    QVERIFY(second->waitForFinished(20000));
    const QString output = QString::fromLocal8Bit(second->readAll());
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QVERIFY2(second->exitCode() == 0, qPrintable(output));
    QString firstOutput;
    QTRY_VERIFY_WITH_TIMEOUT((firstOutput += QString::fromLocal8Bit(first->readAll()))
                                 .contains("Message received: NewStarted"),
                             5000);
    QVERIFY(first->state() == QProcess::Running);
    stop(first.get());

    // A run that enters the program and quits ends as cleanly.
    auto entered = start(home.path(), "window");
    QVERIFY(entered->waitForFinished(60000));
    const QString enteredOutput = QString::fromLocal8Bit(entered->readAll());
    QCOMPARE(entered->exitStatus(), QProcess::NormalExit);
    QVERIFY2(entered->exitCode() == 0, qPrintable(enteredOutput));
    QVERIFY(enteredOutput.contains("shown window"));
}

// A first start, entered at once: the terminal and the log hold no false
// errors, no developer output, and whole lines with plain paths.
void TestProgram::firstRunIsQuiet()
{
    QTemporaryDir home;
    auto run = start(home.path(), "window");
    QVERIFY(run->waitForFinished(60000));
    QCOMPARE(run->exitStatus(), QProcess::NormalExit);
    QCOMPARE(run->exitCode(), 0);
    const QString output = QString::fromLocal8Bit(run->readAll());
    for (const char *unwanted : { "Error copying file", "couldn't open", "connectSlotsByName",
                                  "RemoteFormulasPresenter: selected row" })
        QVERIFY2(!output.contains(QLatin1String(unwanted)), qPrintable(unwanted + ("\n" + output)));

    QFile log(home.path() + "/.Brelvik/Brelvik.log");
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    const QRegularExpression whole("^\\S+ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d {5}\\S");
    const QRegularExpression doubledSlash("[^:]//");
    for (const QString &line : lines) {
        QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
        QVERIFY2(!doubledSlash.match(line).hasMatch(), qPrintable(line));
    }
}

void TestProgram::unusableLockIsReported_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::newRow("empty, left by a power cut") << false;
    QTest::newRow("held by a process of another account") << true;
}

// A lock that cannot be read or taken, with no instance answering, is said
// so; the start neither ends silently nor runs a second instance.
void TestProgram::unusableLockIsReported()
{
    QFETCH(bool, foreign);
    QTemporaryDir home;
    auto first = start(home.path());
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!lockFile(home.path()).isEmpty(), 20000);
    const QString path = lockFile(home.path());
    stop(first.get());

    QLockFile holder(path);
    if (foreign) {
        // This process holds it, alive and with a name of its own, and
        // answers no message; as root the file is given to another account.
        QVERIFY(QFile::remove(path));
        QVERIFY(holder.tryLock(0));
        if (::getuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    } else {
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    const QByteArray planted = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }();

    auto again = start(home.path());
    QVERIFY(again->waitForStarted());
    const QString said = "cannot be taken and no running instance answers";
    QString output;
    QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromLocal8Bit(again->readAll())).contains(said)
                                 || again->state() == QProcess::NotRunning,
                             20000);
    output += QString::fromLocal8Bit(again->readAll());
    QVERIFY2(output.contains(said), qPrintable(output));
    // Its box stands until answered.
    QVERIFY(again->state() == QProcess::Running);
    stop(again.get());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), planted);
}

BRELVIK_TEST_MAIN(TestProgram)
#include "tst_program.moc"
