/*
 * Merges the rows of two CSV files into the materials of a store. mergeCatalog() opens a save
 * batch, runs catalogPass() and then materialsPass(), and commits the batch; the order matters,
 * because the first pass changes matched materials only in memory and the second saves those its
 * own rows match. Both passes find a material by stock number, skip one marked as modified, and
 * stop at the first row whose cell count differs from the header's. The apply functions leave a
 * field as it was when its cell is empty or its column absent, except for the profile, which is
 * rebuilt from zeros.
 */
#include "CatalogMerge.h"

#include "CsvFile.h"
#include "IRMService.h"
#include "RawMaterial.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <functional>
#include <vector>

namespace {

// --- cell rules ------------------------------------------------------------

// Every "NULL" removed, then trimmed.
QString cleaned(const QString &cell)
{
    QString text = cell;
    text.remove(QLatin1String("NULL"));
    return text.trimmed();
}

// A cell that is empty or holds just "NULL" keeps the field's value, so the merge can fill or
// replace a text but not clear it.
void applyText(Property<QString> &field, const QString &cell)
{
    const QString text = cleaned(cell);
    if (!text.isEmpty())
        field = text;
}

// Parses with a point as the decimal sign whatever the system's locale: "1.5" is stored, while
// "1,5" sets nothing and logs a warning. An empty cell is skipped without a warning.
void applyNumber(Property<double> &field, const QString &cell)
{
    const QString text = cleaned(cell);
    if (text.isEmpty())
        return;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok) {
        field = value;
    } else {
        QString raw = cell;
        raw.remove(QLatin1String("NULL"));
        qWarning() << "couln't convert to double" << raw;
    }
}

// Returns false for an empty cell and for text that is not a whole decimal number, such as "3.5".
// Check the result before using *value: it is untouched for an empty cell and 0 after a failed
// parse.
bool readInteger(const QString &cell, qint64 *value)
{
    const QString text = cleaned(cell);
    if (text.isEmpty())
        return false;
    bool ok = false;
    *value = text.toLongLong(&ok, 10);
    return ok;
}

// Keeps the low 16 bits, so a number outside the range of short wraps round and is not rejected:
// 40000 becomes -25536 and 65537 becomes 1, while -1 stays -1.
short low16(qint64 value)
{
    return static_cast<short>(static_cast<quint16>(value & 0xFFFF));
}

void applyShort(Property<short> &field, const QString &cell)
{
    qint64 value = 0;
    if (readInteger(cell, &value))
        field = low16(value);
}

// Stores just the first character of the cleaned cell, by its Latin-1 code: "Yes" gives 'Y'. A
// character with a code of 256 or more, such as the euro sign (8364), does not fit and is stored
// as 0.
void applyChar(Property<char> &field, const QString &cell)
{
    const QString text = cleaned(cell);
    if (text.isEmpty())
        return;
    const ushort code = text.at(0).unicode();
    field = static_cast<char>(code < 256 ? code : 0);
}

// The Id cell: no cleaning, 0 when it is not a number.
qint64 readId(const QString &cell)
{
    bool ok = false;
    const qint64 id = cell.toLongLong(&ok, 10);
    return ok ? id : 0;
}

// Elements of a score list: a non-zero integer cell sets the element.
void applyScores(Property<QVector<short>> &field, const QStringList &row,
                 const QVector<int> &columns)
{
    // Works on a copy and assigns it back once, so a row without scores leaves the property
    // unassigned.
    QVector<short> scores = field;
    bool changed = false;
    // The shorter list ends the loop: the stored list is never lengthened, and columns beyond its
    // size are ignored. With 21 columns and a list of 10 elements, the first 10 columns are used.
    for (int k = 0; k < columns.size() && k < scores.size(); ++k) {
        qint64 value = 0;
        // An absent column has index -1 and is ruled out before the row is read. A 0 in the file
        // counts as no score, so it cannot reset an element that is already set.
        if (columns[k] >= 0 && readInteger(row.value(columns[k]), &value) && value != 0) {
            scores[k] = low16(value);
            changed = true;
        }
    }
    if (changed)
        field = scores;
}

// Same scheme as applyScores(), with texts: an empty cell keeps the remark at its position, and
// the list keeps its length.
void applyRemarks(Property<QVector<QString>> &field, const QStringList &row,
                  const QVector<int> &columns)
{
    QVector<QString> remarks = field;
    bool changed = false;
    for (int k = 0; k < columns.size() && k < remarks.size(); ++k) {
        if (columns[k] < 0)
            continue;
        const QString text = cleaned(row.value(columns[k]));
        if (!text.isEmpty()) {
            remarks[k] = text;
            changed = true;
        }
    }
    if (changed)
        field = remarks;
}

// The profile is always replaced: classes without a non-zero integer become 0.
void applyProfile(Property<Odosets> &field, const QStringList &row, const QVector<int> &columns)
{
    // Starts from zeros and not from the material's present profile, so a class whose column is
    // missing or whose cell is empty loses its old value. A row with 5 in the first class and
    // nothing else gives 5, 0, 0 and so on.
    QVector<double> values(Odosets::count(), 0.0);
    for (int k = 0; k < columns.size() && k < values.size(); ++k) {
        qint64 value = 0;
        if (columns[k] >= 0 && readInteger(row.value(columns[k]), &value) && value != 0)
            values[k] = double(value);
    }
    field = Odosets(values);
}

// --- the materials table's columns -----------------------------------------

using CellSetter = std::function<void(RawMaterial &, const QString &)>;

struct MaterialsColumn
{
    const char *name;
    CellSetter apply;
};

// Each of these macros expands to one braced MaterialsColumn. The field is a member name of
// RawMaterial, so a misspelt one fails to compile, whereas a misspelt column string just matches
// no header.
#define TEXT_COLUMN(column, field)                                                                 \
    {                                                                                              \
        column, [](RawMaterial &m, const QString &c) { applyText(m.field, c); }                    \
    }
#define NUMBER_COLUMN(column, field)                                                               \
    {                                                                                              \
        column, [](RawMaterial &m, const QString &c) { applyNumber(m.field, c); }                  \
    }
#define SHORT_COLUMN(column, field)                                                                \
    {                                                                                              \
        column, [](RawMaterial &m, const QString &c) { applyShort(m.field, c); }                   \
    }
#define CHAR_COLUMN(column, field)                                                                 \
    {                                                                                              \
        column, [](RawMaterial &m, const QString &c) { applyChar(m.field, c); }                    \
    }

// The columns that fill a field of every matched material, in file-table
// order ("References" before "Refer", so a non-empty "Refer" wins). The
// numbered columns are applied apart.
const std::vector<MaterialsColumn> &materialsColumns()
{
    // Built at the first call and kept until the program ends; materialsPass() holds pointers into
    // its elements, which stay valid because the list is const.
    static const std::vector<MaterialsColumn> columns = {
        TEXT_COLUMN("Synonym", Synonyms),
        TEXT_COLUMN("Class2", CLass2),
        NUMBER_COLUMN("Impact", Impact),
        NUMBER_COLUMN("ClassHr", ClassHr),
        NUMBER_COLUMN("limitFra", LimitFra),
        TEXT_COLUMN("Supplier", Suppliers),
        TEXT_COLUMN("Perfume_Uses", PerfumeUses),
        TEXT_COLUMN("Flavour_Uses", FlavourUses),
        TEXT_COLUMN("Classification", ClassSubClass),
        NUMBER_COLUMN("DoseFraMin", DoseFraMin),
        NUMBER_COLUMN("ClassFra", ClassFra),
        NUMBER_COLUMN("DoseFraMax", DoseFraMax),
        TEXT_COLUMN("RemarksFile", RemarksFile),
        TEXT_COLUMN("UniqueRef", UniqueRef),
        SHORT_COLUMN("DcCode", DcCode),
        CHAR_COLUMN("OrderNo", ProductionOrder),
        TEXT_COLUMN("BriefDescription", BriefDescription),
        TEXT_COLUMN("ClassFunction", ClassFunction),
        NUMBER_COLUMN("ClassVap", ClassVap),
        TEXT_COLUMN("Contains", Contains),
        TEXT_COLUMN("References", Refer),
        TEXT_COLUMN("Occurs_In", OccursIn),
        TEXT_COLUMN("Blends_Well_With", BlendsWith),
        TEXT_COLUMN("Therapy", TherapyUses),
        TEXT_COLUMN("Therapy_Safety", TherapySafety),
        TEXT_COLUMN("Therapy_Actions", TherapyActions),
        TEXT_COLUMN("Therapy_Notes", TherapyNotes),
        TEXT_COLUMN("T_N", T_N),
        NUMBER_COLUMN("Hour", Hour),
        TEXT_COLUMN("Heat", Heat),
        TEXT_COLUMN("DisColour", DisColour),
        NUMBER_COLUMN("pHMin", pHMin),
        NUMBER_COLUMN("pHMax", pHMax),
        NUMBER_COLUMN("DoseFlaMax", DoseFlaMax),
        NUMBER_COLUMN("DoseFlaMin", DoseFlaMin),
        NUMBER_COLUMN("ClassFla", ClassFla),
        TEXT_COLUMN("State", State),
        TEXT_COLUMN("MolFormula", MolFormula),
        NUMBER_COLUMN("MW", MW),
        NUMBER_COLUMN("SG", SG),
        NUMBER_COLUMN("SGMax", SGMax),
        NUMBER_COLUMN("RI", RI),
        NUMBER_COLUMN("RIMax", RIMax),
        NUMBER_COLUMN("Rotat", Rotat),
        NUMBER_COLUMN("RotatMax", RotatMax),
        NUMBER_COLUMN("FP", FP),
        NUMBER_COLUMN("FPMax", FPMax),
        NUMBER_COLUMN("MP", MP),
        NUMBER_COLUMN("MPMax", MPMax),
        NUMBER_COLUMN("BP", BP),
        NUMBER_COLUMN("BPMax", BPMax),
        NUMBER_COLUMN("SolWater", SolWater),
        NUMBER_COLUMN("SolEtOH", SolEtOH),
        NUMBER_COLUMN("SolPG", SolPG),
        NUMBER_COLUMN("SolFixOil", SolFixOil),
        NUMBER_COLUMN("SolDPG", SolDPG),
        NUMBER_COLUMN("SolBB", SolBB),
        NUMBER_COLUMN("SolBA", SolBA),
        NUMBER_COLUMN("SolDEP", SolDEP),
        TEXT_COLUMN("CasNo", CasNo),
        TEXT_COLUMN("Tarif", Tarif),
        TEXT_COLUMN("NaTid", NaTid),
        TEXT_COLUMN("IFRA", IFRA),
        CHAR_COLUMN("RIFM", RIFM),
        TEXT_COLUMN("CoE", CoE),
        CHAR_COLUMN("EEC", EEC),
        TEXT_COLUMN("FDA", FDA),
        TEXT_COLUMN("FEMA", FEMA),
        CHAR_COLUMN("FCC", FCC),
        CHAR_COLUMN("SafetyFlagEx1", SafetyFlagEx1),
        CHAR_COLUMN("SafetyFlagEx2", SafetyFlagEx2),
        CHAR_COLUMN("SafetyFlagEx3", SafetyFlagEx3),
        TEXT_COLUMN("Safty", Safty),
        NUMBER_COLUMN("RtPolar1", RtPolar1),
        NUMBER_COLUMN("RtPolar2", RtPolar2),
        NUMBER_COLUMN("RtPolar3", RtPolar3),
        NUMBER_COLUMN("RtPolar4", RtPolar4),
        NUMBER_COLUMN("RtNonPolar1", RtNonPolar1),
        NUMBER_COLUMN("RtNonPolar2", RtNonPolar2),
        NUMBER_COLUMN("RtNonPolar3", RtNonPolar3),
        NUMBER_COLUMN("RtNonPolar4", RtNonPolar4),
        SHORT_COLUMN("Ms1", Ms1),
        SHORT_COLUMN("Ms2", Ms2),
        SHORT_COLUMN("Ms3", Ms3),
        SHORT_COLUMN("Ms4", Ms4),
        SHORT_COLUMN("Ms5", Ms5),
        TEXT_COLUMN("Refer", Refer),
        TEXT_COLUMN("Gnotes", GNotes),
    };
    return columns;
}

#undef TEXT_COLUMN
#undef NUMBER_COLUMN
#undef SHORT_COLUMN
#undef CHAR_COLUMN

// Each failure gives the same empty table. Its column() then answers -1 for every name, which
// makes the passes return false for want of their required column, so no separate error flag is
// needed.
template<typename Table> Table readTable(const QString &path)
{
    Table table;
    if (!QFileInfo(path).isFile())
        return table;
    bool ok = false;
    QList<QStringList> rows = CsvFile::readToList(path, &ok);
    if (!ok || rows.isEmpty())
        return table;
    table.header = rows.takeFirst();
    table.rows = std::move(rows);
    return table;
}

// Lets an optional column be absent: its index of -1 gives an empty cell, which the apply
// functions skip.
QString cell(const QStringList &row, int column)
{
    return column < 0 ? QString() : row.value(column);
}

// --- the two passes --------------------------------------------------------

// Shop data onto the materials found by their stock numbers. Matched
// materials change in memory; they reach the file with the materials pass.
bool catalogPass(IRMService &store, const QString &path, const CatalogTable &table, bool createNew)
{
    // The only column this pass requires, since it finds the material.
    const int sku = table.column(QStringLiteral("sku"));
    if (sku < 0)
        return false;
    const int id = table.column(QStringLiteral("id"));
    const int name = table.column(QStringLiteral("name"));
    const int description = table.column(QStringLiteral("description"));
    const int image = table.column(QStringLiteral("image"));
    const int price = table.column(QStringLiteral("price"));
    const int pdf = table.column(QStringLiteral("IFRA_PDF"));

    int count = 0;
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList &row = table.rows.at(r);
        // Equal counts make each header position a valid index into the row, which row.at(sku)
        // relies on.
        if (row.size() != table.header.size()) {
            qWarning() << "row has" << row.size() << "cells, the header" << table.header.size();
            qWarning() << "catalog.csv BAD LINE" << r + 1;
            return false;
        }
        // A copy shares the stored material's values: what is set below
        // changes the stored material.
        RawMaterial m = store.materialByStockRef(row.at(sku));
        const bool valid = m.isValid();
        // The test comes before anything is set, because m shares the stored values and even one
        // assignment would show in the store.
        if (valid && store.isMarkedModified(static_cast<int>(m.Id.value())))
            continue;
        if (!valid && !createNew)
            continue;
        if (valid)
            ++count;
        // A differing Id is only reported: the stock number decides the match, and the row is
        // still applied.
        if (m.Id != readId(cell(row, id)))
            qWarning() << "catalog " << m.Id.value() << m.Name.value() << cell(row, id)
                       << cell(row, name);

        applyText(m.PdfLink, cell(row, pdf));
        applyText(m.CatalogName, cell(row, name));
        applyText(m.Image, cell(row, image));
        // A SKU already present is kept; the row's value fills only an empty one.
        if (m.SKU.value().isEmpty())
            applyText(m.SKU, row.at(sku));
        applyNumber(m.KVPrice, cell(row, price));
        applyNumber(m.ArtPrice, cell(row, price));
        applyText(m.Name, cell(row, name));
        applyText(m.OdourDescription, cell(row, description));

        if (!valid) {
            // The Id is set only for a new material; a matched one keeps its own even when the row
            // differs. An unreadable id cell gives 0.
            m.Id = readId(cell(row, id));
            applyText(m.SKU, row.at(sku));
            applyText(m.StockRef6, row.at(sku));
            // A new record; the store gives it a free Id when its own is taken.
            m.Position = -1;
            store.saveMaterial(m, false);
        }
    }
    qDebug() << "from" << path << (createNew ? "was created" : "was updated") << count;
    return true;
}

// Writes the full record of a row onto its material and saves it. `namedFile` is true when the
// caller named the CSV file, in which case no catalogue pass has run before.
bool materialsPass(IRMService &store, const QString &path, const MaterialsTable &table,
                   bool createNew, bool namedFile)
{
    const int id = table.column(QStringLiteral("id"));
    if (id < 0) {
        qWarning() << "if (0 > kv_csv.hdr.indexOf";
        return false;
    }
    const int reference = table.column(QStringLiteral("Reference"));
    const int artical = table.column(QStringLiteral("Artical"));
    const int artPrice = table.column(QStringLiteral("ArtPrice"));
    const int kvPrice = table.column(QStringLiteral("KVPrice"));

    // Each of these lists holds header positions in element order. Numbering that starts at 1 puts
    // "Class_1" at entry 0 and "Class_26" at entry 25; "CHO_" starts at 0, so there the number and
    // the entry are the same.
    const QVector<int> classColumns
        = numberedColumnIndexes(table.header, QStringLiteral("Class_"), 1, 26);
    const QVector<int> perfumeColumns
        = numberedColumnIndexes(table.header, QStringLiteral("Perfume_"), 1, 21);
    const QVector<int> flavourColumns
        = numberedColumnIndexes(table.header, QStringLiteral("Flavour_"), 1, 21);
    const QVector<int> remarkFraColumns
        = numberedColumnIndexes(table.header, QStringLiteral("RemarkFra_"), 1, 21);
    const QVector<int> remarkFlaColumns
        = numberedColumnIndexes(table.header, QStringLiteral("RemarkFla_"), 1, 21);
    const QVector<int> choColumns
        = numberedColumnIndexes(table.header, QStringLiteral("CHO_"), 0, 6);

    struct Present
    {
        int column;
        const CellSetter *apply;
    };
    // The columns are looked up once here, not for each row. Those the file lacks are left out, so
    // row.at(p.column) below has a valid position once the row's cell count has been checked.
    std::vector<Present> present;
    for (const MaterialsColumn &c : materialsColumns()) {
        const int position = table.column(QLatin1String(c.name));
        if (position >= 0)
            present.push_back({ position, &c.apply });
    }

    int count = 0;
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList &row = table.rows.at(r);
        if (row.size() != table.header.size()) {
            qWarning() << "row has" << row.size() << "cells, the header" << table.header.size();
            qWarning() << "brelvik.csv BAD LINE" << r + 1;
            return false;
        }
        RawMaterial m = store.materialByStockRef(cell(row, reference));
        const bool valid = m.isValid();
        if (valid && store.isMarkedModified(static_cast<int>(m.Id.value())))
            continue;
        const qint64 rowId = readId(row.value(0));
        if (m.Id != rowId)
            qWarning() << "brelvik " << m.Id.value() << m.Name.value() << row.at(id)
                       << cell(row, artical);
        if (!valid && !createNew)
            continue;
        if (valid)
            ++count;

        // Runs in the order of materialsColumns(), whatever the order in the file, which is what
        // lets "Refer" win over "References".
        for (const Present &p : present)
            (*p.apply)(m, row.at(p.column));
        applyProfile(m.Class, row, classColumns);
        applyScores(m.Perfume, row, perfumeColumns);
        applyScores(m.Flavour, row, flavourColumns);
        applyRemarks(m.RemarkFra, row, remarkFraColumns);
        applyRemarks(m.RemarkFla, row, remarkFlaColumns);
        applyScores(m.CHO, row, choColumns);

        // The save also carries what catalogPass() set on the same material, since both passes
        // work on the store's shared values. A matched material keeps its Id, stock numbers, name
        // and prices in this pass.
        if (valid) {
            store.saveMaterial(m, false);
            continue;
        }
        // With a named file the catalogue pass was skipped, so a new material takes its name and
        // prices from this table.
        if (namedFile) {
            applyNumber(m.KVPrice, cell(row, kvPrice));
            applyNumber(m.ArtPrice, cell(row, artPrice));
            applyText(m.Name, cell(row, artical));
        }
        m.Id = rowId;
        applyText(m.StockRef6, cell(row, reference));
        applyText(m.SKU, cell(row, reference));
        // A new record; the store gives it a free Id when its own is taken.
        m.Position = -1;
        qDebug() << m;
        store.saveMaterial(m, false);
    }
    qDebug() << "from" << path << "was updated" << count;
    return true;
}

} // namespace

CatalogTable readCatalogTable(const QString &path)
{
    return readTable<CatalogTable>(path);
}

MaterialsTable readMaterialsTable(const QString &path)
{
    return readTable<MaterialsTable>(path);
}

// Judges by the first line alone: the order of the names and further columns do not matter, but
// upper and lower case do. A file that cannot be opened or has an empty first line gives false.
bool isMaterialsCsv(const QString &path)
{
    static const QStringList required = {
        QStringLiteral("id"),        QStringLiteral("Reference"), QStringLiteral("Synonym"),
        QStringLiteral("Class2"),    QStringLiteral("Class_0"),   QStringLiteral("Perfume_0"),
        QStringLiteral("Flavour_0"),
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    const QString line = stream.readLine();
    if (line.isEmpty())
        return false;
    // A plain split at commas is enough here, as none of the required names contains one.
    QStringList parts = line.split(QLatin1Char(','));
    for (QString &part : parts) {
        part = part.trimmed();
        // One pair of quotes is stripped after trimming, so a quoted id and one with blanks around
        // it both match. The size test is needed because a lone quote mark is both the start and
        // the end of its part.
        if (part.size() > 1 && part.startsWith(QLatin1Char('"')) && part.endsWith(QLatin1Char('"')))
            part = part.mid(1, part.size() - 2);
    }
    for (const QString &name : required) {
        if (!parts.contains(name))
            return false;
    }
    return true;
}

// A number without a column still gets an entry, -1, so that later ones keep their place: for
// "CHO_" from 0 to 6 with "CHO_2" absent, entry 2 is -1 and entry 3 still points to "CHO_3".
QVector<int> numberedColumnIndexes(const QStringList &header, const QString &prefix, int first,
                                   int last)
{
    QVector<int> positions;
    if (last < first)
        return positions;
    positions.reserve(last - first + 1);
    for (int n = first; n <= last; ++n)
        positions.append(header.indexOf(prefix + QString::number(n)));
    return positions;
}

// The ".." stays in the path and is resolved when the file is opened: /data/db/M.DAT gives
// /data/db/../catalog.csv, that is /data/catalog.csv.
QString catalogPathFor(const QString &materialsFile)
{
    return QFileInfo(materialsFile).absolutePath() + QStringLiteral("/../catalog.csv");
}

QString catalogTablePathFor(const QString &materialsFile)
{
    return QFileInfo(materialsFile).absolutePath() + QStringLiteral("/../brelvik.csv");
}

bool mergeCatalog(IRMService &store, const QString &materialsFile, bool createNew,
                  const QString &materialsCsv)
{
    const QString catalogPath = catalogPathFor(materialsFile);
    const QString tablePath = materialsCsv.isEmpty() ? catalogTablePathFor(materialsFile) : materialsCsv;
    if (!QFileInfo::exists(catalogPath) || !QFileInfo::exists(tablePath))
        return false;

    // Every material the passes save reaches the file in one journalled write
    // at the end, also when a pass stops early: the rows before it stay applied.
    store.beginSaveBatch();
    // Starts true because a named CSV file skips the catalogue pass, and the materials pass must
    // still run then.
    bool merged = true;
    if (materialsCsv.isEmpty()) {
        const CatalogTable catalog = readCatalogTable(catalogPath);
        merged = catalogPass(store, catalogPath, catalog, createNew);
    }
    if (merged) {
        const MaterialsTable table = readMaterialsTable(tablePath);
        merged = materialsPass(store, tablePath, table, createNew, !materialsCsv.isEmpty());
    }
    // Committed whatever the passes returned. Kept apart from the && below, which would skip the
    // call after a failed pass and leave the batch open.
    const bool written = store.commitSaveBatch();
    return merged && written;
}
