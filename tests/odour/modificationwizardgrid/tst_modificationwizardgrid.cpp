#include "AMWizardPresenter.h"
#include "AutoConnector.h"
#include "Currency.h"
#include "Factory.h"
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

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace GridCommandFixture;

// The wizard bound to the real formula grid: each mode ends in one undoable
// command on the grid's stack.
class TestModificationWizardGrid : public QObject
{
    Q_OBJECT

    FakeMaterialsStore store;
    std::unique_ptr<FormulaGridModel> grid;
    std::unique_ptr<QWidget> host;
    QPointer<QWidget> page;

    static AMWizardPresenter *presenter()
    {
        return qobject_cast<AMWizardPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("AMWizardPresenter"));
    }
    template<class T = QWidget> T *find(const char *name) const
    {
        T *w = page->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s in the form", name);
        return w;
    }
    bool click(const char *name)
    {
        auto *button = find<QAbstractButton>(name);
        if (!button->isVisible() || !button->isEnabled()) {
            qWarning("%s is not shown or not enabled", name);
            return false;
        }
        const QPoint at = qobject_cast<QRadioButton *>(button) ? QPoint(6, button->height() / 2)
                                                               : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
        return true;
    }
    void typeInto(QWidget *w, const QString &text)
    {
        w->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->selectAll();
        else if (auto *box = qobject_cast<QAbstractSpinBox *>(w))
            box->selectAll();
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, text);
    }
    void choose(const char *combo, int index) { find<QComboBox>(combo)->setCurrentIndex(index); }
    int shownPage() const { return find<QStackedWidget>("stackedWidget")->currentIndex(); }
    QString topUndoText() const
    {
        const UndoStack *stack = grid->undoStack();
        return stack->count() ? stack->command(stack->count() - 1)->text() : QString();
    }

private slots:
    void initTestCase()
    {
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
        for (const char *name : { "ErrorCaption", "Error", "Message", "Status" })
            registerValue(name, QString());
        registerValue("ClassicSynthesis", false);
        registerValue("RoundOff", 100);
        for (const char *name : { "FormulaGrid", "MaterialsList", "FormulaOpened", "ModificationPageIndex" })
            registerValue(name, 0);
        Singleton<Currency>::instance()->setExchangeRate(2);
    }

    void cleanupTestCase() { setRmService(nullptr); }

    // Formula 1 of three materials, then the page bound to that grid.
    void init()
    {
        store.clear();
        grid.reset(new FormulaGridModel);
        const RawMaterial apple = store.put(odourMaterial(1, "Apple base", "AF", 50, 10, { { 'A', 60 }, { 'F', 40 } }));
        const RawMaterial rose = store.put(odourMaterial(2, "Rose oxide", "RA", 80, 30, { { 'R', 100 } }));
        const RawMaterial musk = store.put(odourMaterial(3, "Musk ketone", "XA", 120, 300, { { 'X', 100 } }));
        store.byGuid[apple.guid].OdourDescription = "Fresh green apple, fruity";
        store.byGuid[apple.guid].ArtPrice = 40;
        store.byGuid[rose.guid].ArtPrice = 20;
        store.byGuid[musk.guid].ArtPrice = 4;
        grid->setFormulaName(1, "Test accord", "T1", QString(), false);
        grid->setData(apple.guid, 1, 30, true, true);
        grid->setData(rose.guid, 1, 50, true, true);
        grid->setData(musk.guid, 1, 20, true, true);
        grid->calculateParameters();
        QVERIFY(grid->total(1) > 0);

        *globalValue("FormulaGrid") = qulonglong(reinterpret_cast<quintptr>(grid.get()));
        host.reset(new QWidget);
        page = Singleton<Factory<QWidget>>::instance()->create("ModificationWizard", host.get());
        QVERIFY(page);
        Singleton<AutoConnector>::instance()->uiConnector(page, true);
        QVERIFY(presenter());
        host->resize(498, 379);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QCoreApplication::processEvents();
    }

    void cleanup()
    {
        host.reset();
        delete presenter();
        *globalValue("FormulaGrid") = 0;
        grid.reset();
    }

    void noteByClassLetter()
    {
        QVERIFY(click("AMW_1"));
        choose("comboBox", 0);
        choose("comboBox_2", 1);
        choose("comboBox_3", 2);
        QVERIFY(click("Next_1_1"));
        QVERIFY(click("pushButton"));
        QCOMPARE(topUndoText(), QString("Increase A note by 30 %"));
        QCOMPARE(shownPage(), 0);
    }

    void typedNote()
    {
        QVERIFY(click("AMW_1"));
        typeInto(find<QComboBox>("comboBox")->lineEdit(), "apple");
        choose("comboBox_2", 0);
        choose("comboBox_3", 2);
        QVERIFY(click("Next_1_1"));
        QVERIFY(click("pushButton"));
        QCOMPARE(topUndoText(), QString("Reduce apple note by 30 %"));
    }

    void application()
    {
        QVERIFY(click("AMW_2"));
        QVERIFY(click("radioButton"));
        choose("comboBox_4", 3);
        QVERIFY(click("Next_2_1"));
        QVERIFY(click("radioButton_4"));
        QVERIFY(click("pushButton_4"));
        QVERIFY2(topUndoText().startsWith("Modify for "), qPrintable(topUndoText()));
        QVERIFY(topUndoText().contains("Lipsticks"));
    }

    void tone()
    {
        QVERIFY(click("AMW_3"));
        choose("cbToneBalanceOption", 3);
        typeInto(find<QAbstractSpinBox>("sbToneBalanceAmount"), "20");
        QVERIFY(click("pushButton_7"));
        QVERIFY(click("pushButton_8"));
        QVERIFY2(topUndoText().startsWith("Increase "), qPrintable(topUndoText()));
        QVERIFY(topUndoText().endsWith(" by 20 %"));
    }

    void price()
    {
        QVERIFY(click("AMW_4"));
        typeInto(find<QAbstractSpinBox>("doubleSpinBox"), "10");
        QVERIFY(click("pushButton_11"));
        QVERIFY(click("pushButton_12"));
        QVERIFY2(topUndoText().startsWith("Price changed to 5"), qPrintable(topUndoText()));
    }

    void accord()
    {
        QVERIFY(click("AMW_5"));
        QVERIFY(click("radioButton_9"));
        QVERIFY(click("Next_5_1"));
        QVERIFY(click("pushButton_14"));
        QCOMPARE(topUndoText(), QString("Make an linear accord"));
    }
};

BRELVIK_TEST_MAIN(TestModificationWizardGrid)

#include "tst_modificationwizardgrid.moc"
