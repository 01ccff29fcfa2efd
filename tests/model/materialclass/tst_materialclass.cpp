/*
 * Checks how MaterialClass derives a material's function letters from Impact and ClassHr, and
 * turns class codes into words. In a code such as RwTX the first two characters are class letters,
 * and the third and fourth are function letters with words such as top note or fixative.
 * updateFunctionCode rewrites the third and fourth and returns their words, functionText reads
 * them without changing the code, and classDescription spells out the whole code line by line. The
 * RawMaterial methods of the same names must give the same results.
 */
#include "CoreFixedTranslator.h"
#include "MaterialClass.h"
#include "RawMaterial.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <cmath>

namespace {

// The defaults of 0 matter: with ClassHr 0 functionText adds no fixative of its own, so the words
// come from the letters alone.
RawMaterial material(const QString &code, double impact = 0, double hours = 0)
{
    RawMaterial m;
    m.CLass2 = code;
    m.Impact = impact;
    m.ClassHr = hours;
    return m;
}

} // namespace

class TestMaterialClass : public QObject
{
    Q_OBJECT

private slots:
    void updateFunctionCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("impact");
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("newCode");
        QTest::addColumn<QString>("words");

        const double nan = std::nan("");
        // T goes in the third place for an odour life under 5 and an impact above 100 up to 200.
        // The fourth place becomes a blank, so the code still has four characters.
        QTest::newRow("short-lived strong: top note") << "Rw" << 150.0 << 3.0 << "RwT "
                                                      << "top note";
        // The two places are filled independently: impact 300 gives M, and odour life 250 gives X.
        QTest::newRow("very strong, long-lived") << "Rw" << 300.0 << 250.0 << "RwMX"
                                                 << "modifier, fixative";
        QTest::newRow("weak: solvent") << "Rw" << 5.0 << 10.0 << "Rw S"
                                       << "solvent";
        QTest::newRow("impact 9.9 is still a solvent") << "Rw" << 9.9 << 10.0 << "Rw S"
                                                       << "solvent";
        // Together with the row above this puts the limit between 9.9 and 9.95, so a plain
        // comparison with 10 would fail here.
        QTest::newRow("impact 9.95 blends") << "Rw" << 9.95 << 10.0 << "Rw B"
                                            << "blender";
        QTest::newRow("impact 10 blends") << "Rw" << 10.0 << 10.0 << "Rw B"
                                          << "blender";
        QTest::newRow("impact 100 short-lived blends") << "Rw" << 100.0 << 3.0 << "Rw B"
                                                       << "blender";
        // Below 120, yet no B appears: once T is set, the blender letter is left out. Compare
        // impact 119.9 with odour life 10, which does get B.
        QTest::newRow("impact 100.5 short-lived") << "Rw" << 100.5 << 3.0 << "RwT "
                                                  << "top note";
        QTest::newRow("impact 119.9 blends") << "Rw" << 119.9 << 10.0 << "Rw B"
                                             << "blender";
        // From 120 on there is no B, and with odour life 10 there is no T either, so both places
        // end up blank.
        QTest::newRow("impact 120 has no letter") << "Rw" << 120.0 << 10.0 << "Rw  "
                                                  << "";
        QTest::newRow("impact 200 short-lived") << "Rw" << 200.0 << 3.0 << "RwT "
                                                << "top note";
        QTest::newRow("impact 200.5 short-lived") << "Rw" << 200.5 << 3.0 << "RwM "
                                                  << "modifier";
        QTest::newRow("impact 200 long-lived") << "Rw" << 200.0 << 10.0 << "Rw  "
                                               << "";
        QTest::newRow("odour life 5 is not short") << "Rw" << 150.0 << 5.0 << "Rw  "
                                                   << "";
        QTest::newRow("odour life 4.9 is short") << "Rw" << 150.0 << 4.9 << "RwT "
                                                 << "top note";
        QTest::newRow("weak and short-lived") << "Rw" << 5.0 << 4.0 << "Rw S"
                                              << "solvent";
        QTest::newRow("odour life 200 is no fixative") << "Rw" << 50.0 << 200.0 << "Rw B"
                                                       << "blender";
        QTest::newRow("odour life 200.5 fixes") << "Rw" << 50.0 << 200.5 << "Rw X"
                                                << "fixative";
        // Impact 5 alone would give S, but an odour life above 200 takes the fourth place.
        QTest::newRow("fixative replaces solvent") << "Rw" << 5.0 << 250.0 << "Rw X"
                                                   << "fixative";
        // Without a positive impact and odour life the letters can't be derived, so old ones are
        // wiped rather than kept.
        QTest::newRow("impact 0 blanks both") << "RwTX" << 0.0 << 10.0 << "Rw  "
                                              << "";
        QTest::newRow("odour life 0 blanks both") << "RwTX" << 150.0 << 0.0 << "Rw  "
                                                  << "";
        QTest::newRow("negative impact") << "RwTX" << -5.0 << 10.0 << "Rw  "
                                         << "";
        // Comparisons with NaN are false, so a test like impact <= 0 would let it through; it has
        // to be treated like a missing value.
        QTest::newRow("impact not a number") << "RwTX" << nan << 10.0 << "Rw  "
                                             << "";
        QTest::newRow("empty code grows to four blanks") << "" << 0.0 << 0.0 << "    "
                                                         << "";
        // The code is padded with blanks before the letters are set, so S lands in the fourth
        // place and not right behind R.
        QTest::newRow("one letter grows") << "R" << 5.0 << 10.0 << "R  S"
                                          << "solvent";
        QTest::newRow("characters after the fourth kept") << "RwXBzz" << 150.0 << 3.0 << "RwT zz"
                                                          << "top note";
    }

    void updateFunctionCode()
    {
        QFETCH(QString, code);
        QFETCH(double, impact);
        QFETCH(double, hours);
        QFETCH(QString, newCode);
        QFETCH(QString, words);

        RawMaterial m = material(code, impact, hours);
        // Copied before the update, to show that the new code reaches holders that already exist.
        const RawMaterial sharing = m;
        QCOMPARE(MaterialClass::updateFunctionCode(m), words);
        QCOMPARE(QString(m.CLass2), newCode);
        // The code is written into the shared block, so every copy sees it.
        QCOMPARE(QString(sharing.CLass2), newCode);

        // Needs a fresh material, since m already carries the new code and would hide a method
        // that does nothing.
        RawMaterial viaRecord = material(code, impact, hours);
        QCOMPARE(viaRecord.updateFunctionCode(), words);
        QCOMPARE(QString(viaRecord.CLass2), newCode);
    }

    void functionText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("expected");

        // The word comes from the odour life alone; the code has no X and doesn't gain one.
        QTest::newRow("long-lived two letters") << "Rw" << 300.0 << "fixative";
        QTest::newRow("top note, long-lived") << "RwT " << 300.0 << "top note, fixative";
        QTest::newRow("fixative only once") << "RwTX" << 300.0 << "top note, fixative";
        // functionWord knows capitals only, so functionText has to raise the letters before
        // looking them up.
        QTest::newRow("lower case") << "rwtx" << 0.0 << "top note, fixative";
        // The separator depends on the fourth character not being blank, not on its having a word.
        // Q has none, so the text ends in a comma and a blank.
        QTest::newRow("letter without word keeps separator") << "RwTQ" << 0.0 << "top note, ";
        QTest::newRow("odour life 200 adds nothing") << "Rw" << 200.0 << "";
        // The fourth character is missing here, so the code must not be read past its end.
        QTest::newRow("three letters, long-lived") << "RwM" << 250.0 << "modifier, fixative";
        QTest::newRow("blank volatility") << "Rw B" << 0.0 << "blender";
        QTest::newRow("solvent by Z") << "Rw Z" << 0.0 << "solvent";
        QTest::newRow("empty code, long-lived") << "" << 300.0 << "fixative";
        QTest::newRow("nothing") << "Rw  " << 10.0 << "";
    }

    void functionText()
    {
        QFETCH(QString, code);
        QFETCH(double, hours);
        QFETCH(QString, expected);
        const RawMaterial m = material(code, 0, hours);
        QCOMPARE(MaterialClass::functionText(m), expected);
        QCOMPARE(m.functionText(), expected);
        // Reading the text must not pad or raise the stored code, as updateFunctionCode would.
        QCOMPARE(QString(m.CLass2), code);
    }

    void functionWord_data()
    {
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<QString>("word");

        QTest::newRow("B") << QChar('B') << "blender";
        QTest::newRow("F") << QChar('F') << "floraliser";
        QTest::newRow("M") << QChar('M') << "modifier";
        QTest::newRow("S") << QChar('S') << "solvent";
        QTest::newRow("T") << QChar('T') << "top note";
        QTest::newRow("X") << QChar('X') << "fixative";
        QTest::newRow("Z") << QChar('Z') << "solvent";
        QTest::newRow("K has no word") << QChar('K') << "";
        QTest::newRow("blank") << QChar(' ') << "";
        QTest::newRow("lower-case x") << QChar('x') << "";
        QTest::newRow("outside Latin-1") << QChar(0x0416) << "";
        QTest::newRow("null") << QChar() << "";
    }

    void functionWord()
    {
        QFETCH(QChar, letter);
        QFETCH(QString, word);
        QCOMPARE(MaterialClass::functionWord(letter), word);
        QCOMPARE(RawMaterial::functionWord(letter), word);
    }

    void classDescription_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");

        QTest::newRow("full code") << "RwTX"
                                   << "R - Rose\nW - Wood\ntop note\nfixative";
        // A blank third place still takes up a line, which keeps the fourth word on line four.
        QTest::newRow("blank volatility") << "Rw X"
                                          << "R - Rose\nW - Wood\n\nfixative";
        QTest::newRow("ZZ") << "ZZ"
                            << "Z - Zolvent\nZ - Zolvent";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("digit only") << "1"
                                    << "";
        // A character without a class name adds neither text nor a line break, so the result
        // starts with W.
        QTest::newRow("digit then letter") << "1w"
                                           << "W - Wood";
        // Outer blanks go first; otherwise the class letters would be looked for in the wrong
        // places. The letters are shown as capitals.
        QTest::newRow("trimmed") << "  qy  "
                                 << "Q - Balsam\nY - Earthy";
        // The line break follows the first class letter even when no second one comes.
        QTest::newRow("one letter") << "R"
                                    << "R - Rose\n";
        // K has no word, but being there it still adds the line break before the function words.
        QTest::newRow("unknown function letter") << "RwK"
                                                 << "R - Rose\nW - Wood\n";
    }

    void classDescription()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(MaterialClass::classDescription(code), expected);
        QCOMPARE(RawMaterial::classDescription(code), expected);
    }

    void wordsFollowTheInstalledTranslation()
    {
        QCOMPARE(MaterialClass::functionWord('X'), QString("fixative"));
        // Has just two entries, so top note and Wood below show that words without a translation
        // fall back to English.
        CoreFixedTranslator translator({ { "fixative", "Fixiermittel" }, { "Rose", "Rosen" } });
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // The same call gave the English word above, so the words must be looked up at each call
        // and not cached.
        QCOMPARE(MaterialClass::functionWord('X'), QString("Fixiermittel"));
        QCOMPARE(MaterialClass::functionText(material("RwTX")), QString("top note, Fixiermittel"));
        QCOMPARE(MaterialClass::classDescription("Rw"), QString("R - Rosen\nW - Wood"));
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(MaterialClass::functionWord('X'), QString("fixative"));
    }
};

BRELVIK_TEST_MAIN(TestMaterialClass)
#include "tst_materialclass.moc"
