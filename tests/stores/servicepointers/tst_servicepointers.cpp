/*
 * Checks the process-wide service pointers in both states: empty, where readers must go on with
 * empty materials and a missing service is logged once, and set, where readers get the registered
 * object. The first test installs the warning capture and writes the stock-use log; the second
 * reads that same log again, so the slots depend on their declared order. A test that sets a
 * pointer aims it at a local object and clears it again at its end.
 */
#include "FormulaData.h"
#include "IFormatsService.h"
#include "IFormulasService.h"
#include "IKVDatabase.h"
#include "IRMService.h"
#include "KVFileDatabase.h"
#include "KVFileFormulasService.h"
#include "KVFileRMService.h"
#include "LogCapture.h"
#include "MaterialSource.h"
#include "ServicePointers.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestMaterials.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A stock-use log of one batch: 10 of material 12 and 2.5 of material 1057.
const QByteArray stockLog = "\"AMBER1 (12.5000) 01/Feb/24@ 10:00:00#00000= 12.5#00012=10.0000"
                            "#01057=2.5000\"\n";

} // namespace

// The process starts with every service pointer empty, as a program whose
// composition root has not run yet. This test must run first in its process.
class TestServicePointers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Collects every warning from the first test on.
    std::unique_ptr<LogCapture> m_log;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The warnings that report an empty service pointer.
    QStringList serviceLines() const { return m_log->containing("Service not set"); }

    void writeStockLog()
    {
        // The folder is the one smallFiles() hands to the database as its stock folder.
        QDir(m_dir.path()).mkpath("stock");
        writeBytes(path("stock/STOCKUSE.DAT"), stockLog);
    }

    // Each call returns a new database object over the same paths, so the tests share the files on
    // disk but not the object.
    KVFileDatabase smallFiles() const
    {
        return KVFileDatabase(path("godwizard.ini"), path("stock"), path("MeasureUnits.ini"),
                              path("CurrencySettings.ini"));
    }

private slots:
    void emptyPointersAnswerAsMissingMaterialsAndLogOnce()
    {
        // The line counts below are totals since this point, so the capture must exist before the
        // first reader asks for a service.
        m_log = std::make_unique<LogCapture>();
        writeStockLog();

        // Formula lines keep their amounts on empty materials.
        const FormulaData lines({ 12, 1057 }, { 10.0, 2.5 }, "Amber accord");
        QCOMPARE(lines.count(), 2);
        QVERIFY(!lines.lines.at(0).material.isValid());
        QVERIFY(!lines.lines.at(1).material.isValid());
        QCOMPARE(lines.lines.at(0).amount, 10.0);
        QCOMPARE(lines.lines.at(1).amount, 2.5);
        QVERIFY(!materialFromSource(12).isValid());

        // The stock-use log keeps each material as a record of its Id, so the
        // line is written back unchanged.
        KVFileDatabase db = smallFiles();
        const QList<StockFormula> batches = db.readStockFormulas();
        QCOMPARE(batches.size(), 1);
        const QList<MaterialPair> used = db.stockFormulaMaterials(batches.at(0));
        QCOMPARE(used.size(), 2);
        QCOMPARE(qint64(used.at(0).material.Id), 12LL);
        QCOMPARE(qint64(used.at(1).material.Id), 1057LL);
        QCOMPARE(used.at(1).amount, 2.5);
        QVERIFY(batches.at(0).toLine().contains("#00012=10.0000#01057=2.5000"));

        // A formula store without the materials store: the text search finds
        // memos only.
        QDir(m_dir.path()).mkpath("formulas");
        KVFileFormulasService formulas(path("formulas"), path("USRFORM.DAT"));
        formulas.setArchiveDir(path("Archive/"));
        formulas.setRecoveryDir(path("Recovery/"));
        Formula saved(QStringLiteral("amber"), QString());
        // This material is built by hand and has a name, so an invalid material after the reread
        // comes from the look-up and not from what was saved.
        saved.Data = { MaterialPair(makeTestMaterial(12, "Labdanum resinoid"), 10.0) };
        saved.Memo = QStringLiteral("warm and resinous");
        QVERIFY(formulas.saveFormula(saved));
        const FormulaData reread = formulas.formulaData(saved.Code);
        QCOMPARE(reread.count(), 1);
        QVERIFY(!reread.lines.at(0).material.isValid());
        QCOMPARE(reread.lines.at(0).amount, 10.0);
        formulas.formulas();
        // The word stands only in the material's name, which cannot be looked up now. The memo
        // search below uses "resinous", which "resinoid" in the name does not match.
        QFuture<QList<Formular>> byName = formulas.deepSearchFormulas("Labdanum");
        byName.waitForFinished();
        QVERIFY(byName.result().isEmpty());
        QFuture<QList<Formular>> byMemo = formulas.deepSearchFormulas("resinous");
        byMemo.waitForFinished();
        QCOMPARE(byMemo.result().size(), 1);

        // Every reader above asked for the materials store: one line in all.
        QCOMPARE(serviceLines().size(), 1);
        QVERIFY2(serviceLines().at(0).contains("materials store"),
                 qPrintable(serviceLines().at(0)));
        // Asking for the store directly, through either accessor, returns null and adds no line to
        // the one the readers already caused.
        QVERIFY(!rmService());
        QVERIFY(!materialSource());
        QCOMPARE(serviceLines().size(), 1);

        // The other pointers are empty too, each reported once.
        for (int round = 0; round < 2; ++round) {
            // The second round must add nothing: one line from the materials store plus three from
            // here makes 4. The lines come in the order of these calls.
            QVERIFY(!formulasService());
            QVERIFY(!kvDatabase());
            QVERIFY(!formatsService());
        }
        QCOMPARE(serviceLines().size(), 4);
        QVERIFY(serviceLines().at(1).contains("formula store"));
        QVERIFY(serviceLines().at(2).contains("small-files store"));
        QVERIFY(serviceLines().at(3).contains("formats service"));
    }

    void theMaterialsStoreServesEveryReader()
    {
        KVFileRMService store(path("ModifiedMaterials.ini"), path("USR1.DAT"), "Backups",
                              "BACKUP.DAT", "UpdateOptions.ini");
        store.loadMaterials();
        RawMaterial labdanum = makeTestMaterial(12, "Labdanum resinoid");
        labdanum.Position = -1;
        QVERIFY(store.saveMaterial(labdanum, false));
        // Setting this one pointer also supplies materialSource(), which returns the same object
        // seen through its other base class.
        setRmService(&store);

        // The casts give QCOMPARE two pointers of one type and convert to the right base, whose
        // address may differ from that of the whole object.
        QCOMPARE(rmService(), static_cast<IRMService *>(&store));
        QCOMPARE(materialSource(), static_cast<MaterialSource *>(&store));
        const FormulaData lines({ 12 }, { 10.0 }, QString());
        QCOMPARE(QString(lines.lines.at(0).material.Name), QString("Labdanum resinoid"));

        KVFileDatabase db = smallFiles();
        const QList<StockFormula> batches = db.readStockFormulas();
        const QList<MaterialPair> used = db.stockFormulaMaterials(batches.at(0));
        QCOMPARE(QString(used.at(0).material.Name), QString("Labdanum resinoid"));
        // Only material 12 was saved, so 1057 stays empty even with a store in place.
        QVERIFY(!used.at(1).material.isValid());

        // One call empties both accessors. It has to come before the local store is destroyed,
        // since the next test runs in the same process.
        setRmService(nullptr);
        QVERIFY(!materialSource());
    }

    void eachSlotHoldsWhatWasSet()
    {
        KVFileDatabase db = smallFiles();
        setKvDatabase(&db);
        QCOMPARE(kvDatabase(), static_cast<IKVDatabase *>(&db));
        KVFileFormulasService formulas(path("formulas"), path("USRFORM.DAT"));
        setFormulasService(&formulas);
        QCOMPARE(formulasService(), static_cast<IFormulasService *>(&formulas));
        // Both objects are locals of this test, so the pointers are cleared while the objects
        // still exist.
        setKvDatabase(nullptr);
        setFormulasService(nullptr);
        QVERIFY(!kvDatabase());
        QVERIFY(!formulasService());
    }
};

BRELVIK_TEST_MAIN(TestServicePointers)
#include "tst_servicepointers.moc"
