#include "FormulaSynthesis.h"
#include "ODWizardPresenter.h"
#include "KVFileFormatsService.h"
#include "KVFileRMService.h"
#include "PerfumeFormat.h"
#include "RuleBasedSynthesis.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The odour-design engines over the database and the family descriptions
// that ship with the program: each family makes a formula of many materials,
// as the odour-design wizard puts it into the grid.
class TestShippedCompose : public QObject
{
    Q_OBJECT

    QTemporaryDir m_scratch;
    std::unique_ptr<KVFileRMService> m_store;
    QList<RawMaterial> m_materials;
    QList<PerfumeFormat> m_formats;

private slots:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        const QString shipped = QStringLiteral(BRELVIK_SHARED_BUILD_DIR);
        const QString file = shipped + "/User/USR1/USR1.DAT";
        m_store = std::make_unique<KVFileRMService>(
            m_scratch.filePath("ModifiedMaterials.ini"), file, m_scratch.filePath("Backups/"),
            m_scratch.filePath("BACKUPS.DAT"), m_scratch.filePath("UpdateOptions.ini"));
        m_store->setDirectory(shipped + "/");
        m_store->setFile(file);
        m_store->loadMaterials();
        m_materials = m_store->visibleMaterials();
        QVERIFY(m_materials.size() > 3000);
        m_formats = KVFileFormatsService(shipped + "/Formats", shipped + "/Formats/FormatDB.DAT").formats();
        QVERIFY(!m_formats.isEmpty());
    }

    void familiesMakeFormulas_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("classic");
        for (const char *family : { "Citrus cologne", "Dry woods", "Floral bouquet" }) {
            QTest::newRow(qPrintable(QString("%1, optimiser").arg(family))) << family << false;
            QTest::newRow(qPrintable(QString("%1, classic").arg(family))) << family << true;
        }
    }

    void familiesMakeFormulas()
    {
        QFETCH(QString, family);
        QFETCH(bool, classic);
        const auto format = std::find_if(m_formats.cbegin(), m_formats.cend(),
                                         [&](const PerfumeFormat &f) { return f.name() == family; });
        QVERIFY(format != m_formats.cend());

        // What the wizard asks with its defaults: the description's profile as
        // the target, its words as descriptors, at most 50 materials, within
        // the fragrance dose caps.
        IFormulaSynthesis::Constraints constraints;
        constraints.maxMaterials = 50;
        constraints.respectIFRA = true;
        constraints.noteBias = 1.5;
        constraints.descriptors = format->description();
        std::unique_ptr<IFormulaSynthesis> engine;
        if (classic)
            engine = std::make_unique<RuleBasedSynthesis>();
        else
            engine = std::make_unique<FormulaSynthesis>();
        // The wizard scales the engine's amounts to the Round Off total.
        const FormulaValues values = ODWizardPresenter::scaledAmounts(
            engine->solveForTarget(format->profile(), m_materials, constraints), 100);

        double sum = 0;
        int used = 0;
        for (double amount : values) {
            QVERIFY(amount >= 0);
            sum += amount;
            used += amount > 0;
        }
        QVERIFY2(used >= 10, qPrintable(QString::number(used)));
        // Each amount is rounded to 2 decimals.
        QVERIFY2(qAbs(sum - 100) <= 0.005 * used, qPrintable(QString::number(sum)));
    }
};

BRELVIK_TEST_MAIN(TestShippedCompose)
#include "tst_shippedcompose.moc"
