/*
 * Checks the text a formula is exported as, along with the odour description and the list of
 * suitable applications that go into it. Most export tests split the text at its line breaks and
 * compare lines by position or by their distance from the "<Materials>" line, so adding or
 * removing an exported line shifts many expectations at once. The odour and application functions
 * are also called directly, to try limits that would be hard to see in the whole text. A
 * translator installed before the first test gives the private notes marker a translated form,
 * which the memo tests rely on.
 */
#include "Formula.h"
#include "FormulaAnalysis.h"
#include "FormulaExport.h"
#include "MeasureUnits.h"
#include "PrivateNotesTranslator.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestMaterials.h"
#include "TestUnits.h"
#include "TextMarkers.h"

#include <QtTest>

namespace {

// Must differ from the untranslated marker, or the memo rows could not tell which of the two the
// cut was made at.
const QString translatedMarker = QStringLiteral("<===== Private notes, translated =====>");

// Starts from a bare RawMaterial, so fields not set here, such as the stock reference and the
// class code, come out as empty quoted cells.
RawMaterial material(qint64 id, const QString &name, double impact, double life,
                     const QVector<QPair<char, double>> &classes)
{
    RawMaterial m;
    m.Id = id;
    m.Name = name;
    m.Impact = impact;
    m.ClassHr = life;
    Odosets profile;
    for (const auto &c : classes)
        profile[c.first] = c.second;
    m.Class = profile;
    m.calculateGuid();
    return m;
}

} // namespace

class TestFormulaExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesTheBlock();
    void leavesOutEmptyLinesAndConvertsUnits();
    void cutsPrivateNotes_data();
    void cutsPrivateNotes();
    void intensityWords_data();
    void intensityWords();
    void namesNotesByPhase();
    void suitableApplications();
    void emptyFormula();

private:
    // A member, because the application keeps only a pointer to an installed translator and does
    // not own it. It has to live as long as the tests run.
    PrivateNotesTranslator m_translator { translatedMarker };
};

void TestFormulaExport::initTestCase()
{
    // Before the markers are first used: they are fixed once for the process.
    QCoreApplication::installTranslator(&m_translator);
    // Shows that the translator took effect. This must stay after the installation, since reading
    // the marker is what fixes it.
    QCOMPARE(translatedPrivateNotesMarker(), translatedMarker);
}

void TestFormulaExport::writesTheBlock()
{
    RawMaterial rose
        = material(12, QStringLiteral("Rose \"oxide\""), 80, 24, { { 'F', 60 }, { 'R', 40 } });
    rose.StockRef6 = QStringLiteral("RX100");
    // Only the first two letters reach the export, as "FL".
    rose.CLass2 = QStringLiteral("FLxy");
    rose.ArtPrice = 12.5;
    // The function and the brief description share the Remarks cell, joined by a blank: "T rosy,
    // green".
    rose.ClassFunction = QStringLiteral("T");
    rose.BriefDescription = QStringLiteral("rosy, green");
    Formula f = makeTestFormula({ MaterialPair(rose, 3.5) }, QStringLiteral("say \"hi\""));
    f.Name = QStringLiteral("ROSE \"A\"");

    // split() keeps empty parts, so blank lines count in the positions below. Quotes inside a cell
    // are expected doubled, as in CSV.
    const QStringList lines = formulaExportText(f, false).split('\n');
    QCOMPARE(lines.at(0),
             QStringLiteral("\"Formula Name & Code\",\"ROSE \"\"A\"\"\",\"ROS00042\""));
    QCOMPARE(lines.at(1), QStringLiteral("\"<Memo>\""));
    QCOMPARE(lines.at(2), QStringLiteral("\"say \"\"hi\"\"\""));
    // The quote opened here is closed four lines further down: the whole odour summary is one cell
    // that spans several lines.
    QCOMPARE(lines.at(3), QStringLiteral("\"Relative Odour Impact: 80  Odour Life: 24.00 hours"));
    QCOMPARE(lines.at(4), QStringLiteral("Top notes: Fruit "));
    // "Light " is the intensity word for impact 80 and life 24, set before the heart notes. F is
    // not named here although it has the larger share, because heart notes leave out C to I.
    QCOMPARE(lines.at(5), QStringLiteral("Heart notes: Light Rose "));
    QCOMPARE(lines.at(6), QStringLiteral("Base notes: Fruit Rose "));
    QCOMPARE(lines.at(7), QStringLiteral("\""));
    QCOMPARE(lines.at(8), QStringLiteral("\"Suggested applications to test in:\""));
    // The rose holds no application scores.
    QCOMPARE(lines.at(9),
             QStringLiteral("\"Perfumes: The materials of this formula carry no application data "
                            "for perfumes\""));
    QCOMPARE(lines.at(10),
             QStringLiteral("\"Flavours: The materials of this formula carry no application data "
                            "for flavours\""));
    QCOMPARE(lines.at(11),
             QStringLiteral("\"Record\",\"Stock Ref:\",\"Class2\",\"Raw Material\",\"%\","
                            "\"Price\",\"Impact\",\"OdourLife\",\"Class A-Z\",\"Remarks\""));
    QCOMPARE(lines.at(12), QStringLiteral("\"<Materials>\""));
    QCOMPARE(lines.at(13),
             QStringLiteral("\"12\",\"RX100\",\"FL\",\"Rose \"\"oxide\"\"\",\"3.5\",\"12.5\","
                            "\"80\",\"24\",\"F=60 R=40 \",\"T rosy, green\""));
    QCOMPARE(lines.at(14), QStringLiteral("\"</Materials>\""));
    // The total is written as a bare number, unlike the quoted quantities of the material lines.
    QCOMPARE(lines.at(15), QStringLiteral("\"\",\"\",\"\",\"Total\",3.5,\"\""));
    // Two empty parts at the end mean that the text closes with two line breaks.
    QCOMPARE(lines.mid(16), (QStringList { QString(), QString() }));
}

void TestFormulaExport::leavesOutEmptyLinesAndConvertsUnits()
{
    MeasureUnits *units = Singleton<MeasureUnits>::instance();
    // Changes the units of the shared MeasureUnits object, so what is set here reaches beyond this
    // test until it is set back.
    QVERIFY(useGramsStoredKilogramsShown());

    const RawMaterial a = material(1, QStringLiteral("A"), 10, 1, {});
    const RawMaterial b = material(2, QStringLiteral("B"), 10, 1, {});
    const RawMaterial c = material(3, QStringLiteral("C"), 10, 1, {});
    const QString text = formulaExportText(
        makeTestFormula({ MaterialPair(a, 0.0025), MaterialPair(b, 0), MaterialPair(c, -1) }), false);
    // Set back before the first comparison: a failing check returns from the function at once and
    // would leave the changed unit to the tests that follow.
    QVERIFY(units->setDisplayedUnit(QStringLiteral("g")));

    const QStringList lines = text.split('\n');
    const int open = lines.indexOf(QStringLiteral("\"<Materials>\""));
    // indexOf() gives -1 when the line is not found; stopping here keeps the positions below from
    // pointing at unrelated lines.
    QVERIFY(open > 0);
    QVERIFY(lines.at(open + 1).startsWith(QStringLiteral("\"1\",\"\",\"\",\"A\",\"2.5\",")));
    QCOMPARE(lines.at(open + 2), QStringLiteral("\"</Materials>\""));
    // Only exported lines are added up. If the line of -1 counted, the total would be (0.0025 - 1)
    // * 1000 = -997.5 and not 2.5.
    QCOMPARE(lines.at(open + 3), QStringLiteral("\"\",\"\",\"\",\"Total\",2.5,\"\""));
}

void TestFormulaExport::cutsPrivateNotes_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("memoLine");

    const QString untranslated = untranslatedPrivateNotesMarker();
    // The memo breaks off after a line break, so its first line has no closing quote yet; the
    // quote follows on the next line.
    QTest::newRow("translated") << "open\n" + translatedMarker + "secret" << true << "\"open";
    QTest::newRow("untranslated") << "open " + untranslated + "secret" << true << "\"open \"";
    // The translated marker is looked for first, even when the untranslated one stands earlier in
    // the memo. The earlier one then stays in the text.
    QTest::newRow("translated first") << "a" + untranslated + "b" + translatedMarker + "c" << true
                                      << "\"a" + untranslated + "b\"";
    // Without the cut the marker and all that follows it are exported.
    QTest::newRow("kept") << "open " + translatedMarker + "secret" << false
                          << "\"open " + translatedMarker + "secret\"";
    QTest::newRow("no marker") << "open" << true << "\"open\"";
}

void TestFormulaExport::cutsPrivateNotes()
{
    QFETCH(QString, memo);
    QFETCH(bool, cut);
    QFETCH(QString, memoLine);
    QCOMPARE(formulaExportText(makeTestFormula({}, memo), cut).split('\n').at(2), memoLine);
}

void TestFormulaExport::intensityWords_data()
{
    QTest::addColumn<double>("impact");
    QTest::addColumn<double>("life");
    QTest::addColumn<QString>("word");

    // Each word ends in a blank because it is put straight in front of the heart notes. Where no
    // word fits, as in the last row, the text is empty and no stray blank appears.
    QTest::newRow("light replaces soft") << 49.5 << 70.0 << "Light ";
    QTest::newRow("fresh") << 120.0 << 40.0 << "Fresh ";
    QTest::newRow("powerful") << 250.0 << 150.0 << "Powerful ";
    QTest::newRow("ethereal") << 140.0 << 5.0 << "Ethereal ";
    QTest::newRow("strong") << 140.0 << 50.0 << "Strong ";
    QTest::newRow("heavy") << 30.0 << 150.0 << "Heavy ";
    QTest::newRow("soft") << 30.0 << 50.0 << "Soft ";
    QTest::newRow("none") << 60.0 << 90.0 << "";
}

void TestFormulaExport::intensityWords()
{
    QFETCH(double, impact);
    QFETCH(double, life);
    QFETCH(QString, word);
    // With a single line the averages are the material's own values, whatever the quantity, so a
    // row's impact and life reach the choice of word unchanged.
    const FormulaOdour odour = describeFormulaOdour(
        makeTestFormula({ MaterialPair(material(1, "A", impact, life, { { 'C', 1 } }), 2) }));
    QCOMPARE(odour.intensity, word);
    QCOMPARE(odour.impact, impact);
    QCOMPARE(odour.odourLife, life);
}

void TestFormulaExport::namesNotesByPhase()
{
    // Words in order of falling share; top notes only A to H, heart notes
    // never C to I.
    const RawMaterial m = material(1, "A", 100, 10, { { 'A', 10 }, { 'C', 30 }, { 'R', 60 } });
    const FormulaOdour odour = describeFormulaOdour(makeTestFormula({ MaterialPair(m, 1) }));
    // R has the largest share, but it lies beyond H, so the top notes begin with C at 30 and go on
    // to A at 10.
    QCOMPARE(odour.topNotes, QStringLiteral("Citrus aliFATic "));
    QCOMPARE(odour.heartNotes, QStringLiteral("Rose aliFATic "));
    QCOMPARE(odour.baseNotes, QStringLiteral("Rose Citrus aliFATic "));

    // Equal shares come in class order; classes at or below the last
    // threshold are never named.
    const RawMaterial even
        = material(2, "B", 100, 10, { { 'Q', 50 }, { 'F', 49.7 }, { 'E', 0.3 } });
    // The shares are given as Q, F, E and named by size. E at 0.3 stays out although the base
    // notes have no limit on letters.
    QCOMPARE(describeFormulaOdour(makeTestFormula({ MaterialPair(even, 1) })).baseNotes,
             QStringLiteral("Balsam Fruit "));

    // Nothing with impact: every phase empty, the base notes faint.
    const FormulaOdour faint = describeFormulaOdour(
        makeTestFormula({ MaterialPair(material(3, "C", 0, 10, { { 'A', 5 } }), 1) }));
    QCOMPARE(faint.topNotes, QString());
    QCOMPARE(faint.baseNotes, QStringLiteral("faint"));

    // Filled by hand to test the wording alone: the impact of 57.8 is cut to 57, the life gets two
    // decimals, and the intensity word lands between "Heart notes: " and the notes.
    FormulaOdour summary;
    summary.impact = 57.8;
    summary.odourLife = 12.5;
    summary.topNotes = QStringLiteral("x ");
    summary.intensity = QStringLiteral("Light ");
    summary.heartNotes = QStringLiteral("y ");
    summary.baseNotes = QStringLiteral("faint");
    QCOMPARE(odourSummaryText(summary),
             QStringLiteral("Relative Odour Impact: 57  Odour Life: 12.50 hours\nTop notes: x \n"
                            "Heart notes: Light y \nBase notes: faint\n"));
}

void TestFormulaExport::suitableApplications()
{
    RawMaterial a = material(1, "A", 1, 1, {});
    RawMaterial b = material(2, "B", 1, 1, {});
    // The 9s are only a start. The loop below lowers every entry except 3 and 17 to 2, which
    // rejects it, so just those two are left to decide.
    QVector<short> sa(21, 9), sb(21, 9);
    sa[3] = 7; // lipsticks
    sb[3] = 5;
    // The mean of 7 and 3 is 5, the kind of mean that would pass, but a single score of 3 rejects
    // the application. At index 3 the scores 7 and 5 both pass.
    sa[17] = 7; // candles
    sb[17] = 3;
    for (int i = 0; i < 21; ++i)
        if (i != 3 && i != 17)
            sa[i] = sb[i] = 2;
    a.Perfume = sa;
    b.Perfume = sb;
    QCOMPARE(suitableApplicationsText(makeTestFormula({ MaterialPair(a, 1), MaterialPair(b, 1) }),
                                      perfumeKind),
             QStringLiteral("lipsticks"));

    // A line of no quantity does not reject anything.
    QVector<short> all(21, 6);
    RawMaterial good = material(3, "C", 1, 1, {});
    good.Flavour = all;
    const QString flavours = suitableApplicationsText(
        makeTestFormula({ MaterialPair(good, 1), MaterialPair(b, 0) }), flavourKind);
    // 13 separators mean 14 names, although the vector holds 21 scores: entries past the last
    // flavour application are not listed.
    QCOMPARE(flavours.count(QStringLiteral(", ")), 13);
    QVERIFY(flavours.startsWith(QStringLiteral("baked food flavours, hard candy")));
    QVERIFY(flavours.endsWith(QStringLiteral("tobacco and snuff")));

    QCOMPARE(suitableApplicationsText(makeTestFormula({}), perfumeKind), QString());
    // Quantities 1 and -1 add up to 0, and the answer is an empty text, as for a formula without
    // lines.
    QCOMPARE(suitableApplicationsText(makeTestFormula({ MaterialPair(a, 1), MaterialPair(b, -1) }),
                                      perfumeKind),
             QString());
    QCOMPARE(applicationName(perfumeKind, 19), QStringLiteral("incense & joss sticks"));
    // An index past the last name, or a kind other than the two known ones, gives an empty name
    // and not an error.
    QCOMPARE(applicationName(flavourKind, 14), QString());
    QCOMPARE(applicationName(2, 0), QString());
}

void TestFormulaExport::emptyFormula()
{
    const QStringList lines = formulaExportText(makeTestFormula({}), false).split('\n');
    // With nothing to divide by, impact and life read 0 and the block keeps its usual shape, so
    // the line positions still hold.
    QCOMPARE(lines.at(3), QStringLiteral("\"Relative Odour Impact: 0  Odour Life: 0.00 hours"));
    QCOMPARE(lines.at(6), QStringLiteral("Base notes: faint"));
    // Empty after the colon: the sentence about materials without application data is kept for
    // formulas that do have lines.
    QCOMPARE(lines.at(9), QStringLiteral("\"Perfumes: \""));
    const int open = lines.indexOf(QStringLiteral("\"<Materials>\""));
    QCOMPARE(lines.at(open + 1), QStringLiteral("\"</Materials>\""));
    QCOMPARE(lines.at(open + 2), QStringLiteral("\"\",\"\",\"\",\"Total\",0,\"\""));
}

BRELVIK_TEST_MAIN(TestFormulaExport)
#include "tst_formulaexport.moc"
