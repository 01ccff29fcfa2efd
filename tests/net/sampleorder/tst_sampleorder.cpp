/*
 * Checks the list of name and value pairs that a SampleOrder yields for posting. The table-driven
 * tests build their orders through one helper that turns part names into the constructor's flags,
 * then reduce formParts() either to its names, to check presence and order, or to one part's
 * value, to check the text. A last test calls the constructor directly and compares the complete
 * list, so it does not depend on those helpers. No state is shared between tests; each row builds
 * its own order.
 */
#include "SampleOrder.h"
#include "CoreTestMain.h"

#include <QTest>

namespace {

// The leading blank belongs to the expected value, since the comparison is exact.
const QString shampoo = " Shampoo 30 grams - 1% perfume in clear surfactant based shampoo";
const QString others
    = " Other Applications - include your requirements in the remarks section below";

// An order with the given sample kinds chosen, by their part names.
SampleOrder orderWith(const QStringList &kinds, bool modification, int quantity = 50)
{
    // A name that matches none of the flags below is silently ignored, so a misspelt kind in a row
    // shows up as a part missing from the result.
    auto has = [&kinds](const char *name) { return kinds.contains(QLatin1String(name)); };
    return SampleOrder("Ana Ruiz", "ana@lab.example", "Calle 2, Sevilla; +34 600 000 000",
                       "Neroli study", "Neroli 12\nPetitgrain 4", quantity, modification,
                       "A bright opening", has("chbCologne"), has("chbPerfume"), has("chbCream"),
                       has("chbLotion"), has("chbShower"), has("chbShampoo"), has("chbHair"),
                       has("chbSoap"), has("chbSodiumSoap"), has("chbOthers"), "Urgent");
}

// Keeps order and duplicates, so comparing the result with a list also catches a part that is
// moved, repeated or extra.
QStringList names(const SampleOrder &order)
{
    QStringList list;
    for (const auto &part : order.formParts())
        list.append(part.first);
    return list;
}

// Gives the value of the first part with this name. An absent part gives a null string, which
// compares equal to an empty one, so rows should expect non-empty text.
QString partValue(const SampleOrder &order, const QString &name)
{
    for (const auto &part : order.formParts())
        if (part.first == name)
            return part.second;
    return QString();
}

} // namespace

// Q_OBJECT in a .cpp file is why the generated .moc is included at the end.
class TestSampleOrder : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each _data slot with the slot of the same name and runs it once per row.
    void partList_data();
    void partList();
    void valuesOfTheParts_data();
    void valuesOfTheParts();
    void constructorKeepsFieldOrder();
};

void TestSampleOrder::partList_data()
{
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<bool>("modification");
    QTest::addColumn<QStringList>("expected");

    // These six parts are expected in every row, whatever is chosen; kinds, then the modification
    // mark, go between head and tail.
    const QStringList head { "custName", "custEmail", "custAddress",
                             "custProject", "custFormula", "custSample" };
    const QStringList tail { "custObjective", "custRemarks" };
    const QStringList allKinds { "chbCologne", "chbPerfume", "chbCream", "chbLotion",
                                 "chbShower", "chbShampoo", "chbHair", "chbSoap",
                                 "chbSodiumSoap", "chbOthers" };

    QTest::newRow("nothing chosen") << QStringList() << false << head + tail;
    QTest::newRow("everything chosen")
        << allKinds << true << head + allKinds + QStringList { "chbModification" } + tail;
    QTest::newRow("modification only")
        << QStringList() << true << head + QStringList { "chbModification" } + tail;
    // Chosen out of order, posted in the form's order.
    QTest::newRow("two kinds") << QStringList { "chbOthers", "chbCream" } << false
                               << head + QStringList { "chbCream", "chbOthers" } + tail;
    QTest::newRow("last kind and modification")
        << QStringList { "chbSodiumSoap" } << true
        << head + QStringList { "chbSodiumSoap", "chbModification" } + tail;
}

void TestSampleOrder::partList()
{
    QFETCH(QStringList, kinds);
    QFETCH(bool, modification);
    QFETCH(QStringList, expected);

    QCOMPARE(names(orderWith(kinds, modification)), expected);
}

void TestSampleOrder::valuesOfTheParts_data()
{
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("value");

    QTest::newRow("quantity as decimal") << QStringList() << 7 << "custSample" << "7";
    // Zero is still posted, as "0", and not left out like an unchosen kind.
    QTest::newRow("zero quantity") << QStringList() << 0 << "custSample" << "0";
    QTest::newRow("shampoo text") << QStringList { "chbShampoo" } << 30 << "chbShampoo" << shampoo;
    QTest::newRow("other applications text")
        << QStringList { "chbOthers" } << 30 << "chbOthers" << others;
    QTest::newRow("cologne keeps its blanks")
        << QStringList { "chbCologne" } << 30 << "chbCologne"
        << " Cologne 7 cc - 5% perfume in alcohol and water ";
    QTest::newRow("hair conditioner") << QStringList { "chbHair" } << 30 << "chbHair"
                                      << " Hair Conditioner 30 grams - 1% perfume in cationic "
                                         "surfactant base";
    QTest::newRow("soap bar") << QStringList { "chbSoap" } << 30 << "chbSoap"
                              << " Soap Bar - 50 grams 1.5% perfume in clear melt and pour type";
}

void TestSampleOrder::valuesOfTheParts()
{
    // Names and types here must match the columns added in the _data slot.
    QFETCH(QStringList, kinds);
    QFETCH(int, quantity);
    QFETCH(QString, part);
    QFETCH(QString, value);

    QCOMPARE(partValue(orderWith(kinds, false, quantity), part), value);
}

void TestSampleOrder::constructorKeepsFieldOrder()
{
    // The flags alternate from cologne to others, so swapping two neighbours changes which parts
    // appear: true for cologne and false for perfume must give chbCologne and no chbPerfume. The
    // one-letter texts all differ, which exposes swapped text fields as well.
    const SampleOrder order("n", "e", "a", "p", "f", 3, true, "o", true, false, true, false, true,
                            false, true, false, true, false, "r");
    const QVector<QPair<QString, QString>> expected {
        { "custName", "n" },       { "custEmail", "e" },
        { "custAddress", "a" },    { "custProject", "p" },
        { "custFormula", "f" },    { "custSample", "3" },
        { "chbCologne", " Cologne 7 cc - 5% perfume in alcohol and water " },
        { "chbCream", " Cream 25 gram - 0.50% perfume in moisturising cream base" },
        { "chbShower", " Shower Gel 30 grams - 1% perfume in clear surfactant shower gel " },
        { "chbHair", " Hair Conditioner 30 grams - 1% perfume in cationic surfactant base" },
        { "chbSodiumSoap", " Sodium Soap - 50 grams 1.5% perfume in soft sodium soap solution" },
        { "chbModification", "Perfumers Modification" },
        { "custObjective", "o" },  { "custRemarks", "r" },
    };
    QCOMPARE(order.formParts(), expected);
}

BRELVIK_TEST_CORE_MAIN(TestSampleOrder)
#include "tst_sampleorder.moc"
