/*
 * Tests the table model over a material's movements and the proxy that sorts them. Appending
 * recomputes the running balances, loading takes them as they are, and an edit in a cell changes a
 * movement, adds a note to its reference and recomputes the rows where an amount changed. The
 * model shares its movements with the list it was given, which several tests use to see edits from
 * outside. Each test starts with a fresh model from init, and most fill it with the same three
 * movements.
 */
#include "CoreTestMain.h"
#include "Factory.h"
#include "Singleton.h"
#include "StockInOutModel.h"
#include "StockInOutProxyModel.h"
#include "TestedModel.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

QDateTime day(int d, int hour = 10)
{
    return QDateTime(QDate(2024, 3, d), QTime(hour, 0));
}

// Price and balance go in as 0, so a balance seen after appending was worked out by the model. The
// Id is the same for each movement.
StockInOut movement(int d, double in, double out, double waste, const QString &reference = {})
{
    return StockInOut(7, day(d), in, out, 0.0, waste, 0.0, reference);
}

// The note a correction appends, for the label; the time is the edit's.
QString noteFor(const QString &label)
{
    // The clock is read when the expected text is built, so this is called right after the edit it
    // describes. The date follows the default locale, as the note does.
    const QDateTime now = QDateTime::currentDateTime();
    return QStringLiteral(" (%1@%2/%3)")
        .arg(QLocale().toString(now.date(), QLocale::ShortFormat),
             now.time().toString(QStringLiteral("hh:mm")), label);
}

} // namespace

class TestStockInOutModel : public QObject
{
    Q_OBJECT

    TestedModel<StockInOutModel> m_model;

    StockInOutModel &model() { return *m_model; }
    // Reads the balances from the movements themselves, not from the cells, so rounding to two
    // decimals cannot hide a difference.
    QList<double> balances() const
    {
        QList<double> result;
        for (const StockInOut &m : m_model->movements())
            result << m.balance();
        return result;
    }
    // Goes through setData as a view's editor would; the result tells whether the model took the
    // value.
    bool edit(int row, int column, const QVariant &value)
    {
        return m_model->setData(m_model->index(row, column), value, Qt::EditRole);
    }
    QString text(int row, int column) const
    {
        return m_model->index(row, column).data().toString();
    }

    // 100 in; 30 out with 5 waste; 20 in.
    void fillThree()
    {
        model().addMovements({ movement(1, 100, 0, 0, "PO 12"), movement(2, 0, 30, 5, "W/S 4"),
                               movement(3, 20, 0, 0) });
    }

private slots:
    void init()
    {
        // A new model for each test keeps the modified mark and the rows of one test out of the
        // next.
        m_model.renew();
    }

    void cleanup()
    {
        m_model.clear();
    }

    void createdByName()
    {
        QVERIFY(madeByName<StockInOutModel>("StockInOutModel"));
        QVERIFY(madeByName<StockInOutProxyModel>("StockInOutProxyModel"));
    }

    void cellsAndHeaders()
    {
        model().addMovement(StockInOut(7, QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)), 10, 0, 2.5,
                                       0, 0, "PO 123, part 2"));
        QCOMPARE(model().columnCount(), 7);
        const QStringList headers
            = { "Date", "In", "Out", "Price", "Waste", "Balance", "Reference" };
        // The reference cell stops at the first comma, "PO 123, part 2" becoming "PO 123"; the
        // tooltip below keeps all of it. The balance was passed as 0 and shows 10.00 because
        // appending computed it.
        const QStringList cells = { "05-03-2021", "10.00", "", "2.50", "", "10.00", "PO 123" };
        for (int c = 0; c < 7; ++c) {
            QCOMPARE(model().headerData(c, Qt::Horizontal).toString(), headers.at(c));
            QCOMPARE(text(0, c), cells.at(c));
            QCOMPARE(model().index(0, c).data(Qt::EditRole).toString(), cells.at(c));
            const int align = model().index(0, c).data(Qt::TextAlignmentRole).toInt();
            // The role's value may carry vertical flags as well, so just the horizontal part is
            // compared.
            QCOMPARE(align & Qt::AlignHorizontal_Mask,
                     int(c == 0 || c == 6 ? Qt::AlignLeft : Qt::AlignRight));
            // The date is the one column that cannot be edited.
            QCOMPARE(bool(model().flags(model().index(0, c)) & Qt::ItemIsEditable), c != 0);
        }
        // For the date column the user role gives the full date and time, which the cell text
        // shortens to the day. For an amount it gives the cell's text.
        QCOMPARE(model().index(0, 0).data(Qt::UserRole).toDateTime(),
                 QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)));
        QCOMPARE(model().index(0, 1).data(Qt::UserRole).toString(), QString("10.00"));
        QCOMPARE(model().index(0, 6).data(Qt::ToolTipRole).toString(), QString("PO 123, part 2"));
        QCOMPARE(model().index(0, 0).data(Qt::ToolTipRole).toString(),
                 QLocale::system().toString(QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)),
                                            "ddd dd MMM yy @ hh:mm"));
        QVERIFY(!model().index(0, 2).data(Qt::ToolTipRole).isValid());
    }

    void appendingRecomputes()
    {
        QSignalSpy modified(&model(), &StockInOutModel::modified);
        fillThree();
        // Each balance is the one before plus in, less out and waste: 100, then 100 - 30 - 5 = 65,
        // then 65 + 20 = 85.
        QCOMPARE(balances(), QList<double>({ 100, 65, 85 }));
        QVERIFY(model().isModified());
        // Appending sets the modified mark without sending the signal; the signal belongs to edits
        // made in the cells.
        QCOMPARE(modified.size(), 0);
        QCOMPARE(model().lastBalance(), 85.0);
        QCOMPARE(model().previousBalance(), 65.0);
    }

    void loadingKeepsBalancesAndClearsTheMark()
    {
        fillThree();
        QList<StockInOut> loaded = { movement(1, 100, 0, 0), movement(2, 0, 10, 0) };
        // 90 contradicts the 100 that came in, so a recomputation while loading would be noticed.
        // The second movement keeps its 0 for the same reason.
        loaded[0].setBalance(90); // as the file has it
        QVERIFY(model().setMovements(loaded));
        QVERIFY(!model().isModified());
        QCOMPARE(model().rowCount(), 2);
        QCOMPARE(balances(), QList<double>({ 90, 0 }));
        QVERIFY(model().setMovements({}));
        QCOMPARE(model().rowCount(), 0);
    }

    void amountEdits_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<double>>("balances");
        QTest::addColumn<QString>("label");
        // The edits go to the middle row, and the row below must follow: 100 - 40 - 5 = 55, then
        // 55 + 20 = 75. With 10 put into In it is 100 + 10 - 30 - 5 = 75, then 95.
        QTest::newRow("out") << 2 << "40" << QList<double>({ 100, 55, 75 }) << "OUT";
        QTest::newRow("in") << 1 << "10" << QList<double>({ 100, 75, 95 }) << "In";
        QTest::newRow("waste") << 4 << "0" << QList<double>({ 100, 70, 90 }) << "WASTAGE";
        QTest::newRow("price, balances kept")
            << 3 << "2.75" << QList<double>({ 100, 65, 85 }) << "PRICE";
        // A stock check books the difference: 5 more waste on that row.
        QTest::newRow("balance counted lower")
            << 5 << "60" << QList<double>({ 100, 60, 80 }) << "Stock Check";
        // Counting more than the computed 65 is allowed too, and the last row moves up by the same
        // 5.5.
        QTest::newRow("balance counted higher")
            << 5 << "70.5" << QList<double>({ 100, 70.5, 90.5 }) << "Stock Check";
    }

    void amountEdits()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QList<double>, balances);
        QFETCH(QString, label);
        fillThree();
        QSignalSpy modified(&model(), &StockInOutModel::modified);
        QVERIFY(edit(1, column, typed));
        QCOMPARE(this->balances(), balances);
        QCOMPARE(model().movements().at(1).reference(), "W/S 4" + noteFor(label));
        // One edit sends one signal, even though it changes the balances of several rows and the
        // reference.
        QCOMPARE(modified.size(), 1);
        QVERIFY(model().isModified());
    }

    // The counted stock stays: later movements follow from it.
    void stockCheckSurvivesRecomputation()
    {
        fillThree();
        QVERIFY(edit(1, 5, "60"));
        StockInOut second = model().movements().at(1);
        // The count of 60 is 5 below the computed 65. The out amount stays 30 and the waste grows
        // from 5 to 10, so the books still add up.
        QCOMPARE(second.stockOut(), 30.0);
        QCOMPARE(second.waste(), 10.0);
        model().addMovement(movement(4, 0, 20, 0));
        QCOMPARE(balances(), QList<double>({ 100, 60, 80, 60 }));
        QVERIFY(edit(0, 1, "110"));
        // Raising the first purchase by 10 lifts every later balance by 10. The counted row gives
        // 110 - 30 - 10 = 70: the booked difference is kept, not the figure 60.
        QCOMPARE(balances(), QList<double>({ 110, 70, 90, 70 }));
        QCOMPARE(text(1, 5), QString("70.00"));
    }

    // Balances loaded from a file need not follow from the movements: the
    // counted balance is still what the row shows afterwards.
    void stockCheckOverLoadedBalances()
    {
        QList<StockInOut> loaded = { movement(1, 100, 0, 0), movement(2, 0, 30, 0) };
        loaded[0].setBalance(100);
        // The movements give 100 - 30 = 70, while the loaded balance says 50. Measured from 70, a
        // count of 75 books 5 in; measured from 50 it would book 25 and the row would end at 95.
        loaded[1].setBalance(50);
        model().setMovements(loaded);
        QVERIFY(edit(1, 5, "75"));
        QCOMPARE(balances(), QList<double>({ 100, 75 }));
        // The caller's list shares its data with the model, so the booked amounts can be read here
        // without asking the model.
        QCOMPARE(loaded[1].waste(), 0.0);
        QCOMPARE(loaded[1].stockIn(), 5.0);
    }

    void refusedEdits_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("typed");
        QTest::newRow("the out it shows") << 2 << QVariant("30.00");
        QTest::newRow("the same as a number") << 2 << QVariant(30);
        // A price of 0 is shown as an empty cell, so typing 0 there changes nothing and must not
        // add a note.
        QTest::newRow("the empty price as 0") << 3 << QVariant("0");
        QTest::newRow("not a number") << 1 << QVariant("ten");
        QTest::newRow("empty text") << 4 << QVariant("");
        QTest::newRow("date column") << 0 << QVariant("01-01-2024");
    }

    void refusedEdits()
    {
        QFETCH(int, column);
        QFETCH(QVariant, typed);
        fillThree();
        // Filling left the model modified. Handing it its own movements as a load clears the mark
        // and keeps the balances, so a later mark could come only from the edit.
        model().setMovements(model().movements());
        QSignalSpy modified(&model(), &StockInOutModel::modified);
        const QString before = text(1, column);
        QVERIFY(!edit(1, column, typed));
        QCOMPARE(text(1, column), before);
        QCOMPARE(model().movements().at(1).reference(), QString("W/S 4"));
        QCOMPARE(balances(), QList<double>({ 100, 65, 85 }));
        QVERIFY(!model().isModified());
        QCOMPARE(modified.size(), 0);
        // 40 would be accepted in the edit role, so it is the role that is refused here.
        QVERIFY(!model().setData(model().index(1, 2), "40", Qt::DisplayRole));
    }

    void referenceEdits_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("modified");
        QTest::newRow("changed") << "PO 12"
                                 << "PO 13"
                                 << "PO 13 (PO 12)" << true;
        // The old text is put in brackets even when it was empty, which leaves "()" behind.
        QTest::newRow("was empty") << ""
                                   << "PO 5"
                                   << "PO 5 ()" << true;
        QTest::newRow("blanks trimmed") << " PO 12 "
                                        << "  PO 13"
                                        << "PO 13 (PO 12)" << true;
        // After trimming, the text equals the old one: no brackets are added and the model stays
        // unmodified.
        QTest::newRow("the same") << "PO 12"
                                  << " PO 12 "
                                  << "PO 12" << false;
    }

    void referenceEdits()
    {
        QFETCH(QString, old);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, modified);
        model().setMovements({ movement(1, 100, 0, 0, old) });
        QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
        // Unlike an unchanged amount, an unchanged reference still returns true and still sends
        // one dataChanged, as the last check expects of all rows.
        QVERIFY(edit(0, 6, typed));
        QCOMPARE(model().movements().at(0).reference(), stored);
        QCOMPARE(model().isModified(), modified);
        QCOMPARE(changes.size(), 1);
    }

    void emptyJournal()
    {
        QCOMPARE(model().lastBalance(), 0.0);
        QCOMPARE(model().previousBalance(), 0.0);
        model().addMovement(movement(1, 40, 0, 0));
        QCOMPARE(model().lastBalance(), 40.0);
        // With a single movement there is no balance before it, so the previous one is 0 and not
        // 40.
        QCOMPARE(model().previousBalance(), 0.0);
        model().clear();
        QCOMPARE(model().rowCount(), 0);
        // Clearing an already empty model must be harmless.
        model().clear();
    }

    // The model edits the movements the presenter holds.
    void editsReachTheCallersMovements()
    {
        QList<StockInOut> held = { movement(1, 100, 0, 0) };
        model().setMovements(held);
        QVERIFY(edit(0, 1, "120"));
        QCOMPARE(held.at(0).stockIn(), 120.0);
        QCOMPARE(held.at(0).balance(), 120.0);
    }

    void proxyShowsOldestFirst()
    {
        StockInOutProxyModel proxy;
        // The tester watches the proxy's signals and structure through all the steps below and
        // reports a broken model rule as a test failure.
        QAbstractItemModelTester proxyTester(
            &proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(&model());
        // The rows are out of order on purpose. Two fall on day 2, the later one first, so the
        // time of day has to take part in the sort.
        model().setMovements({ movement(9, 5, 0, 0), movement(2, 100, 0, 0),
                               StockInOut(7, day(2, 8), 1, 0, 0, 0, 0, QString()),
                               movement(5, 0, 30, 0) });
        // The In column, top to bottom.
        const auto inColumn = [&proxy] {
            QStringList texts;
            for (int r = 0; r < proxy.rowCount(); ++r)
                texts << proxy.index(r, 1).data().toString();
            return texts;
        };
        QCOMPARE(inColumn(), QStringList({ "1.00", "100.00", "", "5.00" }));
        // Nobody calls sort again: a row appended to the source has to find its place at the top
        // by itself.
        model().addMovement(movement(1, 7, 0, 0));
        QCOMPARE(proxy.index(0, 1).data().toString(), QString("7.00"));

        // Other columns sort by their numbers, empty ones as 0.
        proxy.sort(1, Qt::AscendingOrder);
        // Sorted as text, "100.00" would come before "5.00"; the order shows that numbers are
        // compared.
        QCOMPARE(inColumn(), QStringList({ "", "1.00", "5.00", "7.00", "100.00" }));
    }

    void proxyOverAnotherModel()
    {
        QStandardItemModel other;
        for (const char *text : { "b", "c", "a" })
            other.appendRow(new QStandardItem(QString::fromLatin1(text)));
        StockInOutProxyModel proxy;
        // The expectation must be set before the call that warns, and QtTest fails the test if the
        // warning does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("StockInOutProxyModel::setSourceModel: error - "
                                                "sourceModel has wrong type!"));
        proxy.setSourceModel(&other);
        // A foreign source is still taken over after the warning, sorted by its first column as
        // plain text.
        QCOMPARE(proxy.sortColumn(), 0);
        QCOMPARE(proxy.index(0, 0).data().toString(), QString("a"));
        QCOMPARE(proxy.index(2, 0).data().toString(), QString("c"));
    }
};

BRELVIK_TEST_CORE_MAIN(TestStockInOutModel)
#include "tst_stockinoutmodel.moc"
