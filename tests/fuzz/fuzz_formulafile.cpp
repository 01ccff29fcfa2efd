// A ".KVF" formula file, read as the store opens a formula.
#include "FormulaData.h"
#include "FormulaFile.h"
#include "FuzzSupport.h"

void writeSeeds(const QString &dir)
{
    Fuzz::addSeed(dir, QStringLiteral("three"),
                  formulaFileBytes({ 12, 1057, -1 }, { 2.5, 1234567.0, 0.0005 },
                                   QStringLiteral("A fresh rose, \"green\"\nsecond line")));
    Fuzz::addSeed(dir, QStringLiteral("empty"), formulaFileBytes({}, {}, QString()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const FormulaFileParts parts = parseFormulaFile(input);
    const FormulaData lines(parts.ids, parts.quantities, parts.memo,
                            [](qint64) { return RawMaterial(); });
    parseFormulaFile(input, false);
    if (lines.count() > maxFormulaLines)
        __builtin_trap(); // a formula longer than any formula may be was built
    return 0;
}
