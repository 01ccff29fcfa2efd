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
        QTest::newRow("tie keeps letter order") << Profile{{'C', 12.5}, {'A', 30}, {'R', 12.5}}
                                                << QStringList{"A-30", "C-12.5", "R-12.5"}
                                                << QStringList{"30", "12.5", "12.5"};
        QTest::newRow("all zero") << Profile{} << QStringList{} << QStringList{};
        QTest::newRow("negative has no row") << Profile{{'B', -4}, {'Z', 0.25}}
                                             << QStringList{"Z-0.25"} << QStringList{"0.25"};
        QTest::newRow("six digits") << Profile{{'D', 1.0 / 3}} << QStringList{"D-0.333333"}
                                    << QStringList{"0.333333"};
    }
    void rows()
    {
        QFETCH(Profile, profile);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, values);
        RawMaterial m;
        Odosets o;
        for (const auto &p : profile)
            o[p.first] = p.second;
        m.Class = o;
        std::unique_ptr<QStandardItemModel> model(m.createOdosetsModel());
        QVERIFY(!model->QObject::parent());
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->rowCount(), labels.size());
        QCOMPARE(model->sortRole(), int(Qt::UserRole));
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex label = model->index(r, 0);
            QCOMPARE(label.data().toString(), labels.at(r));
            QCOMPARE(model->index(r, 1).data().toString(), values.at(r));
            const int cls = labels.at(r).at(0).toLatin1() - 'A';
            QCOMPARE(label.data(Qt::UserRole).toDouble(), o[cls]);
            QCOMPARE(label.data(Qt::DecorationRole).value<QColor>(), Odosets::colors.at(cls));
            QCOMPARE(label.data(Qt::ToolTipRole).toString(), Odosets::categoryName(cls));
            QCOMPARE(model->index(r, 1).data(Qt::ToolTipRole).toString(), Odosets::categoryName(cls));
        }
    }
};

BRELVIK_TEST_MAIN(TestOdosetsChart)
#include "tst_odosetschart.moc"
