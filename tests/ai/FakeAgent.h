#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// A stand-in for the command-line agent: a shell script in a folder of its
// own that records its arguments, prints the envelope it was given, writes a
// line to its error output and exits with the given code.
class FakeAgent
{
public:
    FakeAgent()
    {
        QFile script(path());
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n"
                     "printf '%s\\0' \"$@\" > '" + argumentsPath().toUtf8() + "'\n"
                     "cat '" + replyPath().toUtf8() + "'\n"
                     "echo 'agent complains' >&2\n"
                     "exit $(cat '" + exitCodePath().toUtf8() + "')\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        answer(QByteArray(), 0);
    }

    QString folder() const { return m_folder.path(); }
    QString name() const { return QStringLiteral("fake-agent"); }
    QString path() const { return m_folder.filePath(name()); }

    // What the agent prints next, and its exit code.
    void answer(const QByteArray &standardOutput, int exitCode = 0)
    {
        write(replyPath(), standardOutput);
        write(exitCodePath(), QByteArray::number(exitCode));
        QFile::remove(argumentsPath());
    }

    // The envelope around a "result" text.
    static QByteArray envelope(const QString &result)
    {
        QJsonObject object { { "type", "result" }, { "is_error", false }, { "result", result } };
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }

    // The arguments of the last run.
    QStringList arguments() const
    {
        QFile file(argumentsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList list;
        const QList<QByteArray> pieces = file.readAll().split('\0');
        for (int i = 0; i + 1 < pieces.size(); ++i)
            list.append(QString::fromUtf8(pieces.at(i)));
        return list;
    }

private:
    QString argumentsPath() const { return m_folder.filePath("arguments"); }
    QString replyPath() const { return m_folder.filePath("reply"); }
    QString exitCodePath() const { return m_folder.filePath("exit-code"); }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }

    QTemporaryDir m_folder;
};
