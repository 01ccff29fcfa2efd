/*
 * Checks how the wizard presenter turns descriptor words into a grid profile of shares, indexed by
 * class letter from 'A'. The tests load INI text into OdourDefinitions, put words into the
 * presenter's GODMatsText value, execute a command and read the shares back from the grid model.
 * Messages are read from globals in the ValueRepository singleton, which outlive a single test, so
 * init() blanks them and builds a new presenter each time. The expected numbers follow one rule: a
 * word weighs the text length divided by its first position plus one, and the weights are then
 * scaled to 100.
 */
#include "../OdourDefinitions.h"
#include "Command.h"
#include "CoreTestMain.h"
#include "GODGridModel.h"
#include "LogCapture.h"
#include "ODWizardPresenter.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// Renders VANILLA as the German word in the descriptor words' context.
class VanilleTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "GodDescriptors") == 0 && qstrcmp(sourceText, "VANILLA") == 0)
            return QStringLiteral("Vanille");
        // A null string means no translation here, so Qt goes on to other translators and finally
        // to the source text.
        return QString();
    }
    // The base class reports empty while no file is loaded, and installTranslator() would then
    // return false and send no LanguageChange event.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestODWizardDescriptors : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<OdourDefinitions> definitions;
    std::unique_ptr<ODWizardPresenter> presenter;

    // Looked up on each call because init() replaces the presenter and its models; don't keep the
    // pointer across tests.
    GODGridModel *grid() { return qobject_cast<GODGridModel *>(presenter->model("GrdGODClass")); }
    void calculate(const QString &text)
    {
        *presenter->value("GODMatsText") = text;
        presenter->command("CalculateOdosets")->execute();
    }

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around every data row too, so no row sees the grid of the
    // row before.
    void init();
    void cleanup();

    void profileFromWords_data();
    void profileFromWords();
    void unknownKeysAreLogged();
    void labelsAloneGiveAZeroProfile();
    void emptyText();
    void translatedWord();
    void profileStepShowsTheCurrentText();
};

void TestODWizardDescriptors::initTestCase()
{
    *global("FormatsDirectory") = dir.filePath("Formats");
    *global("FormatsFile") = dir.filePath("FormatDB.DAT");
    *global("FormulaGrid") = qulonglong(0);
}

void TestODWizardDescriptors::init()
{
    definitions = std::make_unique<OdourDefinitions>();
    presenter = std::make_unique<ODWizardPresenter>();
    // The part before the colon is the name under which grid() finds the model.
    presenter->createModel(QStringLiteral("GrdGODClass:GODGridModel"));
    presenter->createModel(QStringLiteral("GODPie"));
    presenter->init();
    *global("ErrorCaption") = QString();
    *global("Error") = QString();
}

void TestODWizardDescriptors::cleanup()
{
    // The presenter goes first, then pool jobs still running are awaited, and last the events they
    // may have queued are delivered, so nothing runs on into the next test.
    presenter.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

void TestODWizardDescriptors::profileFromWords_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("profile"); // class=value, the expected shares
    const QByteArray roseJasmine = "[ROSE]\nR=100\n[JASMINE]\nJ=100\n";
    // 13 characters: ROSE at 0 weighs 13, JASMINE at 6 weighs 13 / 7.
    QTest::newRow("rose, jasmine") << roseJasmine << "rose, jasmine" << "R=87.5 J=12.5";
    // The second "rose" only lengthens the text to 18: the weights become 18 and 18 / 7, and the
    // shares stay 87.5 and 12.5.
    QTest::newRow("typed twice counts once")
        << roseJasmine << "rose, jasmine rose" << QString("R=%1 J=%2").arg(18 * 100.0 / (18 + 18.0 / 7)).arg(18.0 / 7 * 100 / (18 + 18.0 / 7));
    // ROSE first stands inside PRIMROSE, at 4: weights 14 and 14 / 5.
    QTest::newRow("rose after primrose")
        << QByteArray("[PRIMROSE]\nP=100\n[ROSE]\nR=100\n") << "primrose, rose"
        << QString("P=%1 R=%2").arg(14 * 100.0 / 16.8).arg(2.8 * 100 / 16.8);
    // Section names and words compare in upper case; one-letter words never count.
    QTest::newRow("case and one letter")
        << QByteArray("[Rose]\nR=3\nG=1\n[X]\nX=100\n") << "ROSE x" << "R=75 G=25";
    // A label is removed in any case, so its word is no descriptor.
    QTest::newRow("labels removed")
        << QByteArray("[NAME]\nN=100\n[ROSE]\nR=100\n") << "<name> rose" << "R=100";
    // R adds nothing to the total, so G holds 5 of 5.
    QTest::newRow("not a number counts 0")
        << QByteArray("[ROSE]\nR=abc\nG=5\n") << "rose" << "G=100";
    QTest::newRow("no definitions") << QByteArray() << "rose jasmine" << "";
}

void TestODWizardDescriptors::profileFromWords()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, text);
    QFETCH(QString, profile);
    definitions->use(ini);
    // Whatever the grid held is replaced.
    grid()->setData(25, 7);
    calculate(text);

    Odosets expected;
    // Skipping empty parts keeps out entries without a value, for which pair.at(1) would be out of
    // range. "R=87.5" sets index 17.
    for (const QString &entry : profile.split(' ', Qt::SkipEmptyParts)) {
        const QStringList pair = entry.split('=');
        expected[pair.at(0).at(0).toLatin1() - 'A'] = pair.at(1).toDouble();
    }
    for (int i = 0; i < Odosets::count(); ++i) {
        // The tolerance covers computed shares that went through text with six significant digits,
        // such as 83.3333.
        QVERIFY2(qAbs(grid()->rowData(i) - expected[i]) < 1e-3,
                 qPrintable(QString("%1: %2").arg(QChar('A' + i)).arg(grid()->rowData(i))));
    }
    QCOMPARE(global("ErrorCaption")->toString(), QString());
}

void TestODWizardDescriptors::unknownKeysAreLogged()
{
    definitions->use("[rose]\nR=100\na=5\n1=3\n");
    // Created after use(), so the messages counted come from the calculation.
    LogCapture log;
    calculate("rose");
    QCOMPARE(log.containing("Unknown key 'a' in section 'ROSE'").size(), 1);
    QCOMPARE(log.containing("Unknown key '1' in section 'ROSE'").size(), 1);
    // Unknown keys stay out of the total; counting them would give 100 / 108. Nor is 'a' taken as
    // 'A', though section names ignore case.
    QCOMPARE(grid()->rowData('R' - 'A'), 100.0);
    QCOMPARE(grid()->rowData(0), 0.0);
}

void TestODWizardDescriptors::labelsAloneGiveAZeroProfile()
{
    // Each section would add a share if the word inside a label counted as a descriptor.
    definitions->use("[NAME]\nN=100\n[MEMO]\nM=100\n[PRODUCT]\nP=100\n");
    grid()->setData(3, 10);
    presenter->resetDescriptorText();
    presenter->command("CalculateOdosets")->execute();
    QVERIFY(grid()->odosets().isNull());
    QCOMPARE(global("ErrorCaption")->toString(), QString());
}

void TestODWizardDescriptors::emptyText()
{
    definitions->use("[ROSE]\nR=100\n");
    grid()->setData(3, 10);
    calculate(" \n\t ");
    QCOMPARE(global("ErrorCaption")->toString(), QString("Calculate Odoset automatically"));
    QCOMPARE(global("Error")->toString(), QString("There are no descriptors to use for the calculations"));
    // Blank text reports an error and leaves the grid alone, whereas text made only of labels
    // zeroes it without a message.
    QCOMPARE(grid()->rowData(3), 10.0);
}

void TestODWizardDescriptors::translatedWord()
{
    definitions->use("[ROSE]\nR=100\n[VANILLA]\nV=100\n");
    VanilleTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // 12 characters: ROSE weighs 12, the typed VANILLE at 5 weighs 2.
    calculate("rose vanille");
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(qAbs(grid()->rowData('R' - 'A') - 1200.0 / 14) < 1e-9);
    QVERIFY(qAbs(grid()->rowData('V' - 'A') - 200.0 / 14) < 1e-9);
}

// The profile step, entered from the descriptors step, shows the profile of
// the text typed there, not the one of the text before; a profile edited by
// hand stays while the text is the same.
void TestODWizardDescriptors::profileStepShowsTheCurrentText()
{
    definitions->use("[ROSE]\nR=100\n[JASMINE]\nJ=100\n");
    *global("UseAIDescribe") = false;
    // QCOMPARE returns from the lambda only, so the test goes on after a failure here.
    const auto enter = [this](const QString &text) {
        *presenter->value("GODMatsText") = text;
        presenter->command("Next_2")->execute();
        QCOMPARE(int(*presenter->value("PageIndex")), 2);
    };
    calculate("rose");
    QCOMPARE(grid()->rowData('R' - 'A'), 100.0);

    enter("jasmine");
    QCOMPARE(grid()->rowData('R' - 'A'), 0.0);
    QCOMPARE(grid()->rowData('J' - 'A'), 100.0);

    // Edited by hand, back to the words and on again without a change.
    grid()->setData('J' - 'A', 40);
    grid()->setData('R' - 'A', 60);
    presenter->command("Back_3")->execute();
    enter("jasmine");
    QCOMPARE(grid()->rowData('R' - 'A'), 60.0);
    QCOMPARE(grid()->rowData('J' - 'A'), 40.0);

    // A text without words leaves an empty profile, and no message.
    enter("  ");
    // Unlike CalculateOdosets in emptyText(), entering the step with blank text clears the old 60
    // and 40.
    QCOMPARE(grid()->total(), 0.0);
    QCOMPARE(global("ErrorCaption")->toString(), QString());
}

BRELVIK_TEST_CORE_MAIN(TestODWizardDescriptors)
#include "tst_odwizarddescriptors.moc"
