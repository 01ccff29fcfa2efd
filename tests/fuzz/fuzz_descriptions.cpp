// Odour description files: a plain description ".brv", a saved one ".kvc"
// and the formats database, chosen by the input's first byte.
#include "FuzzSupport.h"
#include "PerfumeFormat.h"

#include <stdexcept>

void writeSeeds(const QString &dir)
{
    PerfumeFormat format;
    format.setName(QStringLiteral("Rose Nuit"));
    format.setFamily(QStringLiteral("Floral"));
    format.setDescription(QStringLiteral("rose, oud"));
    format.addDescriptor(QStringLiteral("smoky"));
    format.setLaunch(QDateTime(QDate(2021, 5, 1), QTime(0, 0)));
    Odosets profile;
    profile['A'] = 20;
    profile['M'] = 4.5;
    format.setProfile(profile);
    const QString path = Fuzz::scratch() + QStringLiteral("/seed.kvc");
    if (PerfumeFormat::save(path, format)) {
        const QByteArray saved = Fuzz::readFile(path);
        // The leading byte is the selector that the target takes off again: 1 leads to
        // "input.kvc", 2 to "FormatDB.DAT", 0 to "input.brv".
        Fuzz::addSeed(dir, QStringLiteral("saved"), QByteArray(1, '\1') + saved);
        // The formats database: a title slot, then records in 3400-byte slots.
        QByteArray database;
        // The last argument makes leftJustified cut as well as pad, so each copy fills exactly one
        // slot. Of the three copies, the first only takes up the title slot.
        for (int n = 0; n < 3; ++n)
            database += saved.leftJustified(PerfumeFormat::SlotSize, '\0', true);
        Fuzz::addSeed(dir, QStringLiteral("database"), QByteArray(1, '\2') + database);
    }
    Fuzz::addSeed(dir, QStringLiteral("plain"),
                  QByteArray(1, '\0') + QByteArray(PerfumeFormat::BrvSize, ' '));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input has no selector byte, and size - 1 would wrap round to a huge length.
    if (size == 0)
        return 0;
    const char *names[] = { "input.brv", "input.kvc", "FormatDB.DAT" };
    const QString name = QString::fromLatin1(names[data[0] % 3]);
    const QString path = Fuzz::writeScratch(name, Fuzz::bytes(data + 1, size - 1));
    const qint64 records = PerfumeFormat::databaseRecordCount(path);
    // Goes one past the last record to try a number outside the file: 2 records give 1 to 3, none
    // gives just 1, and 100 are held to 1 to 5 to keep a run short.
    for (int record = 1; record <= qMin<qint64>(records, 4) + 1; ++record) {
        try {
            const PerfumeFormat format(path, record);
            format.profile().isNull();
        } catch (const std::exception &) {
            // The first refused record ends the loop; a refusal is a normal outcome.
            break;
        }
    }
    return 0;
}
