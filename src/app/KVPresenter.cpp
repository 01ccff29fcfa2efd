/*
 * Builds the start-up form's list of databases from the folders under Directory + UserDirName and
 * keeps the pick in selectedDatabase. init takes the current UsrName as the first pick and then
 * calls onCopied, which numbers the rows and fills databaseByIndex; ondatabaseIndex turns a row
 * number back into a folder through that map. Picking a row does not switch databases:
 * onInitialized alone writes UsrName here, and only for a nonzero flag.
 */
#include "KVPresenter.h"

#include "BrelvikConfig.h"
#include "Command.h"
#include "DatabaseList.h"
#include "Factory.h"
#include "FileUtils.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QDir>

BRELVIK_REGISTER_CLASS(Presenter, KVPresenter)

namespace {

Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

struct SuppliedDatabase
{
    const char *prefix;
    const char *title;
};

// The databases the maker supplies, known by the first three letters of their
// folder names.
const SuppliedDatabase suppliedDatabases[] = {
    { "FRG", QT_TRANSLATE_NOOP("KVPresenter", "Fragrance materials") },
    { "FLV", QT_TRANSLATE_NOOP("KVPresenter", "Flavour materials") },
    { "ESS", QT_TRANSLATE_NOOP("KVPresenter", "Essential oils and naturals") },
    { "AQC", QT_TRANSLATE_NOOP("KVPresenter", "Aroma chemicals") },
};

} // namespace

KVPresenter::KVPresenter(QObject *parent)
    : Presenter(parent)
{
    setObjectName(QStringLiteral("KVPresenter"));
}

void KVPresenter::init()
{
    selectedDatabase = global(QStringLiteral("UsrName"))->toString();
    onCopied();
    command(QStringLiteral("Enter"))->setEnabled(true);
}

void KVPresenter::onCopied()
{
    // Index changes caused by clearing and adding rows are not the user's, so ondatabaseIndex
    // ignores them while this is set; it drops before the default row is written, which lets that
    // change through.
    listing = true;
    const QString folder = global(QStringLiteral("Directory"))->toString()
        + global(QStringLiteral("UserDirName"))->toString();
    QStringList folders = QDir(folder).entryList(
        { QStringLiteral("*") },
        QDir::Dirs | QDir::Readable | QDir::Writable | QDir::NoDotAndDotDot, QDir::Unsorted);
    databaseFolders() = folders;

    command(QStringLiteral("databaseClear"))->execute();
    databaseByIndex.clear();
    int n = 0;
    int defaultRow = -1;
    for (const QString &name : folders) {
        if (name.contains(QStringLiteral(".old"))) {
            databaseFolders().removeAll(name);
            continue;
        }
        // Skipped folders take no row number, so the rows stay dense: USR1, USR1.old and FRG1 give
        // row 0 for USR1 and row 1 for FRG1.
        databaseByIndex.insert(n, name);
        if (name == QStringLiteral("USR1"))
            defaultRow = n;
        const QString display = displayName(name);
        databaseDisplayNames().insert(name, display);
        *value(QStringLiteral("databaseAdd")) = display + QStringLiteral("   ") + databaseLine(name);
        ++n;
    }
    if (n > 1)
        command(QStringLiteral("databaseClear"))->setEnabled(true);
    listing = false;

    if (defaultRow > 0)
        *value(QStringLiteral("databaseIndex")) = defaultRow;
    else
        *value(QStringLiteral("databaseIndex")) = QString();
}

void KVPresenter::relist()
{
    // Taken before onCopied, because the default row set there can replace selectedDatabase.
    const QString picked = selectedDatabase;
    onCopied();
    const int row = databaseByIndex.key(picked, -1);
    if (row >= 0)
        *value(QStringLiteral("databaseIndex")) = row;
}

QString KVPresenter::databaseLine(const QString &folder) const
{
    return tr("(%1, %2 RMs, %3 Formulas)")
        .arg(folder, databaseSummary(folder), QString::number(countFormulaFiles(folder)));
}

QString KVPresenter::displayName(const QString &folder) const
{
    const QString named = Singleton<BrelvikConfig>::instance()->databaseNames().value(folder);
    if (!named.isEmpty())
        return named;
    // Reached when no name is configured: FRG2 gets the title of FRG, while frg2 gets none, since
    // the match is case-sensitive.
    for (const SuppliedDatabase &db : suppliedDatabases) {
        if (folder.startsWith(QLatin1String(db.prefix)))
            return tr(db.title);
    }
    return QString();
}

void KVPresenter::ondatabaseIndex(int i)
{
    if (listing)
        return;
    // A row outside the map yields an empty string, which leaves the earlier pick in place.
    const QString folder = databaseByIndex.value(i);
    if (!folder.isEmpty()) {
        selectedDatabase = folder;
        QCoreApplication::processEvents();
    }
}

void KVPresenter::onInitialized(int flag)
{
    if (flag != 0)
        *global(QStringLiteral("UsrName")) = selectedDatabase;
}
