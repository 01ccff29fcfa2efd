/*
 * Runs small shell scripts through QProcessRunner and compares the returned result with what each
 * script printed and how it ended. script() writes a body into the temporary folder and returns
 * its path, a test passes that path to the runner, and the checks read the ok flag, exit code,
 * output streams and error text. initTestCase() has to succeed first because the scripts live in
 * that folder. Further tests cover a missing program, arguments and environment, the working
 * folder, and cancelling from a second thread.
 */
#include "CoreTestMain.h"
#include "QProcessRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// The time-out row spells this number out in its expected error, "timeout after 400 ms", so the
// two have to change together.
const int shortFinishMsec = 400;

} // namespace

class TestQProcessRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void run_data();
    void run();
    void missingProgram();
    void argumentsAndEnvironmentPassThrough();
    void runsInAnEmptyFolderRemovedAfterwards();
    void cancelKillsTheProgram();

private:
    // A /bin/sh script with `body` in the test's temporary folder.
    QString script(const QString &name, const QByteArray &body);

    // QTemporaryDir deletes the folder with all scripts in it when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestQProcessRunner::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestQProcessRunner::script(const QString &name, const QByteArray &body)
{
    // run() passes its row's tag as the name, so a tag with a slash would point into a folder that
    // does not exist and the open would fail.
    const QString path = m_dir.filePath(name + ".sh");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write("#!/bin/sh\n" + body + "\n");
    // Closing flushes the body and leaves no writer on the file. Linux refuses to execute a file
    // that is still open for writing.
    file.close();
    // The script is started by its path, so it needs the execute bit; its first line then hands it
    // to /bin/sh.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestQProcessRunner::run_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    // The exact error, or with a trailing "*" its start.
    QTest::addColumn<QString>("error");

    QTest::newRow("exit 0") << QByteArray("printf 'the answer'; printf 'a note' >&2; exit 0")
                            << QByteArray() << true << 0 << QByteArray("the answer")
                            << QByteArray("a note") << QString();
    QTest::newRow("exit 2") << QByteArray("printf partial; printf 'bad key' >&2; exit 2")
                            << QByteArray() << false << 2 << QByteArray("partial")
                            << QByteArray("bad key") << QString("exit 2: bad key");
    // The shell ends itself with a signal, so the row expects no particular exit code. The -1
    // tells run() to skip that check.
    QTest::newRow("crash") << QByteArray("printf 'dying' >&2; kill -SEGV $$") << QByteArray()
                           << false << -1 << QByteArray() << QByteArray("dying")
                           << QString("exit *");
    // exec puts sleep in place of the shell, so killing the program leaves no child that holds the
    // output open. Although both streams got text before the time-out, the row expects them empty
    // and the exit code 0.
    QTest::newRow("past the finish time-out")
        << QByteArray("printf early; printf early >&2; exec sleep 10") << QByteArray() << false
        << 0 << QByteArray() << QByteArray() << QString("timeout after 400 ms");
    // cat returns only at the end of its input, so standard input has to be closed even when there
    // is nothing to write.
    QTest::newRow("reads an empty input to its end")
        << QByteArray("cat >/dev/null; printf done") << QByteArray() << true << 0
        << QByteArray("done") << QByteArray() << QString();
    // 100000 bytes exceed the usual Linux pipe buffer of 65536, so cat would block on its output
    // if the runner did not read until all input was written.
    QTest::newRow("input written whole, then closed")
        << QByteArray("cat") << QByteArray(100000, 'x') << true << 0 << QByteArray(100000, 'x')
        << QByteArray() << QString();
    // The shell's printf turns \000 into a zero byte. Standard error keeps all 12 bytes, 6 before
    // the zero and 5 after it, while the error text ends at the zero.
    QTest::newRow("error text stops at a zero byte")
        << QByteArray("printf 'before\\000after' >&2; exit 3") << QByteArray() << false << 3
        << QByteArray() << QByteArray("before\0after", 12) << QString("exit 3: before");
}

void TestQProcessRunner::run()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QString, error);

    const QString program = script(QTest::currentDataTag(), body);
    QVERIFY(!program.isEmpty());
    // The finish time-out is short, so a program that waits for its input to
    // end would fail this test instead of taking minutes.
    const int finishMsec = error.startsWith("timeout") ? shortFinishMsec : 5000;
    QProcessRunner runner(AICancelFlag(), 5000, finishMsec);
    const ProcessRunner::Result result = runner.run(program, {}, input);

    QCOMPARE(result.ok, ok);
    if (exitCode >= 0)
        QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.standardOutput, out);
    QCOMPARE(result.standardError, err);
    // Dropping the star turns "exit *" into the prefix "exit ", and whatever follows it is
    // accepted.
    if (error.endsWith('*'))
        QVERIFY2(result.error.startsWith(error.chopped(1)), qPrintable(result.error));
    else
        QCOMPARE(result.error, error);
}

void TestQProcessRunner::missingProgram()
{
    const QString program = m_dir.filePath("no-such-agent");
    QProcessRunner runner(AICancelFlag(), 5000, 5000);
    const ProcessRunner::Result result = runner.run(program, { "-p", "hello" }, "input");

    QCOMPARE(result.ok, false);
    QCOMPARE(result.exitCode, 0);
    const QString start = QStringLiteral("failed to start '%1': ").arg(program);
    QVERIFY2(result.error.startsWith(start), qPrintable(result.error));
    // Something has to follow the prefix, so an error that gives no reason for the failed start is
    // not enough.
    QVERIFY(result.error.size() > start.size());
}

void TestQProcessRunner::argumentsAndEnvironmentPassThrough()
{
    qputenv("BRELVIK_RUNNER_PROBE", "from the parent");
    // Each argument is printed in its own brackets, so a split "a b" would show as [a][b] and a
    // lost empty argument as a missing [].
    const QString program =
        script("echo-args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; printf '%s' \"$BRELVIK_RUNNER_PROBE\"");
    QProcessRunner runner;
    const ProcessRunner::Result result =
        runner.run(program, { "--output-format", "a b", "$(touch pwned)", "" }, QByteArray());
    // Unset before the first check, because a failing check returns from the function and would
    // leave the variable set for later tests.
    qunsetenv("BRELVIK_RUNNER_PROBE");

    QVERIFY2(result.ok, qPrintable(result.error));
    // No shell reads the arguments on the way: each arrives as it was given.
    QCOMPARE(result.standardOutput,
             QByteArray("[--output-format][a b][$(touch pwned)][]from the parent"));
    // Had a shell expanded the argument, touch would have created this file in whatever folder it
    // ran in; the script folder and the current one are both looked at.
    QVERIFY(!QFile::exists(m_dir.filePath("pwned")));
    QVERIFY(!QFile::exists("pwned"));
}

void TestQProcessRunner::runsInAnEmptyFolderRemovedAfterwards()
{
    // The script leaves a file behind, so the folder is no longer empty when the runner has to
    // remove it.
    const QString program = script("where", "pwd; ls -A; touch left-behind");
    QProcessRunner runner;
    const ProcessRunner::Result result = runner.run(program, {}, QByteArray());
    QVERIFY2(result.ok, qPrintable(result.error));

    const QList<QByteArray> lines = result.standardOutput.split('\n');
    // pwd, then nothing from ls, then the final line end.
    QCOMPARE(lines.size(), 2);
    const QString folder = QString::fromLocal8Bit(lines.at(0));
    QVERIFY(!folder.isEmpty());
    QVERIFY2(QDir(folder).canonicalPath() != QDir::current().canonicalPath(), qPrintable(folder));
    QVERIFY2(QDir(folder).canonicalPath() != QDir(m_dir.path()).canonicalPath(),
             qPrintable(folder));
    QVERIFY2(!QDir(folder).exists(), qPrintable(folder));
    QVERIFY(!QFile::exists("left-behind"));
}

void TestQProcessRunner::cancelKillsTheProgram()
{
    const QString program = script("sleeper", "exec sleep 30");
    const AICancelFlag cancel = makeAICancelFlag();
    // The 20 s finish time-out and the 30 s sleep both lie beyond the 10 s allowed below, so only
    // the cancel flag can end the run in time.
    QProcessRunner runner(cancel, 5000, 20000);

    // run() blocks this thread, so the flag has to be set from another one. The lambda copies
    // cancel, and the test relies on the copy referring to the same flag.
    std::thread canceller([cancel]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel->store(true);
    });
    QElapsedTimer clock;
    clock.start();
    const ProcessRunner::Result result = runner.run(program, {}, QByteArray());
    // Joined before any check, since a failing check returns early and destroying a thread that is
    // still joinable terminates the whole process.
    canceller.join();

    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(result.ok, false);
    QCOMPARE(result.error, QStringLiteral("cancelled"));
    QVERIFY(result.standardOutput.isEmpty());

    // A set flag starts nothing more.
    const QString marker = m_dir.filePath("started");
    const QString toucher = script("toucher", "touch '" + marker.toLocal8Bit() + "'");
    // The same runner is used again with its flag still set. The script would create the marker,
    // so a missing marker shows that it did not run.
    QCOMPARE(runner.run(toucher, {}, QByteArray()).error, QStringLiteral("cancelled"));
    QVERIFY(!QFile::exists(marker));
}

BRELVIK_TEST_CORE_MAIN(TestQProcessRunner)
#include "tst_qprocessrunner.moc"
