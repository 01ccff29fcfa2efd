/*
 * Checks the table model that lists an account's formulas and the filter proxy laid over it. One
 * fake store is installed as the global formulas service for the whole run and emptied before
 * every test. A test adds the local copies it needs, hands the model a JSON list and compares
 * texts, tool tips or row signals. The model gets its marks from that global service, so the test
 * that takes the store away has to put it back for those after it.
 */
#include "CoreTestMain.h"
#include "FakeFormulasStore.h"
#include "LogCapture.h"
#include "RemoteFormulasModel.h"
#include "RemoteFormulasProxyModel.h"
#include "ServicePointers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// A list entry as the account server sends it.
QJsonObject entry(const QString &name, const QString &code, const QString &stamp)
{
    // The date key ends with a space. JSON keys match exactly, so dateColumn has to remove and
    // insert it under this same spelling; without the space it would touch a different key.
    return QJsonObject { { "formulaId", "id-" + code },
                         { "formulaName", name },
                         { "formula_refID", code },
                         { "cdatetime ", stamp } };
}

// The tests run in UTC: a stamp is shown seven hours later.
const QString stamp = "2026-03-01T10:00:00";
// 10:00 plus seven hours is 17:00 on the same day. Local copies are dated in seconds around this
// moment, not around the raw stamp.
const QDateTime shifted(QDate(2026, 3, 1), QTime(17, 0));

// Reads the display texts from top to bottom through the abstract interface, so it serves the
// source model and the proxy alike. A model without rows gives an empty list.
QStringList column(const QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.index(row, column).data().toString());
    return texts;
}

} // namespace

class TestRemoteFormulasModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void marksAndToolTips_data();
    void marksAndToolTips();
    void dateColumn_data();
    void dateColumn();
    void outsideTheListAndOtherRoles();
    void setFormulasReplacesTheRows();
    void withoutAFormulaStore();
    void filter_data();
    void filter();
    void filterOverAnotherModel();

private:
    // Lent to the global service by address and still owned here, so cleanupTestCase has to take
    // the pointer back before this object goes.
    FakeFormulasStore m_store;
};

void TestRemoteFormulasModel::initTestCase()
{
    setFormulasService(&m_store);
}

void TestRemoteFormulasModel::init()
{
    // Qt Test calls this before each data row too. Without it the copy of RG-01 added by one row
    // would still be there for the next.
    m_store.clear();
}

void TestRemoteFormulasModel::cleanupTestCase()
{
    setFormulasService(nullptr);
}

// The limit is exact: a copy created at 17:00:00 counts as present, one from 16:59:59 as older.
// The recycle bin changes only the mark, to a single space, while the tool tip still tells the
// age.
void TestRemoteFormulasModel::marksAndToolTips_data()
{
    QTest::addColumn<QString>("local"); // "none", "hidden" or "live"
    QTest::addColumn<int>("createdOffset"); // seconds from the shifted date
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("toolTip");

    const QString name = "Rose Garden";
    QTest::newRow("no local copy") << "none" << 0 << "" << name;
    QTest::newRow("local copy newer") << "live" << 60 << "\u2713" << "Present in the local database";
    QTest::newRow("local copy created at the shifted date")
        << "live" << 0 << "\u2713" << "Present in the local database";
    QTest::newRow("local copy a second older") << "live" << -1 << "\u00b7" << "Local copy is older";
    QTest::newRow("older, in the recycle bin") << "hidden" << -3600 << " " << "Local copy is older";
    QTest::newRow("newer, in the recycle bin")
        << "hidden" << 3600 << " " << "Present in the local database";
}

void TestRemoteFormulasModel::marksAndToolTips()
{
    QFETCH(QString, local);
    QFETCH(int, createdOffset);
    QFETCH(QString, mark);
    QFETCH(QString, toolTip);

    if (local != "none")
        m_store.add("RG-01", shifted.addSecs(createdOffset), local == "hidden");
    RemoteFormulasModel model;
    model.setFormulas(QJsonArray { entry("Rose Garden", "RG-01", stamp) });

    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Rose Garden"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("RG-01"));
    QCOMPARE(model.index(0, 3).data().toString(), mark);
    QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Rose Garden"));
    // Column 0 keeps the name as its tool tip in every case; the other three tell how the local
    // copy compares, and fall back to the name when there is none.
    for (int column = 1; column < 4; ++column)
        QCOMPARE(model.index(0, column).data(Qt::ToolTipRole).toString(), toolTip);
}

void TestRemoteFormulasModel::dateColumn_data()
{
    QTest::addColumn<QJsonValue>("stamp");
    QTest::addColumn<QString>("shown");

    QTest::newRow("seven hours on")
        << QJsonValue(stamp) << shifted.toString(Qt::TextDate);
    // 20:30:15 plus seven hours passes midnight, so day, month and year all change: 03:30:15 on 1
    // January 2027.
    QTest::newRow("into the next year")
        << QJsonValue("2026-12-31T20:30:15") << QString("Fri Jan 1 03:30:15 2027");
    QTest::newRow("not a date") << QJsonValue("yesterday") << QString();
    QTest::newRow("a number") << QJsonValue(20260301) << QString();
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QString();
}

void TestRemoteFormulasModel::dateColumn()
{
    QFETCH(QJsonValue, stamp);
    QFETCH(QString, shown);

    // The stamp is taken out first, so the "missing" row has no such key at all instead of an
    // empty text under it.
    QJsonObject formula = entry("Amber", "AM-1", QString());
    formula.remove("cdatetime ");
    if (!stamp.isUndefined())
        formula.insert("cdatetime ", stamp);
    // A copy from 2000 is older than every real date used here. A check mark in the rows without a
    // date therefore comes from the missing date, not from a newer copy.
    m_store.add("AM-1", QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    RemoteFormulasModel model;
    model.setFormulas(QJsonArray { formula });
    QCOMPARE(model.index(0, 2).data().toString(), shown);
    // Without a date a local copy cannot be older: it counts as present.
    if (shown.isEmpty())
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("\u2713"));
}

void TestRemoteFormulasModel::outsideTheListAndOtherRoles()
{
    RemoteFormulasModel model;
    model.setFormulas(QJsonArray { entry("Rose", "R", stamp) });
    QVERIFY(!model.data(QModelIndex()).isValid());
    QVERIFY(!model.index(1, 0).isValid());
    QVERIFY(!model.index(0, 0).data(Qt::EditRole).isValid());
    QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().contains("Rose"));
    // The table is flat: a valid index has no children, which keeps views from looking for rows
    // below a row.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.formulaAt(0).value("formulaName").toString(), QStringLiteral("Rose"));
    QCOMPARE(model.formulaAt(1), QJsonObject());
    QCOMPARE(model.formulaAt(-1), QJsonObject());
}

void TestRemoteFormulasModel::setFormulasReplacesTheRows()
{
    RemoteFormulasModel model;
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    model.setFormulas(QJsonArray {});
    // Empty onto empty must emit neither signal, as there is no row range to announce.
    QCOMPARE(removed.size() + inserted.size(), 0);

    model.setFormulas(QJsonArray { entry("A", "1", stamp), entry("B", "2", stamp), entry("C", "3", stamp) });
    QCOMPARE(inserted.size(), 1);
    // The arguments are parent, first and last row, so three new rows are announced once as 0 to
    // 2.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
    QCOMPARE(removed.size(), 0);

    model.setFormulas(QJsonArray { entry("D", "4", stamp), entry("E", "5", stamp) });
    QCOMPARE(removed.size(), 1);
    // The three old rows leave as one block ending at row 2, although only two rows replace them.
    QCOMPARE(removed.at(0).at(2).toInt(), 2);
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(column(model, 0), (QStringList { "D", "E" }));

    // An empty list clears the table and inserts nothing.
    model.setFormulas(QJsonArray {});
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(removed.size(), 2);
    QCOMPARE(removed.at(1).at(2).toInt(), 1);
    QCOMPARE(inserted.size(), 2);
}

void TestRemoteFormulasModel::withoutAFormulaStore()
{
    setFormulasService(nullptr);
    LogCapture log;
    RemoteFormulasModel model;
    model.setFormulas(QJsonArray { entry("Rose", "R", stamp) });
    QCOMPARE(model.index(0, 3).data().toString(), QString());
    QCOMPARE(model.index(0, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("Rose"));
    // init() only empties the store and does not install it again, so without this line filter()
    // would find no local copy and no mark.
    setFormulasService(&m_store);
}

void TestRemoteFormulasModel::filter_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("empty keeps all") << "" << QStringList { "Rose Garden", "Amber Night", "Citrus" };
    QTest::newRow("name, any case") << "rOSE" << QStringList { "Rose Garden" };
    QTest::newRow("code") << "an-0" << QStringList { "Amber Night" };
    // The second entry's 01:00 becomes 08:00 on the same 15 July 2025, so the date column is the
    // only place where this text and the year below can match.
    QTest::newRow("only the date text") << "Jul 15" << QStringList { "Amber Night" };
    QTest::newRow("year of the date") << "2025" << QStringList { "Amber Night" };
    QTest::newRow("regular expression") << "^c|garden$" << QStringList { "Rose Garden", "Citrus" };
    QTest::newRow("invalid expression hides all") << "(rose" << QStringList();
    QTest::newRow("the mark is not searched") << "\u2713" << QStringList();
}

void TestRemoteFormulasModel::filter()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, shown);

    m_store.add("C-3", QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    RemoteFormulasModel model;
    model.setFormulas(QJsonArray { entry("Rose Garden", "RG-01", stamp),
                                   entry("Amber Night", "AN-02", "2025-07-15T01:00:00"),
                                   entry("Citrus", "C-3", "not a date") });
    // Makes sure a check mark is really in the table; otherwise the row that searches for the mark
    // would pass with nothing to find.
    QCOMPARE(model.index(2, 3).data().toString(), QStringLiteral("\u2713"));
    RemoteFormulasProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterRegExp(pattern);
    QCOMPARE(column(proxy, 0), shown);
}

void TestRemoteFormulasModel::filterOverAnotherModel()
{
    LogCapture log;
    QStandardItemModel other;
    other.appendRow(new QStandardItem("Rose"));
    other.appendRow(new QStandardItem("Amber"));
    RemoteFormulasProxyModel proxy;
    proxy.setSourceModel(&other);
    // Over a model of another type the proxy logs one message and then filters like a plain
    // QSortFilterProxyModel, without the search across columns that ignores case.
    QCOMPARE(log.containing("RemoteFormulasProxyModel::setSourceModel").size(), 1);
    proxy.setFilterRegExp("amb");
    QCOMPARE(proxy.rowCount(), 0); // the plain proxy is case-sensitive
    proxy.setFilterRegExp("Amb");
    QCOMPARE(column(proxy, 0), QStringList { "Amber" });
}

// The moc output is included after this because the Q_OBJECT class is declared in a source file;
// without it the class would have no meta object to link.
BRELVIK_TEST_CORE_MAIN(TestRemoteFormulasModel)
#include "tst_remoteformulasmodel.moc"
