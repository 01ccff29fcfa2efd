#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// The whole content of a file; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces a file's content (a test step: fails the test when it cannot).
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A settings line Qt's INI reader would die on: a string list asking for two
// thousand million entries.
inline QByteArray damagedSettingsLine()
{
    return QByteArrayLiteral("Since=@Variant(\\0\\0\\0\\v\\x7f\\0\\0\\b)\n");
}

// Appends a line to a file (a test step: fails the test when it cannot).
inline void appendBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::Append));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}
