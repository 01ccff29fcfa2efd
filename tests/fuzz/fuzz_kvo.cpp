// A standalone formula file: a ".kvo" archive or a CSV export.
#include "FuzzSupport.h"
#include "KVFileFormulasService.h"
#include "KVFileRMService.h"

#include <QDir>

#include <stdexcept>

namespace {

// The two stores a formula file is read with. The constructor registers the address of the
// materials member through setRmService, so the object must stay in place for as long as formulas
// are read; stores() sees to that with a static.
struct Stores
{
    KVFileRMService materials;
    KVFileFormulasService formulas;

    explicit Stores(const QString &folder)
        : materials(folder + QStringLiteral("/ModifiedMaterials.ini"),
                    folder + QStringLiteral("/USR1.DAT"), QStringLiteral("Backups"),
                    QStringLiteral("BACKUP.DAT"), QStringLiteral("UpdateOptions.ini"))
        , formulas(folder + QStringLiteral("/Formulas"), folder + QStringLiteral("/USR1FORM.DAT"))
    {
        QDir().mkpath(folder + QStringLiteral("/Formulas"));
        // Loaded before the store is registered below, so whoever asks for it finds the materials
        // already read.
        materials.loadMaterials();
        formulas.setArchiveDir(folder + QStringLiteral("/Archive/"));
        formulas.setRecoveryDir(folder + QStringLiteral("/Recovery/"));
        setRmService(&materials);
    }
};

// Built on the first call, when the scratch folder exists, and then shared by the seeds and all
// inputs.
Stores &stores()
{
    static Stores s(Fuzz::scratch() + QStringLiteral("/db"));
    return s;
}

} // namespace

void writeSeeds(const QString &dir)
{
    Stores &s = stores();
    Formula formula(QStringLiteral("ROSE ACCORD"), QStringLiteral("ROS00042"));
    formula.Id = 7;
    formula.Memo = QStringLiteral("A fresh rose.");
    QList<MaterialPair> lines;
    for (int i = 0; i < 3; ++i) {
        RawMaterial m;
        // Gives ids 1, 2 and 100001, the last one private, with quantities 10, 20 and 30, so the
        // seeds hold both ordinary and private materials.
        m.Id = i == 2 ? 100001 : i + 1;
        m.Name = QStringLiteral("Material %1").arg(i);
        m.StockRef6 = QStringLiteral("3RM0000%1").arg(i);
        m.Private = i == 2;
        m.calculateGuid();
        lines.append(MaterialPair(m, 10.0 * (i + 1)));
    }
    formula.Data = lines;
    const QString kvo = Fuzz::scratch() + QStringLiteral("/seed.kvo");
    // A seed is added only when its file was written, so a failed export leaves no empty seed
    // behind.
    if (s.formulas.writeKvoFile(formula, kvo))
        Fuzz::addSeed(dir, QStringLiteral("archive"), Fuzz::readFile(kvo));
    const QString csv = Fuzz::scratch() + QStringLiteral("/seed.csv");
    if (s.formulas.exportCsvFile(formula, csv))
        Fuzz::addSeed(dir, QStringLiteral("export"), Fuzz::readFile(csv));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The name ends in ".kvo" for CSV input too, so the "export" seed reaches readKvoFile under
    // the same name as an archive.
    const QString path = Fuzz::writeScratch(QStringLiteral("input.kvo"), Fuzz::bytes(data, size));
    try {
        const Formula formula = stores().formulas.readKvoFile(path);
        // A runtime_error is the accepted way to refuse a file. A formula that is returned must
        // keep within maxFormulaLines, and the trap turns a breach into a crash the fuzzer
        // reports.
        if (formula.Data.value().size() > maxFormulaLines)
            __builtin_trap();
    } catch (const std::runtime_error &) {
    }
    return 0;
}
