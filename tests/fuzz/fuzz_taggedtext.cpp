// The tagged-text form of a material as the user edits it: read into a
// material, written and read once more.
#include "FuzzSupport.h"
#include "MaterialTaggedText.h"
#include "RawMaterial.h"

void writeSeeds(const QString &dir)
{
    RawMaterial m;
    m.Id = 12;
    m.Name = QStringLiteral("Rose oxide");
    m.CasNo = QStringLiteral("16409-43-1");
    m.OdourDescription = QStringLiteral("rosy, green");
    Odosets profile;
    profile['R'] = 30;
    profile['G'] = 10;
    m.Class = profile;
    Fuzz::addSeed(dir, QStringLiteral("material"), toTaggedText(m, false, true).toUtf8());
    Fuzz::addSeed(dir, QStringLiteral("profile"), QByteArrayLiteral("<Odoset>D=988 U=4 99 R=\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    RawMaterial m;
    fromTaggedText(m, text);
    RawMaterial again;
    fromTaggedText(again, toTaggedText(m, false, true));
    return 0;
}
