/*
 * Builds a folder tree of starting data from a seed folder: a materials database, a formats
 * database, the wizard's definitions and the pictures. build() puts it together in a staging
 * folder beside the target and swaps it in once the steps have succeeded, so a failing step leaves
 * the old tree as it was. makeDatabase() must run first, because checkDatabase() reads its file
 * back and relies on the columns it has verified; makeFormats() needs the definitions file that
 * build() copies just before it. A failing step leaves its reason in m_error, while m_notes
 * collects remarks that do not stop the build.
 */
#include "ShippedTree.h"

#include "BrelvikConfig.h"
#include "CatalogMerge.h"
#include "CsvFile.h"
#include "Gender.h"
#include "GodDefinitionsFile.h"
#include "KVFileFormatsService.h"
#include "KVFileRMService.h"
#include "PerfumeFormat.h"
#include "ShippedPictures.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

namespace {

// The start names of the program's database folder: "User/" and "USR1".
const QString DatabasesFolder = QStringLiteral("User");
// Names both the folder and the materials file in it: "User/USR1/USR1.DAT".
const QString DatabaseName = QStringLiteral("USR1");
const QString FormulasFolder = QStringLiteral("FORMULAS");
const QString WizardIni = QStringLiteral("godwizard.ini");

// A cell as the merge reads it: every "NULL" removed, then trimmed.
QString cleaned(const QString &cell)
{
    // The match is case-sensitive and also works inside a word: "NULL" becomes empty and
    // "ANNULLED" becomes "ANED". The checks pass their cells through here too, so that they expect
    // what the merge stores.
    QString text = cell;
    text.remove(QLatin1String("NULL"));
    return text.trimmed();
}

// Rows are counted from 1 without the header, for both CSV files.
QString rowText(const QString &file, int row)
{
    return QStringLiteral("%1 row %2").arg(file).arg(row);
}

// Points the global "Directory" Value, where the settings store finds the
// wizard's definitions, at `folder`.
void useDirectory(const QString &folder)
{
    // The stored text ends in a slash, while makeFormats() passes the folder without one.
    auto *directory = new Value(folder + QLatin1Char('/'));
    directory->setObjectName(QStringLiteral("Directory"));
    Singleton<ValueRepository>::instance()->insert(QStringLiteral("Directory"), directory);
}

} // namespace

// Absolute paths do not depend on a later change of the working folder. They also carry no
// trailing slash, so appending ".partial" in build() names a sibling of the tree and not a file
// inside it.
ShippedTree::ShippedTree(const QString &seedFolder, const QString &treeFolder)
    : m_seed(QDir(seedFolder).absolutePath())
    , m_tree(QDir(treeFolder).absolutePath())
{
}

// Returns false so that a caller can report and leave in one statement. A later call replaces the
// text, which is why build() runs no further step after a failure.
bool ShippedTree::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool ShippedTree::build()
{
    m_error.clear();
    m_notes.clear();
    // A sibling folder lets the final step be a plain rename instead of a copy.
    const QString staging = m_tree + QStringLiteral(".partial");
    // Clears what an interrupted run may have left; QFile::copy() does not overwrite, so an old
    // file here would make the copies below fail.
    QDir(staging).removeRecursively();
    // Takes the materials store's side files, such as its backups and update options, and keeps
    // them out of the tree. It is deleted when build() returns.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("no temporary folder: %1").arg(scratch.errorString()));

    const QString database = staging + '/' + DatabasesFolder + '/' + DatabaseName;
    QDir dir;
    if (!dir.mkpath(database + '/' + FormulasFolder) || !dir.mkpath(staging + "/Formats")
        || !dir.mkpath(staging + "/Stock") || !dir.mkpath(staging + "/Translations")
        || !dir.mkpath(staging + "/pic"))
        return fail(QStringLiteral("cannot make the folders of %1").arg(staging));

    // From here a false `made` skips the remaining steps, so m_error keeps the reason of the first
    // one that failed.
    bool made = makeDatabase(staging, scratch.path()) && checkDatabase(staging, scratch.path());
    // Must come before makeFormats(), which reads the definitions from this copy and not from the
    // seed.
    if (made && !QFile::copy(m_seed + '/' + WizardIni, staging + '/' + WizardIni))
        made = fail(QStringLiteral("cannot copy %1 into %2").arg(WizardIni, staging));
    made = made && makeFormats(staging);
    QString pictureError;
    if (made && !ShippedPictures::write(staging + "/pic", &pictureError))
        made = fail(pictureError);
    if (!made) {
        QDir(staging).removeRecursively();
        return false;
    }

    // The old tree has to go first, since a folder cannot be renamed onto one that holds files. Up
    // to this line nothing has touched it.
    if (!QDir(m_tree).removeRecursively() || !QDir().rename(staging, m_tree)) {
        QDir(staging).removeRecursively();
        return fail(QStringLiteral("cannot put the new tree in place of %1").arg(m_tree));
    }
    return true;
}

// Checks the whole seed table before the store sees it, then merges it and adds the odour
// descriptions. `tree` is the staging folder, whose database folders must already exist.
bool ShippedTree::makeDatabase(const QString &tree, const QString &scratch)
{
    const QString seedTable = m_seed + QStringLiteral("/brelvik.csv");
    const MaterialsTable table = readMaterialsTable(seedTable);
    if (table.header.isEmpty())
        return fail(QStringLiteral("brelvik.csv: missing, unreadable or empty"));
    // These three columns are required. The others are looked up where they are used, and a
    // negative index there means that the column is missing.
    const int reference = table.column(QStringLiteral("Reference"));
    if (table.column(QStringLiteral("id")) < 0 || reference < 0
        || table.column(QStringLiteral("Artical")) < 0)
        return fail(QStringLiteral("brelvik.csv: the header lacks \"id\", \"Reference\" or \"Artical\""));

    // The merge stops at a row of the wrong width, keeping the rows before
    // it; a row without a stock reference, or with one an earlier row has,
    // would change another material instead of making its own.
    QHash<QString, int> rowOfReference;
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList &row = table.rows.at(r);
        // The equal width is also what lets fillOdourDescriptions() and checkDatabase() use the
        // header's column indexes on a row without testing its length.
        if (row.size() != table.header.size())
            return fail(QStringLiteral("%1: %2 cells, the header has %3")
                            .arg(rowText("brelvik.csv", r + 1))
                            .arg(row.size())
                            .arg(table.header.size()));
        // Compared in cleaned form, as the later lookups use it: "A12" and " A12NULL" count as the
        // same reference.
        const QString stockRef = cleaned(row.at(reference));
        if (stockRef.isEmpty())
            return fail(QStringLiteral("%1: no stock reference").arg(rowText("brelvik.csv", r + 1)));
        if (rowOfReference.contains(stockRef))
            return fail(QStringLiteral("%1: stock reference %2 again, first in row %3")
                            .arg(rowText("brelvik.csv", r + 1), stockRef)
                            .arg(rowOfReference.value(stockRef)));
        // Keeps the row number as it is reported, counted from 1, for the message about a
        // duplicate.
        rowOfReference.insert(stockRef, r + 1);
    }

    // The merge finds the catalogue above the database folder; a named
    // materials file skips it, but it must be there.
    const QString catalog = tree + '/' + DatabasesFolder + QStringLiteral("/catalog.csv");
    // Must be in place before the merge below and is removed again after it, so the finished tree
    // does not contain it.
    if (!QFile::copy(m_seed + QStringLiteral("/catalog.csv"), catalog))
        return fail(QStringLiteral("catalog.csv: missing or cannot be copied"));

    const QString materialsFile
        = tree + '/' + DatabasesFolder + '/' + DatabaseName + '/' + DatabaseName + ".DAT";
    {
        // The block ends this store's life before the catalogue is removed and before
        // checkDatabase() opens the same materials file with a store of its own.
        KVFileRMService store(scratch + "/ModifiedMaterials.ini", materialsFile,
                              scratch + "/Backups/", scratch + "/BACKUPS.DAT",
                              scratch + "/UpdateOptions.ini");
        store.setDirectory(tree + '/');
        store.setFile(materialsFile);
        store.loadMaterials();
        // The merge reads the seed file itself. The `table` parsed above serves the checks and the
        // odour descriptions, so both must come from the same path.
        if (!store.mergeCatalog(true, seedTable))
            return fail(QStringLiteral("brelvik.csv: the merge into %1 failed").arg(materialsFile));
        if (!fillOdourDescriptions(store, table))
            return false;
    }
    QFile::remove(catalog);
    return true;
}

// Runs after the merge, since it looks up the materials that the merge has made. The table's rows
// must already have passed the width check in makeDatabase().
bool ShippedTree::fillOdourDescriptions(KVFileRMService &store, const MaterialsTable &table)
{
    // The materials CSV has no column for the odour description, which the
    // search, the full-data page and the data sheet read: it takes the
    // row's descriptors, whole (the record keeps only the leading bytes of
    // the brief description). All the saves reach the file in one write.
    const int reference = table.column(QStringLiteral("Reference"));
    const int brief = table.column(QStringLiteral("BriefDescription"));
    // The column is optional: without it there is nothing to fill in, which is no failure.
    if (brief < 0)
        return true;
    // Once begun, the batch has to reach commitSaveBatch(), so a failed save ends the loop through
    // `saved` instead of returning from inside it.
    store.beginSaveBatch();
    bool saved = true;
    for (int r = 0; r < table.rows.size() && saved; ++r) {
        const QStringList &row = table.rows.at(r);
        const QString descriptors = cleaned(row.at(brief));
        if (descriptors.isEmpty())
            continue;
        RawMaterial m = store.materialByStockRef(cleaned(row.at(reference)));
        // A row whose material is not in the store is passed over here; checkDatabase() reports it
        // later, with the name that could not be stored.
        if (!m.isValid())
            continue;
        m.OdourDescription = descriptors;
        if (!store.saveMaterial(m, false))
            saved = fail(QStringLiteral("%1: the odour description cannot be saved")
                             .arg(rowText("brelvik.csv", r + 1)));
    }
    // Also runs after a failed save, to close the batch. The write error is then not reported,
    // because it would replace the message that names the row.
    const bool written = store.commitSaveBatch();
    if (saved && !written)
        return fail(QStringLiteral("brelvik.csv: the odour descriptions cannot be written"));
    return saved;
}

// Compares the seed with a newly loaded store, so it sees what reached the file and not what the
// merging store held in memory. Stops at the first difference.
bool ShippedTree::checkDatabase(const QString &tree, const QString &scratch)
{
    const MaterialsTable table = readMaterialsTable(m_seed + QStringLiteral("/brelvik.csv"));
    const QString materialsFile
        = tree + '/' + DatabasesFolder + '/' + DatabaseName + '/' + DatabaseName + ".DAT";
    KVFileRMService store(scratch + "/ModifiedMaterials.ini", materialsFile, scratch + "/Backups/",
                          scratch + "/BACKUPS.DAT", scratch + "/UpdateOptions.ini");
    store.setDirectory(tree + '/');
    store.setFile(materialsFile);
    store.loadMaterials();

    const int reference = table.column(QStringLiteral("Reference"));
    // This index and the one for "Reference" are used below without a test, because makeDatabase()
    // has refused a header that lacks them. The columns after them are optional.
    const int name = table.column(QStringLiteral("Artical"));
    const int casNo = table.column(QStringLiteral("CasNo"));
    const int class2 = table.column(QStringLiteral("Class2"));
    const int brief = table.column(QStringLiteral("BriefDescription"));
    const int synonym = table.column(QStringLiteral("Synonym"));
    struct NumberColumn
    {
        const char *name;
        int column;
        // Reads the field from a material. The lambdas below capture nothing, so they convert to
        // plain function pointers.
        double (*field)(const RawMaterial &);
    };
    const NumberColumn numbers[] = {
        { "ClassHr", table.column(QStringLiteral("ClassHr")),
          [](const RawMaterial &m) { return double(m.ClassHr); } },
        { "Impact", table.column(QStringLiteral("Impact")),
          [](const RawMaterial &m) { return double(m.Impact); } },
        { "DoseFraMax", table.column(QStringLiteral("DoseFraMax")),
          [](const RawMaterial &m) { return double(m.DoseFraMax); } },
    };
    // Entry k belongs to the class letter 'A' + k. A negative entry is a missing column, for which
    // the store must hold 0.
    const QVector<int> classes = numberedColumnIndexes(table.header, QStringLiteral("Class_"), 1, 26);

    int shortened = 0;
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList &row = table.rows.at(r);
        const QString where = rowText("brelvik.csv", r + 1);
        const QString expectedName = cleaned(row.at(name));
        const RawMaterial m = store.materialByStockRef(cleaned(row.at(reference)));
        if (!m.isValid())
            return fail(QStringLiteral("%1: no material in the store after the merge; its name "
                                       "\"%2\" cannot be stored")
                            .arg(where, expectedName));
        // The record keeps the leading bytes of a longer name.
        const QString storedName = m.Name;
        // A shortened name passes if it is the beginning of the seed's: "Lemon O" is accepted for
        // "Lemon Oil", "Lemn Oil" is not. The empty name needs its own test, because every text
        // starts with the empty one.
        if (m.Hidden || storedName.isEmpty() || !expectedName.startsWith(storedName))
            return fail(QStringLiteral("%1: the name \"%2\" is stored as \"%3\"%4")
                            .arg(where, expectedName, storedName,
                                 m.Hidden ? QStringLiteral(" (hidden)") : QString()));
        if (storedName != expectedName)
            ++shortened;
        // An empty cell sets no expectation here, nor for the class letters below: whatever the
        // store holds is accepted.
        if (casNo >= 0 && !cleaned(row.at(casNo)).isEmpty() && m.CasNo != cleaned(row.at(casNo)))
            return fail(QStringLiteral("%1: CAS number \"%2\" is stored as \"%3\"")
                            .arg(where, cleaned(row.at(casNo)), m.CasNo.value()));
        // The stored letters are expected in capitals, so a cell "ab" must come back as "AB".
        if (class2 >= 0 && !cleaned(row.at(class2)).isEmpty()
            && m.CLass2 != cleaned(row.at(class2)).toUpper())
            return fail(QStringLiteral("%1: class letters \"%2\" are stored as \"%3\"")
                            .arg(where, cleaned(row.at(class2)), m.CLass2.value()));
        for (const NumberColumn &number : numbers) {
            const QString cell = number.column < 0 ? QString() : cleaned(row.at(number.column));
            // The record holds these numbers as 4-byte floats.
            bool read = false;
            const double expected = cell.toDouble(&read);
            // Both sides are narrowed to float first. A cell "0.1" stored as a float and widened
            // again is about 0.1000000015, which would differ from the double 0.1. An empty cell
            // is skipped, but one that is not a number fails.
            if (!cell.isEmpty() && (!read || float(number.field(m)) != float(expected)))
                return fail(QStringLiteral("%1: %2 \"%3\" is stored as %4")
                                .arg(where, QLatin1String(number.name), cell)
                                .arg(number.field(m)));
        }
        // Unlike the CAS number, an empty cell counts here and for the odour description: the
        // stored text must then be empty too.
        if (synonym >= 0 && m.Synonyms != cleaned(row.at(synonym)))
            return fail(QStringLiteral("%1: the synonyms \"%2\" are stored as \"%3\"")
                            .arg(where, cleaned(row.at(synonym)), m.Synonyms.value()));
        if (brief >= 0 && m.OdourDescription != cleaned(row.at(brief)))
            return fail(QStringLiteral("%1: the descriptors \"%2\" are stored as the odour "
                                       "description \"%3\"")
                            .arg(where, cleaned(row.at(brief)), m.OdourDescription.value()));
        const Odosets profile = m.Class;
        for (int k = 0; k < classes.size(); ++k) {
            const QString cell = classes[k] < 0 ? QString() : cleaned(row.at(classes[k]));
            const double expected = cell.isEmpty() ? 0.0 : cell.toDouble();
            // Compared as doubles without a tolerance, unlike the float columns above.
            if (profile[k] != expected)
                return fail(QStringLiteral("%1: class %2 is \"%3\" in the seed, %4 in the store")
                                .arg(where, QString(QChar('A' + k)), cell)
                                .arg(profile[k]));
        }
    }
    // The rows have unique references and each was found above, so an equal count shows that the
    // store holds no material beyond the seed's.
    if (store.allMaterials().size() != table.rows.size())
        return fail(QStringLiteral("brelvik.csv: %1 rows, the store holds %2 materials")
                        .arg(table.rows.size())
                        .arg(store.allMaterials().size()));
    // Shortening is accepted, so it is passed on as a note and the build goes on.
    if (shortened > 0)
        m_notes << QStringLiteral("%1 names are longer than the materials record holds and are "
                                  "stored shortened")
                       .arg(shortened);
    return true;
}

// Turns each row of the families table into one description, whose profile is the normalized sum
// of its words' definitions, and writes them as the formats database. Works on the process-wide
// settings store, which it points at `tree` first.
bool ShippedTree::makeFormats(const QString &tree)
{
    bool ok = false;
    const QList<QStringList> rows = CsvFile::readToList(m_seed + QStringLiteral("/families.csv"), &ok);
    if (!ok || rows.isEmpty())
        return fail(QStringLiteral("families.csv: missing, unreadable or empty"));
    const QStringList header = rows.first();
    // Column names are matched exactly, including their case, but may stand in any order.
    const int nameColumn = header.indexOf(QStringLiteral("name"));
    const int familyColumn = header.indexOf(QStringLiteral("family"));
    const int genderColumn = header.indexOf(QStringLiteral("gender"));
    const int wordsColumn = header.indexOf(QStringLiteral("descriptors"));
    if (nameColumn < 0 || familyColumn < 0 || genderColumn < 0 || wordsColumn < 0)
        return fail(QStringLiteral(
            "families.csv: the header lacks \"name\", \"family\", \"gender\" or \"descriptors\""));

    // The synonyms and definitions are read from the tree's own definitions
    // file, through the settings store and the small-files store's reader.
    BrelvikConfig *config = Singleton<BrelvikConfig>::instance();
    // The settings store is pointed at an ini file in a temporary folder, so this run does not
    // depend on settings kept elsewhere.
    QTemporaryDir settings;
    config->setIniPath(settings.filePath(QStringLiteral("settings.ini")));
    config->setUseIni(true);
    // Has to come before applyGodSynonyms() below, which would otherwise look for the definitions
    // in another folder.
    useDirectory(tree);
    const GodDefinitionsFile definitions(tree + '/' + WizardIni);
    // Collected once as a set, since it is asked for each word of each row.
    const QSet<QString> names = [&] {
        const QStringList list = definitions.names();
        return QSet<QString>(list.begin(), list.end());
    }();

    QList<PerfumeFormat> formats;
    // Row 0 is the header, so r is also the row number used in the messages.
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        const QString where = rowText("families.csv", r);
        if (row.size() != header.size())
            return fail(QStringLiteral("%1: %2 cells, the header has %3")
                            .arg(where)
                            .arg(row.size())
                            .arg(header.size()));
        const QString name = row.at(nameColumn).trimmed();
        const Gender gender = Gender::fromString(row.at(genderColumn));
        if (name.isEmpty())
            return fail(QStringLiteral("%1: no name").arg(where));
        if (gender == Gender::Unknown)
            return fail(QStringLiteral("%1: unknown gender \"%2\"").arg(where, row.at(genderColumn)));

        QStringList words;
        // Empty parts are dropped: "rose; ;musk;" gives two words.
        for (const QString &word : row.at(wordsColumn).split(QLatin1Char(';'))) {
            if (!word.trimmed().isEmpty())
                words << word.trimmed();
        }
        if (words.isEmpty())
            return fail(QStringLiteral("%1: no descriptor words").arg(where));
        // `words` keeps the seed's wording for the record and the messages, while `resolved`
        // serves the lookups. The loop below pairs them by position, so the synonyms must replace
        // words in place without changing their number or order.
        QStringList resolved = words;
        config->applyGodSynonyms(resolved);

        Odosets profile;
        for (int w = 0; w < resolved.size(); ++w) {
            if (!names.contains(resolved.at(w)))
                return fail(QStringLiteral("%1: no definition for \"%2\"").arg(where, words.at(w)));
            // The weights add up per class before the total is scaled. Two words that resolve to
            // the same definition therefore count it twice and pull the profile towards it.
            const Odosets weights = definitions.read(resolved.at(w));
            for (int k = 0; k < Odosets::count(); ++k)
                profile[k] += weights[k];
        }
        profile.normalize();
        // Catches words that are defined but whose weights leave nothing in any class.
        if (profile.isNull())
            return fail(QStringLiteral("%1: the definitions give no profile").arg(where));

        PerfumeFormat format;
        format.setName(name);
        format.setFamily(row.at(familyColumn).trimmed());
        format.setGender(gender);
        format.setCompanyPerfumer(QString());
        format.setDescription(QString());
        // The seed's own words are stored, not the synonyms they were resolved to.
        for (const QString &word : words)
            format.addDescriptor(word);
        // The seed gives no launch year.
        format.setLaunch(QDateTime());
        format.setProfile(profile);
        formats << format;
    }

    if (formats.isEmpty())
        return fail(QStringLiteral("families.csv: no rows"));
    const QString formatsFile = tree + QStringLiteral("/Formats/FormatDB.DAT");
    if (!PerfumeFormat::saveDatabase(formatsFile, formats))
        return fail(QStringLiteral("cannot write %1").arg(formatsFile));
    // Reads the new file back through the formats service and compares the number of descriptions,
    // not their contents.
    KVFileFormatsService service(tree + QStringLiteral("/Formats"), formatsFile);
    if (service.formats().size() != formats.size())
        return fail(QStringLiteral("%1 does not read back %2 descriptions")
                        .arg(formatsFile)
                        .arg(formats.size()));
    return true;
}
