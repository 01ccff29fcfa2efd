/*
 * Logs through short-lived Logger objects and checks both results of each statement: a
 * time-stamped line in the log file and an echo through Qt's message handler. The echo is caught
 * by a handler installed for the whole run, and tests empty its list before the statements they
 * want to examine. Qt Test runs the slots in the order of their declaration, and that order
 * matters here: the first test needs a logger without a file, and later ones go on with the log
 * file that firstStatementIsOneLine has opened.
 */
#include "Logger.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <vector>

namespace {

struct Message
{
    QtMsgType type;
    QString text;
};

// Guards `captured`, since the handler is called on whichever thread logs and the last test logs
// from four at once.
QMutex capturedMutex;
QList<Message> captured;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&capturedMutex);
    captured.append({ type, text });
}

QList<Message> takeMessages()
{
    // Copying and clearing happen under one lock, so a message that arrives in between cannot be
    // lost.
    QMutexLocker lock(&capturedMutex);
    QList<Message> messages = captured;
    captured.clear();
    return messages;
}

// The time stamp of a line: abbreviated day name, date and time. The test
// runs under the C locale (LC_ALL is pinned by the test registration), so the
// day names are the English ones.
const QString stampPattern
    = QStringLiteral("(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void echoesOnlyBeforeTheFileIsOpen();
    void failedOpenIsReportedAndOnlyEchoes();
    void firstStatementIsOneLine();
    void lineForm_data();
    void lineForm();
    void secondFileContinuesWithoutFirstLineBreak();
    void concurrentStatementsStayWholeLines();

private:
    QTemporaryDir m_dir;
    // The handler that was active before; it is put back at the end of the run.
    QtMessageHandler m_previous = nullptr;
    QString m_logPath;
};

void TestLogger::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Day names in the log depend on the locale. Checking it here gives one clear failure instead
    // of a mismatch in each stamp.
    QCOMPARE(QLocale::system().language(), QLocale::C);
    m_previous = qInstallMessageHandler(captureMessage);
    // Only the path is put together. The file must not exist yet, which
    // echoesOnlyBeforeTheFileIsOpen relies on.
    m_logPath = m_dir.filePath("Brelvik.log");
}

void TestLogger::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestLogger::echoesOnlyBeforeTheFileIsOpen()
{
    takeMessages();
    Logger() << "not found key: "
             << "Directory";
    // A statement without values still echoes once, as an empty quoted text.
    Logger();
    const QList<Message> messages = takeMessages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].type, QtWarningMsg);
    // Each value is followed by three spaces in the echo. The first value ends with a space of its
    // own, which makes four before "Directory".
    QCOMPARE(messages[0].text, QStringLiteral("\"not found key:    Directory   \""));
    QCOMPARE(messages[1].text, QStringLiteral("\"\""));
    QVERIFY(!QFile::exists(m_logPath));
}

void TestLogger::failedOpenIsReportedAndOnlyEchoes()
{
    // A directory where the log file should be cannot be opened for writing.
    const QString blocked = m_dir.filePath("blocked");
    // Creates a directory under the very name that is then passed as the log file.
    QVERIFY(QDir().mkpath(blocked));
    takeMessages();
    Logger::setLogFile(blocked);
    QList<Message> messages = takeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].type, QtCriticalMsg);
    // Only the beginning is compared, because the rest contains the path of the temporary
    // directory.
    QVERIFY2(messages[0].text.startsWith("Error opening log file:  \""),
             qPrintable(messages[0].text));

    Logger() << "still echoed";
    messages = takeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("\"still echoed   \""));
    QVERIFY(QFileInfo(blocked).isDir());
}

void TestLogger::firstStatementIsOneLine()
{
    // Gives the log some earlier content, which must survive: the logger has to append and not
    // overwrite.
    QFile old(m_logPath);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier content\n");
    old.close();

    Logger::setLogFile(m_logPath);
    // The day is read before and after the statement because midnight may fall in between; the
    // line may then start with either name.
    const QString before = QLocale::system().toString(QDate::currentDate(), "ddd");
    Logger() << "first" << 42;
    const QString after = QLocale::system().toString(QDate::currentDate(), "ddd");
    Logger() << "second";

    const QStringList lines = QString::fromUtf8(fileBytes(m_logPath)).split('\n');
    // Three lines end in a line break, so split() yields a fourth, empty piece.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("earlier content"));
    QVERIFY2(QRegularExpression("^" + stampPattern + "     first 42$").match(lines[1]).hasMatch(),
             qPrintable(lines[1]));
    QVERIFY(lines[1].startsWith(before) || lines[1].startsWith(after));
    QVERIFY2(QRegularExpression("^" + stampPattern + "     second$").match(lines[2]).hasMatch(),
             qPrintable(lines[2]));
    QCOMPARE(lines[3], QString());
}

void TestLogger::lineForm_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<QString>("echo");

    // In the file each value is preceded by one space, while in the echo it is followed by three.
    // The values 7 and 2.5 thus become " 7 2.5" in the file and "7   2.5   " between the quotes of
    // the echo.
    QTest::newRow("no values") << QVariantList() << QString() << QStringLiteral("\"\"");
    QTest::newRow("missing key") << QVariantList { "not found key: ", "FormulasDir" }
                                 << QStringLiteral(" not found key:  FormulasDir")
                                 << QStringLiteral("\"not found key:    FormulasDir   \"");
    // An empty value still leaves its separator behind: one space in the file, three in the echo.
    QTest::newRow("empty text") << QVariantList { QString() } << QStringLiteral(" ")
                                << QStringLiteral("\"   \"");
    // The file keeps the quotes as they are, but in the echo each of them appears as two
    // backslashes.
    QTest::newRow("quote") << QVariantList { "say \"hi\"" } << QStringLiteral(" say \"hi\"")
                           << QStringLiteral("\"say \\\\hi\\\\   \"");
    QTest::newRow("numbers and flags") << QVariantList { 7, 2.5, true, QDate(2024, 2, 29) }
                                       << QStringLiteral(" 7 2.5 true 2024-02-29")
                                       << QStringLiteral("\"7   2.5   true   2024-02-29   \"");
}

void TestLogger::lineForm()
{
    QFETCH(QVariantList, values);
    QFETCH(QString, fileText);
    QFETCH(QString, echo);

    Logger::setLogFile(m_logPath);
    // The log already holds lines from earlier tests and rows, so only the bytes behind this
    // position belong to the statement under test.
    const int sizeBefore = fileBytes(m_logPath).size();
    takeMessages();
    {
        // A named object is needed to add values in a loop. The inner block ends its life, and
        // with that the statement, before the results are read.
        Logger logger;
        for (const QVariant &value : values)
            logger << value;
    }
    const QList<Message> messages = takeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].type, QtWarningMsg);
    QCOMPARE(messages[0].text, echo);

    const QString added = QString::fromUtf8(fileBytes(m_logPath).mid(sizeBefore));
    // The dot does not match a line break, so the pattern accepts exactly one line. The four
    // spaces belong to the fixed part; the space before the first value is captured with the
    // values.
    const QRegularExpression form("^" + stampPattern + "    (.*)\n$");
    const QRegularExpressionMatch match = form.match(added);
    QVERIFY2(match.hasMatch(), qPrintable(added));
    QCOMPARE(match.captured(1), fileText);
}

void TestLogger::secondFileContinuesWithoutFirstLineBreak()
{
    const QString second = m_dir.filePath("second.log");
    Logger::setLogFile(second);
    Logger() << "moved";
    // Goes back to the shared log, so that later statements do not end up in the second file.
    Logger::setLogFile(m_logPath);

    const QString text = QString::fromUtf8(fileBytes(second));
    QVERIFY2(QRegularExpression("^" + stampPattern + "     moved\n$").match(text).hasMatch(),
             qPrintable(text));
}

void TestLogger::concurrentStatementsStayWholeLines()
{
    const QString path = m_dir.filePath("threads.log");
    Logger::setLogFile(path);
    const int threadCount = 4;
    const int linesPerThread = 400;
    // Makes the lines longer, which gives threads more chance to get mixed up within a line if
    // writing were not protected.
    const QString filler(60, QLatin1Char('x'));

    std::vector<QThread *> threads;
    for (int t = 0; t < threadCount; ++t) {
        // `t` is captured by value, as the loop changes it before the threads run. QThread::create
        // only prepares a thread; nothing is logged until start().
        threads.push_back(QThread::create([t, linesPerThread, filler] {
            for (int i = 0; i < linesPerThread; ++i)
                Logger() << "thread" << t << "line" << i << filler;
        }));
    }
    takeMessages();
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        // A thread may be deleted only after it has finished, hence the wait of up to two minutes.
        QVERIFY(thread->wait(120000));
        delete thread;
    }
    Logger::setLogFile(m_logPath);

    const QStringList lines = QString::fromUtf8(fileBytes(path)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), threadCount * linesPerThread);
    const QRegularExpression form("^" + stampPattern + "     thread (\\d) line (\\d+) " + filler
                                  + "$");
    QSet<QString> seen;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = form.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        seen.insert(match.captured(1) + '/' + match.captured(2));
    }
    QCOMPARE(seen.size(), threadCount * linesPerThread);
    QCOMPARE(takeMessages().size(), threadCount * linesPerThread);
}

BRELVIK_TEST_MAIN(TestLogger)
#include "tst_logger.moc"
