/*
 * Drives the modification wizard through its own controls and checks what reaches the formula
 * grid. A mode button on page 0 leads to a parameter page (1, 3, 5, 7 or 9), Next leads to the
 * summary page after it, and Finish sends one command to the grid, whose undo stack the tests read
 * back as captions. The page finds its grid through a static pointer, and the main window talks to
 * it through global values, so both outlive a single test. For that reason init() builds store
 * contents, grid and page afresh in a fixed order, and cleanup() takes them down in reverse.
 */
#include "../ModificationWizardPage.h"

#include "AMWizardPresenter.h"
#include "AutoConnector.h"
#include "Command.h"
#include "Currency.h"
#include "FakeMaterialsStore.h"
#include "FormulaGridModel.h"
#include "GridCommandFixture.h"
#include "ServicePointers.h"
#include "UndoCommand.h"
#include "UndoStack.h"
#include "Factory.h"
#include "Presenter.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace GridCommandFixture;

// The wizard page bound to its presenter and the real formula grid, driven
// through its controls.
class TestModificationWizard : public QObject
{
    Q_OBJECT

    ModificationWizardPage w;
    // One store serves the whole run through the global service pointer. init() empties it, so a
    // material added by one test is gone in the next.
    FakeMaterialsStore store;
    QTemporaryDir dir;
    // Owned here; the page only borrows the raw pointer, so it has to be destroyed and the pointer
    // cleared before the grid goes.
    std::unique_ptr<FormulaGridModel> grid;

    // Formula 1 of three materials: an apple base (classes A and F), a rose
    // (R) and a musk (X), 100 in all.
    void fillFormula()
    {
        const RawMaterial apple = store.put(odourMaterial(1, "Apple base", "AF", 50, 10, { { 'A', 60 }, { 'F', 40 } }));
        const RawMaterial rose = store.put(odourMaterial(2, "Rose oxide", "RA", 80, 30, { { 'R', 100 } }));
        const RawMaterial musk = store.put(odourMaterial(3, "Musk ketone", "XA", 120, 300, { { 'X', 100 } }));
        // The remaining fields are set on the store's own entry, found by guid, and before the
        // grid is given any amounts, so that it works with complete materials.
        store.byGuid[apple.guid].OdourDescription = "Fresh green apple, fruity";
        store.byGuid[apple.guid].ArtPrice = 40;
        store.byGuid[rose.guid].ArtPrice = 20;
        store.byGuid[musk.guid].ArtPrice = 4;
        // The rose is scored for every application, so the application
        // step has data to judge the formula by.
        store.byGuid[rose.guid].Perfume = QVector<short>(21, 3);
        store.byGuid[rose.guid].Flavour = QVector<short>(21, 3);
        grid->setFormulaName(1, "Test accord", "T1", QString(), false);
        // The amounts 30, 50 and 20 go into column 1, the formula that the wizard changes. The
        // parameters are calculated after the last of them, as init() checks the total straight
        // away.
        grid->setData(apple.guid, 1, 30, true, true);
        grid->setData(rose.guid, 1, 50, true, true);
        grid->setData(musk.guid, 1, 20, true, true);
        grid->calculateParameters();
    }
    void emptyFormula()
    {
        // The grid stays connected but holds no data, which the page treats differently from
        // having no grid at all.
        grid->clearColumn(1);
        grid->calculateParameters();
    }
    // The captions of the commands the grid took, oldest first.
    QStringList changes() const
    {
        // Filling the formula leaves no entry here, so a test can compare the whole list: one
        // caption for a single Finish, and an empty list when nothing may have changed.
        QStringList texts;
        for (int i = 0; i < grid->undoStack()->count(); ++i)
            texts << grid->undoStack()->command(i)->text();
        return texts;
    }

    // These values live in a singleton and keep their contents from test to test. Writing to one
    // is how the main window's side is played.
    static Value *global(const QString &name)
    {
        return (*Singleton<ValueRepository>::instance())[name];
    }
    static AMWizardPresenter *presenter() { return ModificationWizardPage::presenter(); }
    // The presenter's idea of the page, as opposed to w.shownPage(), which asks the widget. Tests
    // compare both, since the two must move together.
    int pageIndex() const { return int(*presenter()->value("PageIndex")); }
    QString labelText(const char *name) const { return w.find<QLabel>(name)->text(); }
    bool enabled(const char *button) const { return w.find<QAbstractButton>(button)->isEnabled(); }
    void typeAmount(const QString &text) { w.typeNumber("sbToneBalanceAmount", text); }
    void typePrice(const QString &text) { w.typeNumber("doubleSpinBox", text); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The store must be in place before the first grid is made and filled in init().
        setRmService(&store);
        // The types and global values are registered once for the whole run and before any page
        // exists, because the page and its presenter look the values up by name.
        FormulaGridModel::registerTypes();
        for (const char *name : { "ErrorCaption", "Error", "Message", "Status", "FormulaName1" })
            registerValue(name, QString());
        registerValue("ClassicSynthesis", false);
        registerValue("RoundOff", 100);
        for (const char *name : { "FormulaGrid", "MaterialsList", "FormulaOpened", "ModificationPageIndex" })
            registerValue(name, 0);
        // The price test relies on this rate: 10 typed on the page is stored as 5.
        Singleton<Currency>::instance()->setExchangeRate(2);
    }

    void init()
    {
        store.clear();
        grid.reset(new FormulaGridModel);
        // Keeps the undo history in the temporary folder, away from any real history file.
        grid->undoStack()->setFileName(dir.filePath("HISTORY.DAT"));
        fillFormula();
        // An empty formula would switch the Finish buttons off and make most tests fail for the
        // wrong reason, so the run stops here instead.
        QVERIFY(grid->total(1) > 0);
        // The grid is set before the page is built, so the page never starts without one.
        ModificationWizardPage::setGrid(grid.get());
        QVERIFY(w.build());
    }

    // The store is a member of this object, so the global pointer must not keep pointing to it
    // after the tests.
    void cleanupTestCase() { setRmService(nullptr); }

    void cleanup()
    {
        // The page goes first, as it still uses the grid; then the pointer is cleared, and only
        // then is the grid deleted.
        w.destroy();
        ModificationWizardPage::setGrid(nullptr);
        grid.reset();
    }

    void createdByNameWithWidgetParentOnly()
    {
        QObject notAWidget;
        // A QObject that is not a widget cannot be a widget's parent. The page is then created
        // without one, and the unique_ptr has to delete it.
        std::unique_ptr<QWidget> orphan(
            Singleton<Factory<QWidget>>::instance()->create("ModificationWizard", &notAWidget));
        QVERIFY(orphan);
        QCOMPARE(orphan->parent(), nullptr);
        QCOMPARE(w.page->parentWidget(), w.host.get());
        QCOMPARE(w.page->objectName(), QString("ModificationWizard"));
        QCOMPARE(w.page->windowTitle(), QString("The Modifications Wizard"));
    }

    void startsOnFirstPageWithTheFormsStates()
    {
        QCOMPARE(w.shownPage(), 0);
        QCOMPARE(pageIndex(), 0);
        // These are off until their page has been given what it needs. pushButton_4 and
        // pushButton_8 are Finish buttons that can wait for a range of materials; the other Finish
        // buttons are on from the start, as the next loop checks.
        for (const char *b : { "Next_1_1", "Next_2_1", "pushButton_4", "pushButton_7",
                               "pushButton_8", "pushButton_11" })
            QVERIFY2(!enabled(b), b);
        for (const char *b : { "AMW_1", "Back_1_1", "pushButton", "pushButton_12", "pushButton_14",
                               "Next_5_1" })
            QVERIFY2(enabled(b), b);

        auto *notes = w.find<QComboBox>("comboBox");
        QCOMPARE(notes->count(), 26);
        QVERIFY(notes->itemText(0).startsWith("A - aliFATic"));
        QVERIFY(notes->itemText(25).startsWith("Z - "));
        // No note is chosen at first, and Finish returns the box to this state.
        QCOMPARE(notes->currentIndex(), -1);
        QCOMPARE(w.find<QComboBox>("comboBox_3")->currentIndex(), -1);
        QCOMPARE(w.find<QComboBox>("comboBox_4")->count(), 20);
        QCOMPARE(w.find<QComboBox>("comboBox_7")->count(), 14);
        // The item text counts from 1 and is padded to two places, so index 3 reads " 4.".
        QCOMPARE(w.find<QComboBox>("comboBox_4")->itemText(3), QString(" 4. Lipsticks"));
        QCOMPARE(w.find<QComboBox>("comboBox_7")->itemText(13), QString("14. Tobacco and snuff"));

        auto *link = w.find<QCommandLinkButton>("AMW_1");
        QVERIFY(!link->icon().isNull());
        QCOMPARE(link->iconSize(), QSize(20, 18));
        QCOMPARE(link->font().pointSize(), 8);
        QCOMPARE(link->description(), link->statusTip());
        // This is the range before a tone type is chosen. Choosing one sets new limits: type 1
        // starts at -100 and type 6 at 0.
        QCOMPARE(w.find<QSpinBox>("sbToneBalanceAmount")->minimum(), -95);
        QCOMPARE(w.find<QSpinBox>("sbToneBalanceAmount")->suffix(), QString("%"));
        QCOMPARE(labelText("label_12"), QString());
    }

    void noteMode_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("change");
        // A class chosen from the list appears in the summary with its full item text, line break
        // included, while the grid gets just the letter. In the next row item -1 means that the
        // note is typed, and typed text goes to both unchanged.
        QTest::newRow("class A, increase") << 0 << QString() << 1
                                           << "Increase A - aliFATic\n notes by 30 %"
                                           << "Increase A note by 30 %";
        QTest::newRow("typed apple, reduce") << -1 << "apple" << 0 << "Reduce apple notes by 30 %"
                                             << "Reduce apple note by 30 %";
    }

    void noteMode()
    {
        QFETCH(int, item);
        QFETCH(QString, typed);
        QFETCH(int, direction);
        QFETCH(QString, summary);
        QFETCH(QString, change);

        QVERIFY(w.click("AMW_1"));
        QCOMPARE(w.shownPage(), 1);
        if (item >= 0)
            w.choose("comboBox", item);
        else
            w.typeIn("comboBox", typed);
        // Index 0 stands for reduce and 1 for increase, as the captions in the table show.
        w.choose("comboBox_2", direction);
        w.choose("comboBox_3", 2); // "30 %"
        QVERIFY(enabled("Next_1_1"));
        QVERIFY(w.click("Next_1_1"));
        QCOMPARE(w.shownPage(), 2);
        QCOMPARE(labelText("label_12"), summary);
        QVERIFY(w.click("pushButton"));
        // Exactly one command: neither Next nor the summary may touch the grid.
        QCOMPARE(changes(), QStringList { change });
        QCOMPARE(w.shownPage(), 0);
        QCOMPARE(pageIndex(), 0);
        // Finish clears the note, so that the next run cannot repeat it by accident, but leaves
        // the direction as it was.
        QCOMPARE(w.find<QComboBox>("comboBox")->currentIndex(), -1);
        // The other modes keep theirs.
        QCOMPARE(w.find<QComboBox>("comboBox_2")->currentIndex(), direction);
    }

    void proportionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("10%") << "10%" << 10.0;
        QTest::newRow("20 %") << "20 %" << 20.0;
        QTest::newRow("7.5%") << "7.5%" << 7.5;
        // Other characters before the number are skipped, so the minus in "x-25" counts, whereas
        // in "5-10" it comes after a digit and ends the number at 5.
        QTest::newRow("x-25") << "x-25" << -25.0;
        QTest::newRow("5-10") << "5-10" << 5.0;
        // A comma is not a decimal point, and the text is rejected as a whole: the result is 0 and
        // not 12. The same goes for "1.2.3". Zero stands for "no number" and keeps Next off.
        QTest::newRow("12,5") << "12,5" << 0.0;
        QTest::newRow("xyz") << "xyz" << 0.0;
        QTest::newRow("lone minus") << "-%" << 0.0;
        QTest::newRow("two points") << "1.2.3" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }

    // The number read from the typed proportion, and Next enabled exactly
    // when a direction, a note and a non-zero number are there.
    void proportionText()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QCOMPARE(AMWizardPresenter::readProportion(text), number);

        QVERIFY(w.click("AMW_1"));
        w.choose("comboBox", 17);
        w.typeIn("comboBox_3", text);
        QCOMPARE(presenter()->proportion(), number);
        // The direction has not been touched yet, so the box must start with one selected for Next
        // to come on here.
        QCOMPARE(enabled("Next_1_1"), number != 0);

        // No direction chosen, or no note: Next stays off whatever the number.
        w.choose("comboBox_2", -1);
        QVERIFY(!enabled("Next_1_1"));
        w.choose("comboBox_2", 0);
        QCOMPARE(enabled("Next_1_1"), number != 0);
        w.find<QComboBox>("comboBox")->setEditText(QString());
        // Erasing the note does not update Next by itself. Changing the direction makes the page
        // look at all three inputs again, and only then does the missing note count.
        w.choose("comboBox_2", 1);
        QVERIFY(!enabled("Next_1_1"));
    }

    void typingANoteDoesNotReEvaluateNext()
    {
        QVERIFY(w.click("AMW_1"));
        w.typeIn("comboBox_3", "40");
        QVERIFY(!enabled("Next_1_1"));
        // Number, direction and note are now all there, but typing in the note box triggers no
        // check. Next comes on with the following change of another control.
        w.typeIn("comboBox", "rose");
        QVERIFY(!enabled("Next_1_1"));
        w.choose("comboBox_2", 1);
        QVERIFY(enabled("Next_1_1"));
    }

    void negativeProportionFlipsTheDirection_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("flipped");
        QTest::addColumn<QString>("word");
        // -25 less is 25 more, so the summary and the command should carry a positive number with
        // the opposite verb.
        QTest::newRow("reduce by -25") << 0 << 1 << "Increase";
        QTest::newRow("increase by -25") << 1 << 0 << "Reduce";
    }

    void negativeProportionFlipsTheDirection()
    {
        QFETCH(int, direction);
        QFETCH(int, flipped);
        QFETCH(QString, word);
        QVERIFY(w.click("AMW_1"));
        w.typeIn("comboBox", "apple");
        w.choose("comboBox_2", direction);
        w.typeIn("comboBox_3", "-25");
        QVERIFY(enabled("Next_1_1"));
        QVERIFY(w.click("Next_1_1"));
        // The flip happens on Next and is written back into the controls. Since the text is then
        // "25", going back and pressing Next again does not flip it a second time.
        QCOMPARE(w.find<QComboBox>("comboBox_2")->currentIndex(), flipped);
        QCOMPARE(w.find<QComboBox>("comboBox_3")->currentText(), QString("25"));
        QCOMPARE(presenter()->proportion(), 25.0);
        QCOMPARE(labelText("label_12"), word + " apple notes by 25 %");
        QVERIFY(w.click("pushButton"));
        QCOMPARE(changes(), QStringList { word + " apple note by 25 %" });
    }

    // A chosen item whose text was then erased would send an empty note, which
    // matches every material: no grid call, back to page 0 all the same.
    void erasedNoteCallsNothing()
    {
        QVERIFY(w.click("AMW_1"));
        w.choose("comboBox", 0);
        w.choose("comboBox_3", 0);
        QVERIFY(w.click("Next_1_1"));
        QVERIFY(w.click("Back_1_2"));
        // The box keeps index 0 although its text is empty, and Next stays on because editing the
        // note is not checked. The guard against an empty note therefore has to be in Finish.
        w.typeIn("comboBox", QString());
        QCOMPARE(w.find<QComboBox>("comboBox")->currentIndex(), 0);
        QVERIFY(enabled("Next_1_1"));
        QVERIFY(w.click("Next_1_1"));
        QVERIFY(w.click("pushButton"));
        QCOMPARE(changes(), QStringList());
        QCOMPARE(w.shownPage(), 0);
        QCOMPARE(w.find<QComboBox>("comboBox")->currentIndex(), -1);
    }

    void editedItemSendsItsFirstCharacter()
    {
        QVERIFY(w.click("AMW_1"));
        w.choose("comboBox", 0);
        w.choose("comboBox_3", 0);
        // Index 0 is still selected, so the text is taken for a class item and cut to its first
        // character: "rose" becomes "r". With no item selected, as in noteMode(), the whole word
        // is sent.
        w.typeIn("comboBox", "rose");
        QVERIFY(w.click("Next_1_1"));
        QVERIFY(w.click("pushButton"));
        QCOMPARE(changes(), QStringList { "Reduce r note by 10 %" });
    }

    void applicationMode_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("change");
        // The caption uses the item's name in lower case without its number: " 4. Lipsticks" gives
        // "lipsticks".
        QTest::newRow("perfume lipsticks, any materials")
            << "radioButton" << "comboBox_4" << 3 << "radioButton_4" << "Modify for lipsticks";
        QTest::newRow("flavour tobacco, stock only")
            << "radioButton_2" << "comboBox_7" << 13 << "radioButton_5" << "Modify for tobacco and snuff";
    }

    void applicationMode()
    {
        QFETCH(QString, kind);
        QFETCH(QString, list);
        QFETCH(int, item);
        QFETCH(QString, range);
        QFETCH(QString, change);
        const QByteArray kindName = kind.toLatin1(), listName = list.toLatin1(),
                         rangeName = range.toLatin1();

        QVERIFY(w.click("AMW_2"));
        QCOMPARE(w.shownPage(), 3);
        QVERIFY(w.click(kindName));
        // The kind alone is not enough; an item from its list must be chosen as well.
        QVERIFY(!enabled("Next_2_1"));
        w.choose(listName, item);
        QVERIFY(enabled("Next_2_1"));
        QVERIFY(w.click("Next_2_1"));
        QCOMPARE(w.shownPage(), 4);
        QVERIFY(labelText("label_5").contains(w.find<QComboBox>(listName)->itemText(item)));
        // Unlike the note mode, this one has a further choice on the summary page, and Finish
        // waits for the range of materials.
        QVERIFY(!enabled("pushButton_4"));
        QVERIFY(w.click(rangeName));
        QVERIFY(enabled("pushButton_4"));
        QVERIFY(w.click("pushButton_4"));
        QCOMPARE(changes(), QStringList { change });
        QCOMPARE(w.shownPage(), 0);
        // Finish clears both lists, not just the one in use, and puts the kind back to cancel, so
        // no old choice is left when the mode is opened again.
        QCOMPARE(w.find<QComboBox>("comboBox_4")->currentIndex(), -1);
        QCOMPARE(w.find<QComboBox>("comboBox_7")->currentIndex(), -1);
        QVERIFY(w.find<QRadioButton>("radioButton_3")->isChecked());
    }

    void applicationKindShowsItsList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("perfumeList");
        QTest::addColumn<bool>("flavourList");
        QTest::addColumn<bool>("emptyBox");
        QTest::newRow("perfume") << "radioButton" << true << false << false;
        QTest::newRow("flavour") << "radioButton_2" << false << true << false;
        QTest::newRow("cancel") << "radioButton_3" << false << false << true;
    }

    void applicationKindShowsItsList()
    {
        QFETCH(QString, kind);
        QFETCH(bool, perfumeList);
        QFETCH(bool, flavourList);
        QFETCH(bool, emptyBox);
        QVERIFY(w.click("AMW_2"));
        // Before any choice: both lists hidden, the empty box in their place.
        QVERIFY(!w.find("comboBox_4")->isVisible());
        QVERIFY(!w.find("comboBox_7")->isVisible());
        QVERIFY(w.find("comboBox_8")->isVisible());
        // Another kind first, so that the change of kind is seen too.
        QVERIFY(w.click(kind == "radioButton" ? "radioButton_2" : "radioButton"));
        QVERIFY(w.click(kind.toLatin1()));
        QCOMPARE(w.find("comboBox_4")->isVisible(), perfumeList);
        QCOMPARE(w.find("comboBox_7")->isVisible(), flavourList);
        QCOMPARE(w.find("comboBox_8")->isVisible(), emptyBox);
        // The empty box only fills the gap where a list would be, so it must offer nothing and
        // take no input.
        QVERIFY(!w.find("comboBox_8")->isEnabled());
        QCOMPARE(w.find<QComboBox>("comboBox_8")->count(), 0);
    }

    void cancelReturnsWithoutAChange()
    {
        QVERIFY(w.click("AMW_2"));
        QVERIFY(w.click("radioButton"));
        // Both lists get a choice, so the test can tell that cancelling clears the two of them.
        w.choose("comboBox_4", 5);
        w.choose("comboBox_7", 2);
        QVERIFY(w.click("radioButton_3"));
        // Clicking cancel counts as a decision and enables Next, which then leads to page 0 and
        // not to the summary.
        QVERIFY(enabled("Next_2_1"));
        QVERIFY(w.click("Next_2_1"));
        QCOMPARE(w.shownPage(), 0);
        QCOMPARE(int(*presenter()->value("PerfumeAppIndex")), -1);
        QCOMPARE(int(*presenter()->value("FlavourAppIndex")), -1);
        QCOMPARE(changes(), QStringList());

        QVERIFY(w.click("AMW_2"));
        QVERIFY(w.find<QRadioButton>("radioButton_3")->isChecked());
        // After the reset cancel is checked but was not clicked, so Next is off until the user
        // picks a kind again.
        QVERIFY(!enabled("Next_2_1"));
    }

    void toneMode()
    {
        QVERIFY(w.click("AMW_3"));
        QCOMPARE(w.shownPage(), 5);
        w.choose("cbToneBalanceOption", 3);
        // Next waits for an amount other than 0; the tone type by itself does not enable it.
        QVERIFY(!enabled("pushButton_7"));
        typeAmount("20");
        QVERIFY(enabled("pushButton_7"));
        QVERIFY(w.click("pushButton_7"));
        QCOMPARE(w.shownPage(), 6);
        QCOMPARE(labelText("label_7"),
                 QString("To process your automatic modification\nof Strength to 20 % then\nclick FINISH"));
        QVERIFY(enabled("pushButton_8"));
        // Strength needs no range of materials. The range buttons are hidden and Finish is on at
        // once, in contrast to depth below.
        QVERIFY(!w.find("radioButton_6")->isVisible());
        QVERIFY(w.click("pushButton_8"));
        QCOMPARE(changes(), QStringList { "Increase strength by 20 %" });
        QCOMPARE(w.shownPage(), 0);
        QCOMPARE(w.find<QSpinBox>("sbToneBalanceAmount")->value(), 0);
        QCOMPARE(w.find<QComboBox>("cbToneBalanceOption")->currentIndex(), -1);
    }

    void depthAsksForARangeOfMaterials()
    {
        QVERIFY(w.click("AMW_3"));
        auto *amount = w.find<QSpinBox>("sbToneBalanceAmount");
        typeAmount("-20");
        QCOMPARE(amount->value(), -20);
        // Type 6 allows 0 to 200. The spin box pulls the -20 up to the new minimum of 0, and as 0
        // means no amount, Next goes off.
        w.choose("cbToneBalanceOption", 6);
        QCOMPARE(amount->minimum(), 0);
        QCOMPARE(amount->maximum(), 200);
        QCOMPARE(amount->value(), 0);
        QVERIFY(!enabled("pushButton_7"));
        typeAmount("15");
        QVERIFY(w.click("pushButton_7"));
        QCOMPARE(w.shownPage(), 6);
        QVERIFY(w.find("radioButton_6")->isVisible());
        QVERIFY(w.find("radioButton_7")->isVisible());
        // With the range buttons on show, Finish stays off until one of them is clicked.
        QVERIFY(!enabled("pushButton_8"));
        QVERIFY(w.click("radioButton_7"));
        QVERIFY(enabled("pushButton_8"));
        QVERIFY(w.click("pushButton_9"));

        w.choose("cbToneBalanceOption", 1);
        QCOMPARE(amount->minimum(), -100);
        // The test is back on page 5, so the buttons on page 6 are not visible in either case.
        // isHidden() asks for the button's own state and tells whether it was really switched off.
        QVERIFY(w.find("radioButton_6")->isHidden());
        QVERIFY(w.find("radioButton_7")->isHidden());
    }

    // With no tone type the Finish does nothing at all.
    void toneFinishWithoutATypeDoesNothing()
    {
        QVERIFY(w.click("AMW_3"));
        typeAmount("30");
        QVERIFY(w.click("pushButton_7"));
        w.choose("cbToneBalanceOption", -1);
        // Runs the command directly, past the state of the button, to show that the check is in
        // the command itself.
        presenter()->command("Finish_3")->execute();
        QCOMPARE(changes(), QStringList());
        // The wizard stays where it is and keeps the amount, whereas an erased note in the first
        // mode leads back to page 0.
        QCOMPARE(w.shownPage(), 6);
        QCOMPARE(w.find<QSpinBox>("sbToneBalanceAmount")->value(), 30);
    }

    void priceModeConvertsToTheStoredCurrency()
    {
        QVERIFY(w.click("AMW_4"));
        QCOMPARE(w.shownPage(), 7);
        QVERIFY(!enabled("pushButton_11"));
        typePrice("10");
        QVERIFY(enabled("pushButton_11"));
        QVERIFY(w.click("pushButton_11"));
        QCOMPARE(w.shownPage(), 8);
        // The summary shows the price as typed; only the command carries the converted 10 / 2 = 5.
        QVERIFY(labelText("label_9").contains("of Target Price to 10 then"));
        QVERIFY(w.click("pushButton_12"));
        QCOMPARE(changes(), QStringList { "Price changed to 5" });
        QCOMPARE(w.shownPage(), 0);
        QCOMPARE(w.find<QDoubleSpinBox>("doubleSpinBox")->value(), 0.0);
    }

    void accordMode_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("change");
        QTest::newRow("linear") << "radioButton_9" << "Linear Accord" << "Make an linear accord";
        QTest::newRow("inverse") << "radioButton_10" << "Inverse Accord" << "Make an inverse accord";
    }

    void accordMode()
    {
        QFETCH(QString, kind);
        QFETCH(QString, word);
        QFETCH(QString, change);
        QVERIFY(w.click("AMW_5"));
        QCOMPARE(w.shownPage(), 9);
        QVERIFY(w.click(kind.toLatin1()));
        QVERIFY(w.click("Next_5_1"));
        QCOMPARE(w.shownPage(), 10);
        QCOMPARE(labelText("label_11"),
                 QString("To process your automatic creation of an %1 then\nclick FINISH").arg(word));
        QVERIFY(w.click("pushButton_14"));
        QCOMPARE(changes(), QStringList { change });
        QCOMPARE(w.shownPage(), 0);
        // Finish selects None again, which changes what Next does the next time, as
        // accordWithoutAKind() shows.
        QVERIFY(w.find<QRadioButton>("radioButton_8")->isChecked());
    }

    void accordWithoutAKind()
    {
        QVERIFY(w.click("AMW_5"));
        const QString before = labelText("label_11");
        // No kind has been picked since the page was built. Next still goes on to page 10 but has
        // nothing to write into the summary, and Finish then returns without a command.
        QVERIFY(w.click("Next_5_1"));
        QCOMPARE(w.shownPage(), 10);
        QCOMPARE(labelText("label_11"), before);
        QVERIFY(w.click("pushButton_14"));
        QCOMPARE(changes(), QStringList());
        QCOMPARE(w.shownPage(), 0);
        QVERIFY(w.find<QRadioButton>("radioButton_8")->isChecked());

        // None chosen: Next goes straight back.
        QVERIFY(w.click("AMW_5"));
        QVERIFY(w.click("Next_5_1"));
        QCOMPARE(w.shownPage(), 0);
    }

    void backButtonsReturn_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("back");
        QTest::addColumn<int>("page");
        // The mode pages have the odd numbers, each followed by its summary page, so noting the
        // start page is enough to know the whole path.
        QTest::newRow("note") << "AMW_1" << "Back_1_1" << 1;
        QTest::newRow("application") << "AMW_2" << "Back_2_1" << 3;
        QTest::newRow("tone") << "AMW_3" << "Back_3_1" << 5;
        QTest::newRow("price") << "AMW_4" << "pushButton_10" << 7;
        QTest::newRow("accord") << "AMW_5" << "Back_5_1" << 9;
    }

    void backButtonsReturn()
    {
        QFETCH(QString, start);
        QFETCH(QString, back);
        QFETCH(int, page);
        QVERIFY(w.click(start.toLatin1()));
        QCOMPARE(w.shownPage(), page);
        QCOMPARE(pageIndex(), page);
        // Checks the way back from the parameter pages; the way back from a summary page is tested
        // below.
        QVERIFY(w.click(back.toLatin1()));
        QCOMPARE(w.shownPage(), 0);
    }

    void finalPagesGoBackToTheirParameters()
    {
        QVERIFY(w.click("AMW_5"));
        QVERIFY(w.click("radioButton_9"));
        QVERIFY(w.click("Next_5_1"));
        QVERIFY(w.click("pushButton_15"));
        QCOMPARE(w.shownPage(), 9);
        // Back to page 0 first, since the mode buttons are there.
        QVERIFY(w.click("Back_5_1"));
        QVERIFY(w.click("AMW_2"));
        QVERIFY(w.click("radioButton"));
        w.choose("comboBox_4", 0);
        QVERIFY(w.click("Next_2_1"));
        QVERIFY(w.click("Back_2_2"));
        QCOMPARE(w.shownPage(), 3);
    }

    void emptyFormulaHasNothingToModify()
    {
        // The page is already built and has noticed nothing yet. The state is worked out again
        // when Next is pressed.
        emptyFormula();
        QVERIFY(w.click("AMW_4"));
        typePrice("3");
        QVERIFY(w.click("pushButton_11"));
        // One press of Next in the price mode rewrites the summaries and switches off the Finish
        // buttons of all five modes, not just its own.
        for (const char *label : { "label_12", "label_5", "label_7", "label_9", "label_11" })
            QCOMPARE(labelText(label), QString("No data to modify!"));
        for (const char *finish :
             { "pushButton", "pushButton_4", "pushButton_8", "pushButton_12", "pushButton_14" })
            QVERIFY2(!enabled(finish), finish);

        // A range choice turns the application's Finish on again.
        QVERIFY(w.click("pushButton_13"));
        QVERIFY(w.click("pushButton_10"));
        QVERIFY(w.click("AMW_2"));
        QVERIFY(w.click("radioButton"));
        w.choose("comboBox_4", 1);
        QVERIFY(w.click("Next_2_1"));
        QVERIFY(w.click("radioButton_4"));
        QVERIFY(enabled("pushButton_4"));
    }

    void withoutAGridNothingHappens()
    {
        ModificationWizardPage::setGrid(nullptr);
        // Lets pending events run now, so that no message of theirs falls into the count of
        // warnings below.
        QCoreApplication::processEvents();
        QVERIFY(w.click("AMW_3"));
        w.choose("cbToneBalanceOption", 2);
        typeAmount("10");
        QVERIFY(!enabled("pushButton_8"));
        const QString before = labelText("label_7");
        // Without a grid the page still moves on, but the update stops with a single warning and
        // leaves the old summary text. That differs from an empty formula, which gets a text of
        // its own.
        const QStringList warnings = TestEnvironment::warningsDuring([this] { QVERIFY(w.click("pushButton_7")); });
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.first().contains(
            "Error: AMWizardPresenter::updateState() - no formula model"));
        QCOMPARE(w.shownPage(), 6);
        QCOMPARE(labelText("label_7"), before);

        // Called directly so that disabled buttons cannot hide a command that fails to check for
        // the grid.
        for (const char *finish : { "Finish_1", "Finish_2", "Finish_3", "Finish_4", "Finish_5" })
            presenter()->command(finish)->execute();
        QCOMPARE(w.shownPage(), 6);
        QCOMPARE(w.find<QComboBox>("cbToneBalanceOption")->currentIndex(), 2);
        // The test's grid still exists and is merely detached, so its undo stack can show that
        // nothing reached it.
        QCOMPARE(changes(), QStringList());
    }

    void mainWindowOpensAModesPage()
    {
        *global("ModificationPageIndex") = 5;
        // Writing the global value opens the mode's page without a click on page 0, and the
        // presenter's index must follow.
        QCOMPARE(w.shownPage(), 5);
        QCOMPARE(pageIndex(), 5);
        w.choose("cbToneBalanceOption", 0);
        typeAmount("10");
        QVERIFY(w.click("pushButton_7"));
        QCOMPARE(w.shownPage(), 6);
        *global("ModificationPageIndex") = 5;
        // The last number written was 5 as well, yet the wizard has since moved to page 6. Asking
        // for the same mode again must bring it back.
        QCOMPARE(w.shownPage(), 5);
        QCOMPARE(pageIndex(), 5);
        *global("ModificationPageIndex") = 9;
        QCOMPARE(pageIndex(), 9);
    }

    void openedFormulaRewritesTheSummaries()
    {
        emptyFormula();
        *global("FormulaOpened") = 1;
        // Opening a formula updates the summaries at once, without Next and without leaving page
        // 0.
        QCOMPARE(labelText("label_9"), QString("No data to modify!"));
        QVERIFY(!enabled("pushButton_12"));
        fillFormula();
        *global("FormulaOpened") = 2;
        QCOMPARE(w.shownPage(), 0);
        QVERIFY(labelText("label_9").startsWith("To process your automatic modification\nof Target Price"));
        // Nothing has been entered, so the text has an empty note between two spaces, the starting
        // direction and the number 0.
        QCOMPARE(labelText("label_12"), QString("Reduce  notes by 0 %"));
        for (const char *finish : { "pushButton", "pushButton_8", "pushButton_12", "pushButton_14" })
            QVERIFY2(enabled(finish), finish);
        // Having data is not enough for the application mode, which still waits for a range.
        QVERIFY(!enabled("pushButton_4"));
    }

    void languageChangeResetsTheSummary()
    {
        QVERIFY(w.click("AMW_1"));
        w.typeIn("comboBox", "apple");
        w.choose("comboBox_3", 0);
        QVERIFY(w.click("Next_1_1"));
        QVERIFY(!labelText("label_12").isEmpty());
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w.page, &change);
        QCOMPARE(w.shownPage(), 2);
        // The event puts the form's own texts back: this label is blank again, and label_7 shows
        // its %1 and %2 unfilled. The summaries are not worked out again until something such as
        // Next calls for it.
        QCOMPARE(labelText("label_12"), QString());
        QCOMPARE(labelText("label_7"),
                 QString("To process your automatic modification\nof %1 to %2 then\nclick FINISH\n\n"));
        // The page shown and the choices made must survive the change of language; only texts are
        // replaced.
        QCOMPARE(w.find<QComboBox>("comboBox_3")->currentText(), QString("10%"));
    }
};

BRELVIK_TEST_MAIN(TestModificationWizard)

#include "tst_modificationwizard.moc"
