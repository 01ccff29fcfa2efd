/*
 * Turns formulas into standalone archive files and builds formulas from archives, CSV exports and
 * the online account's JSON. An archive is tried first, and a file that is no zip, or a zip
 * without a formula entry, is read as CSV. On the way in, codes and line counts are checked before
 * material records are looked up or added, so a refused formula leaves the materials store as it
 * was. Lines are then tied to local materials where these can be found. Refusals are thrown as
 * exceptions, while a failed write is logged and returned as false.
 */
#include "FormulaArchive.h"

#include "CsvFile.h"
#include "IFormulasService.h"
#include "IRMService.h"
#include "KVFileFormulasService.h"
#include "Logger.h"
#include "PropertiesJson.h"
#include "ZipArchive.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QtDebug>

#include <stdexcept>

namespace {

// These names are matched exactly, and other entries of an archive are ignored.
const QString jsonEntry = QStringLiteral("formula.json");
const QString binaryEntry = QStringLiteral("formula");

[[noreturn]] void formulaNotFound(const QString &path)
{
    const QString text
        = QCoreApplication::translate("KVFileFormulasService", "Formula not found inside %1")
              .arg(path);
    throw std::runtime_error(text.toStdString());
}

// A code becomes a file name: one the store cannot file under is refused with
// an error, never replaced by another (that would file the formula under a
// code its sender does not know).
QString acceptedCode(const QString &code, const QString &source)
{
    if (code.isEmpty() || KVFileFormulasService::isValidCode(code))
        return code;
    Logger() << "Formula code refused:" << code << source;
    const QString text
        = QCoreApplication::translate("KVFileFormulasService", "Formula code refused: %1").arg(code);
    throw std::runtime_error(text.toStdString());
}

// Validate makes Qt check the structure before use; data that does not pass gives a null document
// and so an empty object. The call is deprecated in Qt, hence the warning switched off around it.
QJsonObject binaryJsonObject(const QByteArray &bytes)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument::fromBinaryData(bytes, QJsonDocument::Validate).object();
    QT_WARNING_POP
}

bool sameMaterial(const RawMaterial &a, const RawMaterial &b)
{
    if (a.guid != 0u && b.guid != 0u)
        return a.guid == b.guid;
    return qint64(a.Id) == qint64(b.Id);
}

// Archived materials still in the local database become the local records.
void reconcile(Formula &formula, IRMService *materials)
{
    if (!materials)
        return;
    // The lines are changed in a local list and assigned back at the end, so the formula takes
    // them in one step.
    QList<MaterialPair> lines = formula.Data;
    for (MaterialPair &line : lines) {
        RawMaterial m = line.material;
        // DbId holds the Id the material had where the archive was written. Private materials and
        // numbers above 99999 are not looked up and keep their archived record.
        if (int(m.DbId) <= 99999 && !m.Private) {
            const RawMaterial local = materials->materialById(int(m.DbId));
            if (local.isValid()) {
                const QString archivedName = m.Name;
                // An equal number alone does not prove it is the same material. The GUID is
                // therefore worked out again under the local name, so a material that was merely
                // renamed still matches, and one that differs otherwise does not.
                m.Name = local.Name.value();
                m.calculateGuid();
                if (sameMaterial(m, local))
                    line.material = local;
                else
                    m.Name = archivedName;
            }
        }
        // This caches whichever record the line ended up with, local or archived.
        materials->cacheMaterial(line.material);
    }
    formula.Data = lines;
}

// Opening the same path again gives the same number, so the formula keeps its Id. With nextNumber
// at 100000 the first path gets 100000 and a second one 100001, while reopening the first returns
// 100000 and uses up no number.
int archiveNumber(const QString &path, QHash<QString, int> &numbers, int &nextNumber)
{
    auto it = numbers.constFind(path);
    if (it != numbers.constEnd())
        return it.value();
    const int number = nextNumber++;
    numbers.insert(path, number);
    return number;
}

} // namespace

namespace FormulaArchive {

bool writeKvoFile(const Formula &formula, const QString &path)
{
    QList<MaterialPair> lines;
    const QList<MaterialPair> source = formula.Data;
    lines.reserve(source.size());
    for (const MaterialPair &line : source) {
        // The changes below go to a clone, as the original record may be in use elsewhere.
        RawMaterial copy = line.material.clone();
        copy.Private = line.material.Private.value();
        // The Id is kept in DbId because reconcile looks the material up by that field when the
        // archive is opened. The GUID is worked out after the fields are set.
        copy.DbId = int(qint64(line.material.Id));
        copy.calculateGuid();
        lines.append(MaterialPair(copy, line.amount));
    }

    Formula archived;
    archived.Id = -2;
    archived.Name = formula.Name.value();
    archived.Code = formula.Code.value();
    archived.Memo = formula.Memo.value();
    archived.Created = formula.Created.value();
    archived.Price = formula.Price.value();
    archived.Rating = formula.Rating.value();
    archived.Artical = formula.Artical.value();
    archived.Hidden = formula.Hidden.value();
    archived.Data = lines;
    archived.imported = formula.imported.value();
    // The formula's own Id survives here, since Id was set to a fixed -2 above.
    archived.DbId = formula.Id.value();
    archived.Exported = QDateTime::currentDateTime();

    const QByteArray json
        = QJsonDocument(propertiesToJson(archived.properties())).toJson(QJsonDocument::Indented);
    QString error;
    if (!ZipArchive::write(path, { { jsonEntry, json } }, &error)) {
        Logger() << "KVO error" << error << path;
        return false;
    }
    return true;
}

Formula readKvoFile(const QString &path, IRMService *materials, QHash<QString, int> &numbers,
                    int &nextNumber)
{
    const ZipArchive zip(path);
    // An unreadable zip gives an empty list, which leads to the CSV reader below just as an empty
    // archive does.
    const QList<ZipArchive::Entry> entries
        = zip.isValid() ? zip.entries() : QList<ZipArchive::Entry>();
    if (entries.isEmpty())
        return readCsvFormula(path, materials);

    Formula formula;
    bool found = false;
    for (const ZipArchive::Entry &entry : entries) {
        const bool binary = entry.name == binaryEntry;
        if (!binary && entry.name != jsonEntry)
            continue;
        found = true;
        QByteArray bytes;
        QString error;
        // An entry that is there but cannot be read ends in an exception. The CSV reader is not
        // tried, since the file has already proved to be an archive.
        if (!zip.read(entry.name, maxEntrySize, &bytes, &error)) {
            Logger() << "KVO error" << error << path;
            formulaNotFound(path);
        }
        const QJsonObject object
            = binary ? binaryJsonObject(bytes) : QJsonDocument::fromJson(bytes).object();
        // Every line becomes a material record: a formula of more lines than
        // any formula may have is refused before one is built.
        const int lines = object.value(QStringLiteral("Data")).toArray().size();
        if (lines > maxFormulaLines) {
            Logger() << "KVO error: a formula of" << lines << "lines refused" << path;
            formulaNotFound(path);
        }
        // Entries are applied to the same formula in archive order, so with both names present the
        // later one sets its fields over the earlier.
        propertiesFromJson(formula.properties(), object);
    }
    if (!found)
        return readCsvFormula(path, materials);

    // The code is checked before reconcile, which puts materials into the store's cache; a refused
    // code throws before that happens.
    formula.Code = acceptedCode(formula.Code, path);
    reconcile(formula, materials);
    // The Id read from the archive is replaced by the number of its path.
    formula.Id = archiveNumber(path, numbers, nextNumber);
    formula.imported = true;
    return formula;
}

Formula readCsvFormula(const QString &path, IRMService *materials)
{
    bool ok = false;
    const QList<QStringList> records = CsvFile::readToList(path, &ok);
    // The indexes used below rest on these limits: five records to reach the memo at index 4, and
    // three fields in the third record for the name at 1 and the code at 2.
    if (!ok || records.size() > maxCsvRecords || records.size() < 5 || records.at(2).size() < 3
        || records.at(4).isEmpty())
        formulaNotFound(path);

    Formula formula(records.at(2).at(1), acceptedCode(records.at(2).at(2), path));
    formula.Memo = records.at(4).at(0);

    QList<MaterialPair> lines;
    for (const QStringList &record : records) {
        // Material lines are told from the rest by their ten fields. Of those, a record with a
        // non-numeric or non-positive Id or an unreadable amount, such as a row of column titles,
        // is passed over.
        if (record.size() != 10)
            continue;
        bool idOk = false;
        bool amountOk = false;
        const qint64 id = record.at(0).toLongLong(&idOk, 10);
        const double amount = record.at(4).toDouble(&amountOk);
        if (!idOk || !amountOk || id <= 0)
            continue;

        RawMaterial material;
        // Without a store every line is built from the record's own fields further down.
        if (materials) {
            material = materials->materialById(id);
            if (!material.isValid()) {
                // The export writes the stock reference with its '*' mark.
                QString stockRef = record.at(1);
                stockRef.remove(QLatin1Char('*'));
                material = materials->materialForSku(stockRef);
            }
        }
        if (!material.isValid()) {
            material = RawMaterial();
            material.Name = record.at(3);
            material.Id = id;
            material.Position = -1;
            material.Impact = record.at(6).toInt();
            material.ClassHr = record.at(7).toDouble();
            material.Class = Odosets::fromString(record.at(8), true);
            material.CLass2 = record.at(2);
            material.StockRef6 = record.at(1);
        }
        lines.append(MaterialPair(material, amount));
    }
    // A file in which no record qualified counts as holding no formula, instead of opening as an
    // empty one.
    if (lines.isEmpty())
        formulaNotFound(path);
    formula.Data = lines;
    formula.imported = true;
    return formula;
}

Formula formulaFromJson(const QJsonObject &object, IFormulasService &formulas,
                        IRMService *materials)
{
    const QString code = acceptedCode(object.value(QStringLiteral("formulaId")).toString(),
                                      QStringLiteral("online formula"));
    // An empty code is not looked up, and the formula then has Id -1.
    const qint64 entryId = code.isEmpty() ? -1 : qint64(formulas.formular(code).Id);

    Formula formula(object.value(QStringLiteral("formulaName")).toString(), code);
    formula.Memo = object.value(QStringLiteral("formulaMemo")).toString();
    formula.Id = entryId;

    const QJsonArray items = object.value(QStringLiteral("formulaData"))
                                 .toObject()
                                 .value(QStringLiteral("items"))
                                 .toArray();
    // This has to come before the loop, because an unknown SKU there saves a new material to the
    // store.
    if (items.size() > maxFormulaLines) {
        Logger() << "Online formula refused, it has" << items.size() << "lines:" << code;
        formulaNotFound(QStringLiteral("online formula"));
    }
    QList<MaterialPair> lines;
    for (const QJsonValue &item : items) {
        const QJsonObject line = item.toObject();
        const QString sku = line.value(QStringLiteral("sku")).toString();
        const QString name = line.value(QStringLiteral("name")).toString();
        RawMaterial material;
        if (sku.isEmpty()) {
            qWarning() << "Raw material without SKU: " << line;
            material.Name = name;
        } else if (materials) {
            material = materials->materialForSku(sku);
            // An Id below 1 means the store has no material for this SKU.
            if (qint64(material.Id) < 1) {
                qWarning() << "Raw material not found: " << line;
                RawMaterial added;
                added.Name = name;
                added.SKU = sku;
                added.StockRef6 = sku;
                if (materials->saveMaterial(added, false))
                    Logger() << "Raw material added from the online formula:" << name << sku
                             << qint64(added.Id);
                else
                    Logger() << "Raw material from the online formula not saved:" << name << sku;
                // The line keeps the new material even when saving failed, so its name, SKU and
                // amount are not lost from the formula.
                material = added;
            }
        } else {
            material.Name = name;
            material.SKU = sku;
            material.StockRef6 = sku;
        }
        // A missing or non-numeric quantity becomes 0 and the line stays.
        lines.append(MaterialPair(material, line.value(QStringLiteral("qtn")).toDouble(0.0)));
    }
    formula.Data = lines;
    return formula;
}

Formula formulaById(IFormulasService &formulas, const QList<Formular> &entries, qint64 id)
{
    for (const Formular &entry : entries) {
        if (qint64(entry.Id) != id)
            continue;
        // The formula file is read just for the matching entry, so a search over a long list costs
        // one read at most.
        Formula formula(new FormulaData(formulas.formulaData(entry.Code)), entry);
        // The name is taken from the index entry, whatever the formula's data holds.
        formula.Name = entry.Name.value();
        return formula;
    }
    return Formula();
}

} // namespace FormulaArchive
