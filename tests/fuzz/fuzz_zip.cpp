// A zip archive, listed and every entry read under a cap.
#include "FuzzSupport.h"
#include "ZipArchive.h"

void writeSeeds(const QString &dir)
{
    const QString path = Fuzz::scratch() + QStringLiteral("/seed.zip");
    if (ZipArchive::write(path,
                          { { QStringLiteral("USR1.DAT"), QByteArray(2 * 5120, 'a') },
                            { QStringLiteral("USR1LOOP.DAT"), QByteArray("2") } }))
        Fuzz::addSeed(dir, QStringLiteral("backup"), Fuzz::readFile(path));
    // This archive reuses the path of the first, whose bytes are already in a seed by now.
    if (ZipArchive::write(path,
                          { { QStringLiteral("formula.json"), QByteArray("{\"Name\": \"X\"}") } }))
        Fuzz::addSeed(dir, QStringLiteral("kvo"), Fuzz::readFile(path));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Fuzz::writeScratch(QStringLiteral("input.zip"), Fuzz::bytes(data, size));
    const ZipArchive archive(path);
    // 1 << 20 is 1048576 bytes.
    const qint64 cap = 1 << 20;
    for (const ZipArchive::Entry &entry : archive.entries()) {
        QByteArray bytes;
        // A read may fail on a damaged entry. What must not happen is one that succeeds with more
        // than cap bytes; exactly cap bytes passes.
        if (archive.read(entry.name, cap, &bytes) && bytes.size() > cap)
            __builtin_trap();
    }
    return 0;
}
