#include "DatabaseRestore.h"

#include "AtomicFile.h"
#include "FileUtils.h"
#include "Logger.h"
#include "MaterialRecord.h"
#include "MaterialsJournal.h"
#include "RawMaterial.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString stagingPattern = QStringLiteral(".restore-XXXXXX");

// The regular files directly inside a folder, by name.
QStringList filesOf(const QString &folder)
{
    QStringList names;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &info : entries) {
        if (info.isFile())
            names << info.fileName();
    }
    return names;
}

bool missing(const QString &path, bool folder)
{
    const QFileInfo info(path);
    if (folder ? info.isDir() : info.isFile())
        return false;
    Logger() << QStringLiteral("DatabaseRestore: Not exists:") << path;
    return true;
}

// Why a materials file cannot stand in for the database's, or empty text when
// it can: it must be a whole number of records, at least one, and at least one
// of them a material. A damaged copy or a file of another kind fails.
QString unfitMaterialsFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const qint64 size = file.size();
    if (size <= 0 || size % MaterialRecord::Size != 0)
        return QStringLiteral("not a whole number of records: %1 bytes").arg(size);
    QByteArray record(MaterialRecord::Size, Qt::Uninitialized);
    for (qint64 n = 1; file.read(record.data(), MaterialRecord::Size) == MaterialRecord::Size;
         ++n) {
        if (decodeRecord(record.constData(), n).isValid())
            return QString();
    }
    return QStringLiteral("no material in it");
}

} // namespace

DatabaseRestore::DatabaseRestore(const QString &materialsFile, const QString &formulaIndex,
                                 const QString &formulasFolder)
    : m_materialsFile(materialsFile)
    , m_formulaIndex(formulaIndex)
    , m_formulasFolder(formulasFolder)
{
}

DatabaseRestore::Outcome DatabaseRestore::restore(const QString &materialsSource,
                                                  const QString &formulaIndexSource,
                                                  const QString &formulasFolderSource)
{
    if (!QFileInfo(materialsSource).isFile())
        return Outcome::SourceMissing;
    const bool withIndex = !formulaIndexSource.isEmpty();
    const bool withFormulas = !formulasFolderSource.isEmpty();
    if ((withIndex && missing(formulaIndexSource, false))
        || (withFormulas && missing(formulasFolderSource, true)))
        return Outcome::Failed;

    // The copies are made beside the files they replace (so that moving them
    // over those is one rename each), and removed with their folders when
    // anything fails before the moves.
    const QString databaseFolder = QFileInfo(m_materialsFile).absolutePath();
    QTemporaryDir staging(joinPath(databaseFolder, stagingPattern));
    if (!staging.isValid()) {
        Logger() << QStringLiteral("DatabaseRestore: no staging folder in") << databaseFolder;
        return Outcome::Failed;
    }
    const QString stagedMaterials = staging.filePath(QFileInfo(m_materialsFile).fileName());
    if (!copyFile(materialsSource, stagedMaterials, false)) {
        Logger() << QStringLiteral("Error copying file") << QFileInfo(materialsSource).absolutePath()
                 << QStringLiteral("to") << m_materialsFile;
        return Outcome::Failed;
    }
    // The copy is what replaces the database, so the copy is what is checked.
    const QString unfit = unfitMaterialsFile(stagedMaterials);
    if (!unfit.isEmpty()) {
        Logger() << QStringLiteral("DatabaseRestore: refused") << materialsSource << unfit;
        return Outcome::Failed;
    }
    const QString stagedIndex = staging.filePath(QFileInfo(m_formulaIndex).fileName());
    if (withIndex && !copyFile(formulaIndexSource, stagedIndex, false)) {
        Logger() << QStringLiteral("Error copying file") << QStringLiteral("to") << m_formulaIndex;
        return Outcome::Failed;
    }
    QStringList formulaFiles;
    std::unique_ptr<QTemporaryDir> stagedFormulas;
    if (withFormulas) {
        if (!QDir().mkpath(m_formulasFolder)) {
            Logger() << QStringLiteral("DatabaseRestore: Couldn't create directory")
                     << m_formulasFolder;
            return Outcome::Failed;
        }
        stagedFormulas = std::make_unique<QTemporaryDir>(joinPath(m_formulasFolder, stagingPattern));
        if (!stagedFormulas->isValid()) {
            Logger() << QStringLiteral("DatabaseRestore: no staging folder in") << m_formulasFolder;
            return Outcome::Failed;
        }
        formulaFiles = filesOf(formulasFolderSource);
        for (const QString &name : qAsConst(formulaFiles)) {
            if (!copyFile(joinPath(formulasFolderSource, name), stagedFormulas->filePath(name),
                          false)) {
                Logger() << QStringLiteral("Error copying file %1 from %2 to %3")
                                .arg(name, formulasFolderSource, m_formulasFolder);
                return Outcome::Failed;
            }
        }
    }

    // Every copy is complete: now the current files are replaced.
    // A journal of an interrupted save belongs to the file being replaced.
    MaterialsJournal::discard(m_materialsFile);
    bool moved = moveFileOver(stagedMaterials, m_materialsFile);
    if (withIndex)
        moved = moveFileOver(stagedIndex, m_formulaIndex) && moved;
    if (withFormulas) {
        const QSet<QString> restored(formulaFiles.cbegin(), formulaFiles.cend());
        for (const QString &name : qAsConst(formulaFiles))
            moved = moveFileOver(stagedFormulas->filePath(name), joinPath(m_formulasFolder, name))
                && moved;
        for (const QString &name : filesOf(m_formulasFolder)) {
            if (restored.contains(name))
                continue;
            const QString path = joinPath(m_formulasFolder, name);
            if (!QFile::remove(path)) {
                Logger() << QStringLiteral("Error removing file: %1").arg(path);
                moved = false;
            }
        }
        AtomicFile::syncFolder(m_formulasFolder);
    }
    AtomicFile::syncFolder(databaseFolder);
    return moved ? Outcome::Restored : Outcome::Failed;
}
