#include "KVFileFormatsService.h"

#include "LegacyFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <exception>

KVFileFormatsService::KVFileFormatsService(const QString &formatsDir, const QString &formatsFile)
    : QObject(nullptr)
    , m_formatsDir(formatsDir)
    , m_formatsFile(formatsFile)
{
}

void KVFileFormatsService::setFormatsDir(QString formatsDir)
{
    m_formatsDir = formatsDir;
}

void KVFileFormatsService::setFormatsFile(QString formatsFile)
{
    m_formatsFile = formatsFile;
}

void KVFileFormatsService::setDirectory(QString directory)
{
    m_directory = directory;
}

QList<PerfumeFormat> KVFileFormatsService::formats()
{
    QList<PerfumeFormat> list;

    // The formats database. The record count comes from the file's size, so
    // the loop ends also for a file the reader does not take for a database
    // (it would give the same format for every record). An empty file still
    // goes to the reader, which removes it.
    const QString database = findLegacyFile(m_formatsFile);
    const QFileInfo databaseInfo(database);
    const qint64 count = databaseInfo.isFile() && databaseInfo.size() == 0
        ? 1
        : PerfumeFormat::databaseRecordCount(database);
    try {
        for (qint64 n = 1; n <= count; ++n) {
            PerfumeFormat format(database, int(n));
            if (format.family() == QLatin1String("Family")
                && format.name() == QLatin1String("Perfume Name") && format.profile().isNull())
                continue;
            list.append(format);
        }
    } catch (const std::exception &) {
        // The end of the database, or no database at all.
    }

    // An empty folder path would list the working folder.
    if (m_formatsDir.isEmpty())
        return list;
    const QFileInfoList entries
        = QDir(m_formatsDir)
              .entryInfoList({ QStringLiteral("*.kvc"), QStringLiteral("*.brv") },
                             QDir::Files | QDir::Readable, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        try {
            PerfumeFormat format(entry.absoluteFilePath(), 1);
            format.setNotes(format.notes() + QLatin1Char('\n') + entry.fileName());
            list.append(format);
        } catch (const std::exception &e) {
            qWarning().noquote() << QString::fromUtf8(e.what());
        }
    }
    return list;
}
