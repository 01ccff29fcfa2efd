/*
 * Checks with Qt Test that Formula, Formular and FormulaData share values between copies, fill in
 * defaults and build lines from ids and amounts. A Formula joins two shared blocks: a header
 * entry, also reachable as a Formular, and a FormulaData with the lines and the full memo. A write
 * through one holder is expected to show in the others, while assignment moves a record over to
 * other blocks. Slots ending in _data supply rows, and Qt Test runs the slot of the same base name
 * once per row.
 */
#include "Formula.h"
#include "FormulaData.h"
#include "FormulaMarkers.h"
#include "Formular.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TestMaterialSource.h"
#include "TestMaterials.h"

#include <QtTest>

#include <memory>

namespace {

// A tiny materials database: Ids 1 to 3.
RawMaterial lookUp(qint64 id)
{
    static const QHash<qint64, RawMaterial> materials = { { 1, makeTestMaterial(1, "Rose Oil") },
                                                          { 2, makeTestMaterial(2, "Vanillin") },
                                                          { 3, makeTestMaterial(3, "Hedione") } };
    // An id outside the table gives a default-constructed RawMaterial, whose isValid() is false;
    // unknownIdKeepsAmount relies on this with id 99.
    return materials.value(id);
}

// Pairs the amounts with materials 1, 2, 3 in turn, so { 5.0 } becomes one line of Rose Oil. A
// fourth amount would get id 4 and thus an empty material.
QList<MaterialPair> lines(const QList<double> &amounts)
{
    QList<MaterialPair> result;
    qint64 id = 1;
    for (double amount : amounts)
        result.append(MaterialPair(lookUp(id++), amount));
    return result;
}

} // namespace

class TestFormula : public QObject
{
    Q_OBJECT

private slots:
    void newFormulaName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("18 characters") << "JASMINE ACCORD NO1"
                                       << "JASMINE ACCORD NO1";
        // Name holds at most 18 characters: the 19th, the final 2, is dropped, which leaves the
        // same text as in the row above.
        QTest::newRow("19 characters") << "JASMINE ACCORD NO12"
                                       << "JASMINE ACCORD NO1";
        QTest::newRow("short") << "ROSE"
                               << "ROSE";
        QTest::newRow("empty") << ""
                               << "";
    }

    void newFormulaName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const Formula f(name, "F-12");
        QCOMPARE(QString(f.Name), expected);
        QCOMPARE(QString(f.header.Name), expected);
        QCOMPARE(QString(f.Code), QString("F-12"));
    }

    void newFormulaDefaults()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const Formula f("JASMINE ACCORD NO12", "F-12");
        QVERIFY(QString(f.Memo).isEmpty());
        QCOMPARE(qint64(f.Id), qint64(-1));
        QCOMPARE(qint64(f.DbId), qint64(-1));
        QCOMPARE(int(f.Rating), 1);
        QCOMPARE(double(f.Price), 0.0);
        QCOMPARE(int(f.Artical), 0);
        QVERIFY(!bool(f.Hidden));
        QVERIFY(!bool(f.imported));
        QVERIFY(QDateTime(f.Exported).isNull());
        // The one-second allowance lets Created lose its fraction of a second: a start at
        // 10:00:00.900 stored as 10:00:00.000 still passes.
        QVERIFY(QDateTime(f.Created) >= before.addSecs(-1));
        QVERIFY(f.Data.value().isEmpty());

        // The header's short memo names the formula in full and ends with the
        // private-notes line.
        const QString headerMemo = f.header.Memo;
        // The memo keeps the 19-character name although Name is cut to 18, so it has to be built
        // from the constructor argument and not from the stored field.
        QVERIFY(headerMemo.startsWith("JASMINE ACCORD NO12 : F-12    "));
        QVERIFY(headerMemo.endsWith(QStringLiteral("\n\n") + privateNotesMarker + "\n"));
    }

    void defaultRecords()
    {
        const Formular entry;
        QCOMPARE(qint64(entry.Id), qint64(-1));
        QCOMPARE(int(entry.Rating), 1);
        QVERIFY(QDateTime(entry.Created).isValid());

        const Formula f;
        QCOMPARE(qint64(f.Id), qint64(-1));
        QCOMPARE(qint64(f.DbId), qint64(-1));
        // Without a name there is no generated header memo, unlike in newFormulaDefaults.
        QVERIFY(QString(f.header.Memo).isEmpty());
        QCOMPARE(f.totalAmount(), 0.0);
    }

    void propertyTables()
    {
        const Formular entry;
        QCOMPARE(entry.properties().size(), 9);
        for (const char *name :
             { "Id", "Name", "Code", "Created", "Price", "Rating", "Memo", "Artical", "Hidden" })
            QVERIFY2(entry.property(name), name);
        QVERIFY(!entry.property("DbId"));

        Formula f("ROSE", "R1");
        // Four more than a Formular has: Data, DbId, Exported and imported, looked up next with
        // their types.
        QCOMPARE(f.properties().size(), 13);
        QVERIFY(f.typedProperty<QList<MaterialPair>>("Data"));
        QVERIFY(f.typedProperty<long long>("DbId"));
        QVERIFY(f.typedProperty<QDateTime>("Exported"));
        QVERIFY(f.typedProperty<bool>("imported"));
        // The name exists but holds a QString, so asking for int must give null rather than a
        // wrongly typed pointer.
        QVERIFY(!f.typedProperty<int>("Name"));

        // A copy's table holds the copy's own fields, which reach the shared blocks.
        const Formula copy(f);
        // The table holds addresses of fields. If copying took over the original's table, these
        // pointers would lead into f and dangle once f was gone.
        QVERIFY(copy.property("Name") == &copy.Name);
        *copy.typedProperty<QString>("Name") = QString("LILAC");
        QCOMPARE(QString(f.Name), QString("LILAC"));
    }

    void nineValueEntry()
    {
        const QDateTime created(QDate(2024, 3, 1), QTime(10, 30));
        // The arguments run name, code, memo, price, created, rating, id, artical, hidden. Rating
        // 4, id 17 and Artical 3 differ, so swapped integers show up.
        const Formular entry("ROSE", "R1", "short memo", 12.5, created, 4, 17, 3, true);
        QCOMPARE(QString(entry.Name), QString("ROSE"));
        QCOMPARE(QString(entry.Code), QString("R1"));
        QCOMPARE(QString(entry.Memo), QString("short memo"));
        QCOMPARE(double(entry.Price), 12.5);
        QCOMPARE(QDateTime(entry.Created), created);
        QCOMPARE(int(entry.Rating), 4);
        QCOMPARE(qint64(entry.Id), qint64(17));
        QCOMPARE(int(entry.Artical), 3);
        QVERIFY(bool(entry.Hidden));

        const Formula f(new FormulaData, entry);
        // The entry's id 17 must not leak into DbId, which starts at -1.
        QCOMPARE(qint64(f.DbId), qint64(-1));
        QVERIFY(QDateTime(f.Exported).isNull());
    }

    void copiesWriteThrough()
    {
        Formula original("ROSE", "R1");
        original.Data = lines({ 1.0, 2.0 });
        Formula copy(original);

        copy.Name = QString("LILAC");
        QCOMPARE(QString(original.Name), QString("LILAC"));
        QCOMPARE(QString(original.header.Name), QString("LILAC"));

        copy.Data = lines({ 5.0 });
        // Two lines became one: assigning through the copy replaced the list in the shared block.
        QCOMPARE(original.Data.value().size(), 1);
        QCOMPARE(original.totalAmount(), 5.0);

        copy.Memo = QString("full memo");
        QCOMPARE(QString(original.Memo), QString("full memo"));
        // The full memo and the header's short memo are different fields.
        QVERIFY(QString(original.header.Memo) != QString("full memo"));

        // Writing the header of a copy reaches the formula as well.
        Formular header = copy.header;
        header.Price = 3.25;
        QCOMPARE(double(original.Price), 3.25);
    }

    void formulaFromEntryWritesToEntry()
    {
        Formular entry("ROSE", "R1", "", 0.0, QDateTime::currentDateTime(), 1, 7, 0, false);
        // The formula is built around the entry's own block, not a copy of its values, so the
        // writes below show in entry. The FormulaData goes in as a raw pointer that the test
        // doesn't delete.
        Formula f(new FormulaData("memo"), entry);
        f.Price = 42.0;
        f.Hidden = true;
        QCOMPARE(double(entry.Price), 42.0);
        QVERIFY(bool(entry.Hidden));
        QCOMPARE(qint64(f.Id), qint64(7));
        QCOMPARE(QString(f.Memo), QString("memo"));
        // A null lines block is never dereferenced.
        const Formula empty(nullptr, entry);
        QVERIFY(empty.Data.value().isEmpty());
    }

    // Assignment shares the other record's blocks; it never copies values
    // into the blocks the target held before.
    void assignmentShares()
    {
        Formula a("ROSE", "R1");
        // A second handle on a's first blocks, to show later that a = b leaves their contents
        // alone.
        const Formula keepsOldBlocks(a);
        Formula b("LILAC", "L1");
        b.Data = lines({ 2.0 });
        a = b;
        QCOMPARE(QString(a.Name), QString("LILAC"));
        QCOMPARE(a.totalAmount(), 2.0);
        QCOMPARE(QString(keepsOldBlocks.Name), QString("ROSE"));
        QVERIFY(keepsOldBlocks.Data.value().isEmpty());
        a.Code = QString("X");
        QCOMPARE(QString(b.Code), QString("X"));
        // After the assignment, a's table must still point at a's own fields and not at those of
        // b.
        QVERIFY(a.property("Code") == &a.Code);

        Formular target("OLD", "O1", "", 0, QDateTime(), 1, 1, 0, false);
        const Formular alsoOld(target);
        {
            // Destroyed at the end of this scope, so target has to keep the shared block alive to
            // be read below.
            const Formular source("NEW", "N1", "", 0, QDateTime(), 1, 2, 0, false);
            target = source;
        }
        QCOMPARE(QString(target.Name), QString("NEW"));
        QCOMPARE(qint64(target.Id), qint64(2));
        QCOMPARE(QString(alsoOld.Name), QString("OLD"));
        // By now target is the last holder of this block; giving it up before taking it again
        // would destroy the values.
        target = target;
        QCOMPARE(QString(target.Code), QString("N1"));
    }

    void linesFromIds_data()
    {
        QTest::addColumn<QVector<qint32>>("ids");
        QTest::addColumn<QVector<double>>("quantities");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("warns");
        // The shorter list decides: three ids with two quantities give two lines, and id 3 is
        // dropped with a warning.
        QTest::newRow("more ids") << QVector<qint32> { 1, 2, 3 } << QVector<double> { 10, 20 } << 2
                                  << true;
        QTest::newRow("more quantities")
            << QVector<qint32> { 1, 2 } << QVector<double> { 10, 20, 30 } << 2 << true;
        QTest::newRow("equal") << QVector<qint32> { 3, 1 } << QVector<double> { 10, 20 } << 2
                               << false;
        QTest::newRow("none") << QVector<qint32> {} << QVector<double> {} << 0 << false;
    }

    void linesFromIds()
    {
        QFETCH(QVector<qint32>, ids);
        QFETCH(QVector<double>, quantities);
        QFETCH(int, count);
        QFETCH(bool, warns);
        // Must exist before data, because the mismatch is logged from the constructor.
        const LogCapture log;
        const FormulaData data(ids, quantities, "memo", &lookUp);
        QCOMPARE(log.all(),
                 warns ? QStringList { "FormulaData::FormulaData cv.count != qv.count" }
                       : QStringList {});
        QCOMPARE(data.count(), count);
        QCOMPARE(data.memo, QString("memo"));
        QVERIFY(!data.imported);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(qint64(data.lines.at(i).material.Id), qint64(ids.at(i)));
            QCOMPARE(data.lines.at(i).amount, quantities.at(i));
        }
    }

    void unknownIdKeepsAmount()
    {
        // The line for id 99 must stay, with an invalid material, so that its amount isn't lost
        // and later lines keep their positions.
        const FormulaData data({ 2, 99 }, { 1.5, 2.5 }, QString(), &lookUp);
        QCOMPARE(data.count(), 2);
        QVERIFY(data.lines.at(0).material.isValid());
        QVERIFY(!data.lines.at(1).material.isValid());
        QCOMPARE(data.lines.at(1).amount, 2.5);
    }

    void processWideSource()
    {
        // No lookup function is given and no source exists yet, so id 1 resolves to an invalid
        // material. This has to come before source is constructed.
        const FormulaData withoutStore({ 1 }, { 4.0 }, QString());
        QCOMPARE(withoutStore.count(), 1);
        QVERIFY(!withoutStore.lines.at(0).material.isValid());

        // Constructing the source is enough for FormulaData to find it; it isn't passed to the
        // constructor below.
        TestMaterialSource source({ { 1, lookUp(1) }, { 3, lookUp(3) } });
        auto *data = new FormulaData({ 1, 3 }, { 4.0, 6.0 }, "m");
        QCOMPARE(QString(data->lines.at(1).material.Name), QString("Hedione"));
        const Formula f(data, Formular());
        QCOMPARE(f.totalAmount(), 10.0);
    }

    void totalAmount_data()
    {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<double>("total");
        QTest::newRow("no lines") << QList<double> {} << 0.0;
        QTest::newRow("mixed signs") << QList<double> { 1.5, -0.5, 3.0 } << 4.0;
        // A zero amount must not end the sum early: 0 + 0 + 2 = 2.
        QTest::newRow("zeros count") << QList<double> { 0.0, 0.0, 2.0 } << 2.0;
    }

    void totalAmount()
    {
        QFETCH(QList<double>, amounts);
        QFETCH(double, total);
        Formula f("ROSE", "R1");
        f.Data = lines(amounts);
        QCOMPARE(f.totalAmount(), total);
    }
};

BRELVIK_TEST_MAIN(TestFormula)
#include "tst_formula.moc"
