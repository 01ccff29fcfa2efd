// The stock-formulas log, read, marked and written again.
#include "FormulaData.h"
#include "FuzzSupport.h"
#include "KVFileDatabase.h"
#include "StockDatabase.h"

void writeSeeds(const QString &dir)
{
    // An empty log to begin with, so the seed holds just the two formulas added below.
    Fuzz::writeScratch(QStringLiteral("Stock/STOCKUSE.DAT"), QByteArray());
    KVFileDatabase db = Fuzz::stockDatabase();
    db.readStockFormulas();
    RawMaterial rose;
    rose.Id = 12;
    const QDateTime when(QDate(2024, 2, 1), QTime(10, 0));
    db.addStockFormula(StockFormula(QStringLiteral("AMBER1"), { MaterialPair(rose, 10) }, when,
                                    false, false, QDateTime(), QString(), 0));
    db.addStockFormula(StockFormula(QStringLiteral("AMBER2"), { MaterialPair(rose, 5) }, when,
                                    false, false, QDateTime(), QString(), 0));
    // The marks are put on the formulas as the log gives them back, not on the objects added
    // above. The size check guards both indexes; one formula is deducted and the other canceled,
    // so the seed shows both marks.
    QList<StockFormula> formulas = db.readStockFormulas();
    if (formulas.size() == 2) {
        db.markStockFormulaDeducted(formulas[0]);
        db.markStockFormulaCanceled(formulas[1], QStringLiteral("spilt - twice"));
    }
    Fuzz::addSeed(dir, QStringLiteral("log"),
                  Fuzz::readFile(Fuzz::scratch() + QStringLiteral("/Stock/STOCKUSE.DAT")));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::writeScratch(QStringLiteral("Stock/STOCKUSE.DAT"), Fuzz::bytes(data, size));
    KVFileDatabase db = Fuzz::stockDatabase();
    QList<StockFormula> formulas = db.readStockFormulas();
    // However long a logged formula is, its materials may number at most maxFormulaLines. Exactly
    // that many still passes.
    for (const StockFormula &formula : formulas) {
        if (db.stockFormulaMaterials(formula).size() > maxFormulaLines)
            __builtin_trap();
    }
    // The first formula needs a non-empty list, and a log without a readable formula gives an
    // empty one. Marking runs the write path on a log that came from the input.
    if (!formulas.isEmpty())
        db.markStockFormulaCanceled(formulas[0], QStringLiteral("note"));
    return 0;
}
