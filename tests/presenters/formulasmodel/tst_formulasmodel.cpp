/*
 * Checks a four-column table model of formulas through its signals, roles, look-ups and filter
 * flags. Loading a list takes one of two paths: the same Ids in the same order refresh the rows in
 * place, and any other list removes the old rows and inserts the new ones, which decides whether a
 * view keeps its selection. The search flags belong to row numbers rather than entries and change
 * without a signal. The tests share no model, only the default locale, which is set anew before
 * each of them.
 */
#include "Factory.h"
#include "FormulasModel.h"
#include "Singleton.h"
#include "TestEnvironment.h"

#include <QItemSelectionModel>
#include <QLocale>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

// The code is "C" followed by the Id, so entry 3 can be looked up as "C3". The tests of the date
// column pass their own date or set it afterwards.
Formular entry(qint64 id, const QString &name, bool hidden = false,
               const QDate &created = QDate(2021, 1, 5))
{
    return Formular(name, QStringLiteral("C%1").arg(id), QStringLiteral("memo %1").arg(id), 1.5,
                    QDateTime(created, QTime(10, 30)), 3, id, 0, hidden);
}

// Another prefix gives the same Ids other names, which shows that a refresh really took over the
// new contents.
QList<Formular> entries(const QList<qint64> &ids, const QString &prefix = QStringLiteral("F"))
{
    QList<Formular> list;
    for (qint64 id : ids)
        list << entry(id, prefix + QString::number(id));
    return list;
}

// Every structural and data signal of a model, as one readable line each, in
// the order they were emitted.
class SignalLog : public QObject
{
public:
    // The connections go to lambdas, so the class needs no Q_OBJECT. The range helper is a local
    // of the constructor and therefore has to be captured by value. With this as context the
    // connections end with the log.
    explicit SignalLog(QAbstractItemModel *model)
    {
        const auto range = [](const char *what, int first, int last) {
            return QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last);
        };
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [=](const QModelIndex &, int f, int l) { lines << range("aboutToRemove", f, l); });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [=](const QModelIndex &, int f, int l) { lines << range("removed", f, l); });
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [=](const QModelIndex &, int f, int l) { lines << range("aboutToInsert", f, l); });
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [=](const QModelIndex &, int f, int l) { lines << range("inserted", f, l); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [=](const QModelIndex &tl, const QModelIndex &br, const QVector<int> &roles) {
                    // Only the number of roles is logged. "roles 0" stands for an empty list,
                    // which in Qt means that any role may have changed.
                    lines << QStringLiteral("changed %1,%2-%3,%4 roles %5")
                                 .arg(tl.row())
                                 .arg(tl.column())
                                 .arg(br.row())
                                 .arg(br.column())
                                 .arg(roles.size());
                });
        // These signals appear in none of the expected lists; they are logged so that a model
        // which starts to emit one of them fails the comparison.
        connect(model, &QAbstractItemModel::modelReset, this, [=] { lines << "reset"; });
        connect(model, &QAbstractItemModel::layoutChanged, this, [=] { lines << "layout"; });
        connect(model, &QAbstractItemModel::headerDataChanged, this, [=] { lines << "header"; });
        connect(model, &QAbstractItemModel::columnsInserted, this, [=] { lines << "columns"; });
    }
    QStringList lines;
};

// The caller gives the number of rows. A row beyond the model has an invalid index and reads as
// false, so a wrong number would not show as an error.
QList<bool> searchHidden(const FormulasModel &model, int rows, int column = 0)
{
    QList<bool> flags;
    for (int row = 0; row < rows; ++row)
        flags << model.index(row, column).data(FormulasModel::SearchHiddenRole).toBool();
    return flags;
}

QStringList names(const FormulasModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row, 0).data().toString();
    return list;
}

} // namespace

class TestFormulasModel : public QObject
{
    Q_OBJECT

private slots:
    // The expected dates are written in the US order, and one test switches the default locale to
    // German. Setting it before each test and data row keeps them independent of the machine and
    // of each other.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each row gives the Ids before and after, and the exact signals in between. A replacement
    // covers the whole old range and then the whole new one, even if a single entry differs. Where
    // either side is empty its pair of signals is missing, since Qt has no range for zero rows.
    void setFormulas_data()
    {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<QStringList>("signalLines");

        const QStringList none;
        QTest::newRow("empty to empty") << QList<qint64>() << QList<qint64>() << none;
        QTest::newRow("empty to three")
            << QList<qint64>() << QList<qint64> { 1, 2, 3 }
            << QStringList { "aboutToInsert 0-2", "inserted 0-2" };
        QTest::newRow("three to empty only removes")
            << QList<qint64> { 1, 2, 3 } << QList<qint64>()
            << QStringList { "aboutToRemove 0-2", "removed 0-2" };
        // Rows 0 to 2 and columns 0 to 3 are reported in one signal, so a view repaints all the
        // cells but keeps its rows.
        QTest::newRow("same Ids refresh in place")
            << QList<qint64> { 1, 2, 3 } << QList<qint64> { 1, 2, 3 }
            << QStringList { "changed 0,0-2,3 roles 0" };
        QTest::newRow("same Ids in another order")
            << QList<qint64> { 1, 2, 3 } << QList<qint64> { 1, 3, 2 }
            << QStringList { "aboutToRemove 0-2", "removed 0-2", "aboutToInsert 0-2",
                             "inserted 0-2" };
        QTest::newRow("one entry more")
            << QList<qint64> { 1, 2, 3 } << QList<qint64> { 1, 2, 3, 4 }
            << QStringList { "aboutToRemove 0-2", "removed 0-2", "aboutToInsert 0-3",
                             "inserted 0-3" };
        QTest::newRow("one entry less")
            << QList<qint64> { 1, 2, 3 } << QList<qint64> { 1, 2 }
            << QStringList { "aboutToRemove 0-2", "removed 0-2", "aboutToInsert 0-1",
                             "inserted 0-1" };
        // Ids that agree in their low 32 bits are still other entries.
        QTest::newRow("64-bit Ids differ")
            << QList<qint64> { 1, 2 } << QList<qint64> { 1, 2 + (qint64(1) << 32) }
            << QStringList { "aboutToRemove 0-1", "removed 0-1", "aboutToInsert 0-1",
                             "inserted 0-1" };
    }

    void setFormulas()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, after);
        QFETCH(QStringList, signalLines);

        FormulasModel model;
        model.setFormulas(entries(before));
        // Connected after the first load, so that only the second call is logged.
        SignalLog log(&model);
        model.setFormulas(entries(after, QStringLiteral("New ")));
        QCOMPARE(log.lines, signalLines);
        QCOMPARE(model.rowCount(), after.size());
        // The names are built from the full 64-bit Id: the last data row expects "New 4294967298",
        // which is 2 + 2^32, and not "New 2".
        QStringList expected;
        for (qint64 id : after)
            expected << QStringLiteral("New %1").arg(id);
        QCOMPARE(names(model), expected);
    }

    void refreshKeepsSelection()
    {
        FormulasModel model;
        model.setFormulas(entries({ 1, 2, 3 }));
        QTableView view;
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setModel(&model);
        // Makes row 1 the current one and selects its four cells, which selectedRows() counts as
        // one row.
        view.selectRow(1);
        QItemSelectionModel &selection = *view.selectionModel();
        QCOMPARE(selection.currentIndex().row(), 1);

        QList<Formular> renamed = entries({ 1, 2, 3 }, QStringLiteral("Renamed "));
        renamed[1].Rating = 7;
        // The Ids and their order are unchanged, so the model emits only dataChanged and the
        // selection stays. Removing and inserting the rows would have cleared it.
        model.setFormulas(renamed);
        QCOMPARE(selection.currentIndex().row(), 1);
        QVERIFY(selection.isRowSelected(1, QModelIndex()));
        QCOMPARE(selection.selectedRows().size(), 1);
        QCOMPARE(model.index(1, 0).data().toString(), QString("Renamed 2"));
        QCOMPARE(model.index(1, 3).data().toInt(), 7);

        // A reordered list is a new list: the selection does not survive it.
        model.setFormulas(entries({ 3, 2, 1 }));
        QVERIFY(!selection.hasSelection());
    }

    // The entry roles are answered in each of the four columns, so a caller can take the Id, the
    // hidden state or the rating from whichever cell it has at hand.
    void roles()
    {
        FormulasModel model;
        // This is 1099511627781; cut to 32 bits it would read as 5, so the checks of the Id and of
        // the code built from it would fail.
        const qint64 bigId = (qint64(1) << 40) + 5;
        Formular deleted = entry(bigId, "Chypre", true, QDate(2020, 11, 23));
        deleted.Rating = 4;
        model.setFormulas({ deleted });

        const QModelIndex name = model.index(0, 0);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(name.data().toString(), QString("Chypre"));
        QCOMPARE(model.index(0, 1).data().toString(), QString::number(bigId).prepend('C'));
        QCOMPARE(model.index(0, 2).data().toString(), QString("11/23/20"));
        // The rating stays a number instead of text, so a proxy sorting on it places 10 after 9.
        QCOMPARE(model.index(0, 3).data().userType(), int(QMetaType::Int));
        QCOMPARE(model.index(0, 3).data().toInt(), 4);
        for (int column = 0; column < 4; ++column) {
            const QModelIndex index = model.index(0, column);
            QCOMPARE(index.data(Qt::UserRole).userType(), int(QMetaType::LongLong));
            QCOMPARE(index.data(Qt::UserRole).toLongLong(), bigId);
            QCOMPARE(index.data(FormulasModel::HiddenRole).toBool(), true);
            QCOMPARE(index.data(FormulasModel::RatingRole).toInt(), 4);
            // EditRole has no value of its own here: a caller has to ask for the display text, and
            // an editor would find nothing to start from.
            QVERIFY(!index.data(Qt::EditRole).isValid());
            QVERIFY(!index.data(Qt::ToolTipRole).isValid());
            QCOMPARE(model.flags(index), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        }
        QVERIFY(!model.index(1, 0).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());
        // An invalid index gets ItemIsEnabled, not an empty set of flags.
        QCOMPARE(model.flags(QModelIndex()), Qt::ItemFlags(Qt::ItemIsEnabled));
    }

    // The US short format is M/d/yy and by itself gives 1/5/21. The column pads the month and the
    // day to two digits each, so the same date reads 01/05/21; parts that already have two digits
    // must stay as they are.
    void dateText_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("one-digit month and day") << QDate(2021, 1, 5) << "01/05/21";
        QTest::newRow("one-digit day") << QDate(2021, 12, 5) << "12/05/21";
        QTest::newRow("one-digit month") << QDate(2021, 1, 15) << "01/15/21";
        QTest::newRow("two digits each") << QDate(2021, 12, 15) << "12/15/21";
        QTest::newRow("no date") << QDate() << "";
    }

    void dateText()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        FormulasModel model;
        Formular f = entry(1, "Fougère");
        // The time is close to midnight, so a conversion that shifts it could show the next day.
        // An invalid date leaves the entry with an invalid QDateTime, and its text must be empty.
        f.Created = date.isValid() ? QDateTime(date, QTime(23, 59)) : QDateTime();
        model.setFormulas({ f });
        QCOMPARE(model.index(0, 2).data().toString(), text);
        // createdText() takes a row number and must agree with what column 2 displays.
        QCOMPARE(model.createdText(0), text);
    }

    // Column 2 follows a later change of the entry's date and of the default
    // locale, whatever it showed before.
    void dateTextFollowsChanges()
    {
        FormulasModel model;
        model.setFormulas({ entry(1, "Ambre", false, QDate(2021, 1, 5)) });
        QCOMPARE(model.index(0, 2).data().toString(), QString("01/05/21"));
        // The date is written through the returned reference and the model is not told. A text
        // kept from the first read would still be 01/05/21.
        model.formularById(1).Created = QDateTime(QDate(2022, 3, 9), QTime(8, 0));
        QCOMPARE(model.index(0, 2).data().toString(), QString("03/09/22"));
        // Changed while the model already exists, so the format has to be looked up at each read.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(model.index(0, 2).data().toString(),
                 QLocale().toString(QDate(2022, 3, 9), QLocale::ShortFormat));
        // A second check that does not rely on QLocale giving the same answer twice: day before
        // month, separated by a dot.
        QVERIFY(model.index(0, 2).data().toString().contains("09.03"));
    }

    void showOnly()
    {
        FormulasModel model;
        const QList<Formular> five = entries({ 1, 2, 3, 4, 5 });
        model.setFormulas(five);
        // Connected after the first load. Since the flags change silently, whoever filters by them
        // has to be refreshed separately after showOnly() or showAll().
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // The entries listed have the Ids 2 and 4, so rows 1 and 3 stay visible and rows 0, 2 and
        // 4 are flagged. The result is the number of matches.
        QCOMPARE(model.showOnly({ five[1], five[3] }), 2);
        QCOMPARE(searchHidden(model, 5), (QList<bool> { true, false, true, false, true }));
        // The flags live on column 0 only.
        QCOMPARE(searchHidden(model, 5, 1), (QList<bool> { false, false, false, false, false }));

        // A listed entry counts every time it is listed; an unknown one never.
        QCOMPARE(model.showOnly({ five[1], five[1], five[3], entry(99, "Elsewhere") }), 3);
        // An empty list means that nothing matched, so all rows are flagged; removing the filter
        // is the task of showAll().
        QCOMPARE(model.showOnly({}), 0);
        QCOMPARE(searchHidden(model, 5), (QList<bool> { true, true, true, true, true }));
        QCOMPARE(model.showOnly({ five[1], five[3] }), 2);

        // A longer list keeps the flags on the same row numbers.
        model.setFormulas(entries({ 10, 11, 12, 13, 14, 15, 16 }));
        QCOMPARE(searchHidden(model, 7),
                 (QList<bool> { true, false, true, false, true, false, false }));
        // So does a refresh in place.
        model.setFormulas(entries({ 10, 11, 12, 13, 14, 15, 16 }, "Again "));
        QCOMPARE(searchHidden(model, 7),
                 (QList<bool> { true, false, true, false, true, false, false }));

        model.showAll();
        QCOMPARE(searchHidden(model, 7), QVector<bool>(7, false).toList());
        QCOMPARE(changed.count(), 1); // the refresh only; the flags emit nothing
    }

    // Two of the five entries are hidden, so the normal mode counts 3 and the recycle bin mode 2.
    void visibleCount()
    {
        FormulasModel model;
        QList<Formular> list = entries({ 1, 2, 3, 4, 5 });
        list[0].Hidden = true;
        list[3].Hidden = true;
        model.setFormulas(list);
        // The search leaves only rows 0 and 1 visible. If the count respected it, the results
        // would be 1 and 1, so 3 and 2 show that it goes by the Hidden state alone.
        model.showOnly({ list[0], list[1] });

        QSignalSpy anything(&model, &QAbstractItemModel::dataChanged);
        QCOMPARE(model.isRecycleBinMode(), false);
        QCOMPARE(model.visibleCount(), 3);
        model.setRecycleBinMode(true);
        QCOMPARE(model.isRecycleBinMode(), true);
        QCOMPARE(model.visibleCount(), 2);
        model.setRecycleBinMode(false);
        QCOMPARE(model.visibleCount(), 3);
        // Switching the mode emits no dataChanged.
        QCOMPARE(anything.count(), 0);
    }

    void lookUps()
    {
        FormulasModel model;
        // This is 8589934594, whose low 32 bits are 2. Looking up Id 2 must therefore give -1 and
        // not this row.
        const qint64 bigId = (qint64(1) << 33) + 2;
        model.setFormulas({ entry(1, "Cologne"), entry(bigId, "Oriental"), entry(3, "Cologne") });
        // Both look-ups hand out references into the list, so the two entries now share a code.
        // The first row wins below, which the Id has to show because the names are equal as well.
        model.formularByCode("C3").Code = "SAME";
        model.formularById(1).Code = "SAME";

        QCOMPARE(model.rowOfId(bigId), 1);
        QCOMPARE(model.rowOfId(2), -1);
        QCOMPARE(model.rowOfId(3), 2);
        QCOMPARE(qint64(model.formularById(bigId).Id), bigId);
        QCOMPARE(QString(model.formularByCode("SAME").Name), QString("Cologne"));
        QCOMPARE(qint64(model.formularByCode("SAME").Id), qint64(1));
        // Any column of a row leads to its entry, here column 3 of row 1.
        QCOMPARE(QString(model.formular(model.index(1, 3)).Name), QString("Oriental"));

        // A write through a found entry reaches the row; refreshFormular
        // repaints exactly that row.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        Formular &found = model.formularById(bigId);
        found.Name = "Oriental II";
        model.refreshFormular(found);
        QCOMPARE(model.index(1, 0).data().toString(), QString("Oriental II"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 3));
        // No row has the Id 77, so there is nothing to repaint and the count stays at 1.
        model.refreshFormular(entry(77, "Unlisted"));
        QCOMPARE(changed.count(), 1);
    }

    // The number selects the look-up in the lambda of the test: by Id, by code, or by "c1" where
    // the list has "C1", since codes are compared with regard to case.
    void fallbackEntry_data()
    {
        QTest::addColumn<int>("miss");
        QTest::newRow("unknown Id") << 0;
        QTest::newRow("unknown code") << 1;
        QTest::newRow("code differing in case") << 2;
    }

    // Writing into what a miss hands out changes no row, and the next miss
    // hands out an empty entry again.
    void fallbackEntry()
    {
        QFETCH(int, miss);
        FormulasModel model;
        model.setFormulas(entries({ 1, 2 }));
        SignalLog log(&model);
        // The return type has to be written out. A deduced one would drop the reference, and the
        // writes below would go to a copy and prove nothing.
        const auto lookUp = [&]() -> Formular & {
            switch (miss) {
            case 0:
                return model.formularById(99);
            case 1:
                return model.formularByCode("NOPE");
            default:
                return model.formularByCode("c1");
            }
        };
        Formular &first = lookUp();
        QCOMPARE(QString(first.Name), QString());
        first.Name = "Written";
        // The Id of a real row, to show that a written fallback entry is not mistaken for that
        // row: its name and hidden state stay as they were.
        first.Id = 1;
        first.Hidden = true;
        QCOMPARE(names(model), (QStringList { "F1", "F2" }));
        QCOMPARE(model.index(0, 0).data(FormulasModel::HiddenRole).toBool(), false);

        Formular &second = lookUp();
        QCOMPARE(QString(second.Name), QString());
        QCOMPARE(bool(second.Hidden), false);
        // An index without a row gets an empty entry too, whether it is invalid from the start or
        // comes from row 5 of a list of two.
        QCOMPARE(QString(model.formular(QModelIndex()).Name), QString());
        QCOMPARE(QString(model.formular(model.index(5, 0)).Name), QString());
        QCOMPARE(log.lines, QStringList());
    }

    void createdByFactory()
    {
        // The parent owns the created model, so the test does not delete it.
        QObject parent;
        QAbstractItemModel *model
            = Singleton<Factory<QAbstractItemModel>>::instance()->create("FormulasModel", &parent);
        // The cast also fails for a null result, so the test ends here before the next line uses
        // the pointer.
        QVERIFY(qobject_cast<FormulasModel *>(model));
        QCOMPARE(model->parent(), &parent);
    }
};

BRELVIK_TEST_MAIN(TestFormulasModel)
#include "tst_formulasmodel.moc"
