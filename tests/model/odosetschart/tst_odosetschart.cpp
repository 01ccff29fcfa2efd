/*
 * Checks the item model that a raw material builds from its odour profile for a chart. Each data
 * row gives a profile and the expected label, value, colour and class word of each model row. The
 * test puts the profile into a material, asks it for the model and compares row by row. Classes
 * with a value above 0 get a row, largest first, and equal values keep letter order.
 */
#include "RawMaterial.h"
#include "TestEnvironment.h"

#include <QColor>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

using Profile = QList<QPair<char, double>>;
Q_DECLARE_METATYPE(Profile)

class TestOdosetsChart : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<Profile>("profile");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("values");
        // From the class table: each row's colour and class word.
        QTest::addColumn<QStringList>("colours");
        QTest::addColumn<QStringList>("words");
        // Given as C, A, R but expected by size: A with 30 leads, then C before R, which tie at
        // 12.5.
        QTest::newRow("tie keeps letter order")
            << Profile { { 'C', 12.5 }, { 'A', 30 }, { 'R', 12.5 } }
            << QStringList { "A-30", "C-12.5", "R-12.5" } << QStringList { "30", "12.5", "12.5" }
            << QStringList { "#1414c8", "#ffff00", "#ffdcf0" }
            << QStringList { "aliFATic", "Citrus", "Rose" };
        QTest::newRow("all zero") << Profile {} << QStringList {} << QStringList {}
                                  << QStringList {} << QStringList {};
        QTest::newRow("negative has no row")
            << Profile { { 'B', -4 }, { 'Z', 0.25 } } << QStringList { "Z-0.25" }
            << QStringList { "0.25" } << QStringList { "#fafafa" } << QStringList { "Zolvent" };
        // The label and value text are cut to six digits, while the sort value below keeps the
        // full 1/3.
        QTest::newRow("six digits")
            << Profile { { 'D', 1.0 / 3 } } << QStringList { "D-0.333333" }
            << QStringList { "0.333333" } << QStringList { "#ffffcc" } << QStringList { "Dairy" };
        // The words that do not begin with their letter.
        QTest::newRow("words of other letters")
            << Profile { { 'Y', 1 }, { 'X', 2 }, { 'U', 3 }, { 'T', 4 }, { 'Q', 5 } }
            << QStringList { "Q-5", "T-4", "U-3", "X-2", "Y-1" }
            << QStringList { "5", "4", "3", "2", "1" }
            << QStringList { "#e64e23", "#321e1e", "#beaa3c", "#e6e6d2", "#646432" }
            << QStringList { "Balsam", "Smoke", "Animal", "Musk", "Earthy" };
    }
    void rows()
    {
        QFETCH(Profile, profile);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, values);
        QFETCH(QStringList, colours);
        QFETCH(QStringList, words);
        RawMaterial m;
        Odosets o;
        for (const auto &p : profile)
            o[p.first] = p.second;
        m.Class = o;
        // The model comes without a parent, so nothing else deletes it and the caller has to own
        // it.
        std::unique_ptr<QStandardItemModel> model(m.createOdosetsModel());
        QVERIFY(!model->QObject::parent());
        QCOMPARE(model->columnCount(), 2);
        // Must pass before the loop, since the lists are indexed by model row.
        QCOMPARE(model->rowCount(), labels.size());
        // Sorting goes by the number under UserRole; as text, "5" would rank above "30".
        QCOMPARE(model->sortRole(), int(Qt::UserRole));
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex label = model->index(r, 0);
            QCOMPARE(label.data().toString(), labels.at(r));
            QCOMPARE(model->index(r, 1).data().toString(), values.at(r));
            // The label's first character gives the class back: "C-12.5" gives index 2.
            const int cls = labels.at(r).at(0).toLatin1() - 'A';
            QCOMPARE(label.data(Qt::UserRole).toDouble(), o[cls]);
            QCOMPARE(label.data(Qt::DecorationRole).value<QColor>(), QColor(colours.at(r)));
            QCOMPARE(label.data(Qt::ToolTipRole).toString(), words.at(r));
            // Both columns carry the tooltip.
            QCOMPARE(model->index(r, 1).data(Qt::ToolTipRole).toString(), words.at(r));
        }
    }
};

BRELVIK_TEST_MAIN(TestOdosetsChart)
#include "tst_odosetschart.moc"
