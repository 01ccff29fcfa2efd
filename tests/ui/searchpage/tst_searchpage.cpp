// The search page and its presenter over a materials model of twenty
// materials: the fifteen kinds and the two filters, searches that narrow
// one another, the message of a search without result, the keys that start
// a search, and a presenter that is given no materials model.

#include "AutoConnector.h"
#include "Command.h"
#include "CommandRepository.h"
#include "LogCapture.h"
#include "MaterialsModel.h"
#include "PrefixTranslator.h"
#include "Presenter.h"
#include "Search.h"
#include "SearchPresenter.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestGlobals.h"
#include "TestMaterials.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Dereferenced without a check, so the name must lead to a value; initTestCase makes those used
// here. Writing through the reference is how the tests publish a model to the presenter.
Value &global(const QString &name)
{
    return *(*Singleton<ValueRepository>::instance())[name];
}

// As global(), for commands; the reference is to the shared command that the page's presenter
// executes.
Command &globalCommand(const QString &name)
{
    return *(*Singleton<CommandRepository>::instance())[name];
}

// A plain aggregate filled by position: a field added in the middle shifts all that follow in each
// row of the table, and neighbours of the same type shift without a compiler error.
struct Fixture
{
    qint64 id;
    const char *name;
    const char *synonyms;
    // Being named here does not make a material a compound: row 14 lists linalool and passes the
    // compound filter, while rows 8 and 20 say "compounded" and do not.
    const char *contains;
    const char *odour;
    const char *therapy;
    const char *cas;
    // Also decides what a flavour item is: kind 10 finds the eleven rows with a number here.
    const char *fema;
    // A leading asterisk makes a stock item, which kind 9 looks for; the number search of kind 8
    // finds "*12" by "12" all the same.
    const char *stockRef;
    // Searched by letter without regard to case: "r" finds "Rg" and "Rs".
    const char *classes;
    const char *state;
    // Soluble in water, ethanol, propylene glycol, white oil.
    bool water, ethanol, pg, oil;
};

// Solutions (6, 17) carry a per cent sign in the name; compounds carry a
// number sign (7) or say so in Contains (8, 20).
const Fixture fixtures[] = {
    { 1, "ROSE OXIDE", "cis-Rose oxide", "", "green rosy geranium floral", "", "16409-43-1", "3236", "*1", "Rg", "liquid", false, true, false, true },
    { 2, "PHENYL ETHYL ALCOHOL", "PEA; 2-phenylethanol", "", "rose soft honey", "", "60-12-8", "2858", "2", "Rs", "liquid", true, true, true, false },
    { 3, "LINALOOL", "", "", "fresh floral woody", "calming relaxing", "78-70-6", "2635", "*3", "Fl", "liquid", false, true, true, false },
    { 4, "LINALYL ACETATE", "", "", "fresh bergamot pear", "", "115-95-7", "2636", "4", "Fb", "liquid", false, true, false, false },
    { 5, "CIS-3-HEXENOL", "leaf alcohol", "", "fresh cut grass", "", "928-96-1", "2563", "*5", "Gg", "liquid", true, true, false, false },
    { 6, "ROSE ABSOLUTE 10% IN DPG", "", "", "rose honey spicy", "", "", "", "6", "Rr", "", false, false, false, false },
    { 7, "ROSE BASE #2", "", "", "rose fresh", "", "", "", "*7", "Rr", "", false, false, false, false },
    { 8, "GERANIUM BOURBON", "", "Compounded with citronellol and geraniol", "rosy minty green", "balancing", "8000-46-2", "", "8", "Rg", "", false, false, false, false },
    { 9, "VANILLIN", "", "", "sweet vanilla creamy", "", "121-33-5", "3107", "*9", "Vv", "solid", false, true, true, false },
    { 10, "AMBROXAN", "", "", "amber woody dry", "", "6790-58-5", "", "10", "Aw", "solid", false, false, false, false },
    { 11, "SANDALWOOD OIL", "", "", "soft creamy woody", "calming meditation", "8006-87-9", "", "11", "Ws", "", false, false, false, true },
    { 12, "LAVENDER OIL", "", "", "fresh herbal floral", "relaxing sleep", "8000-28-0", "2622", "*12", "Hl", "", false, true, false, true },
    { 13, "CITRAL", "", "", "lemon fresh", "", "5392-40-5", "2303", "13", "Cl", "", false, true, false, false },
    { 14, "CORIANDER OIL", "", "linalool", "spicy floral", "", "8008-52-4; 78-70-6", "2334", "14", "Sf", "", false, true, false, false },
    { 15, "TETRAHYDROLINALOOL", "", "", "floral fresh", "", "78-69-3", "3060", "15", "Fl", "", false, true, false, false },
    { 16, "MUSK KETONE", "", "", "musk sweet powdery", "", "81-14-1", "", "16", "Mm", "solid", false, false, false, false },
    { 17, "GALAXOLIDE 50% IN IPM", "", "", "musk clean", "", "1222-05-5", "", "17", "Mm", "", false, false, false, false },
    { 18, "BENZYL ACETATE", "", "", "fruity jasmine", "", "140-11-4", "2135", "*18", "Fj", "", false, true, true, false },
    { 19, "OAKMOSS ABSOLUTE", "", "", "mossy earthy", "", "90028-68-5", "", "19", "Em", "", false, false, false, false },
    { 20, "PRIMROSE ACCORD", "", "compounded", "rose powder", "", "", "", "20", "Rp", "", false, false, false, false },
};

QList<RawMaterial> fixtureMaterials()
{
    QList<RawMaterial> list;
    for (const Fixture &f : fixtures) {
        // Fields not set below keep what makeTestMaterial gives them, so a change there can alter
        // what the general search finds.
        RawMaterial m = makeTestMaterial(f.id, QString::fromLatin1(f.name));
        m.Synonyms = QString::fromLatin1(f.synonyms);
        m.Contains = QString::fromLatin1(f.contains);
        m.OdourDescription = QString::fromLatin1(f.odour);
        m.TherapyUses = QString::fromLatin1(f.therapy);
        m.CasNo = QString::fromLatin1(f.cas);
        m.FEMA = QString::fromLatin1(f.fema);
        m.StockRef6 = QString::fromLatin1(f.stockRef);
        m.CLass2 = QString::fromLatin1(f.classes);
        m.State = QString::fromLatin1(f.state);
        // The table knows yes or no, the material holds a number: 1.0 is found by the matching
        // solubility kind, 0.0 is not.
        m.SolWater = f.water ? 1.0 : 0.0;
        m.SolEtOH = f.ethanol ? 1.0 : 0.0;
        m.SolPG = f.pg ? 1.0 : 0.0;
        m.SolFixOil = f.oil ? 1.0 : 0.0;
        list << m;
    }
    return list;
}

using Ids = QList<qint64>;

// In table order, which is also the row order of the model, because unmarked() is compared as a
// list and not as a set.
Ids fixtureIds()
{
    Ids ids;
    for (const Fixture &f : fixtures)
        ids << f.id;
    return ids;
}

} // namespace

// One page and one presenter serve all tests, while each test and data row gets its own model. The
// text, the kind and the boxes of the page therefore keep what the last search set, until a test
// sets them again.
class TestSearchPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void kinds_data();
    void kinds();
    void searchesNarrowUntilLoadAll();
    void nothingFound_data();
    void nothingFound();
    void emptyTextNeverShowsTips();
    void foundShowsTheResult();
    void keys_data();
    void keys();
    void altF();
    void noMaterialsModel_data();
    void noMaterialsModel();
    void languageChange();
    void screenshot();

private:
    // `kind` is the index in the combo box, from 0 to 14. Both filters are on by default, which
    // hides materials 6, 7, 8, 17 and 20.
    void search(const QString &text, int kind, bool noSolutions = true, bool noCompounds = true);
    // The Ids of the rows that the last searches left unmarked.
    Ids unmarked() const;

    SearchPresenter *presenter() const
    {
        // Null when no presenter has this name or when it is of another class; initTestCase checks
        // this once for all tests.
        return qobject_cast<SearchPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("SearchPresenter"));
    }
    // Null when no child has both this type and this name. The callers use the result unchecked,
    // so the object names of the form are part of what is tested.
    template<class T> T *child(const char *name) const
    {
        return m_page->findChild<T *>(QString::fromLatin1(name));
    }

    // Made once in initTestCase and shared by all tests.
    std::unique_ptr<Search> m_page;
    // Replaced in init() and deleted in cleanup(); the presenter gets its address through
    // MaterialsList and does not own it.
    std::unique_ptr<MaterialsModel> m_model;
    // The global commands the search executes, in order.
    QStringList m_executed;
};

void TestSearchPage::initTestCase()
{
    // The names the program makes at start.
    for (const char *name : { "LoadAll", "LoadFound", "MaterialsFilter" })
        TestGlobals::command(name);
    for (const char *name : { "MaterialsList", "CurrentPicture", "Error", "ErrorCaption" })
        TestGlobals::value(name);
    // A text instead of an address, so that the page is bound with no model; the check on
    // materialsModel() below relies on it.
    global("MaterialsList") = QString("MaterialsList");

    // The name is captured by value, and as it points to a string literal it stays valid after the
    // loop. Both commands go into one list, so their order can be checked.
    for (const char *name : { "LoadFound", "MaterialsFilter" })
        connect(&globalCommand(name), &Command::triggered, this,
                [this, name] { m_executed << QString::fromLatin1(name); });
    // What the main presenter does on LoadAll.
    connect(&globalCommand("LoadAll"), &Command::triggered, this, [this] {
        m_executed << "LoadAll";
        // An unchecked LoadAll is recorded but clears nothing, so a search has to check the
        // command before executing it. The model is tested as well, as there is none between
        // cleanup() and the next init().
        if (globalCommand("LoadAll").isChecked() && m_model)
            m_model->clearMarks();
    });

    m_page = std::make_unique<Search>();
    {
        // Collects what is logged while the page is bound without a model; the block ends the
        // capture right afterwards.
        LogCapture quiet;
        Singleton<AutoConnector>::instance()->uiConnector(m_page.get(), true);
    }
    QVERIFY(presenter());
    QVERIFY(!presenter()->materialsModel());
    m_page->resize(400, 300);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

void TestSearchPage::init()
{
    m_model = std::make_unique<MaterialsModel>();
    m_model->setMaterials(fixtureMaterials());
    // The model travels as a number: its address, widened to 64 bits. The next line checks that
    // the presenter turned it back into the same object.
    global("MaterialsList") = quint64(quintptr(m_model.get()));
    QCOMPARE(presenter()->materialsModel(), m_model.get());
    globalCommand("LoadAll").setCheckedSilently(true);
    global("Error") = QString();
    // Last, so that nothing recorded by the steps above counts in the test.
    m_executed.clear();
}

void TestSearchPage::cleanup()
{
    // MaterialsList still holds the old address after this. The presenter has to notice the
    // deletion itself, which noMaterialsModel tests on purpose.
    m_model.reset();
}

void TestSearchPage::search(const QString &text, int kind, bool noSolutions, bool noCompounds)
{
    // Fills in everything first, then clicks the button as a user would. The search is over when
    // the click returns, so callers can check the marks at once.
    child<QLineEdit>("lineEdit")->setText(text);
    auto *kinds = child<QComboBox>("comboBox");
    kinds->setCurrentIndex(kind);
    child<QCheckBox>("checkBox")->setChecked(noSolutions);
    child<QCheckBox>("checkBox_2")->setChecked(noCompounds);
    QTest::mouseClick(child<QPushButton>("pushButton"), Qt::LeftButton);
}

Ids TestSearchPage::unmarked() const
{
    // A marked row is one that a search has left out, so the unmarked ones are the result, listed
    // in row order.
    Ids ids;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (!index.data(MaterialsModel::MarkRole).toBool())
            ids << index.data(MaterialsModel::IdRole).toLongLong();
    }
    return ids;
}

void TestSearchPage::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noSolutions");
    QTest::addColumn<bool>("noCompounds");
    QTest::addColumn<Ids>("found");

    // All but the solutions 6 and 17 and the compounds 7, 8 and 20, so fifteen of twenty.
    const Ids plain { 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19 };
    QTest::newRow("general, no text") << 0 << "" << true << true << plain;
    QTest::newRow("general, no text, nothing left out")
        << 0 << "" << false << false
        << Ids { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 };
    QTest::newRow("general, blanks only") << 0 << "   " << true << true << plain;
    // Material 2 is found by its odour. Material 6 is a solution and comes in as its filter is
    // off; 7 and 20 remain out as compounds, and 8 is "rosy", not "rose".
    QTest::newRow("general, solutions kept") << 0 << "rose" << false << true << Ids { 1, 2, 6 };
    QTest::newRow("general, compounds kept") << 0 << "Rose" << true << false << Ids { 1, 2, 7, 20 };
    // Both words are needed: sandalwood is soft but has no "rose", and rose oxide has no "soft".
    QTest::newRow("general, every word") << 0 << "rose soft" << true << true << Ids { 2 };
    // Five fragments in any order, each found somewhere in CIS-3-HEXENOL.
    QTest::newRow("general, fragments") << 0 << "hex en ol cis 3" << true << true << Ids { 5 };
    // Material 2 has the word in its name, 5 in its synonym "leaf alcohol".
    QTest::newRow("names and synonyms") << 1 << "alcohol" << true << true << Ids { 2, 5 };
    // Three materials smell woody, but none is called so. With an empty result, kinds() expects
    // all twenty to be loaded again.
    QTest::newRow("names, not the odour") << 1 << "woody" << true << true << Ids {};
    QTest::newRow("odour and uses") << 2 << "woody" << true << true << Ids { 3, 10, 11 };
    QTest::newRow("therapy") << 3 << "calming" << true << true << Ids { 3, 11 };
    QTest::newRow("physical state") << 4 << "solid" << true << true << Ids { 9, 10, 16 };
    QTest::newRow("odoset letters") << 5 << "r" << true << true << Ids { 1, 2 };
    // Linalool has the number itself and coriander oil has it as the second of two. 78-69-3 of
    // material 15 shares the 78 but has no 70.
    QTest::newRow("CAS, three fragments") << 6 << "78-70-6" << true << true << Ids { 3, 14 };
    QTest::newRow("FEMA") << 7 << "2635" << true << true << Ids { 3 };
    QTest::newRow("stock number") << 8 << "12" << true << true << Ids { 12 };
    QTest::newRow("stock items") << 9 << "" << true << true << Ids { 1, 3, 5, 9, 12, 18 };
    // Materials 4, 13 and 15 are fresh too, but have no asterisk; 7 has one and is left out as a
    // compound. The next row lets it in.
    QTest::newRow("stock items with a word") << 9 << "fresh" << true << true << Ids { 3, 5, 12 };
    QTest::newRow("stock items, compounds kept")
        << 9 << "fresh" << true << false << Ids { 3, 5, 7, 12 };
    QTest::newRow("flavour items")
        << 10 << "" << true << true << Ids { 1, 2, 3, 4, 5, 9, 12, 13, 14, 15, 18 };
    QTest::newRow("soluble in water") << 11 << "" << true << true << Ids { 2, 5 };
    // Kind and word both have to fit: eleven materials dissolve in ethanol, and five of these are
    // floral.
    QTest::newRow("soluble in ethanol, a word")
        << 12 << "floral" << true << true << Ids { 1, 3, 12, 14, 15 };
    QTest::newRow("soluble in propylene glycol") << 13 << "" << true << true << Ids { 2, 3, 9, 18 };
    QTest::newRow("soluble in white oil") << 14 << "" << true << true << Ids { 1, 11, 12 };
}

void TestSearchPage::kinds()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, noSolutions);
    QFETCH(bool, noCompounds);
    QFETCH(Ids, found);

    search(text, kind, noSolutions, noCompounds);
    // Every row was examined: the marks are the complement of the result;
    // without a result all materials are loaded again.
    QCOMPARE(unmarked(), found.isEmpty() ? fixtureIds() : found);
    // The label shows the text trimmed and in capitals: "Rose" with four results reads "4 records
    // found for: ROSE", and blanks alone leave nothing after the colon.
    QCOMPARE(child<QLabel>("label")->text(),
             QString("%1 records found for: %2").arg(found.size()).arg(text.trimmed().toUpper()));
    // No tips, not even for an empty text that found nothing.
    if (text.trimmed().isEmpty() || !found.isEmpty())
        QCOMPARE(global("Error").toString(), QString());
}

void TestSearchPage::searchesNarrowUntilLoadAll()
{
    // With both filters off the solution 6 and the compounds 7 and 20 count as well.
    search("rose", 0, false, false);
    QCOMPARE(unmarked(), (Ids { 1, 2, 6, 7, 20 }));
    // Sandalwood is soft too, but the first search left it out.
    search("soft", 0, false, false);
    QCOMPARE(unmarked(), Ids { 2 });
    QCOMPARE(child<QLabel>("label")->text(), QString("1 records found for: SOFT"));

    // The button executes LoadAll, whose handler in initTestCase clears the marks, so the same
    // word now finds sandalwood too.
    QTest::mouseClick(child<QToolButton>("toolButton"), Qt::LeftButton);
    QCOMPARE(m_executed.last(), QString("LoadAll"));
    QCOMPARE(unmarked().size(), 20);
    search("soft", 0, false, false);
    QCOMPARE(unmarked(), (Ids { 2, 11 }));

    // A solution is never found while the box is checked; the search that
    // finds nothing loads all materials again.
    QTest::mouseClick(child<QToolButton>("toolButton"), Qt::LeftButton);
    // Galaxolide is a musk as well, but the per cent sign in its name makes it a solution.
    search("musk", 0, true, true);
    QCOMPARE(unmarked(), Ids { 16 });
    // Nothing is left to find: the last search marked material 17, and the filter would leave it
    // out anyway. The empty result loads all twenty again, without which the next search could not
    // find it.
    search("galaxolide", 0, true, true);
    QCOMPARE(child<QLabel>("label")->text(), QString("0 records found for: GALAXOLIDE"));
    QCOMPARE(unmarked().size(), 20);
    search("galaxolide", 0, false, true);
    QCOMPARE(unmarked(), Ids { 17 });
}

void TestSearchPage::nothingFound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // Compared character by character, including the runs of blanks and the blank before the line
    // break.
    const QString tips = "\nTips:\n-try different spellings\n-split the name or description with "
                         "spaces\nhex en ol cis 3      fresh cut grass \nphen eth alc ol     rose soft";
    // The blanks around the text show that the message, like the label, uses the trimmed text in
    // capitals.
    QTest::newRow("rose oxid") << " rose oxid " << 0 << "No results found for ROSE OXID" + tips;
    // Citral has no physical state to search.
    QTest::newRow("no text") << "" << 4 << QString();
}

void TestSearchPage::nothingFound()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, message);
    // After a search for citral, neither search has anything left to find.
    search("citral", 0);
    QCOMPARE(unmarked(), Ids { 13 });
    // Forgets the search for citral and unchecks LoadAll without a signal, so that a checked
    // LoadAll afterwards can only be the work of the next search.
    m_executed.clear();
    globalCommand("LoadAll").setCheckedSilently(false);

    // valueChanged has several overloads, so the one for text has to be named.
    QSignalSpy errors(&global("Error"), qOverload<const QString &>(&Value::valueChanged));
    search(text, kind);
    QCOMPARE(child<QLabel>("label")->text(),
             QString("0 records found for: %1").arg(text.trimmed().toUpper()));
    // All materials are loaded again: Load All is checked and executed.
    QVERIFY(globalCommand("LoadAll").isChecked());
    // LoadFound and MaterialsFilter must be absent: they belong to a search that found something.
    QCOMPARE(m_executed, QStringList { "LoadAll" });
    QCOMPARE(unmarked().size(), 20);
    if (message.isEmpty()) {
        QCOMPARE(errors.count(), 0);
    } else {
        QCOMPARE(errors.count(), 1);
        QCOMPARE(global("ErrorCaption").toString(), QString("Search"));
        QCOMPARE(global("Error").toString(), message);
        // The whole database again: now it is found.
        search(text, 0);
        // The same text that has just failed finds rose oxide, because the marks left by citral
        // are gone.
        QCOMPARE(unmarked(), Ids { 1 });
    }
}

void TestSearchPage::emptyTextNeverShowsTips()
{
    // Nothing to find at all: the general search without a text finds none.
    m_model->setMaterials({});
    // With a model that has no rows even the empty text, which otherwise finds everything the
    // filters let through, ends at 0 records.
    QSignalSpy errors(&global("Error"), qOverload<const QString &>(&Value::valueChanged));
    search("", 0);
    QCOMPARE(child<QLabel>("label")->text(), QString("0 records found for: "));
    QCOMPARE(m_executed, QStringList { "LoadAll" });
    QCOMPARE(errors.count(), 0);
}

void TestSearchPage::foundShowsTheResult()
{
    // Set before the spy exists, so that this write is not counted.
    global("CurrentPicture") = 101;
    QSignalSpy picture(&global("CurrentPicture"), qOverload<int>(&Value::valueChanged));
    QSignalSpy filtered(m_model.get(), &MaterialsModel::filtered);
    search("musk", 0, false, false);
    QCOMPARE(picture.count(), 1);
    // The value is the same 101 as before: a successful search makes CurrentPicture signal again
    // without changing it.
    QCOMPARE(picture.at(0).at(0).toInt(), 101);
    QCOMPARE(unmarked(), (Ids { 16, 17 }));
    QCOMPARE(filtered.count(), 1);
    // The order is part of the check, as both commands are recorded in one list.
    QCOMPARE(m_executed, (QStringList { "LoadFound", "MaterialsFilter" }));
    QCOMPARE(child<QLabel>("label")->text(), QString("2 records found for: MUSK"));
}

void TestSearchPage::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("searches");
    // The main Return key starts a search, the Enter key of the keypad does not.
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false;
    QTest::newRow("a letter") << int(Qt::Key_A) << false;
}

void TestSearchPage::keys()
{
    QFETCH(int, key);
    QFETCH(bool, searches);
    auto *field = child<QLineEdit>("lineEdit");
    field->setText("musk");
    QSignalSpy finds(presenter()->command("Find"), &Command::triggered);
    QTest::keyPress(field, Qt::Key(key));
    // The press alone does nothing; the search starts on release. That is why keyPress and
    // keyRelease are sent apart here, instead of one keyClick.
    QCOMPARE(finds.count(), 0);
    QTest::keyRelease(field, Qt::Key(key));
    QCOMPARE(finds.count(), searches ? 1 : 0);
    // Kind and boxes are not set in this test. Two results, 16 and 17, need kind 0 with both boxes
    // unchecked, as foundShowsTheResult leaves them on the shared page.
    QCOMPARE(unmarked().size(), searches ? 2 : 20);
}

void TestSearchPage::altF()
{
    // Shortcuts reach the active window, so the page has to be active before the keys are sent.
    m_page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    child<QLineEdit>("lineEdit")->setText("woody");
    child<QComboBox>("comboBox")->setCurrentIndex(2);
    QSignalSpy finds(presenter()->command("Find"), &Command::triggered);
    QTest::keyClick(m_page.get(), Qt::Key_F, Qt::AltModifier);
    // A button pressed by its shortcut is clicked with a short delay, so the count has to be
    // waited for.
    QTRY_COMPARE(finds.count(), 1);
    // None of the three is a solution or a compound, so the state of the two boxes does not
    // matter.
    QCOMPARE(unmarked(), (Ids { 3, 10, 11 }));
}

void TestSearchPage::noMaterialsModel_data()
{
    QTest::addColumn<QString>("published");
    QTest::newRow("another kind of object") << "foreign";
    QTest::newRow("a model deleted since") << "deleted";
}

void TestSearchPage::noMaterialsModel()
{
    QFETCH(QString, published);
    // A successful search first, so that the label has a text which the later search must leave
    // alone.
    search("musk", 0);
    QCOMPARE(child<QLabel>("label")->text(), QString("1 records found for: MUSK"));
    m_executed.clear();

    QObject foreign;
    LogCapture log;
    if (published == "foreign") {
        // A valid address of a live object that is no materials model. The presenter has to refuse
        // it and log this once, when the value is published.
        global("MaterialsList") = quint64(quintptr(&foreign));
        QCOMPARE(log.containing("SearchPresenter: MaterialsList holds no materials model").size(), 1);
    } else {
        // Nothing is published here: the value keeps the address of the deleted model, and the
        // presenter must have let go of it.
        m_model.reset();
    }
    QVERIFY(!presenter()->materialsModel());

    QSignalSpy picture(&global("CurrentPicture"), qOverload<int>(&Value::valueChanged));
    // Without a model the search is logged and given up before any effect: the label, the picture
    // and the commands stay as they were.
    search("rose", 0);
    QCOMPARE(log.containing("SearchPresenter::onFind: no materials model!").size(), 1);
    QCOMPARE(child<QLabel>("label")->text(), QString("1 records found for: MUSK"));
    QCOMPARE(picture.count(), 0);
    QVERIFY(m_executed.isEmpty());

    // A zero address is not taken.
    global("MaterialsList") = quint64(0);
    // The zero also replaces the address of `foreign`, which ends with this function.
    QVERIFY(!presenter()->materialsModel());
}

void TestSearchPage::languageChange()
{
    PrefixTranslator translator("Search", "[de]");
    QCoreApplication::installTranslator(&translator);
    auto *kinds = child<QComboBox>("comboBox");
    // Two blanks after the prefix: one from the translator and one that the item's own text begins
    // with. The number in the text is the index plus one.
    QTRY_COMPARE(kinds->itemText(6), QString("[de]  7. CAS number"));
    // The texts must be replaced in place; filling the box again without emptying it would give
    // thirty.
    QCOMPARE(kinds->count(), 15);
    QCOMPARE(child<QCheckBox>("checkBox")->text(), QString("[de] Filter out solutions"));
    QCOMPARE(child<QCheckBox>("checkBox_2")->text(), QString("[de] Filter out compounds"));
    // The ampersand has to survive translation, as it makes Alt+F work.
    QCOMPARE(child<QPushButton>("pushButton")->text(), QString("[de] &Find"));
    QCOMPARE(child<QToolButton>("toolButton")->toolTip(), QString("[de] Load All"));
    // Brings the source texts back for the tests that follow on the same page.
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(kinds->itemText(6), QString(" 7. CAS number"));
}

// SEARCHPAGE_SCREENSHOT=<seconds> shows the page after a search.
void TestSearchPage::screenshot()
{
    // 0 when the variable is unset or not a number, which skips the test.
    const int seconds = qEnvironmentVariableIntValue("SEARCHPAGE_SCREENSHOT");
    if (seconds <= 0)
        QSKIP("set SEARCHPAGE_SCREENSHOT to look at the page");
    m_page->move(0, 0);
    search("rose", 2);
    QTest::qWait(seconds * 1000);
}

BRELVIK_TEST_MAIN(TestSearchPage)
#include "tst_searchpage.moc"
