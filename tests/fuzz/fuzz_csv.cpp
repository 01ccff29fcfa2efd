// A comma-separated table, parsed, written and parsed again.
#include "CsvFile.h"
#include "FuzzSupport.h"

void writeSeeds(const QString &dir)
{
    // The cells hold what makes CSV quoting matter: a comma, doubled quotes, a line break inside a
    // cell, and an empty cell.
    const QList<QStringList> rows = {
        { "id", "Reference", "Name" },
        { "12", "3RM00012*", "Rose oxide, \"laevo\"" },
        { "1057", "", "Bergamot oil\nline two" },
    };
    Fuzz::addSeed(dir, QStringLiteral("as-needed"), CsvFile::format(rows));
    Fuzz::addSeed(dir, QStringLiteral("always"), CsvFile::format(rows, CsvFile::Quoting::Always));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    bool ok = false;
    // Only a table accepted by the first parse is written and parsed again; the second result is
    // dropped.
    const QList<QStringList> rows = CsvFile::parse(Fuzz::bytes(data, size), &ok);
    if (ok)
        CsvFile::parse(CsvFile::format(rows));
    return 0;
}
