/*
 * Pins down when two test results count as equal, and how a list of them is written to disk and
 * read back. One helper builds distinct records from a number; another builds file bytes by hand,
 * so that the loader can be given wrong headers and damaged data. The file tests work in one
 * temporary folder, and the shared results file is removed before each test so that none sees
 * another's data. Across the loading cases the rule is the same: whole records read before the
 * damage are returned, and an unusable header gives an empty list.
 */
#include "AddressSpaceLimit.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestResult.h"

#include <QDataStream>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using ResultChange = std::function<void(TestResult &)>;
// Lets a std::function be a column of a test table, so that each equality row can carry its own
// edit.
Q_DECLARE_METATYPE(ResultChange)
Q_DECLARE_METATYPE(TestResult)

namespace {

// n is used as a day of May, so it must lie between 1 and 31 for a valid date. It also sets the
// other fields: sample(3) has 9.5 wear hours, rating 3 and is discoloured. text4 stays null, which
// roundTrip uses to check that null survives storage.
TestResult sample(int n)
{
    TestResult r;
    r.text1 = QString("Formula %1").arg(n);
    r.text2 = QStringLiteral("Eau de citron");
    r.date = QDateTime(QDate(2026, 5, n), QTime(14, 30, 15, 250));
    r.wearHours = 6.5 + n;
    r.discoloured = n % 2;
    r.rating = n;
    r.text3 = QStringLiteral("slight amber tint – « léger »");
    r.text4 = QString();
    return r;
}

// A list file by hand: header fields as given, then the records.
QByteArray listFile(qint32 magic, qint32 version, qint32 count, const TestResultList &records)
{
    // The three 32-bit numbers make a header of 12 bytes, written high byte first. The stream
    // version is fixed because the encoding of some Qt types depends on it, and a different one
    // could change the bytes.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_12);
    out << magic << version << count;
    for (const TestResult &r : records)
        out << r;
    return bytes;
}

} // namespace

class TestTestResult : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString file() const { return m_dir.filePath("results.trs"); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Qt Test calls this before each data row too, not just once per function.
    void init() { QFile::remove(file()); }

    void newRecord()
    {
        const TestResult r;
        QVERIFY(r.text1.isEmpty() && r.text2.isEmpty() && r.text3.isEmpty() && r.text4.isEmpty());
        QVERIFY(r.date.isNull());
        QCOMPARE(r.wearHours, 0.0);
        QVERIFY(!r.discoloured);
        QCOMPARE(r.rating, 0);
    }

    void equality_data()
    {
        QTest::addColumn<ResultChange>("change");
        QTest::addColumn<bool>("equal");
        QTest::newRow("copy") << ResultChange([](TestResult &) {}) << true;
        // In doubles 0.1 + 0.2 gives 0.30000000000000004, and this must still equal 0.3. The next
        // row shows how narrow the tolerance is: 1.001 is already different from 1.0.
        QTest::newRow("0.1 + 0.2 against 0.3") << ResultChange([](TestResult &r) { r.wearHours = 0.1 + 0.2; })
                                               << true;
        QTest::newRow("1.0 against 1.001") << ResultChange([](TestResult &r) { r.wearHours = 1.001; }) << false;
        // Near zero there is no such slack: even 1e-9 hours differs from none.
        QTest::newRow("0 against 1e-9") << ResultChange([](TestResult &r) { r.wearHours = 1e-9; }) << false;
        QTest::newRow("text1") << ResultChange([](TestResult &r) { r.text1 += 'x'; }) << false;
        QTest::newRow("text2") << ResultChange([](TestResult &r) { r.text2 += 'x'; }) << false;
        QTest::newRow("text3") << ResultChange([](TestResult &r) { r.text3 += 'x'; }) << false;
        QTest::newRow("text4 only") << ResultChange([](TestResult &r) { r.text4 = "x"; }) << false;
        QTest::newRow("date") << ResultChange([](TestResult &r) { r.date = r.date.addMSecs(1); }) << false;
        QTest::newRow("discoloured") << ResultChange([](TestResult &r) { r.discoloured = !r.discoloured; })
                                     << false;
        QTest::newRow("rating") << ResultChange([](TestResult &r) { r.rating = -r.rating; }) << false;
    }

    void equality()
    {
        QFETCH(ResultChange, change);
        QFETCH(bool, equal);
        // The row's name chooses the base wear time through its first characters, so renaming a
        // wear-hour row changes what it tests. Rows with other names keep the 9.5 hours of
        // sample(3).
        TestResult base = sample(3);
        // Wear-hour rows compare against 0.3 and 1.0 and 0.
        if (QByteArray(QTest::currentDataTag()).startsWith("0.1"))
            base.wearHours = 0.3;
        else if (QByteArray(QTest::currentDataTag()).startsWith("1.0"))
            base.wearHours = 1.0;
        else if (QByteArray(QTest::currentDataTag()).startsWith("0 "))
            base.wearHours = 0.0;
        // The edit goes to a copy, and the comparison runs both ways round so that an operator
        // that favours one side is caught.
        TestResult changed = base;
        change(changed);
        QCOMPARE(changed == base, equal);
        QCOMPARE(base == changed, equal);
        QCOMPARE(changed != base, !equal);
    }

    void emptyList()
    {
        QVERIFY(saveTestResults(file(), {}));
        // The bytes are magic, version 1 and count 0, four bytes each: an empty list still gets a
        // full header.
        QCOMPARE(fileBytes(file()), QByteArray::fromHex("545253540000000100000000"));
        QCOMPARE(loadTestResults(file()), TestResultList());
    }

    void roundTrip_data()
    {
        QTest::addColumn<TestResultList>("results");
        QTest::newRow("one") << TestResultList {sample(1)};
        TestResult high = sample(2);
        // A rating of 25 is above the 10 that the dialog's spin box allows; the file must store it
        // without clamping.
        high.rating = 25;
        high.wearHours = 0.1 + 0.2;
        high.text4 = QStringLiteral("note");
        QTest::newRow("rating 25, several") << TestResultList {sample(1), high, sample(3)};
        QTest::newRow("empty record") << TestResultList {TestResult()};
    }

    void roundTrip()
    {
        QFETCH(TestResultList, results);
        QVERIFY(saveTestResults(file(), results));
        const TestResultList loaded = loadTestResults(file());
        QCOMPARE(loaded, results);
        // The list comparison above has already ended the test if the sizes differ, so indexing
        // loaded by the size of results stays in range.
        for (int i = 0; i < results.size(); ++i) {
            QCOMPARE(loaded[i].rating, results[i].rating);
            QCOMPARE(loaded[i].wearHours, results[i].wearHours); // exact, not only within precision
            // QString treats null and empty as equal, so the list comparison cannot notice if one
            // became the other.
            QCOMPARE(loaded[i].text4.isNull(), results[i].text4.isNull());
        }
    }

    void fileLayout()
    {
        TestResult r = sample(4);
        r.text4 = "last";
        QVERIFY(saveTestResults(file(), {r}));
        // Header, then the fields in their fixed order.
        QByteArray expected = QByteArray::fromHex("545253540000000100000001");
        QDataStream out(&expected, QIODevice::Append);
        out.setVersion(QDataStream::Qt_5_12);
        // The fields are streamed one by one, not through the operator for TestResult. If that
        // operator and its reader both changed order, the round trip would still pass, but this
        // would fail.
        out << r.text1 << r.text2 << r.date << r.wearHours << r.discoloured << r.rating << r.text3 << r.text4;
        QCOMPARE(fileBytes(file()), expected);
    }

    void replacesEarlierContent()
    {
        QVERIFY(saveTestResults(file(), {sample(1), sample(2), sample(3)}));
        QVERIFY(saveTestResults(file(), {sample(4)}));
        QCOMPARE(loadTestResults(file()), TestResultList {sample(4)});
    }

    void unwritable()
    {
        QVERIFY(!saveTestResults(m_dir.filePath("missing/folder/results.trs"), {sample(1)}));
        // A folder cannot be opened as a file, so saving onto its path must fail and leave the
        // folder in place.
        QVERIFY(!saveTestResults(m_dir.path(), {sample(1)}));
        QVERIFY(QFileInfo(m_dir.path()).isDir());
    }

    void loading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<TestResultList>("expected");
        const TestResultList three {sample(1), sample(2), sample(3)};
        const qint32 magic = 0x54525354;
        // The count is an upper limit, not a promise. The extra piece skips the 12 header bytes
        // and takes 20 more, which ends inside the first string of sample(4): that needs 4 bytes
        // of length and 18 for its 9 characters.
        QTest::newRow("five announced, three whole and a part")
            << listFile(magic, 1, 5, three) + listFile(magic, 1, 1, {sample(4)}).mid(12, 20) << three;
        QTest::newRow("fewer announced than present") << listFile(magic, 1, 2, three) << three.mid(0, 2);
        // The count announces 2147483647 records while one is present, so it cannot be used as the
        // amount of memory to set aside.
        QTest::newRow("largest count, one record") << listFile(magic, 1, 0x7fffffff, {sample(7)})
                                                   << TestResultList {sample(7)};
        QTest::newRow("version 2") << listFile(magic, 2, 3, three) << TestResultList();
        QTest::newRow("version 0") << listFile(magic, 0, 3, three) << TestResultList();
        QTest::newRow("other magic") << listFile(0x54525355, 1, 3, three) << TestResultList();
        // mid(4) drops the good magic, and the same four bytes in reverse order take its place.
        QTest::newRow("little-endian magic") << QByteArray::fromHex("54535254") + listFile(magic, 1, 3, three).mid(4)
                                             << TestResultList();
        QTest::newRow("count 0 with records") << listFile(magic, 1, 0, three) << TestResultList();
        QTest::newRow("negative count") << listFile(magic, 1, -1, three) << TestResultList();
        // These are 11 bytes, one short of a header, so the count cannot be read in full.
        QTest::newRow("header only, cut short") << QByteArray::fromHex("5452535400000001000000") << TestResultList();
        QTest::newRow("empty file") << QByteArray() << TestResultList();
        // The second record begins with a string length of 3 bytes. Stream strings hold two bytes
        // per character, so the reader must stop there and keep the first record.
        QByteArray oddString = listFile(magic, 1, 2, {sample(1)});
        QDataStream out(&oddString, QIODevice::Append);
        out << quint32(3) << quint16(0x41) << quint8(0); // an odd byte length is damage
        QTest::newRow("damaged second record") << oddString << TestResultList {sample(1)};
        QByteArray hugeText = listFile(magic, 1, 2, {sample(1)});
        // This length is even, so it is not refused for that reason, but only two bytes of text
        // follow it.
        hugeText.append(QByteArray::fromHex("7ffffffe0041"));
        QTest::newRow("text announcing 2 GB") << hugeText << TestResultList {sample(1)};
    }

    void loading()
    {
        QFETCH(QByteArray, content);
        QFETCH(TestResultList, expected);
        writeBytes(file(), content);
        // Set just before loading, after the file is written, so that a loader that trusts an
        // announced size runs into the limit.
        AddressSpaceLimit limit(256 * 1024 * 1024);
        QVERIFY(limit.isActive());
        QCOMPARE(loadTestResults(file()), expected);
    }

    // A missing file gives the same empty list as a damaged one, so the result alone does not tell
    // them apart.
    void missingFile() { QCOMPARE(loadTestResults(m_dir.filePath("none.trs")), TestResultList()); }
};

BRELVIK_TEST_MAIN(TestTestResult)
#include "tst_testresult.moc"
