/*
 * Pins down the text form of a formula file: a list of Ids, a list of quantities and a memo, each
 * in quotes, with a comma between them. The table-driven tests first check the small steps,
 * splitting number lists and formatting one quantity, then the whole way from formulaFileBytes to
 * bytes and back through parseFormulaFile. The last tests feed hand-made bytes, to fix what the
 * parser takes from older, broken and overlong files. The tests share no state, so their order
 * does not matter.
 */
#include "FormulaData.h"
#include "FormulaFile.h"
#include "TestEnvironment.h"

#include <QtTest>

class TestFormulaFile : public QObject
{
    Q_OBJECT

private slots:
    void splitsNumbers_data();
    void splitsNumbers();
    void formatsQuantities_data();
    void formatsQuantities();
    void writesExactWidths();
    void roundTripsNumbers_data();
    void roundTripsNumbers();
    void roundTripsMemos_data();
    void roundTripsMemos();
    void readsOlderFiles();
    void refusesFilesWithoutSeparators();
    void linesBeyondAFormulaAreNotRead_data();
    void linesBeyondAFormulaAreNotRead();
};

// Both splitters get the same text, so a row also shows where they differ: an Id list cuts
// fractions towards zero, so 2.5 gives 2 and -0.5 gives 0.
void TestFormulaFile::splitsNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<qint32>>("ints");
    QTest::addColumn<QVector<double>>("doubles");

    QTest::newRow("blank-separated")
        << "        12      1057" << QVector<qint32> { 12, 1057 } << QVector<double> { 12, 1057 };
    QTest::newRow("leading point")
        << "       2.5       .25" << QVector<qint32> { 2, 0 } << QVector<double> { 2.5, 0.25 };
    QTest::newRow("signs") << "        -1  -0.5 +3" << QVector<qint32> { -1, 0, 3 }
                           << QVector<double> { -1, -0.5, 3 };
    QTest::newRow("exponent") << "     1e-05 1.23457e+06" << QVector<qint32> { 0, 1234570 }
                              << QVector<double> { 1e-05, 1.23457e+06 };
    // A token that is not wholly a finite number is dropped and leaves no gap, so of these seven
    // tokens just the 7 is left. A comma does not part numbers: 1,5 is one bad token, not 1 and 5.
    QTest::newRow("bad tokens dropped")
        << "1,5 2.51.2 abc 7 nan inf 1,500" << QVector<qint32> { 7 } << QVector<double> { 7 };
    // 3000000000 is past qint32 and is left out of the Ids but stays as a double, so one text can
    // give lists of different lengths. 2147483647.9 loses its fraction first and then still fits.
    QTest::newRow("int range") << "3000000000 -2147483648 2147483647.9"
                               << QVector<qint32> { std::numeric_limits<qint32>::min(),
                                                    std::numeric_limits<qint32>::max() }
                               << QVector<double> { 3e9, -2147483648.0, 2147483647.9 };
    QTest::newRow("tabs and line ends")
        << "\t4\n5 " << QVector<qint32> { 4, 5 } << QVector<double> { 4, 5 };
    QTest::newRow("empty") << "" << QVector<qint32>() << QVector<double>();
}

void TestFormulaFile::splitsNumbers()
{
    QFETCH(QString, text);
    QFETCH(QVector<qint32>, ints);
    QFETCH(QVector<double>, doubles);
    QCOMPARE(splitToInts(text), ints);
    QCOMPARE(splitToDoubles(text), doubles);
}

// Six significant digits are kept, so 100 / 3 gives 33.3333, but digits before the point are not
// rounded away and 1234567 stays whole. The zero before the point goes for 0.25 and stays for
// -0.5.
void TestFormulaFile::formatsQuantities_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // Where the older 6-digit 'g' form had no exponent the text is the same.
    QTest::newRow("2.5") << 2.5 << "2.5";
    QTest::newRow("0.25") << 0.25 << ".25";
    QTest::newRow("-0.5") << -0.5 << "-0.5";
    QTest::newRow("third") << 100.0 / 3 << "33.3333";
    QTest::newRow("0.0001") << 0.0001 << ".0001";
    QTest::newRow("100000") << 100000.0 << "100000";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    // The exponent form of the older writer is gone.
    QTest::newRow("0.00001") << 0.00001 << ".00001";
    QTest::newRow("1234567") << 1234567.0 << "1234567";
    // At six digits 9.9999996 rounds up and gains a digit before the point; the text must then be
    // 10, with no zeros after it.
    QTest::newRow("rounds to next power") << 9.9999996 << "10";
    QTest::newRow("tiny") << 1.5e-20 << "1.5e-20";
}

void TestFormulaFile::formatsQuantities()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formulaFileQuantity(value), text);
}

void TestFormulaFile::writesExactWidths()
{
    // Numbers are right-aligned in ten characters: 12 gets eight blanks before it, 1057 gets six
    // and .25 gets seven.
    const QByteArray bytes = formulaFileBytes({ 12, 1057 }, { 2.5, 0.25 }, QStringLiteral("memo"));
    QCOMPARE(bytes, QByteArray("\"        12      1057\",\"       2.5       .25\",\"memo\""));

    // Numbers of ten or more characters keep a blank before them.
    const QByteArray wide
        = formulaFileBytes({ -1, 2000000000, -2000000000 }, { 1234567.5 }, QString());
    QCOMPARE(wide, QByteArray("\"        -1 2000000000 -2000000000\",\"   1234568\",\"\""));

    QCOMPARE(formulaFileBytes({}, {}, QStringLiteral("m")), QByteArray("\"\",\"\",\"m\""));
}

// These values are lost if written carelessly: 1234567 as 1.23457e+06 would read back as 1234570,
// and 2147483647 fills all ten characters of its column.
void TestFormulaFile::roundTripsNumbers_data()
{
    QTest::addColumn<qint32>("id");
    QTest::addColumn<double>("quantity");

    QTest::newRow("large amount") << 5 << 1234567.0;
    QTest::newRow("small amount") << 6 << 0.00001;
    QTest::newRow("negative amount") << 7 << -0.5;
    QTest::newRow("Id -1") << -1 << 3.0;
    QTest::newRow("wide Id") << 2147483647 << 12.5;
}

void TestFormulaFile::roundTripsNumbers()
{
    QFETCH(qint32, id);
    QFETCH(double, quantity);
    // Two lines, so a number running into its neighbour would show.
    const QByteArray bytes
        = formulaFileBytes({ id, id }, { quantity, quantity }, QStringLiteral("x"));
    const FormulaFileParts parts = parseFormulaFile(bytes);
    QVERIFY(parts.isValid());
    QCOMPARE(parts.ids, (QVector<qint32> { id, id }));
    QCOMPARE(parts.quantities, (QVector<double> { quantity, quantity }));
}

// Quotes and separators inside a memo are written as they are, without escapes. They still read
// back because the number lists hold no quotes: the first two separators end the lists, and the
// rest up to the closing quote is memo.
void TestFormulaFile::roundTripsMemos_data()
{
    QTest::addColumn<QString>("memo");

    QTest::newRow("empty") << QString();
    QTest::newRow("one character") << "a";
    QTest::newRow("quote") << "a \"quoted\" word";
    QTest::newRow("ends with quote") << "say \"";
    QTest::newRow("separator") << "one\",\"two\",\"";
    QTest::newRow("starts with separator") << "\",\"x";
    QTest::newRow("line ends and unicode") << "Rose absolute\nJasmin \u00e9t\u00e9\n";
}

void TestFormulaFile::roundTripsMemos()
{
    QFETCH(QString, memo);
    const FormulaFileParts parts = parseFormulaFile(formulaFileBytes({ 3, 4 }, { 1, 2 }, memo));
    QVERIFY(parts.isValid());
    QCOMPARE(parts.memo, memo);
    QCOMPARE(parts.ids, (QVector<qint32> { 3, 4 }));
    QCOMPARE(parts.quantities, (QVector<double> { 1, 2 }));
}

void TestFormulaFile::readsOlderFiles()
{
    // As the older writer left them: 'g' numbers, the closing quote last,
    // bytes after a zero byte ignored.
    QByteArray older("\"        12      1057\",\"       2.5       .25\",\"Rose \"acc\"\"");
    // The zero byte is appended on its own, since a literal taken as a C string would end at it. A
    // parser reading past it would put the junk into the memo.
    older += '\0';
    older += "junk\"";
    const FormulaFileParts parts = parseFormulaFile(older);
    QCOMPARE(parts.ids, (QVector<qint32> { 12, 1057 }));
    QCOMPARE(parts.quantities, (QVector<double> { 2.5, 0.25 }));
    QCOMPARE(parts.memo, QStringLiteral("Rose \"acc\""));

    // A file cut off before its closing quote keeps the rest as memo.
    QCOMPARE(parseFormulaFile("\"  1\",\"  2\",\"unfinished").memo, QStringLiteral("unfinished"));
    // The searches skip the quantities.
    QVERIFY(parseFormulaFile(older, false).quantities.isEmpty());
}

void TestFormulaFile::refusesFilesWithoutSeparators()
{
    QVERIFY(!parseFormulaFile(QByteArray()).isValid());
    QVERIFY(!parseFormulaFile("\"  1\",\"  2").isValid());
    QVERIFY(!parseFormulaFile("garbage").isValid());
    // Empty lists and an empty memo are still a valid file. Counted from 0, the separators take
    // characters 1 to 3 and 4 to 6 of these eight, and the last quote closes the memo.
    QVERIFY(parseFormulaFile("\"\",\"\",\"\"").isValid());
}

BRELVIK_TEST_MAIN(TestFormulaFile)
void TestFormulaFile::linesBeyondAFormulaAreNotRead_data()
{
    QTest::addColumn<int>("ids");
    QTest::addColumn<int>("quantities");
    QTest::addColumn<bool>("read");
    QTest::newRow("the longest formula") << 650 << 650 << true;
    QTest::newRow("one Id too many") << 651 << 650 << false;
    QTest::newRow("one quantity too many") << 650 << 651 << false;
    // 400 KB of one-character numbers.
    QTest::newRow("200000 lines") << 200000 << 0 << false;
}

void TestFormulaFile::linesBeyondAFormulaAreNotRead()
{
    QFETCH(int, ids);
    QFETCH(int, quantities);
    QFETCH(bool, read);
    // The numbers stand two characters apart instead of ten, so this also shows that lists are
    // split at blanks and not at fixed columns.
    QByteArray bytes = "\"";
    for (int i = 0; i < ids; ++i)
        bytes += " 7";
    bytes += "\",\"";
    for (int i = 0; i < quantities; ++i)
        bytes += " .5";
    bytes += "\",\"the memo\"";

    const FormulaFileParts parts = parseFormulaFile(bytes);
    // One list over the limit empties both: 651 Ids with 650 quantities give no lines at all. The
    // memo is still read and isValid() stays true, so a caller has to look at tooManyLines as
    // well.
    QCOMPARE(parts.tooManyLines, !read);
    QCOMPARE(parts.ids.size(), read ? ids : 0);
    QCOMPARE(parts.quantities.size(), read ? quantities : 0);
    QCOMPARE(parts.memo, QStringLiteral("the memo"));
    QVERIFY(parts.isValid());
    // Without quantities only the Ids count.
    QCOMPARE(parseFormulaFile(bytes, false).tooManyLines, ids > maxFormulaLines);
}

#include "tst_formulafile.moc"
