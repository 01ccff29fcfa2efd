#pragma once

#include "LogCapture.h"
#include "Logger.h"
#include "TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>

// Watches a whole test run for an API key: from start() on every Qt message
// is collected (and still shown) and the program's log goes to a file in the
// test home. finish() writes `closingLine` to the log, stops collecting and
// checks that the log file was written and that neither it nor any message
// holds the key; what it read stays in logText and messages for further
// checks. Call start() from initTestCase() and finish() from
// cleanupTestCase().
class KeyLeakWatch
{
public:
    explicit KeyLeakWatch(const QString &key) : m_key(key) {}

    void start()
    {
        m_log = std::make_unique<LogCapture>(LogCapture::EverythingPassedOn);
        m_logPath = TestEnvironment::home() + QStringLiteral("/Brelvik.log");
        Logger::setLogFile(m_logPath);
    }

    void finish(const QString &closingLine)
    {
        Logger() << closingLine;
        messages = m_log->all();
        m_log.reset();
        QFile log(m_logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        logText = log.readAll();
        QVERIFY(logText.contains(closingLine.toUtf8()));
        QVERIFY(!logText.contains(m_key.toUtf8()));
        QCOMPARE(messages.filter(m_key), QStringList());
    }

    QByteArray logText;
    QStringList messages;

private:
    QString m_key;
    QString m_logPath;
    std::unique_ptr<LogCapture> m_log;
};
