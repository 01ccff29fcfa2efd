#include "KVFileFormulasService.h"

#include "AtomicFile.h"
#include "FileContent.h"
#include "FileUtils.h"
#include "FormulaExport.h"
#include "FormulaFile.h"
#include "IRMService.h"
#include "LegacyFiles.h"
#include "Logger.h"
#include "MeasureUnits.h"
#include "RecordUtils.h"
#include "Singleton.h"
#include "Task.h"
#include "TextMarkers.h"
#include "Utf8Text.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QLocale>
#include <QThread>
#include <QSet>
#include <QtConcurrent>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr int slotSize = 100;
constexpr int recordSize = 99;
constexpr int nameOffset = 0, nameWidth = 25;
constexpr int codeOffset = 25;
constexpr int sevenOffset = 33;
constexpr int createdOffset = 35;
constexpr int priceOffset = 43;
constexpr int idOffset = 51;
constexpr int ratingOffset = 53;
constexpr int memoOffset = 55, memoWidth = 40;
constexpr int articalOffset = 95;

const QString webAddress = QStringLiteral("https://brelvik.example");
const QString authorName = QStringLiteral("the Brelvik developers");

QString namedText(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name]->toString();
}

// The largest formula file read: 650 lines and a long memo stay far below
// it. A text history grows by one section a save, so it may grow larger.
constexpr qint64 maxFormulaFileSize = 16 * 1024 * 1024;
constexpr qint64 maxHistorySize = 512 * 1024 * 1024;

// The file's bytes, in text mode without its carriage returns; `ok` false
// when it cannot be read (logged unless it is simply missing). A file written
// on a case-insensitive file system is found whatever the case of its name.
QByteArray readText(const QString &path, bool *ok, QIODevice::OpenMode mode = QIODevice::Text,
                    qint64 maxSize = maxFormulaFileSize)
{
    *ok = false;
    if (path.isEmpty())
        return QByteArray();
    FileContent content = readFile(path, maxSize);
    if (content.status == FileContent::Missing) {
        const QString legacy = findLegacyFile(path);
        if (legacy != path)
            content = readFile(legacy, maxSize);
    }
    if (!content.ok()) {
        if (content.status != FileContent::Missing)
            Logger() << "Formula file" << path << "not read:" << content.reason();
        return QByteArray();
    }
    *ok = true;
    if (mode & QIODevice::Text)
        content.bytes.replace('\r', QByteArray());
    return content.bytes;
}

// The price field: the amount times 10000 to 12 significant digits, truncated.
qint64 priceField(double price)
{
    const double scaled = QString::number(price * 10000.0, 'g', 12).toDouble();
    if (!std::isfinite(scaled))
        return 0;
    if (scaled >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (scaled <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(scaled);
}

// The formula file of a code in a formula folder; empty for a code that is
// not valid.
QString formulaFileIn(const QString &formulasDir, const QString &code)
{
    if (!KVFileFormulasService::isValidCode(code))
        return QString();
    return formulasDir + QLatin1Char('/') + code + QStringLiteral(".KVF");
}

// How many ranges a search cuts its formulas into, per thread of the pool.
constexpr int rangesPerThread = 8;

// One entry of a search snapshot: its position in the snapshot's entry list
// and its code. A search keeps no Formular copies of its own: each copy
// builds a field table, and for ten thousand entries making and freeing them
// took the calling thread longer than the rest of a search's start. Only the
// entries found are copied, on the pool.
struct SearchItem
{
    int entry;
    QString code;
};

struct RangeScan
{
    using result_type = QList<Formular>;

    const QVector<SearchItem> *items;
    // The index as it was when the search started: a shared copy of the
    // store's list, which every writer of the store detaches from first.
    QList<Formular> entries;
    QString formulasDir;
    qint64 materialId;
    QString text;
    // The materials whose name, stock reference or CAS number hold the text,
    // found on the calling thread, so that the pool threads never read the
    // materials store while the user may be editing it.
    QSet<qint32> matchingMaterials;

    static bool matches(const RawMaterial &m, const QString &text)
    {
        return m.Name.contains(text, Qt::CaseInsensitive)
            || m.StockRef6.contains(text, Qt::CaseInsensitive)
            || m.CasNo.contains(text, Qt::CaseInsensitive);
    }

    bool materialMatches(qint32 id) const { return matchingMaterials.contains(id); }

    QList<Formular> operator()(const Task &task) const
    {
        QList<Formular> found;
        const bool byText = materialId <= 0;
        for (int i = task.begin; i < task.end && i < items->size(); ++i) {
            const SearchItem &item = items->at(i);
            bool ok = false;
            const QByteArray bytes = readText(formulaFileIn(formulasDir, item.code), &ok);
            if (!ok)
                continue;
            const FormulaFileParts parts = parseFormulaFile(bytes, false);
            if (!byText) {
                if (parts.ids.contains(qint32(materialId)))
                    found.append(entries.at(item.entry));
                continue;
            }
            if (parts.memo.contains(text, Qt::CaseInsensitive)) {
                found.append(entries.at(item.entry));
                continue;
            }
            for (qint32 id : parts.ids) {
                if (materialMatches(id)) {
                    found.append(entries.at(item.entry));
                    break;
                }
            }
        }
        return found;
    }
};

void appendResults(QList<Formular> &result, const QList<Formular> &part)
{
    result += part;
}

} // namespace

KVFileFormulasService::KVFileFormulasService(const QString &formulasDir,
                                             const QString &formulasFile, QObject *parent)
    : QObject(parent)
    , m_formulasDir(formulasDir)
    , m_formulasFile(formulasFile)
    , m_recoveryDir(QStringLiteral("."))
    , m_archiveDir(QStringLiteral("."))
{
}

KVFileFormulasService::~KVFileFormulasService() = default;

void KVFileFormulasService::setFormulasDir(const QString &formulasDir)
{
    m_formulasDir = formulasDir;
}

void KVFileFormulasService::setFormulasFile(const QString &formulasFile)
{
    m_formulasFile = formulasFile;
}

void KVFileFormulasService::setDirectory(const QString &directory)
{
    m_directory = directory;
}

void KVFileFormulasService::setArchiveDir(const QString &path)
{
    m_archiveDir = path;
}

void KVFileFormulasService::setRecoveryDir(const QString &path)
{
    m_recoveryDir = path;
}

bool KVFileFormulasService::isValidCode(const QString &code)
{
    return isPlainPathComponent(code) && !code.startsWith(QLatin1Char('.'))
        && code.trimmed() == code && code.toUtf8().size() <= codeBytes;
}

QString KVFileFormulasService::formulaFilePath(const QString &code) const
{
    return formulaFileIn(m_formulasDir, code);
}

// ---------------------------------------------------------------------------
// Index

QList<Formular> KVFileFormulasService::formulas()
{
    QList<Formular> entries;
    bool ok = false;
    const QByteArray bytes = readText(m_formulasFile, &ok, QIODevice::NotOpen);
    for (int n = 1; ok && qint64(n - 1) * slotSize + recordSize <= bytes.size(); ++n) {
        const char *slot = bytes.constData() + qint64(n - 1) * slotSize;
        const int nameLength = int(qstrnlen(slot + nameOffset, nameWidth));
        QString name = QString::fromUtf8(slot + nameOffset, nameLength);
        const bool hidden = stripHiddenMarker(name);
        const QString code = readFixedText(slot + codeOffset, codeBytes);
        const QDateTime created = oleDateToDateTime(readFloat64(slot + createdOffset));
        const double price = double(readLittleEndian<qint64>(slot + priceOffset)) / 10000.0;
        const int rating = 3 - readLittleEndian<qint16>(slot + ratingOffset);
        const QString memo = QString::fromUtf8(slot + memoOffset, memoWidth).trimmed();
        const int artical = readLittleEndian<qint32>(slot + articalOffset);
        entries.append(Formular(name, code, memo, price, created, rating, n, artical, hidden));
    }

    QMutexLocker lock(&m_lock);
    m_entries = entries;
    for (const Formular &entry : qAsConst(m_entries))
        m_codeIndex.insert(entry.Code, entry);
    return m_entries;
}

void KVFileFormulasService::readIndexIfNothingListed()
{
    bool empty;
    {
        QMutexLocker lock(&m_lock);
        empty = m_entries.isEmpty();
    }
    if (empty)
        formulas();
}

bool KVFileFormulasService::indexReadable()
{
    readIndexIfNothingListed();
    QMutexLocker lock(&m_lock);
    if (m_entries.isEmpty() && QFileInfo(m_formulasFile).size() >= recordSize) {
        Logger() << "Formula index" << m_formulasFile << "could not be read: nothing saved";
        return false;
    }
    return true;
}

Formular KVFileFormulasService::formular(const QString &code)
{
    // A formula opened before the list was read (the edit history replayed
    // at start) must find its entry, or its next save would make a new one.
    readIndexIfNothingListed();
    QMutexLocker lock(&m_lock);
    const auto it = m_codeIndex.constFind(code);
    return it != m_codeIndex.constEnd() ? it.value() : Formular();
}

QDate KVFileFormulasService::createdDate(const QString &code)
{
    readIndexIfNothingListed();
    QMutexLocker lock(&m_lock);
    for (const Formular &entry : qAsConst(m_entries))
        if (entry.Code.value() == code)
            return entry.Created.value().date();
    return QDate();
}

bool KVFileFormulasService::saveHeader(Formular &entry)
{
    const QString code = entry.Code;
    if (!isValidCode(code)) {
        Logger() << "Formula code refused:" << code;
        return false;
    }
    if (!indexReadable())
        return false;

    char slot[recordSize] = {};
    const QString name = entry.Name;
    writeFixedText(entry.Hidden ? QLatin1String(hiddenNameMarker) + name : name, slot + nameOffset,
                   nameWidth);
    writeFixedText(code, slot + codeOffset, codeBytes);
    writeLittleEndian<qint16>(7, slot + sevenOffset);
    writeFloat64(dateTimeToOleDate(QDateTime::currentDateTime()), slot + createdOffset);
    writeLittleEndian<qint64>(priceField(entry.Price), slot + priceOffset);

    const bool isNew = entry.Id < 0;
    if (isNew)
        entry.Id = QFileInfo(m_formulasFile).size() / slotSize + 2;
    writeLittleEndian<qint16>(qint16(3 - entry.Rating), slot + ratingOffset);
    writeLittleEndian<qint32>(qint32(entry.Artical), slot + articalOffset);
    {
        QMutexLocker lock(&m_lock);
        if (m_entries.size() < entry.Id - 1)
            entry.Id = m_entries.size() + 1;
    }
    writeLittleEndian<qint16>(qint16(entry.Id & 0xffff), slot + idOffset);
    writeFixedText(entry.Memo, slot + memoOffset, memoWidth);

    QFile file(m_formulasFile);
    const bool written = saveRecord(file, int(entry.Id), slot);
    if (written && isNew) {
        QMutexLocker lock(&m_lock);
        m_entries.append(entry);
        // Found by its code at once, as after the next reading of the index.
        m_codeIndex.insert(code, entry);
    }
    if (written)
        rewriteMemo(entry);
    return written;
}

// ---------------------------------------------------------------------------
// Codes

QString KVFileFormulasService::nextCode(const QString &name)
{
    ++m_lastCode;
    emit lastCode(m_lastCode);

    QString prefix = utf8Left(name, 3);
    for (int i = 0; i < prefix.size(); ++i) {
        const QChar c = prefix.at(i);
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f || (i == 0 && (c == QLatin1Char('.') || c.isSpace()));
        if (unsafe)
            prefix[i] = QLatin1Char('_');
    }
    const QString number = QString::number(m_lastCode).rightJustified(5, QLatin1Char('0'));
    while (!prefix.isEmpty() && (prefix + number).toUtf8().size() > codeBytes)
        prefix = utf8Left(prefix, prefix.size() - 1);
    return prefix + number;
}

void KVFileFormulasService::setLastCode(int code)
{
    m_lastCode = code;
}

// ---------------------------------------------------------------------------
// Formulas

bool KVFileFormulasService::saveFormula(Formula &formula, QString *message)
{
    const auto answer = [message](bool saved, const QString &text) {
        if (message)
            *message = text;
        return saved;
    };
    formula.Name = formula.Name.value().toUpper();
    if (formula.Code.value().isEmpty())
        formula.Code = nextCode(formula.Name);
    const QString code = formula.Code;
    if (!isValidCode(code)) {
        Logger() << "Formula code refused:" << code;
        return answer(false, tr("The formula code \"%1\" cannot be used as a file name").arg(code));
    }
    formula.header.Memo = formula.Memo.value();
    if (!indexReadable())
        return answer(false, tr("The formula index %1 cannot be read").arg(m_formulasFile));

    // The formula file first: an index slot must never point at a missing file.
    QString error;
    if (!writeFormulaFile(formula, &error))
        return answer(false, error);
    if (!saveHeader(formula.header))
        return answer(false, tr("Couldn't write the formula index %1").arg(m_formulasFile));
    // The copies only help to rebuild a lost formula file: the save stands
    // without them, but the user is told.
    QString failedCopy;
    if (!writeCsvAndTxt(formula, &failedCopy))
        return answer(true, tr("Formula %1 saved, but its copy %2 could not be written")
                                .arg(code, QDir::toNativeSeparators(failedCopy)));
    return answer(true, QString());
}

bool KVFileFormulasService::writeFormulaFile(const Formula &formula, QString *message)
{
    // The lines are in the stored weight unit already, as formula() answers
    // them and the grid hands them over.
    QVector<qint32> ids;
    QVector<double> quantities;
    for (const MaterialPair &line : formula.Data.value()) {
        ids.append(qint32(qint64(line.material.Id)));
        quantities.append(line.amount);
    }
    const QString path = formulaFilePath(formula.Code);
    const QByteArray bytes
        = formulaFileBytes(ids, quantities, withUntranslatedMarker(formula.Memo));
    QString error;
    if (!AtomicFile::save(path, bytes, &error)) {
        Logger() << "Couldn't write formula file" << path << error;
        *message = tr("Couldn't open file: %1").arg(QDir::toNativeSeparators(path));
        if (!error.isEmpty())
            *message += QStringLiteral("\n") + error;
        return false;
    }
    return true;
}

FormulaData KVFileFormulasService::formulaData(const QString &code)
{
    const QString path = formulaFilePath(code);
    bool ok = false;
    const QByteArray bytes = readText(path, &ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("Error coudn't open file %2.KVF in %1")
                                     .arg(m_formulasDir, code)
                                     .toStdString());
    const FormulaFileParts parts = parseFormulaFile(bytes);
    if (parts.tooManyLines) {
        Logger() << "Formula file refused, more lines than a formula may have:" << path;
        throw std::runtime_error(QStringLiteral("Formula file %1 holds more than %2 lines")
                                     .arg(path)
                                     .arg(maxFormulaLines)
                                     .toStdString());
    }
    if (parts.ids.size() != parts.quantities.size())
        Logger() << QStringLiteral(
                        "Error opening file \"%1\": codes count not equal to quantities count")
                        .arg(path);
    return FormulaData(parts.ids, parts.quantities, withTranslatedMarker(parts.memo));
}

QString KVFileFormulasService::memo(const Formular &entry)
{
    bool ok = false;
    const QByteArray bytes = readText(formulaFilePath(entry.Code), &ok);
    if (!ok)
        return QString();
    const QString memo = withTranslatedMarker(parseFormulaFile(bytes, false).memo);
    QMutexLocker lock(&m_lock);
    for (Formular &e : m_entries)
        if (e.Id.value() == entry.Id.value())
            e.Memo = memo;
    return memo;
}

bool KVFileFormulasService::rewriteMemo(const Formular &entry)
{
    const QString path = formulaFilePath(entry.Code);
    bool ok = false;
    const QByteArray bytes = readText(path, &ok, QIODevice::NotOpen);
    if (!ok)
        return false;
    const FormulaFileParts parts = parseFormulaFile(bytes, false);
    if (!parts.isValid())
        return false;
    const QByteArray rewritten
        = bytes.left(parts.memoOffset) + withUntranslatedMarker(entry.Memo).toUtf8() + '"';
    if (rewritten == bytes)
        return true;
    return AtomicFile::save(path, rewritten);
}

Formula KVFileFormulasService::formula(const QString &code, const QString &name)
{
    FormulaData *lines = new FormulaData(formulaData(code));
    Formula result(lines, formular(code));
    result.Name = name;
    return result;
}

// ---------------------------------------------------------------------------
// Searches

QList<Formular> &KVFileFormulasService::lastResults()
{
    return m_lastResults;
}

QFuture<QList<Formular>> KVFileFormulasService::formulasWithMaterial(qint64 materialId)
{
    return startSearch(materialId > 0 ? materialId : -1, QString());
}

QFuture<QList<Formular>> KVFileFormulasService::deepSearchFormulas(const QString &text)
{
    return startSearch(0, text);
}

QFuture<QList<Formular>> KVFileFormulasService::startSearch(qint64 materialId, const QString &text)
{
    const int generation = ++m_searchGeneration;
    const bool trivial = materialId < 0 || (materialId == 0 && text.isEmpty());
    if (trivial) {
        {
            QMutexLocker lock(&m_lock);
            m_lastResults = m_entries;
        }
        QFutureInterface<QList<Formular>> done;
        done.reportStarted();
        done.reportCanceled();
        done.reportFinished();
        return done.future();
    }

    m_lastResults.clear();
    // The entries, their codes and the matching materials are taken here, on
    // the calling thread; the pool threads read only these and the formula
    // files, and make the files' paths themselves.
    QVector<SearchItem> items;
    RangeScan scan { nullptr, {}, m_formulasDir, materialId, text, {} };
    {
        QMutexLocker lock(&m_lock);
        scan.entries = m_entries;
        items.reserve(scan.entries.size());
        for (int i = 0; i < scan.entries.size(); ++i) {
            const Formular &entry = scan.entries.at(i);
            if (!entry.Hidden)
                items.append({ i, entry.Code });
        }
    }
    IRMService *materials = text.isEmpty() ? nullptr : rmService();
    if (materials) {
        const QList<RawMaterial> all = materials->allMaterials();
        for (const RawMaterial &m : all) {
            if (m.isValid() && RangeScan::matches(m, text))
                scan.matchingMaterials.insert(qint32(qint64(m.Id)));
        }
    }

    QFuture<QList<Formular>> future = QtConcurrent::run([items, scan]() mutable {
        scan.items = &items;
        // Several ranges per thread: a thread held up (the GUI thread takes
        // a core now and then while a search runs) leaves its later ranges
        // to the others instead of holding up the whole search.
        const QVector<Task> tasks
            = Task::split(items.size(), rangesPerThread * QThread::idealThreadCount());
        return QtConcurrent::blockingMappedReduced<QList<Formular>>(tasks, scan, appendResults,
                                                                    QtConcurrent::UnorderedReduce);
    });

    auto *watcher = new QFutureWatcher<QList<Formular>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        if (generation == m_searchGeneration && watcher->future().resultCount() > 0)
            m_lastResults = watcher->result();
        watcher->deleteLater();
    });
    watcher->setFuture(future);
    return future;
}

// ---------------------------------------------------------------------------
// Copies and export

bool KVFileFormulasService::writeCsvAndTxt(const Formula &formula, QString *failedPath)
{
    const QString code = formula.Code;
    const QString name = formula.Name;
    QDir().mkpath(m_archiveDir);
    QDir().mkpath(m_recoveryDir);
    const QString csvPath = joinPath(m_archiveDir, code + QStringLiteral(".CSV"));
    const QString txtPath = joinPath(m_recoveryDir, code + QStringLiteral(".TXT"));
    auto fail = [&](const QString &path) {
        Logger() << "Error saving csv files:" << csvPath << txtPath;
        if (failedPath)
            *failedPath = path;
        return false;
    };
    if (!isValidCode(code))
        return fail(csvPath);

    const QLocale english(QLocale::English);
    const QChar end = QLatin1Char('\n');
    const QString header = csvRecord({ QStringLiteral("B  R  E  L  V  I  K") }) + end
        + csvRecord({ tr("Program copyright:") + QLatin1Char(' ') + authorName
                      + QStringLiteral(", ") + webAddress })
        + end
        + csvRecord({ tr("Formula owner:") + QLatin1Char(' ') + namedText(QStringLiteral("User")) })
        + end;
    const QString block = formulaExportText(formula, false);
    const QString rule = QString(76, QLatin1Char('=')) + end;

    const QString historyLine
        = csvRecord({ code, name,
                      tr("Formula History:") + QLatin1Char(' ') + txtPath + QStringLiteral("  @  ")
                          + english.toString(QDateTime::currentDateTime(), QLocale::LongFormat)
                          + QStringLiteral(" ..") });
    const QString sectionLine
        = csvRecord({ code, name,
                      tr("Archive Code:") + QLatin1Char(' ') + code + QStringLiteral("  @  ")
                          + english.toString(QDateTime::currentDateTime(), QLocale::LongFormat)
                          + QStringLiteral(" ..") });

    // The history grows by one section a save. It is written first: when it
    // cannot be written the previous CSV copy stays as it was.
    QByteArray history;
    if (QFileInfo::exists(txtPath)) {
        bool ok = false;
        history = readText(txtPath, &ok, QIODevice::NotOpen, maxHistorySize);
        if (!ok)
            return fail(txtPath);
    }
    history += (rule + sectionLine + end + rule + block + end).toUtf8();
    if (!AtomicFile::save(txtPath, history))
        return fail(txtPath);
    if (!AtomicFile::save(csvPath, (header + historyLine + end + block).toUtf8()))
        return fail(csvPath);
    return true;
}

bool KVFileFormulasService::exportCsvFile(const Formula &formula, const QString &path)
{
    const QChar end = QLatin1Char('\n');
    const QString text = csvRecord({ QCoreApplication::applicationName() + QLatin1Char(' ')
                                         + QCoreApplication::applicationVersion(),
                                     webAddress })
        + end
        + csvRecord({ namedText(QStringLiteral("User")), namedText(QStringLiteral("ShippingEmail")),
                      QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) })
        + end + formulaExportText(formula, true);
    if (!AtomicFile::save(path, text.toUtf8())) {
        Logger() << "Error saving csv file: " << path;
        return false;
    }
    return true;
}
