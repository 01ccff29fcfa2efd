/*
 * Reads and writes the two text files kept per material, turning them into one record with a list
 * of movements and back. A read splits the stock file into fields, builds the record and its rows,
 * merges in the movements file and converts quantities to the displayed unit last. A write
 * converts to the stored unit first, then makes both files from the same movement list. The field
 * order of the two directions has to stay in step.
 */
#include "StockFiles.h"

#include "AtomicFile.h"
#include "FileContent.h"
#include "FileUtils.h"
#include "LegacyFiles.h"
#include "Logger.h"
#include "MeasureUnits.h"
#include "Singleton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVector>

#include <cmath>

namespace {

// Text that is not a number, an empty field included, reads as 0; the decimal sign is a point
// whatever the locale.
double number(const QString &text)
{
    return text.toDouble();
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Six significant digits at most: 1234.5678 is written as 1234.57, and 1234567 as 1.23457e+06.
QString generalNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// Names, codes and references never carry a double quote into a stock file:
// it would end their field early.
QString withoutQuotes(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('"'), QLatin1Char('\''));
    return result;
}

QString field(const QStringList &fields, int n)
{
    return n < fields.size() ? fields.at(n) : QString();
}

// The seven fields of a movements-file line. Quotes are honoured, so a
// reference may hold a comma; a line that does not give seven fields that way
// (an older installation wrote references with quotes in them as they were)
// is read by the older rule: quotes dropped, split at every comma.
QStringList movementFields(const QString &line)
{
    const QStringList quoted = StockFiles::splitFields(line);
    // An unquoted line with six commas counts as six empty fields in splitFields, so it goes on to
    // the older rule below.
    if (quoted.size() == 7)
        return quoted;
    QString plain = line;
    plain.remove(QLatin1Char('"'));
    return plain.split(QLatin1Char(','));
}

// What StockInOut::operator== compares (the material is the same for every
// movement of one read), as a hash key; empty for a movement that equals
// nothing (a quantity that is not a number).
QByteArray movementKey(const StockInOut &m)
{
    const double values[] = { m.stockIn(), m.stockOut(), m.waste(), m.balance() };
    QByteArray key;
    key.reserve(int(sizeof(qint64) + sizeof values));
    // Only the day goes into the key, since stock-file rows carry no time: a movement of 14:30 has
    // to match its row at midnight.
    const qint64 day = m.dateTime().date().toJulianDay();
    key.append(reinterpret_cast<const char *>(&day), sizeof day);
    for (double value : values) {
        if (std::isnan(value))
            return QByteArray();
        const double normal = value == 0.0 ? 0.0 : value; // -0 equals 0
        key.append(reinterpret_cast<const char *>(&normal), sizeof normal);
    }
    return key;
}

// Each movement of the movements file takes the place of the first equal
// movement of the stock file not yet taken; the others follow in file order.
QList<StockInOut> mergedMovements(QList<StockInOut> result, const QList<StockInOut> &fromFile)
{
    // Equal movements pair off one to one: stock rows A, A, B merged with file movements A, C, A
    // give A, A, B, C.
    QHash<QByteArray, QList<int>> open; // key -> untaken positions, first first
    for (int k = 0; k < result.size(); ++k) {
        const QByteArray key = movementKey(result.at(k));
        if (!key.isEmpty())
            open[key].append(k);
    }
    QList<StockInOut> unused;
    for (const StockInOut &movement : fromFile) {
        const QByteArray key = movementKey(movement);
        auto it = key.isEmpty() ? open.end() : open.find(key);
        if (it == open.end() || it->isEmpty()) {
            unused << movement;
            continue;
        }
        // The movements-file version wins because it has the price and the time of day, which a
        // stock-file row lacks. Replacing in place keeps the other positions in the hash right.
        result[it->takeFirst()] = movement;
    }
    result += unused;
    return result;
}

// Quantities are converted for the disk, while the price is passed on as it is.
StockInOut storedMovement(const StockInOut &m, const MeasureUnits *units)
{
    return StockInOut(m.materialId(), m.dateTime(), units->toStored(m.stockIn()),
                      units->toStored(m.stockOut()), m.price(), units->toStored(m.waste()),
                      units->toStored(m.balance()), withoutQuotes(m.reference()));
}

} // namespace

StockFiles::StockFiles(const QString &folder)
    : m_folder(folder)
{
}

QString StockFiles::filePath(const QString &folder, const QString &name)
{
    return findLegacyFile(joinPath(folder, name));
}

QString StockFiles::path(const QString &name) const
{
    return filePath(m_folder, name);
}

bool StockFiles::readText(const QString &path, QString *text)
{
    text->clear();
    FileContent content = readFile(path, MaxFileSize);
    if (!content.ok())
        return false;
    QByteArray &bytes = content.bytes;
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // Lines are later split at the newline alone, so a carriage return left in would end up in the
    // last field of a line.
    bytes.replace('\r', QByteArray());
    *text = QString::fromUtf8(bytes);
    return true;
}

// Commas outside quotes are counted until the next opening quote, then turned into empty fields.
// In "a","b",,"c" the single comma before b adds nothing and the two before c add one empty field,
// so the result is a, b, empty, c. Other characters outside quotes are skipped.
QStringList StockFiles::splitFields(const QString &text)
{
    QStringList fields;
    int commas = 0;
    const int length = text.size();
    int i = 0;
    while (i < length) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(',')) {
            ++commas;
            ++i;
            continue;
        }
        if (c != QLatin1Char('"')) {
            ++i;
            continue;
        }
        // A comma touching the quote is the separator of this field. When a line break stands
        // between them, every comma counted so far is an empty field; writeStockInfo relies on
        // this.
        int empty = commas;
        if (empty > 0 && text.at(i - 1) == QLatin1Char(','))
            --empty;
        for (int n = 0; n < empty; ++n)
            fields << QString();
        commas = 0;
        const int close = text.indexOf(QLatin1Char('"'), i + 1);
        // With no closing quote the rest of the text becomes the last field, commas and all.
        if (close < 0) {
            fields << text.mid(i + 1).trimmed();
            return fields;
        }
        fields << text.mid(i + 1, close - i - 1).trimmed();
        i = close + 1;
    }
    for (int n = 0; n < commas; ++n)
        fields << QString();
    return fields;
}

// A missing or short stock file is not a failure: the three prices are set to defaultPrice, the
// other values are not filled in from disk, and movements can still come from the movements file.
bool StockFiles::readStockInfo(qint64 id, StockInfo &info, QList<StockInOut> &movements,
                               double defaultPrice)
{
    const QString stockFile = path(QStringLiteral("STK%1.KVS").arg(id));
    QStringList fields;
    if (QFileInfo::exists(stockFile)) {
        QString text;
        if (readText(stockFile, &text))
            fields = splitFields(text);
        else
            Logger() << "KVFileDatabase::readStockInfo: Couldn't open file for reading: "
                     << stockFile;
    }

    // A full record has 18 fields: the 16 quoted ones and the two empty ones given by the commas
    // at the end of its line.
    if (fields.size() < 18) {
        info.setPriceLastPurchase(defaultPrice);
        info.setAveragePrice(defaultPrice);
        info.setPriceForCalculations(defaultPrice);
    } else {
        // Fields 0 and 1 are the name and the stock code; field 4, the available stock, is written
        // but not read back.
        info = StockInfo(number(fields.at(2)), number(fields.at(3)), number(fields.at(5)),
                         number(fields.at(6)), number(fields.at(7)), number(fields.at(8)),
                         number(fields.at(9)), fields.at(10), fields.at(11).toInt(),
                         fields.at(12).toInt(), fields.at(13), number(fields.at(14)),
                         number(fields.at(15)), fields.at(16));
    }

    QList<StockInOut> result;
    // Movement rows of six fields follow the record; a last row with fewer than six is left out.
    for (int g = 18; g + 6 <= fields.size(); g += 6) {
        bool blank = true;
        for (int n = g; n < g + 6 && blank; ++n)
            blank = fields.at(n).isEmpty();
        // These are the padding rows that writeStockInfo adds.
        if (blank)
            continue;
        const QDate date = QDate::fromString(fields.at(g), QStringLiteral("dd-MM-yyyy"));
        result << StockInOut(id, date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime(),
                             number(fields.at(g + 1)), number(fields.at(g + 2)), 0.0,
                             number(fields.at(g + 3)), number(fields.at(g + 4)), fields.at(g + 5));
    }

    const QString movementsFile = path(QStringLiteral("InOut%1.KVS").arg(id));
    if (QFileInfo::exists(movementsFile)) {
        QString text;
        if (!readText(movementsFile, &text)) {
            Logger() << "KVFileDatabase::readStockInfo: Couldn't open file for reading: "
                     << movementsFile;
            result.clear();
        } else {
            QList<StockInOut> fromFile;
            const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &line : lines) {
                const QStringList f = movementFields(line);
                fromFile << StockInOut(
                    id, QDateTime::fromString(field(f, 0), QStringLiteral("dd-MM-yyyy@hh:mm:ss")),
                    number(field(f, 1)), number(field(f, 2)), number(field(f, 3)),
                    number(field(f, 4)), number(field(f, 5)), field(f, 6));
            }
            // Merging comes before the unit conversion, so both sides are compared as the numbers
            // read from disk.
            result = mergedMovements(result, fromFile);
        }
    }

    const MeasureUnits *units = Singleton<MeasureUnits>::instance();
    for (StockInOut &movement : result) {
        movement.setStockIn(units->toDisplayed(movement.stockIn()));
        movement.setStockOut(units->toDisplayed(movement.stockOut()));
        movement.setBalance(units->toDisplayed(movement.balance()));
        movement.setWaste(units->toDisplayed(movement.waste()));
    }
    info.setActualStock(units->toDisplayed(info.actualStock()));
    info.setScheduledForUse(units->toDisplayed(info.scheduledForUse()));
    info.setMinimumStockLevel(units->toDisplayed(info.minimumStockLevel()));
    info.setMinimumStockUse(units->toDisplayed(info.minimumStockUse()));
    info.setOnOrder(units->toDisplayed(info.onOrder()));
    movements = result;
    return true;
}

bool StockFiles::writeStockInfo(qint64 id, const StockInfo &info,
                                const QList<StockInOut> &movements, const QString &name,
                                const QString &stockCode)
{
    const MeasureUnits *units = Singleton<MeasureUnits>::instance();

    QStringList head;
    // The order here fixes the indices readStockInfo uses: actual stock is field 2, minimum stock
    // use field 15.
    head << withoutQuotes(name) << withoutQuotes(stockCode)
         << generalNumber(units->toStored(info.actualStock()))
         << generalNumber(units->toStored(info.scheduledForUse()))
         << generalNumber(units->toStored(info.stockAvailable()))
         << generalNumber(units->toStored(info.onOrder()))
         << generalNumber(info.priceLastPurchase()) << generalNumber(info.averagePrice())
         << generalNumber(info.priceForCalculations())
         << generalNumber(units->toStored(info.minimumStockLevel()))
         << withoutQuotes(info.packingSizes()) << QString::number(info.storageLife())
         << QString::number(info.leadTime()) << withoutQuotes(info.accumulatedUse())
         << generalNumber(info.weighingAdjustment())
         << generalNumber(units->toStored(info.minimumStockUse()));
    QString stockText;
    for (int n = 0; n < head.size(); ++n) {
        if (n > 0)
            stockText += QLatin1Char(',');
        stockText += quoted(head.at(n));
    }
    // The line break keeps the second comma from touching the first quote of the next row, so
    // splitFields counts both as empty fields, 16 and 17. Without it only one would count and
    // every row would be read one field off.
    stockText += QStringLiteral(",,\n");

    QString movementsText;
    for (const StockInOut &movement : movements) {
        const StockInOut stored = storedMovement(movement, units);
        stockText += stored.toLine(true) + QLatin1Char('\n');
        movementsText += stored.toLine(false) + QLatin1Char('\n');
    }
    // Blank rows fill the stock file up to 200: 3 movements get 197 of them, 200 or more get none.
    for (int n = movements.size(); n < 200; ++n)
        stockText += QStringLiteral("\"\",\"\",\"\",\"\",\"\",\"\"\n");

    const QString stockFile = path(QStringLiteral("STK%1.KVS").arg(id));
    QString error;
    if (!AtomicFile::save(stockFile, stockText.toUtf8(), &error)) {
        Logger() << "KVFileDatabase::writeStockInfo: Couldn't open file for writing: " << stockFile;
        return false;
    }
    const QString movementsFile = path(QStringLiteral("InOut%1.KVS").arg(id));
    return AtomicFile::save(movementsFile, movementsText.toUtf8(), &error);
}

bool StockFiles::clearStock()
{
    // With an empty folder the backup would go to /Backup at the root, and QDir would list the
    // current working directory for deletion.
    if (m_folder.isEmpty())
        return false;
    // Nothing is deleted unless every file has a copy in the new generation.
    if (!rotateBackups({ m_folder }, m_folder + QStringLiteral("/Backup"), 10)) {
        Logger() << "KVFileDatabase::clearStock: the stock backup is incomplete, nothing deleted:"
                 << m_folder;
        return false;
    }
    // The name filters match whatever the case, read-only files are passed over, and the listing
    // does not go down into Backup.
    const QFileInfoList entries = QDir(m_folder).entryInfoList(
        { QStringLiteral("InOut*.KVS"), QStringLiteral("STK*.KVS") }, QDir::Files | QDir::Writable);
    for (const QFileInfo &entry : entries) {
        if (!QFile::remove(entry.absoluteFilePath()))
            Logger() << "Error removing file:" << entry.absoluteFilePath();
    }
    return true;
}
