/*
 * Checks that CaseFoldMatcher finds the same first position as QStringMatcher searching without
 * regard to case. The table test holds both matchers to positions worked out by hand, the
 * reference first, so a wrong expectation shows before the matcher is tried. The random test has
 * no fixed positions: it compares the two matchers directly, on one CaseFoldMatcher whose pattern
 * is replaced in each round.
 */
#include "CaseFoldMatcher.h"
#include "TestEnvironment.h"

#include <QRandomGenerator>
#include <QStringMatcher>
#include <QtTest>

namespace {

int reference(const QString &pattern, const QString &text)
{
    return QStringMatcher(pattern, Qt::CaseInsensitive).indexIn(text);
}

// Above 0xFFFF the result is a surrogate pair, so one code point can make a string of length 2.
QString fromUcs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

class TestCaseFoldMatcher : public QObject
{
    Q_OBJECT

private slots:
    void sameAnswersAsTheStringMatcher_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");

        QTest::newRow("any case") << "rose" << "Bulgarian ROSE Oil" << 10;
        QTest::newRow("first of two") << "OIL" << "oil of rose oil" << 0;
        QTest::newRow("at the very end") << "oil" << "rose OIL" << 5;
        // The row expects a hit: "rosy" breaks off at its fourth letter, and "rose" then starts at
        // 5.
        QTest::newRow("missing") << "rose" << "rosy rosewoo" << 5;
        QTest::newRow("longer than the text") << "rosewood" << "rose" << -1;
        QTest::newRow("empty pattern") << "" << "rose" << 0;
        QTest::newRow("empty text") << "rose" << "" << -1;
        // The match at 0 fails on its third letter, yet the real one overlaps it at 1, so matched
        // letters must not be skipped.
        QTest::newRow("partial match then a real one") << "aab" << "aaab" << 1;
        QTest::newRow("punctuation is itself") << "@[`{" << "x@[`{" << 1;
        QTest::newRow("letters around the ASCII ones") << "a-z" << "A-Z" << 0;
        QTest::newRow("accented letters") << QString::fromUtf8("ÉTHER") << QString::fromUtf8("diéther") << 2;
        QTest::newRow("Greek") << QString::fromUtf8("ΣΟΦΙΑ") << QString::fromUtf8("σοφια") << 0;
        QTest::newRow("final sigma") << QString::fromUtf8("ς") << QString::fromUtf8("Σ") << 0;
        QTest::newRow("Kelvin sign folds to k") << "k" << QString(QChar(0x212A)) << 0;
        QTest::newRow("long s folds to s") << "musk" << QString::fromUtf8("mu\u017Fk") << 0;
        QTest::newRow("sharp s is not ss") << "ss" << QString::fromUtf8("ß") << -1;
        // Positions count UTF-16 units. The two letters share the high surrogate 0xD801 and differ
        // in the low one, 0xDC00 against 0xDC28.
        QTest::newRow("supplementary letters")
            << fromUcs4(0x10400) << QStringLiteral("x") + fromUcs4(0x10428) << 1;
        QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) << QString(QChar(0xDC00)) << 0;
    }

    void sameAnswersAsTheStringMatcher()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(int, position);
        QCOMPARE(reference(pattern, text), position);
        CaseFoldMatcher matcher;
        matcher.setPattern(pattern);
        QCOMPARE(matcher.pattern(), pattern);
        QCOMPARE(matcher.indexIn(text), position);
    }

    // Short random texts over letters that fold into each other, across the
    // ASCII border and across surrogate pairs.
    void randomTexts()
    {
        const QString alphabet = QStringLiteral("aAbBsSkK") + QChar(0x212A) + QChar(0x17F)
            + QString::fromUtf8("éÉσΣς") + fromUcs4(0x10400) + fromUcs4(0x10428) + QChar(0xD801);
        // The fixed seed repeats the same texts on each run, so a failing round can be reproduced.
        QRandomGenerator random(5);
        const auto randomText = [&](int maxLength) {
            QString text;
            const int length = random.bounded(maxLength + 1);
            // Picks single UTF-16 units, so pairs may be split and lone surrogates turn up.
            for (int i = 0; i < length; ++i)
                text += alphabet.at(random.bounded(alphabet.size()));
            return text;
        };
        CaseFoldMatcher matcher;
        for (int round = 0; round < 20000; ++round) {
            const QString pattern = randomText(3);
            // bounded() excludes its limit, so patterns have 0 to 3 units and texts 0 to 12.
            const QString text = randomText(12);
            matcher.setPattern(pattern);
            QVERIFY2(matcher.indexIn(text) == reference(pattern, text),
                     qPrintable(QStringLiteral("%1 in %2").arg(pattern, text)));
        }
    }
};

BRELVIK_TEST_MAIN(TestCaseFoldMatcher)
#include "tst_casefoldmatcher.moc"
