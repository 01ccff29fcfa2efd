// A materials file with its loop file and modified-materials file, loaded by
// the materials store.
#include "FuzzSupport.h"
#include "KVFileRMService.h"

namespace {

// The caller owns the store and deletes it. A new one for each input keeps materials loaded from
// one file out of the next run.
KVFileRMService *store(const QString &folder)
{
    auto *s
        = new KVFileRMService(folder + QStringLiteral("/ModifiedMaterials.ini"),
                              folder + QStringLiteral("/USR1.DAT"), QStringLiteral("Backups"),
                              QStringLiteral("BACKUP.DAT"), QStringLiteral("UpdateOptions.ini"));
    s->setFile(folder + QStringLiteral("/USR1.DAT"));
    return s;
}

} // namespace

void writeSeeds(const QString &dir)
{
    const QString folder = Fuzz::scratch() + QStringLiteral("/seed");
    // Creates the "seed" folder along with an empty materials file, which the store then loads and
    // fills.
    Fuzz::writeScratch(QStringLiteral("seed/USR1.DAT"), QByteArray());
    KVFileRMService *s = store(folder);
    s->loadMaterials();
    const char *names[] = { "Rose oxide", "Bergamot oil", "Hedione", "Iso E Super" };
    for (int i = 0; i < 4; ++i) {
        RawMaterial m;
        m.Id = 10 + i;
        m.Name = QString::fromLatin1(names[i]);
        // Padded to five digits: i = 0 gives id 10 and "3RM00010".
        m.StockRef6 = QStringLiteral("3RM%1").arg(10 + i, 5, 10, QLatin1Char('0'));
        m.TherapyNotes = QStringLiteral("notes %1").arg(i);
        m.calculateGuid();
        // The flag is true for i = 0 and 2 and false for 1 and 3, so both ways of saving go into
        // the seed.
        s->saveMaterial(m, i % 2 == 0);
    }
    // The store is closed before its file is read back.
    delete s;
    Fuzz::addSeed(dir, QStringLiteral("four"),
                  Fuzz::readFile(folder + QStringLiteral("/USR1.DAT")));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The bytes before the first 0xFF become the materials file, the rest the modified-materials
    // file. Without a 0xFF the second file is written empty, which also clears the one left by the
    // previous input.
    const Fuzz::Pair parts = Fuzz::split(Fuzz::bytes(data, size));
    Fuzz::writeScratch(QStringLiteral("db/USR1.DAT"), parts.first);
    Fuzz::writeScratch(QStringLiteral("db/ModifiedMaterials.ini"), parts.second);
    // Both files must be in place before the store is made and loads them.
    KVFileRMService *s = store(Fuzz::scratch() + QStringLiteral("/db"));
    const QList<RawMaterial> loaded = s->loadMaterials();
    for (const RawMaterial &m : loaded) {
        // The ids come from the loaded records, so the lookups run with whatever numbers the input
        // held, including duplicates.
        s->materialById(qint64(m.Id));
        s->isMarkedModified(int(qint64(m.Id)));
    }
    s->materialByName(QStringLiteral("Rose"), true);
    delete s;
    return 0;
}
