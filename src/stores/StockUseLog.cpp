/*
 * Keeps the formulas sent to stock in step between memory and the log file. read() parses the file
 * into the held list and remembers a signature of it, so that an unchanged file is not parsed
 * again. Marks and additions change the held list and then rewrite the whole log from it, so
 * read() has to come first; appendLine() instead adds to the bytes of the file. A successful save
 * renews the signature.
 */
#include "StockUseLog.h"

#include "AtomicFile.h"
#include "FileContent.h"
#include "FormulaData.h"
#include "Logger.h"
#include "MaterialSource.h"
#include "StockFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <memory>

StockUseLog::StockUseLog(const QString &folder, const QString &fileName)
    : m_folder(folder)
    , m_fileName(fileName)
{
}

QString StockUseLog::logPath() const
{
    return StockFiles::filePath(m_folder, m_fileName);
}

StockUseLog::Signature StockUseLog::currentSignature() const
{
    Signature signature;
    const QFileInfo info(logPath());
    if (!info.exists())
        return signature;
    signature.path = info.absoluteFilePath();
    signature.size = info.size();
    signature.modified = info.lastModified().toMSecsSinceEpoch();
    signature.source = materialSource();
    return signature;
}

QList<StockFormula> StockUseLog::read()
{
    // Taken before the file is read: if the file changes during the read, the next signature
    // differs and the log is parsed again.
    const Signature now = currentSignature();
    if (!now.path.isEmpty() && now == m_read)
        return m_formulas;
    // Cleared first, so that a read that fails cannot match a later signature.
    m_read = Signature();
    m_formulas.clear();
    const QString path = logPath();
    QString text;
    if (!StockFiles::readText(path, &text)) {
        // Before the first movement there is no log yet, and nothing wrong.
        if (QFileInfo::exists(path))
            Logger() << "KVFileDatabase - couldn't open" << path;
        return m_formulas;
    }
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The formulas look their materials up when they are first asked for.
    // One record per material, however many formulas name it: a material the
    // look-up does not know is one placeholder of that Id.
    const auto materials = std::make_shared<QHash<qint64, RawMaterial>>();
    // The lookup can be called after read() has returned, so it owns a share of the hash instead
    // of referring to a local one.
    const StockFormula::MaterialLookup lookup = [materials](qint64 id) {
        auto it = materials->find(id);
        if (it == materials->end()) {
            RawMaterial material = materialFromSource(id);
            if (!material.isValid() && qint64(material.Id) != id) {
                RawMaterial placeholder;
                placeholder.Id = id;
                material = placeholder;
            }
            // Unknown materials are stored too, so the source is asked once per Id.
            it = materials->insert(id, material);
        }
        return it.value();
    };
    qint64 number = 0;
    for (const QString &line : lines) {
        // Each material of a line is one '#' item.
        if (line.count(QLatin1Char('#')) > maxFormulaLines + 1) {
            Logger() << "KVFileDatabase - a formula of more than" << maxFormulaLines
                     << "lines refused in" << path;
            continue;
        }
        StockFormula formula(line, lookup);
        // A refused line takes no number, so the numbers run without gaps.
        formula.setNumber(++number);
        m_formulas.append(formula);
    }
    m_read = now;
    return m_formulas;
}

// A failed save leaves an empty signature, so the next read() parses the file again and drops
// changes that never reached it.
bool StockUseLog::write()
{
    QByteArray bytes;
    for (const StockFormula &formula : qAsConst(m_formulas))
        bytes += formula.toLine().toUtf8() + '\n';
    const bool saved = AtomicFile::save(logPath(), bytes);
    // The formulas held are the file's content now.
    m_read = saved ? currentSignature() : Signature();
    return saved;
}

// A shared block is the surest match and is tried over the whole list first. The number serves for
// a formula from an earlier parse: number 3 kept by a caller still finds entry 3 after the log was
// read anew. The pointer holds only while the list is unchanged.
StockFormula *StockUseLog::cachedFormula(const StockFormula &formula)
{
    for (StockFormula &cached : m_formulas) {
        if (cached.isSharedWith(formula))
            return &cached;
    }
    for (StockFormula &cached : m_formulas) {
        if (cached.number() == formula.number())
            return &cached;
    }
    return nullptr;
}

QList<MaterialPair> StockUseLog::materials(const StockFormula &formula)
{
    return formula.materials();
}

bool StockUseLog::markDeducted(const StockFormula &formula)
{
    return markAndSave(formula, [](StockFormula &f) { f.setDeducted(true); });
}

bool StockUseLog::markCanceled(const StockFormula &formula, const QString &note)
{
    return markAndSave(formula, [&note](StockFormula &f) {
        f.setCanceled(true);
        f.setNote(note);
    });
}

bool StockUseLog::markAndSave(const StockFormula &formula,
                              const std::function<void(StockFormula &)> &mark)
{
    StockFormula *cached = cachedFormula(formula);
    if (!cached)
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    // When the caller's formula and the cached entry share a block, it is marked twice with the
    // same values; otherwise each gets its own mark. One time is taken for both.
    StockFormula passed = formula; // a handle on the caller's block
    for (StockFormula *f : { cached, &passed }) {
        mark(*f);
        f->setDoneTime(now);
    }
    return write();
}

bool StockUseLog::add(const StockFormula &formula)
{
    StockFormula added = formula; // shares the caller's block, which gets the number
    added.setNumber(m_formulas.size() + 1);
    m_formulas.append(added);
    return write();
}

bool StockUseLog::appendLine(const QString &line)
{
    read();
    const QString path = logPath();
    const FileContent content = readFile(path, StockFiles::MaxFileSize);
    if (!content.ok() && content.status != FileContent::Missing) {
        Logger() << "KVFileDatabase - couldn't add to" << path << content.reason();
        return false;
    }
    // Working on the raw bytes keeps the earlier lines as they are, also those read() refused.
    QByteArray bytes = content.bytes;
    // Without this, a last line that has no newline would run together with the new one.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    bytes += line.toUtf8() + '\n';
    if (!AtomicFile::save(path, bytes)) {
        Logger() << "KVFileDatabase - couldn't write" << path;
        return false;
    }
    StockFormula formula(line, [](qint64 id) { return materialFromSource(id); });
    formula.setNumber(m_formulas.size() + 1);
    m_formulas.append(formula);
    m_read = currentSignature();
    return true;
}
