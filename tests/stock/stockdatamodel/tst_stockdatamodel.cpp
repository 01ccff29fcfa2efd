/*
 * Checks a stock grid of 17 rows and two columns, amount and unit: what it shows, which edits it
 * takes and what these write into the StockInfo behind it. Units and exchange rate live in
 * singletons that outlast a test, so init() resets them before it renews the model. Tests often
 * keep the StockInfo they pass to setInfo(), because the model works on that same record and an
 * edit can be read back from it. setInfo() also takes the modified mark away, which tests use to
 * start a second round.
 */
#include "CoreTestMain.h"
#include "Currency.h"
#include "Factory.h"
#include "MeasureUnits.h"
#include "Singleton.h"
#include "StockDataModel.h"
#include "TestUnits.h"
#include "Value.h"
#include "ValueRepository.h"
#include "TestedModel.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestStockDataModel : public QObject
{
    Q_OBJECT

    TestedModel<StockDataModel> m_model;

    StockDataModel &model() { return *m_model; }
    // Column 0 is the amount and column 1 the unit. The variant is handed on unconverted, so a
    // test can check its type as well.
    QVariant shown(int row, int column = 0) const { return m_model->index(row, column).data(); }
    // True means that the cell takes edits, not that anything changed: typing 1000.0000 over a
    // minimum of 1000 answers true and leaves the model unmodified.
    bool edit(int row, const QVariant &value, int column = 0)
    {
        return m_model->setData(m_model->index(row, column), value, Qt::EditRole);
    }

    // Grams only, both stored and shown, so that amounts and prices need no unit conversion. The
    // list is cleared first because other tests add kilograms and pounds to the same singleton.
    static void useOneUnit()
    {
        MeasureUnits *units = Singleton<MeasureUnits>::instance();
        units->clear();
        units->addUnit(QStringLiteral("g"), QStringLiteral("grams"), 1.0, QStringLiteral("weight"));
        QVERIFY(units->setStoredUnit(QStringLiteral("g")));
        QVERIFY(units->setDisplayedUnit(QStringLiteral("g")));
    }

private slots:
    void initTestCase()
    {
        // The colour expected for stock that is not short. Blue cannot be mistaken for the red of
        // short stock, so the colour tests tell the two cases apart.
        auto *textColor = new Value(QStringLiteral("#0000ff"));
        textColor->setObjectName(QStringLiteral("TextColor"));
        Singleton<ValueRepository>::instance()->insert(QStringLiteral("TextColor"), textColor);
    }

    void init()
    {
        // Units and rate come before the new model, which is expected to show grams and /g from
        // the start.
        useOneUnit();
        Singleton<Currency>::instance()->setExchangeRate(1.0);
        m_model.renew();
    }

    void cleanup()
    {
        m_model.clear();
    }

    void createdByName()
    {
        QVERIFY(madeByName<StockDataModel>("StockDataModel"));
    }

    void newModelShowsTheDefaults_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("editable");
        // A double, as the test compares the type too: rows 9 and 10 hold integers instead, and
        // rows such as 8 and 11 text.
        const QVariant zero(0.0);
        QTest::newRow("0") << 0 << "Actual Stock" << zero << "grams" << false;
        QTest::newRow("1") << 1 << "Scheduled for Use" << zero << "grams" << false;
        QTest::newRow("2") << 2 << "Stock Available" << zero << "grams" << false;
        QTest::newRow("3") << 3 << "On Order" << zero << "grams" << true;
        QTest::newRow("4") << 4 << "Price Last Purchase" << zero << "/g" << true;
        QTest::newRow("5") << 5 << "Average Price" << zero << "/g" << false;
        QTest::newRow("6") << 6 << "Price for Calculations" << zero << "/g" << true;
        QTest::newRow("7") << 7 << "Minimum Stock Level" << QVariant(1000.0) << "" << true;
        QTest::newRow("8") << 8 << "Packing Sizes" << QVariant("1,5,10,25,50,100,180") << "kg"
                           << true;
        QTest::newRow("9") << 9 << "Storage Life" << QVariant(350) << "days" << true;
        QTest::newRow("10") << 10 << "Lead Time" << QVariant(90) << "days" << true;
        QTest::newRow("11") << 11 << "Accumulated Use" << QVariant("0/0") << "grams" << false;
        QTest::newRow("12") << 12 << "Weighing Adjustment" << QVariant(1.0) << "% weight" << true;
        QTest::newRow("13") << 13 << "Minimum Stock Use" << QVariant(0.1) << "grams" << true;
        QTest::newRow("14") << 14 << "Solute Record" << QVariant(QString()) << "" << false;
        QTest::newRow("15") << 15 << "Solute Percent" << QVariant(100.0) << "%" << false;
        QTest::newRow("16") << 16 << "Dilutent Record" << QVariant(QString()) << "" << false;
    }

    void newModelShowsTheDefaults()
    {
        QFETCH(int, row);
        QFETCH(QString, header);
        QFETCH(QVariant, amount);
        QFETCH(QString, unit);
        QFETCH(bool, editable);
        QCOMPARE(model().rowCount(), 17);
        QCOMPARE(model().columnCount(), 2);
        QCOMPARE(model().headerData(row, Qt::Vertical).toString(), header);
        QCOMPARE(shown(row), amount);
        // Comparing two variants can convert numbers, so 350.0 might pass for the integer 350
        // without this check.
        QCOMPARE(shown(row).type(), amount.type());
        QCOMPARE(shown(row, 1).toString(), unit);
        QCOMPARE(bool(model().flags(model().index(row, 0)) & Qt::ItemIsEditable), editable);
        QCOMPARE(model().flags(model().index(row, 1)), Qt::ItemIsEnabled);
        QCOMPARE(model().headerData(0, Qt::Horizontal).toString(), QString("Amount"));
        QCOMPARE(model().headerData(1, Qt::Horizontal).toString(), QString("Unit"));
        QCOMPARE(model().index(row, 0).data(Qt::TextAlignmentRole).toInt()
                     & Qt::AlignHorizontal_Mask,
                 int(Qt::AlignRight));
        QCOMPARE(model().index(row, 1).data(Qt::TextAlignmentRole).toInt()
                     & Qt::AlignHorizontal_Mask,
                 int(Qt::AlignLeft));
        QCOMPARE(model().index(row, 0).data(Qt::ToolTipRole),
                 row == 8 ? QVariant("1,5,10,25,50,100,180") : QVariant());
    }

    // Available stock is actual less scheduled, and it is short when below the minimum, here the
    // default of 1000. So 2000 - 1500 = 500 is red, while exactly 1000 is not short and keeps the
    // text colour.
    void shortStockIsRed_data()
    {
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("scheduled");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("below the minimum") << 500.0 << 0.0 << QColor(Qt::red);
        QTest::newRow("above it") << 2000.0 << 0.0 << QColor("#0000ff");
        QTest::newRow("exactly the minimum") << 1000.0 << 0.0 << QColor("#0000ff");
        QTest::newRow("short by what is scheduled") << 2000.0 << 1500.0 << QColor(Qt::red);
    }

    void shortStockIsRed()
    {
        QFETCH(double, actual);
        QFETCH(double, scheduled);
        QFETCH(QColor, colour);
        StockInfo info;
        info.setActualStock(actual);
        info.setScheduledForUse(scheduled);
        QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
        model().setInfo(info);
        QCOMPARE(model().index(2, 0).data(Qt::ForegroundRole).value<QColor>(), colour);
        QCOMPARE(model().index(7, 0).data(Qt::ForegroundRole).value<QColor>(), colour);
        QVERIFY(!model().index(0, 0).data(Qt::ForegroundRole).isValid());
        // The whole grid is announced.
        const QList<QVariant> last = changes.last();
        // Rows 0 to 16 and columns 0 to 1 are the full grid; a smaller range would leave a view
        // with stale cells.
        QCOMPARE(last.at(0).toModelIndex(), model().index(0, 0));
        QCOMPARE(last.at(1).toModelIndex(), model().index(16, 1));
        QCOMPARE(shown(2).toDouble(), actual - scheduled);
    }

    void actualStockRecolours()
    {
        StockInfo info;
        info.setActualStock(2000);
        model().setInfo(info);
        // Only there to set the modified mark, so that the end of the test can show
        // setActualStock() taking it away.
        QVERIFY(edit(3, "5"));
        QVERIFY(model().isModified());
        // Drops the available stock from 2000 to 500, under the default minimum of 1000, so the
        // colour has to turn red without another setInfo().
        model().setActualStock(500);
        QCOMPARE(info.actualStock(), 500.0); // the presenter's record is the model's
        QCOMPARE(model().index(2, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(!model().isModified());
    }

    // A price is kept per stored unit at rate 1: the typed price is divided by the rate and by the
    // size of the shown unit in stored units. So 5 per kilogram at rate 2 is 5 / 2 / 1000 = 0.0025
    // per gram, and 12.5 at rate 0.8 is 15.625 / 1000 = 0.015625.
    void edits_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("kilogramsShown");
        QTest::addColumn<int>("row");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QVariant>("shownAfter");
        QTest::addColumn<bool>("modified");
        QTest::newRow("storage life truncated")
            << 1.0 << false << 9 << QVariant("12.7") << 12.0 << QVariant(12) << true;
        QTest::newRow("lead time truncated toward zero")
            << 1.0 << false << 10 << QVariant("-3.9") << -3.0 << QVariant(-3) << true;
        QTest::newRow("price at rate 2")
            << 2.0 << false << 4 << QVariant("5") << 2.5 << QVariant(5.0) << true;
        QTest::newRow("price at rate 2, kilograms shown, grams stored")
            << 2.0 << true << 4 << QVariant("5") << 0.0025 << QVariant(5.0) << true;
        QTest::newRow("price for calculations at rate 0.8, kilograms shown")
            << 0.8 << true << 6 << QVariant("12.5000") << 0.015625 << QVariant(12.5) << true;
        QTest::newRow("on order") << 1.0 << false << 3 << QVariant("250.5") << 250.5
                                  << QVariant(250.5) << true;
        QTest::newRow("minimum level")
            << 1.0 << false << 7 << QVariant(400.0) << 400.0 << QVariant(400.0) << true;
        QTest::newRow("weighing adjustment")
            << 1.0 << false << 12 << QVariant("2.5") << 2.5 << QVariant(2.5) << true;
        QTest::newRow("minimum use")
            << 1.0 << false << 13 << QVariant("0.5") << 0.5 << QVariant(0.5) << true;
        // Text that is no number counts as 0 and is accepted; the mark is set because 0 differs
        // from the default 1000.
        QTest::newRow("text in a numeric row")
            << 1.0 << false << 7 << QVariant("lots") << 0.0 << QVariant(0.0) << true;
        QTest::newRow("the minimum level it shows")
            << 1.0 << false << 7 << QVariant("1000.0000") << 1000.0 << QVariant(1000.0) << false;
        // The fraction is cut before the comparison: 350.4 becomes 350, which is what the record
        // already holds, so nothing is modified.
        QTest::newRow("the storage life it shows")
            << 1.0 << false << 9 << QVariant("350.4") << 350.0 << QVariant(350) << false;
    }

    void edits()
    {
        QFETCH(double, rate);
        QFETCH(bool, kilogramsShown);
        QFETCH(int, row);
        QFETCH(QVariant, typed);
        QFETCH(double, stored);
        QFETCH(QVariant, shownAfter);
        QFETCH(bool, modified);
        if (kilogramsShown)
            QVERIFY(useGramsStoredKilogramsShown());
        Singleton<Currency>::instance()->setExchangeRate(rate);
        StockInfo info;
        model().setInfo(info);
        // Created after setInfo(), so that the count holds signals of the edit alone.
        QSignalSpy changed(&model(), &StockDataModel::modified);

        QVERIFY(edit(row, typed));
        // Indexed by grid row, so a row number picks its stored value. The zeros only fill the
        // places of rows 2, 8 and 11, and the list ends at row 13; a new data row has to name a
        // row with a real entry.
        const double values[] = { info.actualStock(),
                                  info.scheduledForUse(),
                                  0,
                                  info.onOrder(),
                                  info.priceLastPurchase(),
                                  info.averagePrice(),
                                  info.priceForCalculations(),
                                  info.minimumStockLevel(),
                                  0,
                                  double(info.storageLife()),
                                  double(info.leadTime()),
                                  0,
                                  info.weighingAdjustment(),
                                  info.minimumStockUse() };
        QCOMPARE(values[row], stored);
        QCOMPARE(shown(row), shownAfter);
        QCOMPARE(model().isModified(), modified);
        // The presenter stores on this signal.
        QCOMPARE(changed.count(), modified ? 1 : 0);

        // The price shown now is typed again: nothing changes.
        if (row == 4) {
            // Clears the mark but keeps the price, so a mark found afterwards can only come from
            // the second edit.
            model().setInfo(info);
            QVERIFY(edit(row, shown(row)));
            QCOMPARE(info.priceLastPurchase(), stored);
            QVERIFY(!model().isModified());
        }
    }

    // A typed price shows again as typed at any rate and any pair of units.
    void typedPriceShowsAgain_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("displayed");
        QTest::newRow("grams shown as kilograms") << "g"
                                                  << "kg";
        QTest::newRow("kilograms shown as grams") << "kg"
                                                  << "g";
        // A pound of 453.59237 grams gives quotients with no exact binary form, so this row puts
        // rounding to the test.
        QTest::newRow("grams shown as pounds") << "g"
                                               << "lb";
        QTest::newRow("one unit") << "g"
                                  << "g";
    }

    void typedPriceShowsAgain()
    {
        QFETCH(QString, stored);
        QFETCH(QString, displayed);
        MeasureUnits *units = Singleton<MeasureUnits>::instance();
        units->clear();
        units->addUnit("g", "grams", 1.0, "weight");
        units->addUnit("kg", "kilograms", 1000.0, "weight");
        units->addUnit("lb", "pounds", 453.59237, "weight");
        QVERIFY(units->setStoredUnit(stored));
        QVERIFY(units->setDisplayedUnit(displayed));
        for (double rate : { 2.0, 0.8, 1.37, 0.0913 }) {
            Singleton<Currency>::instance()->setExchangeRate(rate);
            for (double typed : { 5.0, 12.34, 0.07, 1999.99 }) {
                model().setInfo(StockInfo());
                // At rate 0.8 with grams shown as kilograms, 12.34 is stored as 12.34 / 0.8 / 1000
                // = 0.015425 and has to come back as 0.015425 * 1000 * 0.8 = 12.34.
                QVERIFY(edit(6, QString::number(typed, 'f', 4)));
                QCOMPARE(shown(6).toDouble(), typed);
                QVERIFY(edit(6, shown(6)));
                QVERIFY(edit(6, QString::number(typed, 'f', 4)));
                // Passes the model its own record, which keeps the price and resets the mark; any
                // drift in the last edit would set it again.
                model().setInfo(model().info());
                QVERIFY(edit(6, QString::number(typed, 'f', 4)));
                QVERIFY2(!model().isModified(), qPrintable(QString::number(typed)));
            }
        }
    }

    void packingSizesAreText()
    {
        // The sizes are kept as the text typed, not read as a number, and the tooltip follows the
        // edit.
        QVERIFY(edit(8, "1,2,5"));
        QCOMPARE(model().info().packingSizes(), QString("1,2,5"));
        QCOMPARE(model().index(8, 0).data(Qt::ToolTipRole).toString(), QString("1,2,5"));
        QVERIFY(model().isModified());
        model().setInfo(model().info());
        QVERIFY(edit(8, "1,2,5"));
        QVERIFY(!model().isModified());
    }

    // The computed, kept and material rows and the unit column take no edit
    // and keep the modified mark as it was.
    void refusedEdits_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        for (int row : { 0, 1, 2, 5, 11, 14, 15, 16 })
            QTest::addRow("row %d", row) << row << 0;
        // Rows 3 and 8 take edits in the amount column, so a refusal here is due to the unit
        // column alone.
        QTest::newRow("unit of row 3") << 3 << 1;
        QTest::newRow("unit of row 8") << 8 << 1;
    }

    void refusedEdits()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        StockInfo info;
        info.setSoluteRecord("ROSE");
        model().setInfo(info);
        const QVariant before = shown(row, column);
        QSignalSpy changed(&model(), &StockDataModel::modified);
        QVERIFY(!edit(row, "7", column));
        QCOMPARE(shown(row, column), before);
        QVERIFY(!model().isModified());
        QVERIFY(!model().setData(model().index(3, 0), "7", Qt::DisplayRole));
        QVERIFY(!model().setData(QModelIndex(), "7"));
        // A colour is accepted with true but is no edit of the record, so no modified signal may
        // follow.
        QVERIFY(model().setData(model().index(3, 0), QColor(Qt::red), Qt::ForegroundRole));
        QCOMPARE(changed.count(), 0);
    }

    void clearGivesDefaults()
    {
        StockInfo info;
        info.setOnOrder(40);
        model().setInfo(info);
        QVERIFY(edit(7, "300"));
        // Must give the model another record rather than blank the current one, which the caller
        // still holds: its 40 on order and the edited 300 have to survive.
        model().clear();
        QVERIFY(!model().isModified());
        QCOMPARE(shown(3).toDouble(), 0.0);
        QCOMPARE(shown(7).toDouble(), 1000.0);
        // The record handed in keeps its values.
        QCOMPARE(info.onOrder(), 40.0);
        QCOMPARE(info.minimumStockLevel(), 300.0);
    }

    void setUnits()
    {
        QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
        model().setUnits("kg", "kilograms");
        // One signal covers the unit column for rows 0 to 13; rows 14 to 16 show no weight unit
        // and are left out.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toModelIndex(), model().index(0, 1));
        QCOMPARE(changes.at(0).at(1).toModelIndex(), model().index(13, 1));
        QCOMPARE(shown(0, 1).toString(), QString("kilograms"));
        QCOMPARE(shown(6, 1).toString(), QString("/kg"));
        QCOMPARE(shown(13, 1).toString(), QString("kilograms"));
        QCOMPARE(shown(8, 1).toString(), QString("kg"));
    }
};

BRELVIK_TEST_CORE_MAIN(TestStockDataModel)
#include "tst_stockdatamodel.moc"
