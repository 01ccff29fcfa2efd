/*
 * Walks the modification wizard through its modes by widget name and checks the text of the newest
 * command on the formula grid's undo stack. One-time set-up registers the global values and the
 * fake materials store. Each test then gets a new grid holding the same three-material formula,
 * with the wizard page bound to it. The page is given its grid through a static setter, so the
 * page must be destroyed and that pointer cleared before the grid is freed.
 */
#include "../ModificationWizardPage.h"

#include "AMWizardPresenter.h"
#include "Currency.h"
#include "FakeMaterialsStore.h"
#include "FormulaGridModel.h"
#include "GridCommandFixture.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "UndoCommand.h"
#include "UndoStack.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace GridCommandFixture;

// The wizard bound to the real formula grid: each mode ends in one undoable
// command on the grid's stack.
class TestModificationWizardGrid : public QObject
{
    Q_OBJECT

    FakeMaterialsStore store;
    QTemporaryDir dir;
    // Made anew in init() and freed in cleanup(), so no test works on the grid object of another.
    std::unique_ptr<FormulaGridModel> grid;
    ModificationWizardPage w;

    QString topUndoText() const
    {
        // The newest command sits at count() - 1. An empty stack gives a null string instead of an
        // index of -1, so a mode that pushed nothing fails on its text comparison.
        const UndoStack *stack = grid->undoStack();
        return stack->count() ? stack->command(stack->count() - 1)->text() : QString();
    }

private slots:
    void initTestCase()
    {
        // indexOfMethod() matches normalised signatures, so these strings must have no spaces and
        // the exact parameter types. It returns a negative number for an unknown one. A skip
        // raised from initTestCase() skips all the test functions.
        QStringList missing;
        for (const char *operation :
             { "total(int)", "modifySpecificNote(QString,double)", "modifyForApplication(bool,int)",
               "modifyTone(int,int)", "adjustPrice(double)", "makeAccord(bool)" }) {
            if (FormulaGridModel::staticMetaObject.indexOfMethod(operation) < 0)
                missing << QString::fromLatin1(operation);
        }
        if (!missing.isEmpty())
            QSKIP(qPrintable("the formula grid does not offer " + missing.join(", ")));

        setRmService(&store);
        FormulaGridModel::registerTypes();
        for (const char *name : { "ErrorCaption", "Error", "Message", "Status", "FormulaName1" })
            registerValue(name, QString());
        registerValue("ClassicSynthesis", false);
        registerValue("RoundOff", 100);
        for (const char *name : { "FormulaGrid", "MaterialsList", "FormulaOpened", "ModificationPageIndex" })
            registerValue(name, 0);
        // price() relies on this rate: it types 10 and expects a text that begins with 5, which is
        // 10 / 2.
        Singleton<Currency>::instance()->setExchangeRate(2);
    }

    void cleanupTestCase() { setRmService(nullptr); }

    // Formula 1 of three materials, then the page bound to that grid.
    void init()
    {
        store.clear();
        grid.reset(new FormulaGridModel);
        grid->undoStack()->setFileName(dir.filePath("HISTORY.DAT"));
        const RawMaterial apple = store.put(odourMaterial(1, "Apple base", "AF", 50, 10, { { 'A', 60 }, { 'F', 40 } }));
        const RawMaterial rose = store.put(odourMaterial(2, "Rose oxide", "RA", 80, 30, { { 'R', 100 } }));
        const RawMaterial musk = store.put(odourMaterial(3, "Musk ketone", "XA", 120, 300, { { 'X', 100 } }));
        // put() hands back a separate copy, so these extra fields have to be written to the
        // store's own record, found by guid, before the grid is filled.
        store.byGuid[apple.guid].OdourDescription = "Fresh green apple, fruity";
        store.byGuid[apple.guid].ArtPrice = 40;
        store.byGuid[rose.guid].ArtPrice = 20;
        store.byGuid[musk.guid].ArtPrice = 4;
        grid->setFormulaName(1, "Test accord", "T1", QString(), false);
        // The amounts are 30 + 50 + 20 = 100.
        grid->setData(apple.guid, 1, 30, true, true);
        grid->setData(rose.guid, 1, 50, true, true);
        grid->setData(musk.guid, 1, 20, true, true);
        grid->calculateParameters();
        QVERIFY(grid->total(1) > 0);

        // The grid has to be set before build(), which makes the page that the test will click
        // through.
        ModificationWizardPage::setGrid(grid.get());
        QVERIFY(w.build());
    }

    void cleanup()
    {
        // The page object lives as long as the test class, so its form is torn down here and built
        // again by the next init().
        w.destroy();
        ModificationWizardPage::setGrid(nullptr);
        grid.reset();
    }

    void noteByClassLetter()
    {
        QVERIFY(w.click("AMW_1"));
        // The three choices appear in the expected text: entry 0 is the A note, entry 1 of the
        // second box means increase, and entry 2 of the third means 30 %.
        w.choose("comboBox", 0);
        w.choose("comboBox_2", 1);
        w.choose("comboBox_3", 2);
        QVERIFY(w.click("Next_1_1"));
        QVERIFY(w.click("pushButton"));
        QCOMPARE(topUndoText(), QString("Increase A note by 30 %"));
        QCOMPARE(w.shownPage(), 0);
    }

    void typedNote()
    {
        QVERIFY(w.click("AMW_1"));
        // Free text replaces the class letter. The word also occurs in the odour description that
        // init() gives the first material.
        w.typeIn("comboBox", "apple");
        w.choose("comboBox_2", 0);
        w.choose("comboBox_3", 2);
        QVERIFY(w.click("Next_1_1"));
        QVERIFY(w.click("pushButton"));
        QCOMPARE(topUndoText(), QString("Reduce apple note by 30 %"));
    }

    void application()
    {
        QVERIFY(w.click("AMW_2"));
        QVERIFY(w.click("radioButton"));
        w.choose("comboBox_4", 3);
        QVERIFY(w.click("Next_2_1"));
        QVERIFY(w.click("radioButton_4"));
        QVERIFY(w.click("pushButton_4"));
        // Only the start and the application name are fixed here; the rest of the text is left
        // open.
        QVERIFY2(topUndoText().startsWith("Modify for "), qPrintable(topUndoText()));
        QVERIFY(topUndoText().contains("Lipsticks"));
    }

    void tone()
    {
        QVERIFY(w.click("AMW_3"));
        w.choose("cbToneBalanceOption", 3);
        w.typeNumber("sbToneBalanceAmount", "20");
        QVERIFY(w.click("pushButton_7"));
        QVERIFY(w.click("pushButton_8"));
        QVERIFY2(topUndoText().startsWith("Increase "), qPrintable(topUndoText()));
        // The typed amount must come back unchanged at the end of the text.
        QVERIFY(topUndoText().endsWith(" by 20 %"));
    }

    void price()
    {
        QVERIFY(w.click("AMW_4"));
        w.typeNumber("doubleSpinBox", "10");
        QVERIFY(w.click("pushButton_11"));
        QVERIFY(w.click("pushButton_12"));
        QVERIFY2(topUndoText().startsWith("Price changed to 5"), qPrintable(topUndoText()));
    }

    void accord()
    {
        QVERIFY(w.click("AMW_5"));
        QVERIFY(w.click("radioButton_9"));
        QVERIFY(w.click("Next_5_1"));
        QVERIFY(w.click("pushButton_14"));
        QCOMPARE(topUndoText(), QString("Make an linear accord"));
    }
};

BRELVIK_TEST_MAIN(TestModificationWizardGrid)

#include "tst_modificationwizardgrid.moc"
