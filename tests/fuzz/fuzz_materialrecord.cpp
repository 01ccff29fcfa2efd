// One 5120-byte record of the materials file, decoded.
#include "FuzzSupport.h"
#include "MaterialRecord.h"
#include "RawMaterial.h"

#include <QVector>

void writeSeeds(const QString &dir)
{
    RawMaterial rose;
    rose.Id = 12;
    rose.Name = QStringLiteral("Rose oxide");
    rose.StockRef6 = QStringLiteral("3RM00012*");
    rose.CasNo = QStringLiteral("16409-43-1");
    rose.TherapyNotes = QStringLiteral("Fresh, green.");
    rose.GNotes = QStringLiteral("notes");
    rose.calculateGuid();
    // encodeRecord gets a bare pointer, so the buffer must have its full size beforehand.
    QByteArray record(5120, '\0');
    encodeRecord(record.data(), rose);
    Fuzz::addSeed(dir, QStringLiteral("rose"), record);
    QByteArray empty(5120, '\0');
    encodeRecord(empty.data(), RawMaterial());
    Fuzz::addSeed(dir, QStringLiteral("empty"), empty);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // decodeRecord is given no length, so the input is first brought to exactly 5120 bytes: longer
    // input is cut, and 10 bytes get 5110 zeros after them.
    QByteArray record = Fuzz::bytes(data, size).left(5120);
    record.append(QByteArray(5120 - record.size(), '\0'));
    const RawMaterial material = decodeRecord(record.constData(), 1);
    // Encodes whatever was decoded, to try the writer on odd field values; the two records are not
    // compared.
    QByteArray again(5120, '\0');
    encodeRecord(again.data(), material);
    return 0;
}
