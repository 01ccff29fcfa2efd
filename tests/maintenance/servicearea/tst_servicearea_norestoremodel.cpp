#include "ServiceAreaFixture.h"

#include "LogCapture.h"
#include "TestEnvironment.h"

#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace ServiceAreaFixture;

// A form whose backup list names no model: the presenter says so and the
// dialog still works. (The presenter is bound once per process, so this runs
// on its own.)
class TestServiceAreaWithoutRestoreModel : public QObject
{
    Q_OBJECT

private slots:
    void bindsAndSwitchesPages();
};

void TestServiceAreaWithoutRestoreModel::bindsAndSwitchesPages()
{
    registerGlobals();
    FakeMainWindow window;
    std::unique_ptr<ServiceArea> dialog(createDialog(&window));
    QVERIFY(dialog);
    auto *list = dialog->findChild<QListView *>("rMaterials");
    QVERIFY(list);
    list->setProperty("ProxyModel", QVariant());

    {
        LogCapture log;
        bind(dialog.get());
        QCOMPARE(log.containing("Critical error: No model for restore materials!").size(), 1);
    }
    QVERIFY(presenter());
    QVERIFY(!presenter()->model("RestoreMaterials"));

    auto *outer = dialog->findChild<QStackedWidget *>("stackedWidget");
    auto *inner = dialog->findChild<QStackedWidget *>("stackedWidget_2");
    QCOMPARE(outer->currentIndex(), 0);
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnImportRestore"), Qt::LeftButton);
    QCOMPARE(outer->currentIndex(), 1);
    QCOMPARE(inner->currentIndex(), 2);
    // Nothing to filter: no rows shown.
    globalCommand("ServiceRestoreMaterialFilter")->execute();
    QCOMPARE(global("Status2")->variant().toInt(), 0);
}

BRELVIK_TEST_MAIN(TestServiceAreaWithoutRestoreModel)
#include "tst_servicearea_norestoremodel.moc"
