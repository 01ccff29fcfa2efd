// The catalogue and materials tables of the catalogue merge.
#include "CatalogMerge.h"
#include "CsvFile.h"
#include "FuzzSupport.h"

void writeSeeds(const QString &dir)
{
    // The description holds a comma, so this row reaches the reader with a cell that needs quotes.
    Fuzz::addSeed(
        dir, QStringLiteral("catalog"),
        CsvFile::format({ { "Reference", "Name", "Description", "Price", "Image" },
                          { "3RM00012", "Rose oxide", "green, metallic", "12.5", "r.png" } }));
    Fuzz::addSeed(dir, QStringLiteral("materials"),
                  CsvFile::format({ { "id", "Reference", "Synonym", "Class2", "Class_0",
                                      "Perfume_0", "Flavour_0" },
                                    { "12", "3RM00012", "Rose oxide", "FA", "A=10", "5", "0" } }));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One file goes to both readers, so each also meets tables laid out for the other. Nothing is
    // compared: an input fails only by crashing, hanging or tripping a sanitizer.
    const QString path = Fuzz::writeScratch(QStringLiteral("catalog.csv"), Fuzz::bytes(data, size));
    const CatalogTable catalogue = readCatalogTable(path);
    catalogue.column(QStringLiteral("Reference"));
    const MaterialsTable materials = readMaterialsTable(path);
    // In the materials seed "Class_0" carries this prefix, while "Class2" lacks the underscore.
    numberedColumnIndexes(materials.header, QStringLiteral("Class_"), 0, 25);
    isMaterialsCsv(path);
    return 0;
}
