#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The built program started with its own empty HOME, offscreen.
std::unique_ptr<QProcess> start(const QString &home)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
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

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void oneInstancePerDataFolder();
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

BRELVIK_TEST_MAIN(TestProgram)
#include "tst_program.moc"
