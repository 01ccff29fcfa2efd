// The formula index of 100-byte slots, listed by the formula store.
#include "FuzzSupport.h"
#include "KVFileFormulasService.h"

#include <QDir>

void writeSeeds(const QString &dir)
{
    const QString folder = Fuzz::scratch() + QStringLiteral("/seed");
    // The folders are made before the store is built on them.
    QDir().mkpath(folder + QStringLiteral("/Formulas"));
    KVFileFormulasService store(folder + QStringLiteral("/Formulas"),
                                folder + QStringLiteral("/USR1FORM.DAT"));
    store.setArchiveDir(folder + QStringLiteral("/Archive/"));
    store.setRecoveryDir(folder + QStringLiteral("/Recovery/"));
    // Saving goes through the store itself, so the seed index has the layout that the store
    // writes.
    for (const char *name : { "ROSE ACCORD", "Amber base", "Chypre" }) {
        Formula formula(QString::fromLatin1(name), QString());
        formula.Memo = QStringLiteral("memo of ") + QString::fromLatin1(name);
        formula.Price = 12.5;
        store.saveFormula(formula);
    }
    Fuzz::addSeed(dir, QStringLiteral("three"),
                  Fuzz::readFile(folder + QStringLiteral("/USR1FORM.DAT")));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The index is replaced whole and a new store opened on it for each input, so no entries carry
    // over in memory from the input before.
    const QString index
        = Fuzz::writeScratch(QStringLiteral("USR1FORM.DAT"), Fuzz::bytes(data, size));
    KVFileFormulasService store(Fuzz::scratch() + QStringLiteral("/Formulas"), index);
    const QList<Formular> entries = store.formulas();
    // The codes looked up are those just listed, so whatever the input put into a slot comes back
    // as a search key.
    for (const Formular &entry : entries)
        store.formular(entry.Code);
    return 0;
}
