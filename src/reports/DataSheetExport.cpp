#include "DataSheetExport.h"

#include "FileUtils.h"
#include "Logger.h"
#include "MaterialDataSheet.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"
#include "ZipArchive.h"

#include <QDir>
#include <QUrl>

// The support archive lives in a static library; naming its registration here
// keeps it linked in. (The declaration Q_INIT_RESOURCE makes must not stand in
// a namespace.)
static void registerSupportArchive()
{
    Q_INIT_RESOURCE(datasheet);
}

namespace {

// The support archive is ours and small; an entry larger than this is not.
constexpr qint64 MaxSupportFileSize = 4 * 1024 * 1024;

const QString &supportArchive()
{
    static const QString path = [] {
        registerSupportArchive();
        return QStringLiteral(":/rm.zip");
    }();
    return path;
}

void unpackSupportFiles(const QString &folder)
{
    const ZipArchive archive(supportArchive());
    if (!archive.isValid()) {
        Logger() << "Zip error: can't read" << supportArchive();
        return;
    }
    for (const ZipArchive::Entry &entry : archive.entries()) {
        if (!entry.isFile)
            continue;
        QString error;
        if (!archive.extract(entry.name, QDir(folder).filePath(entry.name), MaxSupportFileSize, &error))
            Logger() << "Zip error:" << entry.name << error;
    }
}

} // namespace

QString exportDataSheet(const RawMaterial &material)
{
    if (!material.isValid())
        return QString();
    const QString folder = makeTempDir();
    if (folder.isEmpty())
        return QString();
    const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
    if (!writeFile(toHtmlPage(material, true).toUtf8(), page)) {
        Logger() << "Couldn't open file: " << page;
        return QString();
    }
    unpackSupportFiles(folder);

    const QString url = QUrl::fromLocalFile(page).toString();
    (*Singleton<ValueRepository>::instance())[QStringLiteral("URL")]->setVarValue(Value(url));
    return url;
}
