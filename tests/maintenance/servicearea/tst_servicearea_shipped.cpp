/*
 * Walks the solution wizard from its first button to the solvent list, using real material data.
 * Set-up loads a copied database through a service and publishes the resulting model in a global
 * before the dialog is created and bound. The test then clicks buttons found by their command
 * names and compares the rows the list view shows. Clean-up deletes the dialog while the service
 * and model still exist.
 */
#include "ServiceAreaFixture.h"

#include "Holder.h"
#include "KVFileRMService.h"
#include "MaterialsModel.h"
#include "ServicePointers.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ServiceAreaFixture;

// The solution wizard over a copy of the database that ships with the
// program: its solvent step offers the common solvents.
class TestServiceAreaShipped : public QObject
{
    Q_OBJECT

    FakeMainWindow window;
    // Declared before the store, so destroyed after it: the folder outlives the service that holds
    // paths inside it.
    QTemporaryDir dir;
    std::unique_ptr<KVFileRMService> store;
    // Its address is published as an integer, so the model must outlive the dialog's use of it.
    MaterialsModel materials;
    ServiceArea *dialog = nullptr;

    QAbstractButton *button(const char *command) const
    {
        return boundWidget<QAbstractButton>(dialog, "Command", command);
    }
    void click(const char *command) { QTest::mouseClick(button(command), Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        registerGlobals();
        Singleton<CommandRepository>::instance()->quietly(QStringLiteral("LoadFound"));
        SAPresenter::setStartTimers(40, 200);
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath("USR1");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/USR1.DAT";
        // QFile::copy creates no folders, hence the mkpath above.
        QVERIFY(QFile::copy(QStringLiteral(BRELVIK_SHARED_BUILD_DIR "/User/USR1/USR1.DAT"), file));
        store = std::make_unique<KVFileRMService>(dir.filePath("ModifiedMaterials.ini"), file,
                                                  "Backups", "BACKUP.DAT", "UpdateOptions.ini");
        setRmService(store.get());
        materials.setMaterials(store->loadMaterials());
        QVERIFY(materials.rowCount() > 3000);
        *global("MaterialsList") = static_cast<qulonglong>(reinterpret_cast<quintptr>(&materials));
        dialog = createDialog(&window);
        QVERIFY(dialog);
        bind(dialog);
        QVERIFY(presenter());
        answerRequests(this, [](Request *request) { request->accept(); });
        QCoreApplication::processEvents();
    }

    void cleanupTestCase()
    {
        // Still null if a QVERIFY ended set-up early; deleting null does nothing.
        delete dialog;
        setRmService(nullptr);
    }

    void solventStepListsTheSolvents()
    {
        presenter()->command("NewMaterials")->setChecked(true);
        currentMaterialHolder.set(store->materialByStockRef("G0001"));
        click("MakeSolution");
        click("Next_3_1");
        boundWidget<QComboBox>(dialog, "Value", "Concentration")->setEditText("10");
        // Polls while events run, because a click on a disabled button would do nothing.
        QTRY_VERIFY(button("Next_3_2")->isEnabled());
        click("Next_3_2");
        QCOMPARE(int(*presenter()->value("NRMIndex")), 10);

        const QStringList shown
            = shownRows(dialog->findChild<QListView *>(QStringLiteral("materials")));
        // Passing the name to QVERIFY2 makes a failure say which solvent is missing.
        for (const char *solvent : { "Dipropylene Glycol (DPG)", "Diethyl Phthalate (DEP)",
                                     "Isopropyl Myristate (IPM)", "Propylene Glycol (PG)",
                                     "Ethanol (EtOH)" })
            QVERIFY2(shown.contains(solvent), solvent);
        // Only the solvents and diluents.
        QCOMPARE(shown.size(), 10);
    }
};

BRELVIK_TEST_MAIN(TestServiceAreaShipped)
#include "tst_servicearea_shipped.moc"
