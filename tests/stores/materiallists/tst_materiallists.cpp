/*
 * Checks the material lists, the search by stock number and the reading of dilutions out of
 * material names, all against a real KVFileRMService. A test fills a Store from Spec rows, calls
 * MaterialLists, Dilutions or the service, and compares names or Ids. Lists are compared as sorted
 * names, so their order doesn't count; the order in which the store gives its materials matters
 * where several share a stock number. The data-driven dilution tests share the rows of
 * solutionsDatabase, and the materials they expect are given as names or Ids from there.
 */
#include "Dilutions.h"
#include "KVFileRMService.h"
#include "MaterialLists.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The rows in the tests are positional: in { 1, "Hidden one", "0AB00001", "", true } the last two
// values set class2 and hidden. A new member belongs at the end with a default, or the existing
// rows shift.
struct Spec
{
    qint64 id;
    QString name;
    QString stockRef;
    QString class2 = QString();
    bool hidden = false;
    bool isPrivate = false;
    QString fema = QString();
    QString natId = QString();
};

// A store over a new materials file in a temporary folder.
struct Store
{
    // Declared before store so that it is destroyed after it: the folder is removed only once the
    // service is gone.
    QTemporaryDir dir;
    std::unique_ptr<KVFileRMService> store;

    explicit Store(const QList<Spec> &specs = {})
    {
        store = std::make_unique<KVFileRMService>(dir.filePath("ModifiedMaterials.ini"),
                                                  dir.filePath("USR1.DAT"), "Backups", "BACKUP.DAT",
                                                  "UpdateOptions.ini");
        // Loads from a folder that has no files yet, so the rows added next are the store's whole
        // content.
        store->loadMaterials();
        for (const Spec &s : specs)
            add(s);
    }

    void add(const Spec &s)
    {
        RawMaterial m;
        m.Id = s.id;
        m.Name = s.name;
        m.StockRef6 = s.stockRef;
        m.CLass2 = s.class2;
        m.Hidden = s.hidden;
        m.Private = s.isPrivate;
        m.FEMA = s.fema;
        m.NaTid = s.natId;
        m.calculateGuid();
        QVERIFY(store->saveMaterial(m, false));
    }

    RawMaterial byId(qint64 id) { return store->materialById(id); }
};

QStringList namesOf(const QList<RawMaterial> &list)
{
    QStringList names;
    for (const RawMaterial &m : list)
        names << m.Name;
    // The sort heeds case, so capitals come first: "Vanillin 10% in DPG" stands before "vanillin
    // 5% in DEP". Expected lists must be written in that order.
    names.sort();
    return names;
}

// Ids 1 to 5 are one substance with its solutions and near misses, 103, 85, 27 and 300 are
// solvents, 301 to 303 spell out a fixed oil in three ways, and 310 has a name that ends in that
// of Id 1. Changing a row can change the expected values of three data tables.
QList<Spec> solutionsDatabase()
{
    return {
        { 1, "Vanillin", "0VA00001", "BV" },
        { 2, "Vanillin 10% in DPG", "0VA00002", "BV" },
        { 3, "vanillin 5% in DEP", "0VA00003", "BV" },
        { 4, "Vanillin Crystals", "0VA00004", "BV" },
        { 5, "Vanillin 1% in DPG (old)", "0VA00005", "BV", true },
        { 103, "Dipropylene Glycol", "0ZW00165*", "ZA" },
        { 85, "Diethyl Phthalate", "0ZX00143", "ZA" },
        { 27, "Benzyl Benzoate", "0ZN00054", "ZA" },
        { 300, "Propylene Glycol", "0ZP00365", "ZA" },
        { 301, "Almond (Fixed Oil)", "0ZF00301", "ZF" },
        { 302, "Jojoba - Fixed Oil, cold pressed", "0ZF00302", "ZF" },
        { 303, "Argan - Fixed Oil", "0ZF00303", "ZF", true },
        { 310, "Ethyl Vanillin", "0EV00310", "BV" },
    };
}

} // namespace

class TestMaterialLists : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in order of declaration; one ending in _data isn't a test itself
    // but fills the table for the slot of the same name.
    void emptyStore();
    void filteredLists();
    void materialForSku();
    void materialForSkuPrefersPublicVisible();
    void dilutionsOf_data();
    void dilutionsOf();
    void diluentOf_data();
    void diluentOf();
    void diluentRowFallbacks();
    void fixedOilWithEmptyKey();
    void parseDilution_data();
    void parseDilution();
};

void TestMaterialLists::emptyStore()
{
    Store db;
    KVFileRMService &s = *db.store;
    QVERIFY(MaterialLists::naturalMaterials(s).isEmpty());
    QVERIFY(MaterialLists::stockMaterials(s).isEmpty());
    QVERIFY(!MaterialLists::materialForSku(s, "0ZW00165").isValid());
    RawMaterial solution;
    solution.Name = QStringLiteral("X 10% in DPG");
    QVERIFY(!Dilutions::diluentOf(s, solution).isValid());
    QVERIFY(Dilutions::dilutionsOf(s, solution).isEmpty());
}

void TestMaterialLists::filteredLists()
{
    Store db({
        { 1, "Rose Oil", "0RO00001*" },
        { 2, "Lavender ABSOLUTE", "0LA00002", "", false, false, "2622" },
        { 3, "Vanillin", "0VA00003*", "", false, false, "3107" },
        { 4, "Norvex Amber", "0NA00004", "", false, false, "0" },
        { 5, "Quenaris Base Wood", "0QB00005", "", false, false, "9999" },
        { 6, "Hidden Natural Oil", "0HN00006*", "", true, false, "10" },
        { 7, "Cedarwood", "0CW00007", "", false, false, " 12 ", "1-ABC" },
        { 8, "Natural Musk", "0NM00008" },
    });
    // Row 6 would fit three lists by its name, star and FEMA number, and is in none of them
    // because it is hidden.
    KVFileRMService &s = *db.store;
    // Cedarwood has no telling word in its name and gets in by its NaTid of "1-ABC"; the others
    // get in by name, whatever its case.
    QCOMPARE(namesOf(MaterialLists::naturalMaterials(s)),
             (QStringList { "Cedarwood", "Lavender ABSOLUTE", "Natural Musk", "Rose Oil" }));
    // The FEMA number decides: 2622, 3107 and " 12 " with its blanks count, while an empty one,
    // "0" and "9999" don't.
    QCOMPARE(namesOf(MaterialLists::flavourMaterials(s)),
             (QStringList { "Cedarwood", "Lavender ABSOLUTE", "Vanillin" }));
    QCOMPARE(namesOf(MaterialLists::stockMaterials(s)), (QStringList { "Rose Oil", "Vanillin" }));
    QCOMPARE(namesOf(MaterialLists::norvexMaterials(s)), QStringList { "Norvex Amber" });
    QCOMPARE(namesOf(MaterialLists::quenarisMaterials(s)), QStringList { "Quenaris Base Wood" });
}

void TestMaterialLists::materialForSku()
{
    Store db({
        { 1, "Star inside", "T1*00" },
        { 2, "Lower case", "t100" },
        { 3, "Other", "T1000" },
    });
    KVFileRMService &s = *db.store;
    // A star is left out of the stored number wherever it stands, so "T1*00" answers to "T100".
    // The asked number has to match whole: "T10" finds nothing, nor does " T100" with its blank.
    QCOMPARE(qint64(MaterialLists::materialForSku(s, "T100").Id), qint64(1));
    QVERIFY(!MaterialLists::materialForSku(s, "T10").isValid());
    QVERIFY(!MaterialLists::materialForSku(s, " T100").isValid());

    Store trailing({ { 9, "Star after", "T100*" } });
    QCOMPARE(qint64(MaterialLists::materialForSku(*trailing.store, "T100").Id), qint64(9));
}

void TestMaterialLists::materialForSkuPrefersPublicVisible()
{
    Store db({
        { 1, "Hidden one", "0AB00001", "", true },
        { 2, "Private one", "0AB00001", "", false, true },
        { 3, "Public one", "0AB00001" },
        { 4, "Public two", "0AB00001" },
    });
    KVFileRMService &s = *db.store;
    const QList<RawMaterial> all = s.allMaterials();
    // The store's order isn't taken for granted: the expected Id is whichever of 3 and 4 comes
    // first in allMaterials.
    qint64 firstPublic = 0;
    for (const RawMaterial &m : all) {
        if (m.Id == 3 || m.Id == 4) {
            firstPublic = m.Id;
            break;
        }
    }
    QCOMPARE(qint64(MaterialLists::materialForSku(s, "0AB00001").Id), firstPublic);

    // Only a hidden and a private match: the later of them in the store's order.
    Store other({
        { 1, "Hidden one", "0AB00001", "", true },
        { 2, "Private one", "0AB00001", "", false, true },
    });
    qint64 last = 0;
    for (const RawMaterial &m : other.store->allMaterials())
        last = m.Id;
    QCOMPARE(qint64(MaterialLists::materialForSku(*other.store, "0AB00001").Id), last);
}

void TestMaterialLists::dilutionsOf_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("material") << qint64(1)
                              << QStringList { "Vanillin 10% in DPG", "vanillin 5% in DEP" };
    QTest::newRow("a solution itself") << qint64(2) << QStringList();
    QTest::newRow("a solvent") << qint64(103) << QStringList();
    QTest::newRow("none") << qint64(310) << QStringList();
}

void TestMaterialLists::dilutionsOf()
{
    QFETCH(qint64, id);
    QFETCH(QStringList, expected);
    Store db(solutionsDatabase());
    QCOMPARE(namesOf(Dilutions::dilutionsOf(*db.store, db.byId(id))), expected);
}

void TestMaterialLists::diluentOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("diluent"); // 0: none
    QTest::newRow("in dpg") << "X 10% in dpg" << qint64(103);
    QTest::newRow("IN DPG") << "X 10% IN DPG" << qint64(103);
    QTest::newRow("Dipropylene Glycol") << "X 10% dipropylene glycol" << qint64(103);
    QTest::newRow("in DEP") << "X 1% in DEP" << qint64(85);
    QTest::newRow("in BB") << "X 1% in BB" << qint64(27);
    QTest::newRow("in PG") << "X 10% in PG" << qint64(300);
    QTest::newRow("almond") << "Rose 5% in almond" << qint64(301);
    QTest::newRow("jojoba") << "Rose 5% in Jojoba" << qint64(302);
    // Row 303 is hidden and still serves as a diluent. Its key includes the dash, so the
    // solution's name must have it too; the next row, without it, finds nothing.
    QTest::newRow("argan key keeps its dash") << "Rose 5% in Argan - oil" << qint64(303);
    QTest::newRow("argan without dash") << "Rose 5% in Argan" << qint64(0);
    QTest::newRow("unknown") << "Rose 5% in water" << qint64(0);
}

void TestMaterialLists::diluentOf()
{
    QFETCH(QString, name);
    QFETCH(qint64, diluent);
    Store db(solutionsDatabase());
    RawMaterial solution;
    solution.Name = name;
    IRMService &service = *db.store;
    const RawMaterial found = service.diluentOf(solution);
    if (diluent == 0) {
        QVERIFY(!found.isValid());
    } else {
        QVERIFY(found.isValid());
        QCOMPARE(qint64(found.Id), diluent);
    }
}

void TestMaterialLists::diluentRowFallbacks()
{
    // Stock numbers unknown: rows with a fall-back Id use it, the others answer empty.
    Store db({ { 238, "Phenyl Ethyl Alcohol", "0XX00238" },
               { 500, "Triethyl Citrate", "0XX00500", "ZA" } });
    RawMaterial solution;
    solution.Name = QStringLiteral("X 10% in PEA");
    QCOMPARE(qint64(Dilutions::diluentOf(*db.store, solution).Id), qint64(238));
    // Triethyl Citrate is in the store under its full name, which isn't enough without the stock
    // number or a fall-back Id.
    solution.Name = QStringLiteral("X 10% in TEC");
    QVERIFY(!Dilutions::diluentOf(*db.store, solution).isValid());
}

void TestMaterialLists::fixedOilWithEmptyKey()
{
    // Without the words "Fixed Oil" nothing of the name is left as a key. Such a row fits any
    // solution, so an otherwise unknown diluent resolves to it.
    Store db({ { 400, "Fixed Oil", "0ZF00400", "ZF" } });
    RawMaterial solution;
    solution.Name = QStringLiteral("Anything 3% in something");
    QCOMPARE(qint64(Dilutions::diluentOf(*db.store, solution).Id), qint64(400));
}

void TestMaterialLists::parseDilution_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("percent");
    QTest::addColumn<qint64>("solute"); // -1: the material itself, 0: none found
    QTest::addColumn<qint64>("diluent"); // 0: none
    QTest::newRow("no solution") << "Vanillin" << 100.0 << qint64(-1) << qint64(0);
    QTest::newRow("10% in DPG") << "Vanillin 10% in DPG" << 10.0 << qint64(1) << qint64(103);
    QTest::newRow("decimals") << "Vanillin 0.1% in DPG" << 0.1 << qint64(1) << qint64(103);
    QTest::newRow("decimals 2.5") << "Ethyl Vanillin 2.5% in DEP" << 2.5 << qint64(310)
                                  << qint64(85);
    // The text before " in " is "10% Vanillin", which is no material's name, so the solute stays
    // unknown though percentage and diluent are read.
    QTest::newRow("percent first") << "10% Vanillin in DPG" << 10.0 << qint64(0) << qint64(103);
    QTest::newRow("no percentage") << "Vanillin in DPG" << 0.0 << qint64(1) << qint64(103);
    // The digits must touch the % sign: "10 %" gives 0, and the text "Vanillin 10 %" names no
    // material.
    QTest::newRow("blank before %") << "Vanillin 10 % in DPG" << 0.0 << qint64(0) << qint64(103);
    // The split at " in " heeds case; the percentage is still found in the whole name.
    QTest::newRow("IN upper case") << "Vanillin 10% IN DPG" << 10.0 << qint64(1) << qint64(103);
    QTest::newRow("solute unknown") << "Rose 3% in DPG" << 3.0 << qint64(0) << qint64(103);
}

void TestMaterialLists::parseDilution()
{
    QFETCH(QString, name);
    QFETCH(double, percent);
    QFETCH(qint64, solute);
    QFETCH(qint64, diluent);
    Store db(solutionsDatabase());
    RawMaterial material;
    // No row of the database has Id 999, so finding it in solute proves that the material passed
    // in came back itself.
    material.Id = 999;
    material.Name = name;
    IRMService &service = *db.store;
    const DilutionParts parts = service.parseDilution(material);
    QCOMPARE(parts.percent, percent);
    if (solute == -1)
        QCOMPARE(qint64(parts.solute.Id), qint64(999));
    else if (solute == 0)
        QVERIFY(!parts.solute.isValid());
    else
        QCOMPARE(qint64(parts.solute.Id), solute);
    if (diluent == 0)
        QVERIFY(!parts.diluent.isValid());
    else
        QCOMPARE(qint64(parts.diluent.Id), diluent);
}

BRELVIK_TEST_MAIN(TestMaterialLists)
#include "tst_materiallists.moc"
