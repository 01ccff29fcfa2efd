#include "KVFileDatabase.h"

#include "AtomicFile.h"
#include "Currency.h"
#include "FileUtils.h"
#include "FormulaData.h"
#include "LegacyFiles.h"
#include "Logger.h"
#include "MaterialSource.h"
#include "MeasureUnits.h"
#include "Singleton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString GodVariables = QStringLiteral("GODVariables");
const QString GodSynonyms = QStringLiteral("GODSynonyms");
const QString UsedUnits = QStringLiteral("UsedUnits");

bool isWizardGroup(const QString &name)
{
    return name.compare(GodVariables, Qt::CaseInsensitive) == 0
        || name.compare(GodSynonyms, Qt::CaseInsensitive) == 0;
}

// A definition is one group of the definitions file. A name the settings
// object would not keep as one group name (a separator in it makes a path of
// groups, an empty one is the whole file) or one of the wizard's own groups
// would write or remove other groups than the definition's.
bool isDefinitionName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !isWizardGroup(name);
}

bool acceptedDefinitionName(const QString &name, const char *operation)
{
    if (isDefinitionName(name))
        return true;
    Logger() << QStringLiteral("%1: refused definition name").arg(QLatin1String(operation))
             << name;
    return false;
}

// Coefficients of usable units lie well within this range; anything beyond it
// (or not a number) would turn every converted quantity into 0, infinity or
// garbage.
constexpr double minCoefficient = 1e-9;
constexpr double maxCoefficient = 1e9;

// The text of a file decoded as UTF-8 up to its first NUL byte, without
// carriage returns.
QString readText(QFile &file)
{
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    bytes.replace('\r', QByteArray());
    return QString::fromUtf8(bytes);
}

double number(const QString &text)
{
    return text.toDouble();
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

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
    const QStringList quoted = KVFileDatabase::splitStockFields(line);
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
        result[it->takeFirst()] = movement;
    }
    result += unused;
    return result;
}

StockInOut storedMovement(const StockInOut &m, const MeasureUnits *units)
{
    return StockInOut(m.materialId(), m.dateTime(), units->toStored(m.stockIn()),
                      units->toStored(m.stockOut()), m.price(), units->toStored(m.waste()),
                      units->toStored(m.balance()), withoutQuotes(m.reference()));
}

MeasureUnits *unitsOr(MeasureUnits *units)
{
    return units ? units : Singleton<MeasureUnits>::instance();
}

Currency *currencyOr(Currency *currency)
{
    return currency ? currency : Singleton<Currency>::instance();
}

} // namespace

KVFileDatabase::KVFileDatabase(const QString &godIni, const QString &stockDir,
                               const QString &measureUnitsIni, const QString &currencySettingsIni)
    : m_godIni(godIni)
    , m_stockDir(stockDir)
    , m_stockFileName(QStringLiteral("STOCKUSE.DAT"))
    , m_measureUnitsIni(measureUnitsIni)
    , m_currencySettingsIni(currencySettingsIni)
{
}

void KVFileDatabase::setStockFileName(QString stockFileName)
{
    m_stockFileName = stockFileName;
}

void KVFileDatabase::setStockDir(QString stockDir)
{
    m_stockDir = stockDir;
}

void KVFileDatabase::setMeasureUnitsFile(QString measureUnitsIni)
{
    m_measureUnitsIni = measureUnitsIni;
    readMeasureUnits(Singleton<MeasureUnits>::instance());
}

void KVFileDatabase::setCurrencyFile(QString currencySettingsIni)
{
    m_currencySettingsIni = currencySettingsIni;
}

void KVFileDatabase::setDirectory(QString directory)
{
    m_directory = directory;
}

// ---------------------------------------------------------------------------
// Odour-design definitions

QStringList KVFileDatabase::godDefinitionNames()
{
    const QSettings settings(findLegacyFile(m_godIni), QSettings::IniFormat);
    QStringList names = settings.childGroups();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &name) { return !isDefinitionName(name); }),
                names.end());
    return names;
}

Odosets KVFileDatabase::readGodDefinition(const QString &name)
{
    Odosets weights;
    if (!isDefinitionName(name))
        return weights;
    QSettings settings(findLegacyFile(m_godIni), QSettings::IniFormat);
    settings.beginGroup(name);
    const QStringList keys = settings.childKeys();
    for (const QString &key : keys) {
        if (key.isEmpty())
            continue;
        const QChar letter = key.at(0);
        if (letter.unicode() > 255 || letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
            continue;
        weights[letter.toLatin1() - 'A'] = settings.value(key).toString().toDouble();
    }
    return weights;
}

bool KVFileDatabase::saveGodDefinition(const QString &name, const Odosets &weights)
{
    if (!acceptedDefinitionName(name, "saveGodDefinition"))
        return false;
    QSettings settings(findLegacyFile(m_godIni), QSettings::IniFormat);
    settings.beginGroup(name);
    for (int i = 0; i < Odosets::count(); ++i) {
        const QString key(QLatin1Char(char('A' + i)));
        if (weights[i] == 0.0)
            settings.remove(key);
        else
            settings.setValue(key, weights[i]);
    }
    return true;
}

bool KVFileDatabase::removeGodDefinition(const QString &name)
{
    if (!acceptedDefinitionName(name, "removeGodDefinition"))
        return false;
    QSettings settings(findLegacyFile(m_godIni), QSettings::IniFormat);
    settings.beginGroup(name);
    settings.remove(QString());
    return true;
}

// ---------------------------------------------------------------------------
// Units and currency

bool KVFileDatabase::readMeasureUnits(MeasureUnits *units)
{
    units = unitsOr(units);
    units->clear();
    {
        QSettings settings(findLegacyFile(m_measureUnitsIni), QSettings::IniFormat);
        const QStringList groups = settings.childGroups();
        for (const QString &group : groups) {
            if (group.trimmed().isEmpty() || group.contains(UsedUnits, Qt::CaseInsensitive))
                continue;
            settings.beginGroup(group);
            const QString type = settings.value(QStringLiteral("Type")).toString();
            const QString abbreviation = settings.value(QStringLiteral("Abbreviation")).toString();
            const double coefficient = settings.contains(QStringLiteral("Coefficient"))
                ? settings.value(QStringLiteral("Coefficient")).toString().toDouble()
                : 1.0;
            settings.endGroup();
            // 0 (or a text that is no number) marks an unusable unit, which is
            // kept; a coefficient that would break conversions is not.
            if (coefficient != 0.0
                && !(std::isfinite(coefficient) && coefficient >= minCoefficient
                     && coefficient <= maxCoefficient)) {
                Logger() << "readMeasureUnits: unit ignored, its coefficient is unusable:" << group
                         << settings.value(group + QStringLiteral("/Coefficient")).toString();
                continue;
            }
            units->addUnit(abbreviation, group, coefficient, type);
        }
        settings.beginGroup(UsedUnits);
        units->setDisplayedUnit(
            settings.value(QStringLiteral("Displayed"), QStringLiteral("g")).toString());
        units->setStoredUnit(
            settings.value(QStringLiteral("Stored"), QStringLiteral("g")).toString());
        settings.endGroup();
    }

    if (units->validUnitCount() == 0) {
        units->clear();
        units->addUnit(QStringLiteral("g"), QStringLiteral("grams"), 1.0, QStringLiteral("weight"));
        units->addUnit(QStringLiteral("kg"), QStringLiteral("kilograms"), 1000.0,
                       QStringLiteral("weight"));
        units->addUnit(QStringLiteral("lb"), QStringLiteral("pounds"), 453.6,
                       QStringLiteral("weight"));
        units->addUnit(QStringLiteral("oz"), QStringLiteral("ounces"), 28.35,
                       QStringLiteral("weight"));
        units->addUnit(QStringLiteral("l"), QStringLiteral("liters"), 1000.0,
                       QStringLiteral("volume"));
        units->addUnit(QStringLiteral("ml"), QStringLiteral("milliliters"), 1.0,
                       QStringLiteral("volume"));
        units->addUnit(QStringLiteral("cc"), QStringLiteral("cubic centimeters"), 1.0,
                       QStringLiteral("volume"));
        units->setDisplayedUnit(QStringLiteral("g"));
        units->setStoredUnit(QStringLiteral("g"));
        writeMeasureUnits(units);
    }
    return true;
}

bool KVFileDatabase::writeMeasureUnits(MeasureUnits *units)
{
    units = unitsOr(units);
    QSettings settings(findLegacyFile(m_measureUnitsIni), QSettings::IniFormat);
    settings.clear();
    const QList<MeasureUnit> table = units->units();
    for (const MeasureUnit &unit : table) {
        settings.beginGroup(unit.name());
        settings.setValue(QStringLiteral("Abbreviation"), unit.abbreviation());
        settings.setValue(QStringLiteral("Coefficient"), unit.coefficient());
        settings.setValue(QStringLiteral("Type"), unit.type());
        settings.endGroup();
    }
    settings.beginGroup(UsedUnits);
    settings.setValue(QStringLiteral("Stored"), units->storedUnit().abbreviation());
    settings.setValue(QStringLiteral("Displayed"), units->displayedUnit().abbreviation());
    settings.endGroup();
    return true;
}

bool KVFileDatabase::readCurrencySettings(Currency *currency)
{
    currency = currencyOr(currency);
    const QSettings settings(findLegacyFile(m_currencySettingsIni), QSettings::IniFormat);
    currency->setStoredSign(
        settings.value(QStringLiteral("StoredCurrencySign"), QStringLiteral("$")).toString());
    currency->setDisplayedSign(
        settings.value(QStringLiteral("DisplayedCurrencySign"), QStringLiteral("$")).toString());
    // Currency takes a rate that is not a positive number as 1.
    currency->setExchangeRate(
        settings.value(QStringLiteral("ExchangeRate"), 1).toString().toDouble());
    return true;
}

bool KVFileDatabase::writeCurrencySettings(Currency *currency)
{
    currency = currencyOr(currency);
    QSettings settings(findLegacyFile(m_currencySettingsIni), QSettings::IniFormat);
    settings.setValue(QStringLiteral("StoredCurrencySign"), currency->storedSign());
    settings.setValue(QStringLiteral("DisplayedCurrencySign"), currency->displayedSign());
    settings.setValue(QStringLiteral("ExchangeRate"), currency->exchangeRate());
    return true;
}

// ---------------------------------------------------------------------------
// Stock files

QString KVFileDatabase::stockPath(const QString &name) const
{
    return findLegacyFile(m_stockDir + QLatin1Char('/') + name);
}

QStringList KVFileDatabase::splitStockFields(const QString &text)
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
        int empty = commas;
        if (empty > 0 && text.at(i - 1) == QLatin1Char(','))
            --empty;
        for (int n = 0; n < empty; ++n)
            fields << QString();
        commas = 0;
        const int close = text.indexOf(QLatin1Char('"'), i + 1);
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

bool KVFileDatabase::readStockInfo(qint64 id, StockInfo &info, QList<StockInOut> &movements,
                                   double defaultPrice)
{
    const QString stockFile = stockPath(QStringLiteral("STK%1.KVS").arg(id));
    QStringList fields;
    if (QFileInfo::exists(stockFile)) {
        QFile file(stockFile);
        if (file.open(QIODevice::ReadOnly))
            fields = splitStockFields(readText(file));
        else
            Logger() << "KVFileDatabase::readStockInfo: Couldn't open file for reading: "
                     << stockFile;
    }

    if (fields.size() < 18) {
        info.setPriceLastPurchase(defaultPrice);
        info.setAveragePrice(defaultPrice);
        info.setPriceForCalculations(defaultPrice);
    } else {
        info = StockInfo(number(fields.at(2)), number(fields.at(3)), number(fields.at(5)),
                         number(fields.at(6)), number(fields.at(7)), number(fields.at(8)),
                         number(fields.at(9)), fields.at(10), fields.at(11).toInt(),
                         fields.at(12).toInt(), fields.at(13), number(fields.at(14)),
                         number(fields.at(15)), fields.at(16));
    }

    QList<StockInOut> result;
    for (int g = 18; g + 6 <= fields.size(); g += 6) {
        bool blank = true;
        for (int n = g; n < g + 6 && blank; ++n)
            blank = fields.at(n).isEmpty();
        if (blank)
            continue;
        const QDate date = QDate::fromString(fields.at(g), QStringLiteral("dd-MM-yyyy"));
        result << StockInOut(id, date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime(),
                             number(fields.at(g + 1)), number(fields.at(g + 2)), 0.0,
                             number(fields.at(g + 3)), number(fields.at(g + 4)), fields.at(g + 5));
    }

    const QString movementsFile = stockPath(QStringLiteral("InOut%1.KVS").arg(id));
    if (QFileInfo::exists(movementsFile)) {
        QFile file(movementsFile);
        if (!file.open(QIODevice::ReadOnly)) {
            Logger() << "KVFileDatabase::readStockInfo: Couldn't open file for reading: "
                     << movementsFile;
            result.clear();
        } else {
            QList<StockInOut> fromFile;
            const QStringList lines = readText(file).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &line : lines) {
                const QStringList f = movementFields(line);
                fromFile << StockInOut(
                    id, QDateTime::fromString(field(f, 0), QStringLiteral("dd-MM-yyyy@hh:mm:ss")),
                    number(field(f, 1)), number(field(f, 2)), number(field(f, 3)),
                    number(field(f, 4)), number(field(f, 5)), field(f, 6));
            }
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

bool KVFileDatabase::writeStockInfo(qint64 id, const StockInfo &info,
                                    const QList<StockInOut> &movements, const QString &name,
                                    const QString &stockCode)
{
    const MeasureUnits *units = Singleton<MeasureUnits>::instance();

    QStringList head;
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
    stockText += QStringLiteral(",,\n");

    QString movementsText;
    for (const StockInOut &movement : movements) {
        const StockInOut stored = storedMovement(movement, units);
        stockText += stored.toLine(true) + QLatin1Char('\n');
        movementsText += stored.toLine(false) + QLatin1Char('\n');
    }
    for (int n = movements.size(); n < 200; ++n)
        stockText += QStringLiteral("\"\",\"\",\"\",\"\",\"\",\"\"\n");

    const QString stockFile = stockPath(QStringLiteral("STK%1.KVS").arg(id));
    QString error;
    if (!AtomicFile::save(stockFile, stockText.toUtf8(), &error)) {
        Logger() << "KVFileDatabase::writeStockInfo: Couldn't open file for writing: " << stockFile;
        return false;
    }
    const QString movementsFile = stockPath(QStringLiteral("InOut%1.KVS").arg(id));
    return AtomicFile::save(movementsFile, movementsText.toUtf8(), &error);
}

bool KVFileDatabase::clearStock()
{
    if (m_stockDir.isEmpty())
        return false;
    // Nothing is deleted unless every file has a copy in the new generation.
    if (!rotateBackups({ m_stockDir }, m_stockDir + QStringLiteral("/Backup"), 10)) {
        Logger() << "KVFileDatabase::clearStock: the stock backup is incomplete, nothing deleted:"
                 << m_stockDir;
        return false;
    }
    const QFileInfoList entries
        = QDir(m_stockDir)
              .entryInfoList({ QStringLiteral("InOut*.KVS"), QStringLiteral("STK*.KVS") },
                             QDir::Files | QDir::Writable);
    for (const QFileInfo &entry : entries) {
        if (!QFile::remove(entry.absoluteFilePath()))
            Logger() << "Error removing file:" << entry.absoluteFilePath();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Stock-formulas log

QList<StockFormula> KVFileDatabase::readStockFormulas()
{
    m_stockFormulas.clear();
    const QString path = stockPath(m_stockFileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Logger() << "KVFileDatabase - couldn't open" << path;
        return m_stockFormulas;
    }
    const QStringList lines = readText(file).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The formulas look their materials up when they are first asked for.
    // One record per material, however many formulas name it: a material the
    // look-up does not know is one placeholder of that Id.
    const auto materials = std::make_shared<QHash<qint64, RawMaterial>>();
    const StockFormula::MaterialLookup lookup = [materials](qint64 id) {
        auto it = materials->find(id);
        if (it == materials->end()) {
            RawMaterial material = materialFromSource(id);
            if (!material.isValid() && qint64(material.Id) != id) {
                RawMaterial placeholder;
                placeholder.Id = id;
                material = placeholder;
            }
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
        formula.setNumber(++number);
        m_stockFormulas.append(formula);
    }
    return m_stockFormulas;
}

bool KVFileDatabase::writeStockFormulas()
{
    QByteArray bytes;
    for (const StockFormula &formula : qAsConst(m_stockFormulas))
        bytes += formula.toLine().toUtf8() + '\n';
    return AtomicFile::save(stockPath(m_stockFileName), bytes);
}

StockFormula *KVFileDatabase::cachedFormula(const StockFormula &formula)
{
    for (StockFormula &cached : m_stockFormulas) {
        if (cached.isSharedWith(formula))
            return &cached;
    }
    for (StockFormula &cached : m_stockFormulas) {
        if (cached.number() == formula.number())
            return &cached;
    }
    return nullptr;
}

QList<MaterialPair> KVFileDatabase::stockFormulaMaterials(const StockFormula &formula)
{
    return formula.materials();
}

bool KVFileDatabase::markStockFormulaDeducted(const StockFormula &formula)
{
    return markStockFormula(formula, [](StockFormula &f) { f.setDeducted(true); });
}

bool KVFileDatabase::markStockFormulaCanceled(const StockFormula &formula, const QString &note)
{
    return markStockFormula(formula, [&note](StockFormula &f) {
        f.setCanceled(true);
        f.setNote(note);
    });
}

bool KVFileDatabase::markStockFormula(const StockFormula &formula,
                                      const std::function<void(StockFormula &)> &mark)
{
    StockFormula *cached = cachedFormula(formula);
    if (!cached)
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    StockFormula passed = formula; // a handle on the caller's block
    for (StockFormula *f : { cached, &passed }) {
        mark(*f);
        f->setDoneTime(now);
    }
    return writeStockFormulas();
}

bool KVFileDatabase::addStockFormula(const StockFormula &formula)
{
    StockFormula added = formula; // shares the caller's block, which gets the number
    added.setNumber(m_stockFormulas.size() + 1);
    m_stockFormulas.append(added);
    return writeStockFormulas();
}
