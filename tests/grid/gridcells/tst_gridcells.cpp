/*
 * Checks how DoubleItem cells, compared as numbers, and StringItem cells, compared without regard
 * to case, are ordered. A helper runs the texts through a real model sort, and one test calls the
 * comparison directly.
 */
#include "DoubleItem.h"
#include "StringItem.h"
#include "TestEnvironment.h"

#include <QStandardItemModel>
#include <QtTest>

namespace {

template<class Item> QStringList sortedTexts(const QStringList &texts, Qt::SortOrder order)
{
    // The model takes ownership of the appended items and deletes them on return, so the texts are
    // copied out first.
    QStandardItemModel model;
    for (const QString &text : texts)
        model.appendRow(new Item(text));
    model.sort(0, order);
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.item(row)->text();
    return result;
}

} // namespace

class TestGridCells : public QObject
{
    Q_OBJECT

private slots:
    void numbersSortByValue_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("ascending");
        QTest::newRow("numbers, not texts") << QStringList { "10.0000", "2.5000" } << QStringList { "2.5000", "10.0000" };
        QTest::newRow("empty reads as 0") << QStringList { "1.0000", "", "0.5000" }
                                          << QStringList { "", "0.5000", "1.0000" };
        QTest::newRow("unconvertible reads as 0") << QStringList { "3.0000", "n/a" } << QStringList { "n/a", "3.0000" };
        QTest::newRow("negative first") << QStringList { "1.0000", "-2.0000" } << QStringList { "-2.0000", "1.0000" };
    }
    void numbersSortByValue()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, ascending);
        QCOMPARE(sortedTexts<DoubleItem>(texts, Qt::AscendingOrder), ascending);
        // Reversing gives the descending order because no row has two equal values; a stable sort
        // would keep equal ones in their original order.
        std::reverse(ascending.begin(), ascending.end());
        QCOMPARE(sortedTexts<DoubleItem>(texts, Qt::DescendingOrder), ascending);
    }

    void textsSortWhateverTheirCase_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("ascending");
        QTest::newRow("rose before SANDAL") << QStringList { "SANDAL", "rose" } << QStringList { "rose", "SANDAL" };
        QTest::newRow("Vetiver after amber") << QStringList { "Vetiver", "amber", "Bergamot" }
                                             << QStringList { "amber", "Bergamot", "Vetiver" };
        // é is U+00E9 and comes after z (U+007A) by code unit, while a locale-aware comparison
        // would put it near e.
        QTest::newRow("code units, not locale") << QStringList { "\u00e9l\u00e9mi", "zest" }
                                                << QStringList { "zest", "\u00e9l\u00e9mi" };
    }
    void textsSortWhateverTheirCase()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, ascending);
        QCOMPARE(sortedTexts<StringItem>(texts, Qt::AscendingOrder), ascending);
    }

    void equalValuesAreNotLess()
    {
        // Different texts with the same number, 2.5. Neither may be less than the other, as
        // sorting needs a strict ordering.
        const DoubleItem a(QStringLiteral("2.5000")), b(QStringLiteral("2.50"));
        QVERIFY(!(a < b));
        QVERIFY(!(b < a));
        const StringItem c(QStringLiteral("Rose")), d(QStringLiteral("ROSE"));
        QVERIFY(!(c < d));
        QVERIFY(!(d < c));
    }
};

BRELVIK_TEST_MAIN(TestGridCells)
#include "tst_gridcells.moc"
