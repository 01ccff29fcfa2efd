// A material's stock file and movements file (the two parts of the input),
// read and written again.
#include "FuzzSupport.h"
#include "KVFileDatabase.h"
#include "MeasureUnits.h"
#include "Singleton.h"
#include "StockDatabase.h"

#include <QFile>

void writeSeeds(const QString &dir)
{
    KVFileDatabase db = Fuzz::stockDatabase();
    QList<StockInOut> movements;
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 15, 30));
    // Even n fills the third argument and odd n the fourth: 1.25 and 0, 0 and 0.5, 3.25 and 0, 0
    // and 0.5. The comma in the text, like the quotes and comma passed to writeStockInfo(), puts
    // awkward characters into the seed.
    for (int n = 0; n < 4; ++n)
        movements << StockInOut(7, start.addDays(n), n % 2 ? 0.0 : 1.25 + n, n % 2 ? 0.5 : 0.0,
                                12.5, 0.01, 100.0 - n, QStringLiteral("PO %1, part").arg(n));
    StockInfo info;
    info.setPackingSizes(QStringLiteral("1,5,10"));
    // The placeholder puts the Stock folder in place before writeStockInfo() writes into it.
    Fuzz::writeScratch(QStringLiteral("Stock/.keep"), QByteArray());
    db.writeStockInfo(7, info, movements, QStringLiteral("ROSE \"OXIDE\""), QStringLiteral("R,1"));
    const QString stock = Fuzz::scratch() + QStringLiteral("/Stock/");
    Fuzz::addSeed(dir, QStringLiteral("both"),
                  Fuzz::join(Fuzz::readFile(stock + QStringLiteral("STK7.KVS")),
                             Fuzz::readFile(stock + QStringLiteral("InOut7.KVS"))));
    // The stock file's bytes alone, not joined with a movements file.
    Fuzz::addSeed(dir, QStringLiteral("older"), Fuzz::readFile(stock + QStringLiteral("STK7.KVS")));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Pair parts = Fuzz::split(Fuzz::bytes(data, size));
    Fuzz::writeScratch(QStringLiteral("Stock/STK3.KVS"), parts.first);
    // The scratch folder is not cleared between inputs here, so a movements file of an earlier
    // input would be read along with this stock file.
    if (parts.second.isEmpty())
        QFile::remove(Fuzz::scratch() + QStringLiteral("/Stock/InOut3.KVS"));
    else
        Fuzz::writeScratch(QStringLiteral("Stock/InOut3.KVS"), parts.second);
    KVFileDatabase db = Fuzz::stockDatabase();
    StockInfo info;
    QList<StockInOut> movements;
    // The outcome of the read is not checked: the write runs on whatever info and movements hold
    // by then, their defaults included, and under the same Id.
    db.readStockInfo(3, info, movements, 1.5);
    db.writeStockInfo(3, info, movements, QStringLiteral("X"), QStringLiteral("Y"));
    return 0;
}
