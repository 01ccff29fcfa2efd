/*
 * Checks the texts, scores and numbers derived from a RawMaterial: odour summary, stock code,
 * application grades and lines, origin, IFRA note, solubility and picture number. Qt Test runs a
 * slot once for each row that its namesake ending in _data adds. Most slots fill a fresh material
 * from the row and compare one answer; where they call both the free function and the member of
 * RawMaterial, the two must agree. Some tests also make sure that reading an answer leaves the
 * material as it was, and that lists shorter than the number of applications can be read.
 */
#include "CoreFixedTranslator.h"
#include "MaterialDescribers.h"
#include "RawMaterial.h"
#include "TestEnvironment.h"

#include <QtTest>

using namespace MaterialDescribers;

class TestMaterialDescribers : public QObject
{
    Q_OBJECT

private slots:
    // The rows show which places of the code count: the first two letters give the odour, the
    // third the main function and the last a further one. "RrTX" reads R as "Rosey ", finds
    // nothing to add in r, then writes "note ", "used as a top note" for T and ", fixative " for
    // X. The blanks at the ends are part of the expected text.
    void odourSummary_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");

        QTest::newRow("RrTX") << "RrTX"
                              << "Rosey note used as a top note, fixative ";
        QTest::newRow("CwMX") << "CwMX"
                              << "Citrus woody note used as a modifier, fixative ";
        QTest::newRow("Rw") << "Rw"
                            << "Rosey woody note ";
        // X stands both third and last, so the function is written once, and the text ends without
        // the blank that follows a further function.
        QTest::newRow("RwXX: last equals third") << "RwXX"
                                                 << "Rosey woody note used as a fixative";
        QTest::newRow("ZzSX") << "ZzSX"
                              << "Almost odourless mild note used as a solvent, fixative ";
        QTest::newRow("Dd") << "Dd"
                            << "Milky dairy note ";
        // The second letter repeats the first and adds no phrase of its own, whereas the "Dd" row
        // gets "dairy" from its second letter.
        QTest::newRow("Xx: musky repeats") << "Xx"
                                           << "Musky note ";
        // This row and the next three hold codes without any known phrase. The summary is then the
        // bare word "note " rather than an empty string.
        QTest::newRow("empty") << ""
                               << "note ";
        QTest::newRow("NN") << "NN"
                            << "note ";
        QTest::newRow("digits") << "99"
                                << "note ";
        QTest::newRow("blanks") << "  "
                                << "note ";
        // An upper-case second letter gives no odour phrase, and here the word "note" is left out
        // as well. B is also the last character, so it still adds ", blender ".
        QTest::newRow("RB: upper-case second letter") << "RB"
                                                      << "Rosey , blender ";
        // The same letter can have a phrase in one place and none in the other: N adds nothing as
        // the first letter, n adds "heavy sweet floral " as the second.
        QTest::newRow("N has only a second phrase") << "Nn"
                                                    << "heavy sweet floral note ";
        // K in third place is worded "with chemical character", without "used as a"; as the last
        // letter it becomes "& chemical character ", as the "RwT  K" row shows.
        QTest::newRow("chemical character")
            << "RwKF"
            << "Rosey woody note with chemical character, floraliser ";
        // Functions are matched by case: t and x in the places of T and X add nothing.
        QTest::newRow("lower-case function letters") << "Rwtx"
                                                     << "Rosey woody note ";
        // Both this code and the next have six characters, and the end one counts as the last
        // letter. Here it is x, which adds nothing, so the K before it is not read; in the next
        // row the end is K and its phrase appears.
        QTest::newRow("last is the fifth character") << "RwT Kx"
                                                     << "Rosey woody note used as a top note";
        QTest::newRow("long code reads its last")
            << "RwT  K"
            << "Rosey woody note used as a top note & chemical character ";
    }

    // The summary can be asked for by material, by bare code or through the member, and all three
    // must give the same text.
    void odourSummary()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        RawMaterial m;
        m.CLass2 = code;
        QCOMPARE(MaterialDescribers::odourSummary(m), expected);
        QCOMPARE(MaterialDescribers::odourSummary(code), expected);
        QCOMPARE(m.odourSummary(), expected);
    }

    // The phrases have to be looked up at each call. If they were kept from the first one, the
    // German word would still be there after the translator is removed, or would never show at
    // all.
    void odourSummaryIsTranslatedOnEachCall()
    {
        CoreFixedTranslator translator({ { "Rosey ", "Rosig " } });
        // The application does not take ownership: the translator is a local object. Should the
        // first comparison fail and leave the slot early, the destructor of QTranslator takes it
        // out of the application.
        QCoreApplication::installTranslator(&translator);
        QCOMPARE(MaterialDescribers::odourSummary(QStringLiteral("Rw")),
                 QString("Rosig woody note "));
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(MaterialDescribers::odourSummary(QStringLiteral("Rw")),
                 QString("Rosey woody note "));
    }

    // A star in StockRef6 marks a stock item, and the mark is carried over to the SKU: "AB12"
    // becomes "AB12*". A SKU that ends in a star gets no second one, and a double star shrinks to
    // one wherever it stands, so "AB**12" gives "AB*12" even without a stock item. With an empty
    // SKU the stock reference itself is shown, reduced in the same way.
    void stockCode_data()
    {
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("stockRef");
        QTest::addColumn<QString>("expected");

        QTest::newRow("stock item gets a star") << "AB12"
                                                << "X1*"
                                                << "AB12*";
        QTest::newRow("double star reduced") << "AB12**"
                                             << "X1*"
                                             << "AB12*";
        QTest::newRow("starred SKU as it is") << "AB12*"
                                              << "X1*"
                                              << "AB12*";
        QTest::newRow("no stock item") << "AB12"
                                       << "X1"
                                       << "AB12";
        QTest::newRow("no stock item, double star") << "AB**12"
                                                    << "X1"
                                                    << "AB*12";
        QTest::newRow("no SKU: stock reference") << ""
                                                 << "X1**"
                                                 << "X1*";
        QTest::newRow("no SKU, plain reference") << ""
                                                 << "X1"
                                                 << "X1";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }

    void stockCode()
    {
        QFETCH(QString, sku);
        QFETCH(QString, stockRef);
        QFETCH(QString, expected);

        RawMaterial m;
        m.SKU = sku;
        m.StockRef6 = stockRef;
        // The copy is taken before the stock code is read. A write into a value block shared by
        // both would show up in one of the SKU comparisons below.
        const RawMaterial sharing = m;
        QCOMPARE(MaterialDescribers::stockCode(m), expected);
        QCOMPARE(m.stockCode(), expected);
        // The SKU is the key of catalogue entries and online formulas: reading
        // the stock code must leave it alone.
        QCOMPARE(QString(m.SKU), sku);
        QCOMPARE(QString(sharing.SKU), sku);
        QCOMPARE(QString(m.StockRef6), stockRef);
    }

    // The two lists hold their single score at different places, 7 at index 3 and 5 at index 2, so
    // an answer from the wrong list cannot pass.
    void applicationScores()
    {
        RawMaterial m;
        QVector<short> perfume(21, 0);
        perfume[3] = 7;
        QVector<short> flavour(21, 0);
        flavour[2] = 5;
        m.Perfume = perfume;
        m.Flavour = flavour;

        QCOMPARE(MaterialDescribers::applicationScores(m, PerfumeKind), perfume);
        QCOMPARE(MaterialDescribers::applicationScores(m, FlavourKind), flavour);
        // Kinds other than perfume and flavour have no list here and give an empty one.
        // applicationRemark is more lenient: it reads the flavour lists for kind 2.
        QVERIFY(MaterialDescribers::applicationScores(m, 2).isEmpty());
        QVERIFY(MaterialDescribers::applicationScores(m, -1).isEmpty());
        QCOMPARE(m.applicationScores(FlavourKind), flavour);

        // The returned list belongs to the caller: setting its entry 3 to 1 must leave the stored
        // score at 7. The cast takes the list out of its property so that at() can be called on
        // it.
        QVector<short> copy = MaterialDescribers::applicationScores(m, PerfumeKind);
        copy[3] = 1;
        QCOMPARE(static_cast<const QVector<short> &>(m.Perfume).at(3), short(7));
    }

    // A remark of the material's own comes first, with its outer blanks cut off; without one, the
    // score picks a standard phrase. The rows cover 0, 7, 8 and 9, and a negative score gives no
    // phrase. Perfume applications run from index 0 to 19 and flavour applications from 0 to 13;
    // an index outside gives an empty text.
    void applicationRemark_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");

        QTest::newRow("flavour 13 remark, trimmed") << 1 << 13 << "tastes fine";
        QTest::newRow("flavour 14 is past the applications") << 1 << 14 << "";
        QTest::newRow("perfume 19 by score") << 0 << 19 << "Reasonable performance";
        QTest::newRow("perfume 20 is past the applications") << 0 << 20 << "";
        QTest::newRow("negative index") << 0 << -1 << "";
        QTest::newRow("score 0") << 0 << 0 << "XX Not recommended for use";
        QTest::newRow("perfume remark") << 0 << 1 << "fades in soap";
        // The remark consists of blanks only and is not shown as it stands; together with the
        // score of 10 the answer is empty.
        QTest::newRow("blank remark, score 10") << 0 << 2 << "";
        QTest::newRow("negative score") << 0 << 3 << "";
        QTest::newRow("score 9") << 0 << 4 << "Very good performance";
        QTest::newRow("flavour score") << 1 << 0 << "Good performance";
        // Kind 2 is answered from the flavour lists and keeps their limit: 13 is the last index
        // with a remark, 14 is past it.
        QTest::newRow("kind 2 reads the flavour lists") << 2 << 13 << "tastes fine";
        QTest::newRow("kind 2 stops at 13") << 2 << 14 << "";
    }

    void applicationRemark()
    {
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(QString, expected);

        RawMaterial m;
        // Each list has 21 entries, more than there are applications. Perfume 20 and flavour 14
        // therefore exist and hold 0, which would read "XX Not recommended for use" if the limit
        // were taken from the list's length.
        QVector<short> perfume(21, 0);
        QVector<QString> remarkFra(21);
        perfume[19] = 7;
        remarkFra[1] = QStringLiteral("fades in soap");
        perfume[2] = 10;
        remarkFra[2] = QStringLiteral("   ");
        perfume[3] = -2;
        perfume[4] = 9;
        QVector<short> flavour(21, 0);
        QVector<QString> remarkFla(21);
        flavour[0] = 8;
        flavour[13] = 3;
        remarkFla[13] = QStringLiteral("  tastes fine \t");
        m.Perfume = perfume;
        m.RemarkFra = remarkFra;
        m.Flavour = flavour;
        m.RemarkFla = remarkFla;

        QCOMPARE(MaterialDescribers::applicationRemark(m, kind, short(index)), expected);
        QCOMPARE(m.applicationRemark(kind, short(index)), expected);
    }

    // A material whose scores of a kind are all 0 holds none of that kind:
    // no grade and no remark of its own; a 0 among other scores is a grade.
    void unscoredKindsHaveNoGrade_data()
    {
        QTest::addColumn<int>("perfumeScore");
        QTest::addColumn<int>("flavourScore");
        QTest::addColumn<bool>("perfumeScored");
        QTest::addColumn<bool>("flavourScored");
        QTest::addColumn<QString>("perfumeRemark");
        QTest::addColumn<QString>("flavourRemark");
        QTest::newRow("none scored") << 0 << 0 << false << false << "" << "";
        // Index 0 is asked for and holds 0 in each row. It earns the "XX" phrase only because the
        // 7 at index 5 shows that the perfume kind was scored; the flavour list is all 0 and stays
        // silent.
        QTest::newRow("perfume scored") << 7 << 0 << true << false << "XX Not recommended for use" << "";
        QTest::newRow("flavour scored") << 0 << 8 << false << true << "" << "XX Not recommended for use";
        // Scores past the kind's applications are no scores of it.
        QTest::newRow("only past the flavours") << 0 << -1 << false << false << "" << "";
    }

    void unscoredKindsHaveNoGrade()
    {
        QFETCH(int, perfumeScore);
        QFETCH(int, flavourScore);
        QFETCH(bool, perfumeScored);
        QFETCH(bool, flavourScored);
        QFETCH(QString, perfumeRemark);
        QFETCH(QString, flavourRemark);

        // Index 0 holds 0; index 5 (perfume) or 13 (flavour) the score given,
        // and a flavour score of -1 stands at 14, past the flavours.
        RawMaterial m;
        QVector<short> perfume(21, 0), flavour(21, 0);
        perfume[5] = short(perfumeScore);
        if (flavourScore < 0)
            flavour[14] = 6;
        else
            flavour[13] = short(flavourScore);
        m.Perfume = perfume;
        m.Flavour = flavour;
        QCOMPARE(m.hasApplicationScores(PerfumeKind), perfumeScored);
        QCOMPARE(m.hasApplicationScores(FlavourKind), flavourScored);
        // Kind 2 counts as unscored even in the row with a flavour score of 8, although
        // applicationRemark would read the flavour lists for it.
        QVERIFY(!m.hasApplicationScores(2));
        QCOMPARE(m.applicationRemark(PerfumeKind, 0), perfumeRemark);
        QCOMPARE(m.applicationRemark(FlavourKind, 0), flavourRemark);
        // A remark of its own is shown all the same.
        QVector<QString> remarks(21);
        // Only the remark of entry 0 is set. It must appear even where all perfume scores are 0,
        // because a written remark does not depend on a grade.
        remarks[0] = QStringLiteral("untested");
        m.RemarkFra = remarks;
        QCOMPARE(m.applicationRemark(PerfumeKind, 0), QString("untested"));
    }

    // An entry past the end of a list counts as score 0 or as an empty remark. Whether that 0 is
    // graded depends on the rest of the list: with no scores at all the text is empty, while three
    // scores of 8 make the missing index 19 "XX Not recommended for use".
    void shortListsReadMissingEntriesAsEmpty_data()
    {
        QTest::addColumn<QVector<short>>("scores");
        QTest::addColumn<QVector<QString>>("remarks");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");

        // No scores at all: no grade.
        QTest::newRow("both empty") << QVector<short>() << QVector<QString>() << 5 << "";
        QTest::newRow("score present, remark missing")
            << QVector<short> { 6 } << QVector<QString>() << 0 << "Fair performance";
        QTest::newRow("remark present, score missing")
            << QVector<short>() << QVector<QString> { "ok in creams" } << 0 << "ok in creams";
        QTest::newRow("last application of a short list")
            << QVector<short>(3, 8) << QVector<QString>(3) << 19 << "XX Not recommended for use";
    }

    void shortListsReadMissingEntriesAsEmpty()
    {
        QFETCH(QVector<short>, scores);
        QFETCH(QVector<QString>, remarks);
        QFETCH(int, index);
        QFETCH(QString, expected);

        RawMaterial m;
        // Both kinds get the same lists, so one expected text serves for both.
        m.Perfume = scores;
        m.RemarkFra = remarks;
        m.Flavour = scores;
        m.RemarkFla = remarks;
        QCOMPARE(MaterialDescribers::applicationRemark(m, PerfumeKind, short(index)), expected);
        // Index 19 is an application for perfume but lies past the flavours, where the answer
        // would be empty instead of the expected text.
        if (index < FlavourApplications)
            QCOMPARE(MaterialDescribers::applicationRemark(m, FlavourKind, short(index)), expected);

        const QVector<QString> lines = MaterialDescribers::applicationLines(m, PerfumeKind);
        QCOMPARE(lines.size(), 20);
        // The expected line is built here from the row's own lists, with "0" and an empty remark
        // for what is missing. For three scores of 8 and index 19 it is "0 - ".
        const QString score = index < scores.size() ? QString::number(scores.at(index)) : "0";
        const QString remark = index < remarks.size() ? remarks.at(index) : QString();
        QCOMPARE(lines.at(index), score + " - " + remark);
    }

    // A line is the raw score, " - " and the raw remark. Unlike applicationRemark, it keeps blanks
    // around the remark and puts no phrase in place of a score, so an unscored entry is just "0 -
    // ".
    void applicationLines()
    {
        RawMaterial fresh;
        QCOMPARE(MaterialDescribers::applicationLines(fresh, PerfumeKind),
                 QVector<QString>(20, "0 - "));
        QCOMPARE(MaterialDescribers::applicationLines(fresh, FlavourKind),
                 QVector<QString>(20, "0 - "));

        RawMaterial m;
        QVector<short> perfume(21, 0);
        QVector<QString> remarkFra(21);
        perfume[0] = 9;
        remarkFra[0] = QStringLiteral("  lasts  ");
        perfume[19] = -3;
        // Entry 20 is filled on purpose: the list of lines must still end at index 19.
        perfume[20] = 4;
        remarkFra[20] = QStringLiteral("not an application");
        m.Perfume = perfume;
        m.RemarkFra = remarkFra;
        QVector<short> flavour(21, 0);
        QVector<QString> remarkFla(21);
        // Flavour lines are not cut at index 13 as the remarks are: 20 lines are expected for this
        // kind too, and index 15 reads "2 - beyond".
        flavour[15] = 2;
        remarkFla[15] = QStringLiteral("beyond");
        m.Flavour = flavour;
        m.RemarkFla = remarkFla;

        const QVector<QString> lines = m.applicationLines(PerfumeKind);
        QCOMPARE(lines.size(), 20);
        QCOMPARE(lines.at(0), QString("9 -   lasts  "));
        QCOMPARE(lines.at(1), QString("0 - "));
        QCOMPARE(lines.at(19), QString("-3 - "));

        const QVector<QString> flavourLines = MaterialDescribers::applicationLines(m, FlavourKind);
        QCOMPARE(flavourLines.size(), 20);
        QCOMPARE(flavourLines.at(15), QString("2 - beyond"));
    }

    // The codes 1 to 5 stand for a sentence, and blanks around the digit do not matter. Other text
    // is handed back as it is: "3a" is not read as 3, and 0 and 6 lie just outside the range.
    void originText_data()
    {
        QTest::addColumn<QString>("naTid");
        QTest::addColumn<QString>("expected");

        QTest::newRow("1") << "1"
                           << "Natural (produced by physical processes only such as distillation, "
                              "expression or extraction";
        QTest::newRow("2") << "2"
                           << "Nature Identical (may be of synthetic origin unless specified)";
        QTest::newRow("3") << "3"
                           << "Synthetic origin";
        QTest::newRow("3 with blanks") << " 3 "
                                       << "Synthetic origin";
        QTest::newRow("4")
            << "4"
            << "Nature Identical (may be synthetic) but not found in human foodstuff";
        QTest::newRow("5") << "5"
                           << "Mixed compound";
        QTest::newRow("0") << "0"
                           << "0";
        QTest::newRow("6") << "6"
                           << "6";
        QTest::newRow("3a") << "3a"
                            << "3a";
        QTest::newRow("text") << "natural"
                              << "natural";
        QTest::newRow("empty") << ""
                               << "";
    }

    void originText()
    {
        QFETCH(QString, naTid);
        QFETCH(QString, expected);
        RawMaterial m;
        m.NaTid = naTid;
        QCOMPARE(m.originText(), expected);
    }

    // Only the first character counts and its case does not matter: "Q1" and "Spec" are read as Q
    // and S, and r as R. Blanks are not cut off, so " R" starts with a blank and gives "-", the
    // answer for an empty or unknown code.
    void ifraText_data()
    {
        QTest::addColumn<QString>("ifra");
        QTest::addColumn<QString>("expected");

        QTest::newRow("P") << "P"
                           << "P -Prohibited from use in perfumes. Check IFRA website for "
                              "latest recommendations.";
        QTest::newRow("Q") << "Q1"
                           << "Q -Irritant should be mixed with a quenching agent (e.g an "
                              "aldehyde with the corresponding alcohol. Check IFRA website "
                              "for latest recommendations.";
        QTest::newRow("lower-case r") << "r"
                                      << "R -Restrictions on use. Please check IFRA website "
                                         "for latest recommendations.";
        QTest::newRow("S") << "Spec"
                           << "S -Only special grades or qualities of this material should "
                              "be used. Please check IFRA website for latest "
                              "recommendations.";
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("X") << "X"
                           << "-";
        QTest::newRow("leading blank") << " R"
                                       << "-";
    }

    void ifraText()
    {
        QFETCH(QString, ifra);
        QFETCH(QString, expected);
        RawMaterial m;
        m.IFRA = ifra;
        QCOMPARE(m.ifraText(), expected);
    }

    // Ethanol, fixed oil and propylene glycol are named when their value is above 0. Water has two
    // steps: from 5 it is "Water", above 0 but below 5 it is "Slightly soluble in water". The
    // names keep this order, with commas between them and "and" before the last; a single one
    // stands alone, and values of 0 or less are left out.
    void solubilityText_data()
    {
        QTest::addColumn<double>("ethanol");
        QTest::addColumn<double>("fixedOil");
        QTest::addColumn<double>("pg");
        QTest::addColumn<double>("water");
        QTest::addColumn<QString>("expected");

        QTest::newRow("ethanol, slightly in water")
            << 1.0 << 0.0 << 0.0 << 2.0 << "Ethanol and Slightly soluble in water";
        QTest::newRow("three solvents")
            << 1.0 << 1.0 << 1.0 << 0.0 << "Ethanol, Fixed Oils and Propylene Glycol";
        QTest::newRow("all four") << 1.0 << 1.0 << 1.0 << 5.0
                                  << "Ethanol, Fixed Oils, Propylene Glycol and Water";
        QTest::newRow("water alone") << 0.0 << 0.0 << 0.0 << 5.0 << "Water";
        QTest::newRow("ethanol alone") << 3.0 << 0.0 << 0.0 << 0.0 << "Ethanol";
        QTest::newRow("water just below 5")
            << 0.0 << 0.0 << 1.0 << 4.99 << "Propylene Glycol and Slightly soluble in water";
        QTest::newRow("nothing soluble") << 0.0 << 0.0 << 0.0 << 0.0 << "";
        QTest::newRow("negative values") << -1.0 << -1.0 << -1.0 << -1.0 << "";
    }

    void solubilityText()
    {
        QFETCH(double, ethanol);
        QFETCH(double, fixedOil);
        QFETCH(double, pg);
        QFETCH(double, water);
        QFETCH(QString, expected);

        RawMaterial m;
        m.SolEtOH = ethanol;
        m.SolFixOil = fixedOil;
        m.SolPG = pg;
        m.SolWater = water;
        // Solvents that are not part of the sentence.
        m.SolDPG = 1.0;
        m.SolDEP = 1.0;
        m.SolBB = 1.0;
        m.SolBA = 1.0;
        QCOMPARE(m.solubilityText(), expected);
    }

    // A stored number is used if the text is one, blanks aside. Otherwise the first letter of the
    // class code decides, in upper case: ten times its character code minus 540, so R (82) gives
    // 820 - 540 = 280 and A (65) gives 110.
    void pictureNumber_data()
    {
        QTest::addColumn<QString>("picNo");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("expected");

        QTest::newRow("stored number wins") << "12"
                                            << "Rw" << 12;
        QTest::newRow("stored number with blanks") << " 1234 "
                                                   << "" << 1234;
        QTest::newRow("from R") << ""
                                << "Rw" << 280;
        QTest::newRow("lower-case a") << ""
                                      << "a" << 110;
        QTest::newRow("Z") << ""
                           << "Zz" << 360;
        // "12a" does not count as 12. The answer comes from C (67) instead: 670 - 540 = 130.
        QTest::newRow("not a number") << "12a"
                                      << "Cw" << 130;
        // With neither a number nor a letter to go by, the answer is the fixed value 101, not a
        // result of the formula.
        QTest::newRow("no class code") << ""
                                       << "" << 101;
        // A character outside Latin-1 converts to 0, which leaves 0 - 540.
        QTest::newRow("outside Latin-1") << "" << QString(QChar(0x0416)) + "w" << -540;
        // The upper-case form of 0xE9 is 0xC9, or 201. Held in a signed char this is 201 - 256 =
        // -55, hence -550 - 540 = -1090.
        QTest::newRow("Latin-1 above 127") << "" << QString(QChar(0xE9)) << 10 * -55 - 540;
    }

    void pictureNumber()
    {
        QFETCH(QString, picNo);
        QFETCH(QString, code);
        QFETCH(int, expected);
        RawMaterial m;
        m.PicNo = picNo;
        m.CLass2 = code;
        QCOMPARE(m.pictureNumber(), expected);
    }
};

BRELVIK_TEST_MAIN(TestMaterialDescribers)
#include "tst_materialdescribers.moc"
