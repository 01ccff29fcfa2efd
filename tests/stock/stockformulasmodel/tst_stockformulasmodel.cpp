/*
 * Checks a table model of sent stock formulas and the proxy that sorts and filters it. The rows
 * come from formula(), which builds a log line and lets StockFormula read it, so names, worksheets
 * and totals pass through the same text as in the log. Columns are name, worksheet, total, date
 * and time of day, and two extra roles give number and sent time from every cell. The sorting and
 * filtering tests rest on five(), whose formulas are out of time order.
 */
#include "CoreTestMain.h"
#include "Factory.h"
#include "Singleton.h"
#include "StockFormulasModel.h"
#include "StockFormulasProxyModel.h"
#include "TestedModel.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

// A formula as the stock-formulas log holds it: name, total field, sent time.
StockFormula formula(qint64 number, const QString &name, const QString &total,
                     const QDateTime &time)
{
    // The bracketed field carries the total: 417[12.5000] is worksheet 417 with 12.5, and an empty
    // field is 0. The 1 after #00000 is the same for all formulas and does not show in the cells.
    StockFormula f(QStringLiteral("\"%1 (%2) %3#00000= 1\"")
                       .arg(name, total, StockFormula::dateTimeText(time)));
    // Set afterwards, as the line has no place for it.
    f.setNumber(number);
    return f;
}

QDateTime at(int day, int hour, int minute = 0)
{
    // The odd 9 seconds show which texts include seconds: the time cell reads 09:00, the tooltip
    // 09:00:09.
    return QDateTime(QDate(2021, 3, day), QTime(hour, minute, 9));
}

QStringList column(const QAbstractItemModel &model, int c)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.index(r, c).data().toString();
    return texts;
}

} // namespace

class TestStockFormulasModel : public QObject
{
    Q_OBJECT

    TestedModel<StockFormulasModel> m_model;

    StockFormulasModel &model() { return *m_model; }

    // Sent on 2, 5, 3, 4 and 1 March; the third deducted, the fourth cancelled.
    QList<StockFormula> five()
    {
        // Latest first this is 2, 4, 3, 1, 5, an order that neither the numbers nor the names
        // give.
        QList<StockFormula> list
            = { formula(1, "ROSE1", "100.0000", at(2, 10, 30)),
                formula(2, "AMBER.2", "417[12.5000]", at(5, 9)),
                formula(3, "MUSK3", "0.5000", at(3, 8)), formula(4, "CITRUS4", "", at(4, 17)),
                formula(5, "OUD5", "7.2500", at(1, 11)) };
        list[2].setDeducted(true);
        list[3].setCanceled(true);
        return list;
    }

private slots:
    void init()
    {
        m_model.renew();
    }

    void cleanup()
    {
        m_model.clear();
    }

    void createdByName()
    {
        QVERIFY(madeByName<StockFormulasModel>("StockFormulasModel"));
        QVERIFY(madeByName<StockFormulasProxyModel>("StockFormulasProxyModel"));
    }

    void totals_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("general");
        QTest::newRow("whole") << "100.0000"
                               << "100"
                               << "100.00"
                               << "100";
        QTest::newRow("half") << "0.5000"
                              << "0.5"
                              << "0.50"
                              << "0.5";
        QTest::newRow("one trailing zero") << "12.5000"
                                           << "12.5"
                                           << "12.50"
                                           << "12.5";
        // Cell and short tip round to two decimals, 12.3456 to 12.35, while the tip of the name
        // keeps all four.
        QTest::newRow("rounded to two decimals") << "12.3456"
                                                 << "12.35"
                                                 << "12.35"
                                                 << "12.3456";
        // A zero total leaves cell and short tip empty; only the name's tip writes 0.
        QTest::newRow("zero") << ""
                              << ""
                              << ""
                              << "0";
    }

    void totals()
    {
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(QString, tip);
        QFETCH(QString, general);
        model().setFormulas({ formula(1, "ROSE1", field, at(5, 14, 7)) });
        QCOMPARE(model().index(0, 2).data().toString(), shown);
        QCOMPARE(model().index(0, 1).data(Qt::ToolTipRole).toString(), tip);
        QCOMPARE(model().index(0, 0).data(Qt::ToolTipRole).toString(),
                 "ROSE1 W/S (" + general + ") 05/Mar/21@14:07");
    }

    void cellsAndRoles()
    {
        model().setFormulas(five());
        QCOMPARE(model().columnCount(), 5);
        // The model keeps the order it is given, so row 1 is the second formula although it is the
        // latest.
        const QModelIndex amber = model().index(1, 0);
        QCOMPARE(amber.data().toString(), QString("AMBER.2"));
        QCOMPARE(model().index(1, 1).data().toString(), QString("417"));
        QCOMPARE(model().index(1, 2).data().toString(), QString("12.5"));
        QCOMPARE(model().index(1, 3).data().toString(),
                 QLocale().toString(QDate(2021, 3, 5), QLocale::ShortFormat));
        QCOMPARE(model().index(1, 4).data().toString(), QString("09:00"));
        // English month names whatever the locale: the text becomes a reference.
        QCOMPARE(amber.data(Qt::ToolTipRole).toString(),
                 QString("AMBER.2 W/S417 (12.5) 05/Mar/21@09:00"));
        for (int c = 2; c < 5; ++c)
            QCOMPARE(model().index(1, c).data(Qt::ToolTipRole).toString(),
                     at(5, 9).toString("ddd dd MMM yy @ hh:mm:ss"));
        for (int c = 0; c < 5; ++c) {
            // 256 is Qt::UserRole. Roles 256 and 257 answer alike in all five columns, so a caller
            // may ask any cell of the row.
            QCOMPARE(model().index(1, c).data(256), QVariant(qint64(2)));
            QCOMPARE(model().index(1, c).data(257).toDateTime(), at(5, 9));
        }
        QVERIFY(!amber.data(Qt::EditRole).isValid());
    }

    void doneRowsHaveNoChildren()
    {
        model().setFormulas(five());
        const Qt::ItemFlags pending = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A deducted or cancelled formula differs from a pending one by this flag alone.
        const Qt::ItemFlags done = pending | Qt::ItemNeverHasChildren;
        QCOMPARE(model().flags(model().index(0, 0)), pending);
        QCOMPARE(model().flags(model().index(2, 0)), done);
        QCOMPARE(model().flags(model().index(3, 4)), done);
        QCOMPARE(model().flags(QModelIndex()), Qt::NoItemFlags);

        // Marked through another copy and refreshed: the row is done now.
        StockFormula held = model().formulaByNumber(1);
        // StockFormula is shared, so this marks the model's own formula; refreshFormula() is what
        // then announces the row.
        held.setCanceled(true);
        QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
        model().refreshFormula(held);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toModelIndex(), model().index(0, 0));
        QCOMPARE(model().flags(model().index(0, 0)), done);
    }

    void replacingAndLookingUp()
    {
        model().setFormulas(five());
        QCOMPARE(model().rowCount(), 5);
        QList<StockFormula> three = five().mid(0, 3);
        model().setFormulas(three);
        QCOMPARE(model().rowCount(), 3);
        QCOMPARE(column(model(), 0), QStringList({ "ROSE1", "AMBER.2", "MUSK3" }));
        // Answers the very record handed in, not a deep copy, so marking it is seen on both sides.
        QVERIFY(model().formulaByNumber(2).isSharedWith(three.at(1)));
        // Number 4 left with the earlier list; a miss gives an empty formula with number -1, not
        // an error.
        const StockFormula absent = model().formulaByNumber(4);
        QCOMPARE(absent.number(), qint64(-1));
        QVERIFY(absent.name().isEmpty());
        QCOMPARE(model().formulas().size(), 3);
        model().setFormulas({});
        QCOMPARE(model().rowCount(), 0);
        // Empty over empty: there is no row to remove or insert, and the model has to cope.
        model().setFormulas({});
    }

    void proxySortsLatestFirst()
    {
        StockFormulasProxyModel proxy;
        // Watches the proxy from before the source is set and turns a broken model rule into a
        // test failure.
        QAbstractItemModelTester proxyTester(
            &proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(&model());
        // Sorted while still empty: rows that arrive later have to fall into place.
        proxy.sort(0, Qt::AscendingOrder);
        model().setFormulas(five());
        QCOMPARE(column(proxy, 0), QStringList({ "AMBER.2", "CITRUS4", "MUSK3", "ROSE1", "OUD5" }));
        // Ascending means latest first, so descending turns it round to earliest first, from 1 to
        // 5 March.
        proxy.sort(3, Qt::DescendingOrder);
        QCOMPARE(column(proxy, 0), QStringList({ "OUD5", "ROSE1", "MUSK3", "CITRUS4", "AMBER.2" }));
    }

    void proxyFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("name in other case") << "rose" << QStringList({ "ROSE1" });
        QTest::newRow("worksheet") << "417" << QStringList({ "AMBER.2" });
        QTest::newRow("total") << "7.25" << QStringList({ "OUD5" });
        // ROSE1 was sent at 10:30, yet this finds nothing.
        QTest::newRow("time of day is not searched") << "10:30" << QStringList();
        QTest::newRow("empty shows all")
            << "" << QStringList({ "ROSE1", "AMBER.2", "MUSK3", "CITRUS4", "OUD5" });
    }

    void proxyFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, found);
        StockFormulasProxyModel proxy;
        QAbstractItemModelTester proxyTester(
            &proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(&model());
        model().setFormulas(five());
        proxy.setFilterFixedString(filter);
        QCOMPARE(column(proxy, 0), found);
        // Escaped, so the dot of 7.25 stands for itself and both ways of filtering must find the
        // same rows.
        proxy.setFilterRegularExpression(QRegularExpression(QRegularExpression::escape(filter)));
        QCOMPARE(column(proxy, 0), found);
    }

    void proxyOverAnotherModel()
    {
        QStandardItemModel other;
        for (const char *text : { "b", "rose", "a" })
            other.appendRow(new QStandardItem(QString::fromLatin1(text)));
        StockFormulasProxyModel proxy;
        // Announced before the call; the test fails if this warning does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("StockFormulasProxyModel::setSourceModel: error - "
                                                "sourceModel has wrong type!"));
        proxy.setSourceModel(&other);
        // With no formulas to read, the proxy falls back to sorting and filtering by cell text,
        // and ascending is the usual a to z.
        proxy.sort(0, Qt::AscendingOrder);
        QCOMPARE(column(proxy, 0), QStringList({ "a", "b", "rose" }));
        proxy.setFilterFixedString("ros");
        QCOMPARE(column(proxy, 0), QStringList({ "rose" }));
    }
};

BRELVIK_TEST_CORE_MAIN(TestStockFormulasModel)
#include "tst_stockformulasmodel.moc"
