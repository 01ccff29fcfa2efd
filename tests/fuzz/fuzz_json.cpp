// JSON of a formula: the properties form of an archive, read into Formula(),
// and the online account's form, read by the formula store.
#include "FuzzSupport.h"
#include "KVFileFormulasService.h"
#include "PropertiesJson.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace {

// One store serves all inputs, built on first use. A namespace-scope object would be built before
// LLVMFuzzerInitialize has set the scratch folder, and scratch() would then follow a null pointer.
KVFileFormulasService &store()
{
    static const QString folder = Fuzz::scratch() + QStringLiteral("/db");
    static KVFileFormulasService s(folder + QStringLiteral("/Formulas"),
                                   folder + QStringLiteral("/USR1FORM.DAT"));
    return s;
}

} // namespace

void writeSeeds(const QString &dir)
{
    Formula formula(QStringLiteral("ROSE ACCORD"), QStringLiteral("ROS00042"));
    formula.Memo = QStringLiteral("A fresh rose.");
    RawMaterial m;
    m.Id = 12;
    m.Name = QStringLiteral("Rose oxide");
    m.calculateGuid();
    // One line, 2.5 of material 12; the GUID is calculated after the id and name are set.
    formula.Data = QList<MaterialPair> { MaterialPair(m, 2.5) };
    Fuzz::addSeed(dir, QStringLiteral("properties"),
                  QJsonDocument(propertiesToJson(formula.properties())).toJson());
    const QJsonObject online {
        { "formulaId", "ONL00001" },
        { "formulaName", "ONLINE ROSE" },
        { "formulaMemo", "from the account" },
        { "formulaData",
          QJsonObject { { "items",
                          QJsonArray { QJsonObject {
                              { "sku", "R-1" }, { "name", "Rose" }, { "qtn", 4.5 } } } } } }
    };
    Fuzz::addSeed(dir, QStringLiteral("online"), QJsonDocument(online).toJson());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Text that is not JSON, or whose top level is an array, yields an empty object here, so the
    // readers below still run, on no keys at all.
    const QJsonObject object = QJsonDocument::fromJson(Fuzz::bytes(data, size)).object();
    // As the archive reader does: refuse what no formula may be.
    if (object.value(QStringLiteral("Data")).toArray().size() <= maxFormulaLines) {
        Formula formula;
        // Both calls work on the properties of the same formula, so what is written out is what
        // the input managed to set. A missing "Data" counts as 0 lines and passes the check above.
        propertiesFromJson(formula.properties(), object);
        propertiesToJson(formula.properties());
    }
    // This reader gets the object whatever the size of its "Data". A runtime_error counts as a
    // refusal; another kind of exception would end the run as a failure.
    try {
        store().formulaFromJson(object);
    } catch (const std::runtime_error &) {
    }
    return 0;
}
