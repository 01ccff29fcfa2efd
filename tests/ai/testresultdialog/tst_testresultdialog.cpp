/*
 * Tests the page for recording a test result: its layout, its creation by name, the limits of its
 * number fields, its link to shared values and its change of language. The fields carry the names
 * of global values, and the button that of a command, as dynamic properties. initTestCase
 * therefore puts those values and the command into their repositories before any test runs. The
 * binding test places the page in a host widget with a presenter, lets AutoConnector join the two
 * sides, then changes each side and waits for the other to follow.
 */
#include "PrefixTranslator.h"
#include "AutoConnector.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "Presenter.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestResultDialog.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// The presenter of the form that holds the page, as the main window's form
// would be; the page itself has none.
class HostPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit HostPresenter(QObject *parent = nullptr)
        : Presenter(parent)
    {
    }
    // Nothing to set up: the binding test drives the values and the fields itself.
    void init() override { }
};
BRELVIK_REGISTER_CLASS(Presenter, HostPresenter)

namespace {

// The caller gets the repository's own object, not a copy, so a change made through the pointer is
// seen by whatever is bound to it. The name must be one that initTestCase inserted, as the callers
// use the result without a check.
Value *global(const char *name)
{
    return (*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

// The caller owns the page even when it has a parent. Deleting a child widget takes it out of its
// parent, so this works as long as the page goes before the parent does.
std::unique_ptr<QWidget> createPage(QObject *parent)
{
    return std::unique_ptr<QWidget>(
        Singleton<Factory<QWidget>>::instance()->create("TestResultDialog", parent));
}

} // namespace

class TestTestResultDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the program creates them: by name, each holding its own name.
        for (const char *name : { "TestResultFormula", "TestResultWearHours", "TestResultRating",
                                  "TestResultDiscoloured", "TestResultNotes" }) {
            // The same name serves as constructor argument, object name and repository key, and it
            // must match the GlobalValue property of the field, which form checks.
            auto *value = new Value(QString::fromLatin1(name));
            value->setObjectName(QString::fromLatin1(name));
            Singleton<ValueRepository>::instance()->insert(QString::fromLatin1(name), value);
        }
        Singleton<CommandRepository>::instance()->insert(
            QStringLiteral("SaveTestResult"), new Command(QStringLiteral("SaveTestResult")));
    }

    void form()
    {
        TestResultDialog page;
        QCOMPARE(page.objectName(), QString("TestResultDialog"));
        QCOMPARE(page.size(), QSize(420, 360));
        QCOMPARE(page.windowTitle(), QString("Record test result"));
        auto *layout = page.findChild<QFormLayout *>("formLayout");
        QVERIFY(layout);
        QCOMPARE(layout->rowCount(), 6);

        // The order of this table is the order of the form's rows, as the loop uses one index for
        // both.
        const struct
        {
            const char *label;
            const char *text;
            const char *field;
            const char *value;
        } rows[] = {
            { "labelFormula", "Formula:", "formulaEdit", "TestResultFormula" },
            { "labelWear", "Wear time (hours):", "wearSpin", "TestResultWearHours" },
            { "labelRating", "Rating (0-10):", "ratingSpin", "TestResultRating" },
            { "labelDisc", "Discoloured:", "discCheck", "TestResultDiscoloured" },
            { "labelNotes", "Notes:", "notesEdit", "TestResultNotes" },
        };
        for (int row = 0; row < 5; ++row) {
            auto *label
                = qobject_cast<QLabel *>(layout->itemAt(row, QFormLayout::LabelRole)->widget());
            QWidget *field = layout->itemAt(row, QFormLayout::FieldRole)->widget();
            QVERIFY(label && field);
            QCOMPARE(label->objectName(), QString(rows[row].label));
            QCOMPARE(label->text(), QString(rows[row].text));
            QCOMPARE(field->objectName(), QString(rows[row].field));
            // The property holds only the name of the value. A misspelt name would still build a
            // normal-looking page, so the text is checked here.
            QCOMPARE(field->property("GlobalValue").toString(), QString(rows[row].value));
        }
        // The loop sees each field as a plain QWidget. These lookups by type and name make sure of
        // the widget classes that the later tests search for.
        QVERIFY(page.findChild<QLineEdit *>("formulaEdit"));
        QVERIFY(page.findChild<QDoubleSpinBox *>("wearSpin"));
        QVERIFY(page.findChild<QSpinBox *>("ratingSpin"));
        QVERIFY(page.findChild<QTextEdit *>("notesEdit"));
        // The caption stands in the label column, so the check box has no text of its own.
        QVERIFY(page.findChild<QCheckBox *>("discCheck")->text().isEmpty());
        // The sixth row has only the button, in the field column.
        QVERIFY(!layout->itemAt(5, QFormLayout::LabelRole));
        auto *save
            = qobject_cast<QPushButton *>(layout->itemAt(5, QFormLayout::FieldRole)->widget());
        QVERIFY(save);
        QCOMPARE(save->objectName(), QString("saveButton"));
        QCOMPARE(save->text(), QString("Save result"));
        QCOMPARE(save->property("GlobalCommand").toString(), QString("SaveTestResult"));
    }

    void keepsAGivenName()
    {
        // A page named by its creator keeps that name.
        QWidget parent;
        parent.setObjectName("holder");
        // The parent on the stack owns the page and deletes it. The page has its own object name
        // and does not take over "holder".
        auto *page = new TestResultDialog(&parent);
        QCOMPARE(page->objectName(), QString("TestResultDialog"));
        QCOMPARE(page->parentWidget(), &parent);
    }

    void createdByName()
    {
        // Declared before page so that it is destroyed after it. The other way round, the parent
        // would delete the page first and the unique_ptr would delete it again.
        QWidget stack;
        std::unique_ptr<QWidget> page = createPage(&stack);
        QVERIFY(qobject_cast<TestResultDialog *>(page.get()));
        QCOMPARE(page->parent(), &stack);
        page.reset();

        // A widget can only have a widget as parent. Given another kind of object, the factory
        // must still deliver a page, but one without a parent, so the order of destruction does
        // not matter here.
        QObject notAWidget;
        page = createPage(&notAWidget);
        QVERIFY(qobject_cast<TestResultDialog *>(page.get()));
        QVERIFY(!page->parent());
    }

    void ranges_data()
    {
        // Both columns are doubles so that one table serves both kinds of spin box. A value out of
        // range moves to the nearest limit: 72.5 hours is shown as 72, and a rating of -1 as 0.
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("shown");
        QTest::newRow("wear below 0") << "wearSpin" << -1.0 << 0.0;
        QTest::newRow("wear 72") << "wearSpin" << 72.0 << 72.0;
        QTest::newRow("wear above 72") << "wearSpin" << 72.5 << 72.0;
        QTest::newRow("rating below 0") << "ratingSpin" << -1.0 << 0.0;
        QTest::newRow("rating 10") << "ratingSpin" << 10.0 << 10.0;
        QTest::newRow("rating above 10") << "ratingSpin" << 11.0 << 10.0;
    }
    void ranges()
    {
        QFETCH(QString, field);
        QFETCH(double, typed);
        QFETCH(double, shown);
        TestResultDialog page;
        // The lookup matches type as well as name, so "ratingSpin" gives null here and goes on to
        // the integer branch.
        if (auto *wear = page.findChild<QDoubleSpinBox *>(field)) {
            wear->setValue(typed);
            QCOMPARE(wear->value(), shown);
        } else {
            auto *rating = page.findChild<QSpinBox *>(field);
            QVERIFY(rating);
            rating->setValue(int(typed));
            QCOMPARE(double(rating->value()), shown);
        }
    }

    void boundFieldsFollowTheirValues()
    {
        QWidget host;
        host.setProperty("Presenter", QStringLiteral("HostPresenter"));
        // The page is put into the host before the connector runs, because the connector is given
        // only the host. The host also owns the page, so nothing deletes it here.
        TestResultDialog &page = *new TestResultDialog(&host);
        Singleton<AutoConnector>::instance()->uiConnector(&host, true);
        auto *formula = page.findChild<QLineEdit *>("formulaEdit");
        auto *wear = page.findChild<QDoubleSpinBox *>("wearSpin");
        auto *rating = page.findChild<QSpinBox *>("ratingSpin");
        auto *disc = page.findChild<QCheckBox *>("discCheck");
        auto *notes = page.findChild<QTextEdit *>("notesEdit");

        // Value to field.
        global("TestResultFormula")->setValue(QString("Salt Lavender 3"));
        global("TestResultWearHours")->setValue(12.5);
        global("TestResultRating")->setValue(7);
        global("TestResultDiscoloured")->setValue(true);
        global("TestResultNotes")->setValue(QString("Dry-down turns woody."));
        // The QTRY macros keep the event loop running until the value matches or time runs out, so
        // the test holds whether an update arrives at once or through a queued signal.
        QTRY_COMPARE(formula->text(), QString("Salt Lavender 3"));
        QTRY_COMPARE(wear->value(), 12.5);
        QTRY_COMPARE(rating->value(), 7);
        QTRY_VERIFY(disc->isChecked());
        QTRY_COMPARE(notes->toPlainText(), QString("Dry-down turns woody."));

        // Field to Value.
        formula->clear();
        // Typed as key presses, the way a user would change the text. The field was cleared first,
        // or the new text would be added to "Salt Lavender 3".
        QTest::keyClicks(formula, "Amber 1");
        // The new numbers differ from those set above, so a value left over from the first half
        // cannot pass. They also lie within the limits of the fields, or they would be clamped.
        wear->setValue(30);
        rating->setValue(4);
        // Space toggles the box. It was checked a few steps earlier, so the value is expected to
        // turn false.
        QTest::keyClick(disc, Qt::Key_Space);
        notes->setPlainText("Faint after six hours.");
        QTRY_COMPARE(global("TestResultFormula")->variant().toString(), QString("Amber 1"));
        QTRY_COMPARE(global("TestResultWearHours")->variant().toDouble(), 30.0);
        QTRY_COMPARE(global("TestResultRating")->variant().toInt(), 4);
        QTRY_VERIFY(!global("TestResultDiscoloured")->variant().toBool());
        QTRY_COMPARE(global("TestResultNotes")->variant().toString(),
                     QString("Faint after six hours."));

        Command *save
            = (*Singleton<CommandRepository>::instance())[QStringLiteral("SaveTestResult")];
        // The spy has to exist before the click, as it records only signals sent after its
        // creation. A count of one also shows that the button is not connected twice.
        QSignalSpy executed(save, &Command::triggered);
        QTest::mouseClick(page.findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(executed.count(), 1);
    }

    void textsFollowTheLanguage()
    {
        // The page is built before the translator is installed, so its texts can change only if it
        // reacts to the language change, not because it was constructed in the new language.
        TestResultDialog page;
        PrefixTranslator translator("TestResultDialog", "[de]");
        QCoreApplication::installTranslator(&translator);
        // Only this first check waits; once the title has changed, the remaining texts are
        // expected to be in the new language too.
        QTRY_COMPARE(page.windowTitle(), QString("[de] Record test result"));
        QCOMPARE(page.findChild<QLabel *>("labelFormula")->text(), QString("[de] Formula:"));
        QCOMPARE(page.findChild<QLabel *>("labelWear")->text(), QString("[de] Wear time (hours):"));
        QCOMPARE(page.findChild<QLabel *>("labelRating")->text(), QString("[de] Rating (0-10):"));
        QCOMPARE(page.findChild<QLabel *>("labelDisc")->text(), QString("[de] Discoloured:"));
        QCOMPARE(page.findChild<QLabel *>("labelNotes")->text(), QString("[de] Notes:"));
        // An empty text must stay empty and not pick up the prefix.
        QVERIFY(page.findChild<QCheckBox *>("discCheck")->text().isEmpty());
        QCOMPARE(page.findChild<QPushButton *>("saveButton")->text(), QString("[de] Save result"));
        // Removing the translator is a second language change, and the page must go back to its
        // source texts.
        QCoreApplication::removeTranslator(&translator);
        QTRY_COMPARE(page.findChild<QLabel *>("labelFormula")->text(), QString("Formula:"));
    }
};

BRELVIK_TEST_MAIN(TestTestResultDialog)
#include "tst_testresultdialog.moc"
