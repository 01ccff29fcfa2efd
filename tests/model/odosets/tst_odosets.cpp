/*
 * Checks a profile of 26 values, one for each letter A to Z, against expected values held in
 * sparse letter maps. Data rows carry those maps through QtTest into the test functions, where
 * profileOf can turn one into a profile and COMPARE_CLASSES compares a result with one over the
 * full alphabet. The checks cover building, copying, the text and percent forms, scaling,
 * narrowing and the class tables. The default locale is state shared between tests, so cleanup
 * puts it back after each run. Expected log messages are announced before the call that prints
 * them.
 */
#include "Odosets.h"

#include "TestEnvironment.h"

#include <QLocale>
#include <QtTest>

#include <cmath>
#include <limits>

using Classes = QMap<char, double>;
// Needed to store the map in a data column and QFETCH it again. The alias matters: the comma in
// QMap<char, double> would split the macro argument in two.
Q_DECLARE_METATYPE(Classes)

namespace {

// Writes just the letters in the map and relies on a new profile being zero for the rest.
Odosets profileOf(const Classes &classes)
{
    Odosets profile;
    for (auto it = classes.cbegin(); it != classes.cend(); ++it)
        profile[it.key()] = it.value();
    return profile;
}

// Every class compared, so a stray write into a class nobody named shows up.
bool sameValues(const Odosets &actual, const Classes &expected, QString *difference)
{
    for (int i = 0; i < Odosets::count(); ++i) {
        const char letter = char('A' + i);
        // A letter missing from the map must be 0, so { 'A', 10 } alone also demands 0 for B to Z.
        const double want = expected.value(letter, 0.0);
        // Exact comparison with no tolerance, and a NaN never matches. Expected values have to be
        // ones the calculation hits exactly, such as whole numbers.
        if (actual[i] != want) {
            *difference = QStringLiteral("class %1: %2, expected %3")
                              .arg(QLatin1Char(letter))
                              .arg(actual[i])
                              .arg(want);
            return false;
        }
    }
    return true;
}

// Catches what operator<< prints. Each QDebug is a temporary that ends with its statement, so its
// output, with the blank it adds after an item, is in the string before the return.
QString debugText(const Odosets &profile, bool quote = true)
{
    QString text;
    if (quote)
        QDebug(&text) << profile;
    else
        QDebug(&text).noquote() << profile;
    return text;
}

} // namespace

// A macro and not a function, because QVERIFY2 leaves the function it stands in: here that ends
// the test itself and reports the caller's line. Braced lists passed as an argument need their own
// parentheses, or the preprocessor splits them at the commas.
#define COMPARE_CLASSES(actual, expected)                                                          \
    do {                                                                                           \
        QString difference;                                                                        \
        QVERIFY2(sameValues((actual), (expected), &difference), qPrintable(difference));           \
    } while (false)

class TestOdosets : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row, also after a failed check, so
    // a changed locale can't leak into the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void defaultProfileIsAllZero()
    {
        const Odosets profile;
        QCOMPARE(Odosets::count(), 26);
        QVERIFY(profile.isNull());
        QCOMPARE(profile.total(), 0.0);
        QCOMPARE(profile.toString(), QString());
        // An empty profile still prints its pair of quotes; the blank after them comes from
        // QDebug.
        QCOMPARE(debugText(profile), QStringLiteral("\"\" "));
        COMPARE_CLASSES(profile, Classes());
    }

    void constructionFromEachSource()
    {
        // Each source array gets its own pattern. The quarters and halves are exact in binary, so
        // the float values widen to double without a rounding error.
        double doubles[26] = {};
        float floats[26] = {};
        short shorts[26] = {};
        qint64 fixed[26] = {};
        for (int i = 0; i < 26; ++i) {
            doubles[i] = i + 0.25;
            floats[i] = float(i) + 0.5f;
            shorts[i] = short(-i);
            // The qint64 source holds values times 10000: class B gets 500 and reads as 0.05.
            fixed[i] = 500 * i;
        }
        const Odosets fromDoubles(doubles);
        const Odosets fromFloats(floats);
        const Odosets fromShorts(shorts);
        const Odosets fromFixed(fixed);
        for (int i = 0; i < 26; ++i) {
            QCOMPARE(fromDoubles[i], i + 0.25);
            QCOMPARE(fromFloats[i], i + 0.5);
            QCOMPARE(fromShorts[i], double(-i));
            // QCOMPARE allows a tiny relative difference between doubles, which absorbs the
            // rounding in 0.05 * i.
            QCOMPARE(fromFixed[i], 0.05 * i);
        }
        // A letter and a number reach the same slot: 'B' is index 1.
        QCOMPARE(fromFixed['B'], 0.05);

        // A vector fills what it has and leaves the rest 0; extra elements are ignored.
        const Odosets shortVector(QVector<double> { 1, 2, 3 });
        COMPARE_CLASSES(shortVector, (Classes { { 'A', 1 }, { 'B', 2 }, { 'C', 3 } }));
        // Four elements more than there are classes; reading them all would run past the last
        // slot.
        QVector<double> longVector(30, 4.0);
        const Odosets fromLong(longVector);
        for (int i = 0; i < 26; ++i)
            QCOMPARE(fromLong[i], 4.0);
        QVERIFY(Odosets(QVector<double>()).isNull());
    }

    void copiesShareUntilWritten()
    {
        Odosets original;
        original['C'] = 12;
        // Both ways to copy are tried, and the writes below go through a letter index on one and a
        // number index on the other. Neither write may reach the original.
        Odosets copy(original);
        Odosets assigned;
        assigned = original;
        QCOMPARE(copy['C'], 12.0);

        copy['C'] = 40;
        assigned[0] = 7;
        QCOMPARE(original['C'], 12.0);
        QCOMPARE(original['A'], 0.0);
        QCOMPARE(copy['C'], 40.0);
        QCOMPARE(assigned['A'], 7.0);
        QCOMPARE(assigned['C'], 12.0);

        // clear() has to let go of shared values and not zero them in place, or the original would
        // lose its 12.
        Odosets cleared(original);
        cleared.clear();
        QVERIFY(cleared.isNull());
        QCOMPARE(original['C'], 12.0);

        // Self-assignment must keep the values. An operator that dropped its own data before
        // taking the other side's would lose them here.
        Odosets &self = original;
        original = self;
        QCOMPARE(original['C'], 12.0);
    }

    void totalCountsOnlyPositiveValues()
    {
        Odosets profile;
        profile['A'] = 5;
        profile['B'] = -3;
        // NaN > 0 is false, so a sum over values above 0 skips it: 5, -3 and NaN give 5. Adding it
        // would turn the whole total into NaN.
        profile['C'] = std::nan("");
        QCOMPARE(profile.total(), 5.0);
        QVERIFY(!profile.isNull());
        QCOMPARE(profile.toString(), QStringLiteral("A=5 "));

        Odosets negative;
        negative['D'] = -1;
        // isNull() is stricter than a zero total: one negative value makes the profile non-null
        // although total() is 0.
        QVERIFY(!negative.isNull());
        QCOMPARE(negative.total(), 0.0);
    }

    void textForm()
    {
        Odosets profile;
        profile['A'] = 0.5;
        profile['C'] = 12;
        profile['Q'] = 33.33333333;
        profile['Z'] = 1234567;
        // Six significant digits, with a blank after each entry, the last included. 33.33333333 is
        // cut to 33.3333, and 1234567 needs seven digits, so it turns to an exponent.
        const QString expected = QStringLiteral("A=0.5 C=12 Q=33.3333 Z=1.23457e+06 ");
        QCOMPARE(profile.toString(), expected);
        // The decimal point never follows the locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(profile.toString(), expected);
    }

    // Whole numbers are written as in the six-digit form, up to where that
    // form turns to an exponent.
    void textFormOfWholeNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1.0 << "B=1 ";
        QTest::newRow("largest stored") << 32767.0 << "B=32767 ";
        QTest::newRow("six digits") << 999999.0 << "B=999999 ";
        // The first whole number too long for six digits. The exponent form drops trailing zeros,
        // giving 1e+06 and not 1.00000e+06.
        QTest::newRow("seven digits") << 1000000.0 << "B=1e+06 ";
        QTest::newRow("round seven digits") << 25000000.0 << "B=2.5e+07 ";
        // Six digits leave one decimal here. The double nearest to 99999.95 lies just below it, so
        // it rounds down to 99999.9; treating it as whole would print 100000.
        QTest::newRow("not whole") << 99999.95 << "B=99999.9 ";
    }

    void textFormOfWholeNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        Odosets profile;
        profile['B'] = value;
        QCOMPARE(profile.toString(), text);
    }

    // Uses whole numbers because reading without percent rounds: a 0.5 would be written as 0.5 but
    // come back as 1.
    void textRoundTrip()
    {
        Odosets profile;
        profile['A'] = 10;
        profile['M'] = 3;
        profile['Z'] = 250;
        const Odosets read = Odosets::fromString(profile.toString(), false);
        COMPARE_CLASSES(read, (Classes { { 'A', 10 }, { 'M', 3 }, { 'Z', 250 } }));
        QCOMPARE(read.toString(), profile.toString());
    }

    void fromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<Classes>("expected");

        // Names are matched without regard to case, and 20.6 rounds to 21.
        QTest::newRow("lower case, rounded")
            << "a=10 b=20.6" << false << Classes { { 'A', 10 }, { 'B', 21 } };
        QTest::newRow("below a half") << "A=0.4" << false << Classes();
        // Scaling comes before rounding: 0.4 of 0.4 is 100 percent. Rounding first would leave 0
        // and nothing to scale.
        QTest::newRow("below a half, percent") << "A=0.4" << true << Classes { { 'A', 100 } };
        // Halves go towards the larger number and not away from zero, so 2.5 gives 3 but -2.5
        // gives -2.
        QTest::newRow("half up") << "A=2.5 B=-2.5" << false << Classes { { 'A', 3 }, { 'B', -2 } };
        QTest::newRow("percent") << "A=1 B=3" << true << Classes { { 'A', 25 }, { 'B', 75 } };
        // Percentages sum to exactly 100; the point the rounding gained or
        // lost is taken from or given to the share it moved the most.
        QTest::newRow("small share kept at 1")
            << "A=1 B=1000" << true << Classes { { 'A', 1 }, { 'B', 99 } };
        // Each share is 33.33 and rounds to 33, which sums to 99. The three lost equally, so the
        // missing point goes to the first letter.
        QTest::newRow("thirds") << "A=1 B=1 C=1" << true
                                << Classes { { 'A', 34 }, { 'B', 33 }, { 'C', 33 } };
        // The pair 99 and R names no class, so the sum is 992. D is 99.6 and rounds to 100, U is
        // 0.4 and is kept at 1; that makes 101, and D gives the point back.
        QTest::newRow("sum past 100") << "D=988 U=4 99 R=" << true << Classes { { 'D', 99 }, { 'U', 1 } };
        QTest::newRow("halves rounded up") << "A=1 B=1 C=2" << true
                                           << Classes { { 'A', 25 }, { 'B', 25 }, { 'C', 50 } };
        // A last name without a value is dropped.
        QTest::newRow("odd token count") << "A=10 B" << false << Classes { { 'A', 10 } };
        QTest::newRow("single letter") << "C" << true << Classes();
        QTest::newRow("repeated class") << "A=10 A=20" << false << Classes { { 'A', 20 } };
        // Counting both values would give 20 of 30, or 67, instead of 100.
        QTest::newRow("repeated class, percent") << "A=10 A=20" << true << Classes { { 'A', 100 } };
        // Only the last value of a class counts towards the sum.
        QTest::newRow("repeated class beside another, percent")
            << "A=10 A=20 B=5" << true << Classes { { 'A', 80 }, { 'B', 20 } };
        // A running sum would be -50 + 1 + 1 = -48 and empty the profile. With the last value of A
        // alone the sum is 2, so each class has half.
        QTest::newRow("repeated class, negative first, percent")
            << "A=-50 A=1 B=1" << true << Classes { { 'A', 50 }, { 'B', 50 } };
        // The first letter of a word picks the class, and blanks around the equals sign don't
        // break the pair.
        QTest::newRow("class words and loose blanks")
            << "Citrus=10 Rose = 5" << false << Classes { { 'C', 10 }, { 'R', 5 } };
        QTest::newRow("tabs and new lines")
            << "A=1\tB=2\nC=3" << false << Classes { { 'A', 1 }, { 'B', 2 }, { 'C', 3 } };
        QTest::newRow("value not a number") << "A=abc B=4" << false << Classes { { 'B', 4 } };
        QTest::newRow("decimal comma is no number")
            << "A=1,5 B=4" << false << Classes { { 'B', 4 } };
        // These characters follow Z in ASCII. Their pairs are skipped, and no slot past the last
        // class may be written.
        QTest::newRow("letters after Z are ignored")
            << "A=1 [=7 _=8 ~=9 Z=2" << false << Classes { { 'A', 1 }, { 'Z', 2 } };
        // An ignored pair has no share in the sum either.
        QTest::newRow("letters after Z, percent")
            << "A=1 _=8 B=3" << true << Classes { { 'A', 25 }, { 'B', 75 } };
        QTest::newRow("overflow held at the 16-bit ends")
            << "A=40000 B=-40000 C=32767.4" << false
            << Classes { { 'A', 32767 }, { 'B', -32768 }, { 'C', 32767 } };
        // Far beyond any integer type, so the limit has to be applied while the value is still a
        // double.
        QTest::newRow("huge value") << "A=1e300" << false << Classes { { 'A', 32767 } };
        QTest::newRow("infinite value reads as 0")
            << "A=inf B=2" << false << Classes { { 'B', 2 } };
        QTest::newRow("empty") << "" << false << Classes();
        QTest::newRow("empty, percent") << "" << true << Classes();
        QTest::newRow("all zero, percent") << "A=0 B=0" << true << Classes();
        // Negative values count in this sum, so 5 and -5 cancel out. Without a sum above 0 there
        // is nothing to divide by, and the result is all zero.
        QTest::newRow("sum zero, percent") << "A=5 B=-5" << true << Classes();
        QTest::newRow("sum negative, percent") << "A=-5 B=2" << true << Classes();
        QTest::newRow("negative kept without percent")
            << "A=-5 B=2" << false << Classes { { 'A', -5 }, { 'B', 2 } };
    }
    void fromString()
    {
        QFETCH(QString, text);
        QFETCH(bool, percent);
        QFETCH(Classes, expected);
        COMPARE_CLASSES(Odosets::fromString(text, percent), expected);
    }

    // A profile read as percentages, written and read again, is what it was
    // after the first read.
    void percentRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("sum past 100") << "D=988 U=4 99 R=";
        QTest::newRow("thirds") << "A=1 B=1 C=1";
        // The shares round to 50 and four times 12, which is 98, so two points have to be handed
        // out.
        QTest::newRow("one half and four eighths") << "A=50.4 B=12.4 C=12.4 D=12.4 E=12.4";
        // The opposite case: 50 and three times 17 make 101, one point too many.
        QTest::newRow("one half and three sixths") << "A=50.4 B=16.53 C=16.53 D=16.53";
        QTest::newRow("tiny shares kept at 1")
            << "A=1000 B=1 C=1 D=1 E=1 F=1 G=1 H=1 I=1 J=1 K=1 L=1 M=1 N=1 O=1 P=1 Q=1 R=1 S=1 "
               "T=1 U=1 V=1 W=1 X=1 Y=1 Z=1";
        // The halves round up to 1 each, and beside 99 that makes 101.
        QTest::newRow("ties") << "A=0.5 B=0.5 C=99";
        QTest::newRow("repeated class") << "A=10 A=20 B=5";
    }

    void percentRoundTrip()
    {
        QFETCH(QString, text);
        const Odosets read = Odosets::fromString(text, true);
        // The shares already sum to 100, so a second read scales by 1 and must not move a point
        // again.
        const Odosets again = Odosets::fromString(read.toString(), true);
        QCOMPARE(again.toString(), read.toString());
        QCOMPARE(read.total(), 100.0);
    }

    void fromStringReportsTokensBeforeA()
    {
        // Has to come before the call. QtTest also fails the test if an announced message never
        // arrives, so this checks the warning as well as hiding it. The token is reported in upper
        // case: @x appears as @X.
        QTest::ignoreMessage(QtWarningMsg, "Wrong value of Odoset:  \"1\"");
        QTest::ignoreMessage(QtWarningMsg, "Wrong value of Odoset:  \"@X\"");
        const Odosets profile = Odosets::fromString(QStringLiteral("1=5 B=2 @x=3 C=4"), false);
        COMPARE_CLASSES(profile, (Classes { { 'B', 2 }, { 'C', 4 } }));
    }

    void normalize_data()
    {
        QTest::addColumn<Classes>("before");
        QTest::addColumn<Classes>("after");
        QTest::newRow("quarters") << Classes { { 'A', 1 }, { 'B', 3 } }
                                  << Classes { { 'A', 25 }, { 'B', 75 } };
        QTest::newRow("already 100")
            << Classes { { 'A', 40 }, { 'Z', 60 } } << Classes { { 'A', 40 }, { 'Z', 60 } };
        // The factor is 100 over the sum of the positive values: 2 + 2 = 4 gives 25, so -1 becomes
        // -25. Reading text as percent differs, as it lets negatives lower the sum.
        QTest::newRow("negatives scaled too") << Classes { { 'A', 2 }, { 'B', 2 }, { 'C', -1 } }
                                              << Classes { { 'A', 50 }, { 'B', 50 }, { 'C', -25 } };
        QTest::newRow("no positive value: unchanged")
            << Classes { { 'A', -2 }, { 'B', 0 } } << Classes { { 'A', -2 } };
        QTest::newRow("all zero: unchanged") << Classes() << Classes();
    }
    void normalize()
    {
        QFETCH(Classes, before);
        QFETCH(Classes, after);
        Odosets profile = profileOf(before);
        // A copy taken before the change; normalize() must detach from it before it scales.
        const Odosets untouched(profile);
        profile.normalize();
        COMPARE_CLASSES(profile, after);
        COMPARE_CLASSES(untouched, before);
    }

    void toShortsAndFloats()
    {
        Odosets profile;
        profile['A'] = 12.9;
        profile['B'] = -0.7;
        profile['C'] = -3.9;
        profile['D'] = 40000;
        profile['E'] = -40000;
        profile['F'] = std::nan("");
        profile['G'] = 0.1;
        short shorts[26];
        // Filled with 99 so that a slot toShorts() leaves unwritten shows up.
        std::fill(shorts, shorts + 26, short(99));
        profile.toShorts(shorts);
        // Fractions are cut towards zero, not rounded as in fromString: 12.9 gives 12 and -3.9
        // gives -3. Values out of range stop at the 16-bit ends and NaN gives 0. The slots not
        // listed are 0, among them G with 0.1.
        const short expected[26] = { 12, 0, -3, 32767, -32768, 0 };
        for (int i = 0; i < 26; ++i)
            QCOMPARE(shorts[i], expected[i]);

        float floats[26];
        profile.toFloats(floats);
        QCOMPARE(floats[0], 12.9f);
        QCOMPARE(floats[6], 0.1f);
        QCOMPARE(floats[25], 0.0f);
        // 12.9f widened to double isn't 12.9, so the expected value takes the same detour through
        // float.
        QCOMPARE(Odosets(floats)['A'], double(12.9f));
    }

    void classTables()
    {
        QCOMPARE(Odosets::categoryName(0), QStringLiteral("aliFATic"));
        QCOMPARE(Odosets::categoryName('Q'), QStringLiteral("Balsam"));
        QCOMPARE(Odosets::categoryName('T'), QStringLiteral("Smoke"));
        QCOMPARE(Odosets::categoryName(25), QStringLiteral("Zolvent"));
        QVERIFY(Odosets::categoryName(26).isEmpty());
        QVERIFY(Odosets::categoryName(-1).isEmpty());
        // '@' and '[' are the neighbours of 'A' and 'Z' in ASCII, so they test both ends of the
        // range. Lower case isn't folded here, unlike in fromString.
        QVERIFY(Odosets::categoryName('@').isEmpty());
        QVERIFY(Odosets::categoryName('[').isEmpty());
        QVERIFY(Odosets::categoryName('a').isEmpty());

        QCOMPARE(Odosets::descriptions.size(), 26);
        QCOMPARE(Odosets::descriptions.at(0),
                 QStringLiteral("  A-Aldehydic/Fatty - alifatic alcohol and aldehyde like notes "));
        QCOMPARE(Odosets::descriptions.at(25),
                 QStringLiteral("  Z-Zolvents - Solvent like notes and low odour materials "));
        for (const QString &text : Odosets::descriptions) {
            QVERIFY(text.startsWith(QLatin1String("  ")));
            QVERIFY(text.endsWith(QLatin1Char(' ')));
        }

        QCOMPARE(Odosets::colors.size(), 26);
        QCOMPARE(Odosets::colors.at(0), QColor(0x14, 0x14, 0xc8));
        QCOMPARE(Odosets::colors.at('Q' - 'A'), QColor(0xe6, 0x4e, 0x23));
        QCOMPARE(Odosets::colors.at(25), QColor(0xfa, 0xfa, 0xfa));
        for (const QColor &color : Odosets::colors)
            QCOMPARE(color.alpha(), 255);
    }

    void debugForm()
    {
        Odosets profile;
        profile['A'] = 0.5;
        profile['B'] = -1;
        profile['C'] = 12;
        // Entries end in two blanks here, against one in toString(), and the negative B is left
        // out.
        QCOMPARE(debugText(profile), QStringLiteral("\"A=0.5  C=12  \" "));
        QCOMPARE(debugText(profile, false), QStringLiteral("A=0.5  C=12   "));
    }

    void dumpWritesOneLinePerClass()
    {
        Odosets profile;
        profile['A'] = 0.5;
        // Zero classes are printed too, so 26 messages are announced: this one for A and the
        // loop's for B to Z.
        QTest::ignoreMessage(QtDebugMsg, "A :  0.5  ");
        for (int i = 1; i < 26; ++i)
            QTest::ignoreMessage(QtDebugMsg,
                                 qPrintable(QStringLiteral("%1 :  0  ").arg(QChar('A' + i))));
        profile.dump();
    }
};

BRELVIK_TEST_MAIN(TestOdosets)
#include "tst_odosets.moc"
