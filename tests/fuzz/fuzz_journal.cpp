// The journal beside a materials file, as a save interrupted at any moment
// (or a damaged disk) leaves it: settled into a small materials file.
#include "AtomicFile.h"
#include "FuzzSupport.h"
#include "MaterialsJournal.h"

#include <QFileInfo>

#include <vector>

void writeSeeds(const QString &dir)
{
    // A complete journal stays beside its file when the records cannot be
    // written in place.
    const QString path = Fuzz::writeScratch(QStringLiteral("seed.DAT"), QByteArray(64, 'a'));
    AtomicFile::setWriteFunction([](QFile &file, const char *data, qint64 length) -> qint64 {
        return QFileInfo(file.fileName()).fileName() == QLatin1String("seed.DAT")
            ? -1
            : file.write(data, length);
    });
    const std::vector<MaterialsJournal::Record> records { { 1, QByteArray(16, 'x') },
                                                          { 3, QByteArray(16, 'y') } };
    MaterialsJournal::write(path, records);
    AtomicFile::setWriteFunction(nullptr);
    Fuzz::addSeed(dir, QStringLiteral("journal"),
                  Fuzz::readFile(MaterialsJournal::journalPath(path)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Fuzz::writeScratch(QStringLiteral("USR1.DAT"), QByteArray(256, 'a'));
    Fuzz::writeScratch(QStringLiteral("USR1.DAT.journal"), Fuzz::bytes(data, size));
    MaterialsJournal::recover(path);
    Fuzz::clearScratch();
    return 0;
}
