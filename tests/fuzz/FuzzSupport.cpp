/*
 * Gives a fuzz target one temporary folder to work in, held through scratchDir.
 * LLVMFuzzerInitialize, which libFuzzer calls once before the first input, creates that folder,
 * points the home and settings paths into it and then builds the application object. scratch(),
 * writeScratch() and clearScratch() depend on it having run, since scratchDir is null until then.
 * If a seed folder is named, writeSeeds runs last, when all of this is in place, and the scratch
 * folder is emptied after it.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QTemporaryDir *scratchDir = nullptr;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace

namespace Fuzz {

QString scratch()
{
    return scratchDir->path();
}

QString writeScratch(const QString &name, const QByteArray &bytes)
{
    const QString path = scratch() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

void addSeed(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void clearScratch()
{
    QDir dir(scratch());
    // System lets the listing include links whose target is gone, Hidden the dot files.
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // isDir() follows links, so a link to a folder is removed as a file and the folder it
        // points to keeps its contents.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

Pair split(const QByteArray &input)
{
    // Only the first 0xFF divides: "a", 0xFF, "b", 0xFF, "c" gives "a" and the rest with its own
    // 0xFF.
    const int at = input.indexOf('\xff');
    if (at < 0)
        return { input, QByteArray() };
    return { input.left(at), input.mid(at + 1) };
}

QByteArray join(const QByteArray &first, const QByteArray &second)
{
    return first + '\xff' + second;
}

} // namespace Fuzz

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(quiet);
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/brelvik-fuzz-XXXXXX"));
    scratchDir = &dir;
    // The settings of the person running the fuzzers stay untouched.
    const QByteArray home = QFile::encodeName(dir.path() + QStringLiteral("/home"));
    QDir().mkpath(QString::fromLocal8Bit(home));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    QStandardPaths::setTestModeEnabled(true);
    static QCoreApplication app(*argc, *argv);
    if (const char *seeds = std::getenv("BRELVIK_FUZZ_SEEDS")) {
        const QString dir = QString::fromLocal8Bit(seeds);
        QDir().mkpath(dir);
        writeSeeds(dir);
        Fuzz::clearScratch();
    }
    return 0;
}
