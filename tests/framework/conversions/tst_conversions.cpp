/*
 * Checks the free conversion functions for numbers, dates, names, rounding and column suffixes,
 * mostly through tables of input and expected result, and the worksheet counter through its side
 * effects. The counter is a Value named WS in the ValueRepository singleton, so its state carries
 * over from one test to the next and tests set it before relying on it. The last test binds it to
 * the settings store, which is why it has to stay last.
 */
#include "AtomicFile.h"
#include "BrelvikConfig.h"
#include "Conversions.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include "TestEnvironment.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

class TestConversions : public QObject
{
    Q_OBJECT

private:
    // Creates the counter on first use and returns the same object afterwards. The object name is
    // set as well as the repository key, because binding to the settings store goes by object
    // name.
    Value *worksheetCounter()
    {
        ValueRepository *values = Singleton<ValueRepository>::instance();
        if (!values->contains(QStringLiteral("WS"))) {
            Value *value = new Value(1);
            value->setObjectName(QStringLiteral("WS"));
            values->insert(QStringLiteral("WS"), value);
        }
        return values->find(QStringLiteral("WS"));
    }

    // Builds two digits of the year and three of the day in the year, padded with zeros. 5 March
    // 2024 is day 31 + 29 + 5 = 65, which gives "24065".
    static QString datePrefix(const QDate &date)
    {
        return QStringLiteral("%1%2")
            .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
            .arg(date.dayOfYear(), 3, 10, QLatin1Char('0'));
    }

private slots:
    // The default locale applies to the whole process. Resetting it after each row keeps a German
    // or US locale from leaking into the next one.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void formatNumber_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // Four places give "1.2000", from which one pair of trailing zeros is cut, leaving "1.20".
        QTest::newRow("1.2, four places keeps two") << QVariant(1.2) << 4 << "1.20";
        QTest::newRow("1.23, four places") << QVariant(1.23) << 4 << "1.23";
        QTest::newRow("1.2345 stays") << QVariant(1.2345) << 4 << "1.2345";
        // Six places give "1.500000". A single pair is removed, so "1.5000" remains and not
        // "1.50".
        QTest::newRow("zeros cut only once") << QVariant(1.5) << 6 << "1.5000";
        QTest::newRow("whole 2") << QVariant(2) << 2 << "2";
        QTest::newRow("whole negative") << QVariant(-5) << 2 << "-5";
        QTest::newRow("whole, four places") << QVariant(1234) << 4 << "1234";
        // The value is judged after rounding: 2.00004 becomes 2.0000 at four places and is then
        // written like a whole number.
        QTest::newRow("rounds to whole") << QVariant(2.00004) << 4 << "2";
        QTest::newRow("2.1, four places") << QVariant(2.1) << 4 << "2.10";
        QTest::newRow("negative half") << QVariant(-0.5) << 2 << "-0.50";
        QTest::newRow("two places") << QVariant(12.5) << 2 << "12.50";
        QTest::newRow("rounded to two") << QVariant(0.333) << 2 << "0.33";
        QTest::newRow("zero") << QVariant(0.0) << 2 << "0";
        QTest::newRow("one place") << QVariant(100) << 1 << "100";
        // Text that cannot be read as a number counts as zero, with no sign of an error in the
        // result.
        QTest::newRow("text that is no number") << QVariant(QStringLiteral("abc")) << 2 << "0";
        QTest::newRow("numeric text") << QVariant(QStringLiteral("3.25")) << 2 << "3.25";
    }
    void formatNumber()
    {
        QFETCH(QVariant, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        // The leading :: is needed because the test slot has the same name and would hide the free
        // function.
        QCOMPARE(::formatNumber(value, decimals), expected);
        // A locale with a decimal comma changes nothing.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(::formatNumber(value, decimals), expected);
    }

    void namesOfTonesAndGrades()
    {
        QCOMPARE(toneName(0), QStringLiteral("top note"));
        QCOMPARE(toneName(1), QStringLiteral("tiddle note"));
        QCOMPARE(toneName(7), QStringLiteral("smoothness"));
        // Outside its range toneName() returns a null string, which is stricter than the empty
        // text checked for performanceText() below.
        QVERIFY(toneName(8).isNull());
        QVERIFY(toneName(-1).isNull());

        QCOMPARE(performanceText(0), QStringLiteral("XX Not recommended"));
        QCOMPARE(performanceText(8), QStringLiteral("Good Performance"));
        QCOMPARE(performanceText(9), QStringLiteral("Very Good Performance"));
        QVERIFY(performanceText(10).isEmpty());
        QVERIFY(performanceText(-1).isEmpty());
    }

    void fileSizeOfExistingAndMissingFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("sample.txt"));
        QVERIFY(AtomicFile::save(path, QByteArray(1234, 'x')));
        QCOMPARE(fileSize(path), qint64(1234));
        // A missing file gives 0 and not an error value, so the result does not tell it apart from
        // an empty file.
        QCOMPARE(fileSize(dir.filePath(QStringLiteral("missing.txt"))), qint64(0));
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("ISO") << "2024-03-05" << QDate(2024, 3, 5);
        QTest::newRow("year first with slashes") << "2024/03/05" << QDate(2024, 3, 5);
        QTest::newRow("text form") << "Tue Mar 5 2024" << QDate(2024, 3, 5);
        QTest::newRow("day first, dots") << "05.03.2024" << QDate(2024, 3, 5);
        QTest::newRow("day first, short dots") << "5.3.2024" << QDate(2024, 3, 5);
        QTest::newRow("day first, slashes") << "05/03/2024" << QDate(2024, 3, 5);
        QTest::newRow("day first, dashes") << "05-03-2024" << QDate(2024, 3, 5);
        QTest::newRow("day first, short dashes") << "5-3-2024" << QDate(2024, 3, 5);
        // A two-digit year lands in the 1900s, so 24 means 1924 and not 2024.
        QTest::newRow("two-digit year") << "5.3.24" << QDate(1924, 3, 5);
        // A day that does not exist gives an invalid date; it is not carried over into March.
        QTest::newRow("31 February") << "31/02/2024" << QDate();
        QTest::newRow("no date") << "soon" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const QDate date = ::parseDate(text);
        // Validity is compared first, so a row expecting failure does not depend on what an
        // invalid date contains.
        QCOMPARE(date.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(date, expected);
    }

    void parseDateTriesTheLocaleBeforeDayFirstForms()
    {
        // The US short form is month first: 3/5/24 is 5 March, not 3 May.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QDate date = ::parseDate(QStringLiteral("3/5/24"));
        QVERIFY(date.isValid());
        // Month and day are enough to show which order was used: the day-first reading would give
        // month 5 and day 3.
        QCOMPARE(date.month(), 3);
        QCOMPARE(date.day(), 5);
    }

    void roundHalfUp_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("2.5") << 2.5 << 3.0;
        // Ties go towards positive infinity, not away from zero: -2.5 + 0.5 = -2 gives -2, while
        // -2.6 + 0.5 = -2.1 goes down to -3.
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("-2.6") << -2.6 << -3.0;
        QTest::newRow("0.49999") << 0.49999 << 0.0;
        QTest::newRow("0.5") << 0.5 << 1.0;
        QTest::newRow("1.4999") << 1.4999 << 1.0;
        QTest::newRow("whole") << 7.0 << 7.0;
        // From 2^53 on, doubles are too coarse to hold a half, so adding 0.5 is itself rounded.
        // Whole numbers of this size have to come back unchanged.
        QTest::newRow("2^53 + 2") << 9007199254740994.0 << 9007199254740994.0;
        // This value fits no built-in integer type, so a detour through an integer would fail
        // here.
        QTest::newRow("-1e300") << -1e300 << -1e300;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity()
                                  << std::numeric_limits<double>::infinity();
    }
    void roundHalfUp()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(::roundHalfUp(value), expected);
    }

    void roundHalfUpOfSpecialValues()
    {
        const double minusHalf = ::roundHalfUp(-0.5);
        QCOMPARE(minusHalf, 0.0);
        // Negative zero compares equal to zero, so the check above cannot see the sign and it is
        // tested on its own.
        QVERIFY(std::signbit(minusHalf));
        QVERIFY(std::isnan(::roundHalfUp(std::nan(""))));
    }

    void columnFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        QTest::newRow("two digits") << "CalculateTotal12" << 12;
        QTest::newRow("ten") << "RoundColumn10" << 10;
        // The last two characters, "l3", are no number, so the single last digit counts.
        QTest::newRow("one digit after a letter") << "CalculateTotal3" << 3;
        QTest::newRow("ends in two letters") << "Columns" << 0;
        // The minus sign is taken as part of the number, so a name ending in a dash and a digit
        // yields a negative column.
        QTest::newRow("minus and digit") << "Scale-5" << -5;
        QTest::newRow("single digit") << "7" << 7;
        QTest::newRow("single letter") << "x" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void columnFromName()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        QCOMPARE(::columnFromName(name), expected);
    }

    void nextWorksheetNumber_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("after");
        QTest::newRow("first") << 1 << "001" << 2;
        QTest::newRow("padded") << 7 << "007" << 8;
        QTest::newRow("last before the wrap") << 998 << "998" << 999;
        // The number 999 is still handed out, and the counter then restarts at 1, not 0.
        QTest::newRow("wraps after 999") << 999 << "999" << 1;
        QTest::newRow("zero") << 0 << "000" << 1;
    }
    void nextWorksheetNumber()
    {
        QFETCH(int, counter);
        QFETCH(QString, suffix);
        QFETCH(int, after);
        Value *ws = worksheetCounter();
        ws->setVarValue(Value(counter));

        // The date is read before and after the call because midnight may pass in between; either
        // prefix is then accepted.
        const QDate before = QDate::currentDate();
        const QString number = ::nextWorksheetNumber();
        const QDate later = QDate::currentDate();

        // Two digits of the year, three of the day and three of the counter make 8. With the
        // counter at 7, 5 March 2024 gives "24065007".
        QCOMPARE(number.size(), 8);
        QVERIFY2(number.startsWith(datePrefix(before)) || number.startsWith(datePrefix(later)),
                 qPrintable(number));
        QCOMPARE(number.right(3), suffix);
        QCOMPARE(int(*ws), after);
    }

    void worksheetCounterAnnouncesEveryChange()
    {
        Value *ws = worksheetCounter();
        ws->setVarValue(Value(999));
        QList<int> seen;
        QMetaObject::Connection connection
            = connect(ws, qOverload<int>(&Value::valueChanged), this, [&](int v) { seen << v; });
        ::nextWorksheetNumber();
        // The lambda holds a reference to the local list while the counter lives on, so the
        // connection has to end before this function returns.
        disconnect(connection);
        // A listener that stores the counter (the settings store) ends on the wrapped value.
        QVERIFY(!seen.isEmpty());
        // Intermediate values may be announced, but the last one has to be 1. A listener that
        // saves each value would otherwise keep a number past the wrap.
        QCOMPARE(seen.last(), 1);
    }

    // Last: from here on the counter is bound to the settings store, as the
    // main presenter binds it.
    void worksheetCounterIsKeptInTheSettingsStore()
    {
        BrelvikConfig *config = Singleton<BrelvikConfig>::instance();
        // A value left in the store would win over the default given to bind(), and the check for
        // 1 below would depend on it.
        config->settings()->remove(QStringLiteral("WS"));
        Value *ws = worksheetCounter();
        config->bind(ws, 1);
        QCOMPARE(int(*ws), 1);

        QCOMPARE(::nextWorksheetNumber().right(3), QStringLiteral("001"));
        // The store holds the next number to hand out, not the one just used: 001 was returned and
        // 2 is saved.
        QCOMPARE(config->settings()->value(QStringLiteral("WS")).toInt(), 2);

        ws->setVarValue(Value(999));
        QCOMPARE(::nextWorksheetNumber().right(3), QStringLiteral("999"));
        QCOMPARE(config->settings()->value(QStringLiteral("WS")).toInt(), 1);

        // A later run reads the saved counter back.
        ::nextWorksheetNumber();
        // A second Value with the same name stands for the counter of a new run. The store went
        // from 1 to 2 with the call above, and as the default is 1, reading 2 proves that the
        // saved value was loaded.
        Value restarted;
        restarted.setObjectName(QStringLiteral("WS"));
        config->bind(restarted, 1);
        QCOMPARE(int(restarted), 2);
    }
};

BRELVIK_TEST_MAIN(TestConversions)
#include "tst_conversions.moc"
