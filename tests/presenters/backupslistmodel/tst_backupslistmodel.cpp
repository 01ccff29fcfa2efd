/*
 * Fills a backups list model with made-up backup points and compares what a view would get from
 * it: the row count, the display and tooltip texts, and the order of the row signals. The points
 * come from helpers with fixed times and numbered zip names, so expected texts can be written out
 * in full. Another helper records the model's signals while a piece of work runs and returns them
 * as lines of text. Tests with a _data twin run once for each row of its table, on models made
 * afresh each time.
 */
#include "BackupsListModel.h"
#include "Factory.h"
#include "Singleton.h"
#include "TestEnvironment.h"

#include <QLocale>
#include <QtTest>

#include <memory>

namespace {

BackupPoint point(const QDateTime &when, int n)
{
    return BackupPoint(QStringLiteral("User/USR1/"), QStringLiteral("/data/Backups/"),
                       QStringLiteral("USR1.DAT"), QStringLiteral("USR1LOOP.DAT"),
                       QStringLiteral("USR1.%1.zip").arg(n), when);
}

// The count may exceed the three times, which are then reused in turn: points(5) gives entries 4
// and 5 the times of entries 1 and 2, while the zip numbers run on from 1 to 5.
QList<BackupPoint> points(int count)
{
    // The order matters, because the display table names these times by row. They are local times
    // and the expected tooltips end in UTC, so the process has to run in that time zone.
    const QList<QDateTime> times {
        QDateTime(QDate(2024, 3, 5), QTime(14, 7)),
        QDateTime(QDate(2023, 12, 31), QTime(9, 0, 30)),
        QDateTime(QDate(2025, 7, 19), QTime(0, 45)),
    };
    QList<BackupPoint> list;
    for (int i = 0; i < count; ++i)
        list << point(times.at(i % times.size()), i + 1);
    return list;
}

// Row insertions and removals in the order the model announced them.
QStringList rowSignals(QAbstractItemModel *model, const std::function<void()> &work)
{
    QStringList lines;
    const auto range = [](const char *what, int first, int last) {
        return QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last);
    };
    // Context object of the connections. It is declared after the locals the lambdas capture, so
    // it is destroyed before them and cuts the connections; the model outlives this call and would
    // otherwise signal into dead references.
    QObject guard;
    QObject::connect(
        model, &QAbstractItemModel::rowsAboutToBeRemoved, &guard,
        [&](const QModelIndex &, int f, int l) { lines << range("aboutToRemove", f, l); });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &guard,
                     [&](const QModelIndex &, int f, int l) { lines << range("removed", f, l); });
    QObject::connect(
        model, &QAbstractItemModel::rowsAboutToBeInserted, &guard,
        [&](const QModelIndex &, int f, int l) { lines << range("aboutToInsert", f, l); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &guard,
                     [&](const QModelIndex &, int f, int l) { lines << range("inserted", f, l); });
    // A reset is recorded as well, so a model that swapped its rows by resetting would fail the
    // comparison instead of leaving an empty list.
    QObject::connect(model, &QAbstractItemModel::modelReset, &guard, [&] { lines << "reset"; });
    work();
    return lines;
}

} // namespace

class TestBackupsListModel : public QObject
{
    Q_OBJECT

private slots:
    // The expected day names and the 12-hour clock are US English; a fixed default locale keeps
    // them independent of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void createdByClassName()
    {
        // Owns the created model and deletes it at the end of the test.
        QObject parent;
        QAbstractItemModel *model = Singleton<Factory<QAbstractItemModel>>::instance()->create(
            QStringLiteral("BackupsListModel"), &parent);
        QVERIFY(qobject_cast<BackupsListModel *>(model));
        QCOMPARE(model->parent(), &parent);
        QCOMPARE(model->rowCount(), 0);
    }

    void showsDayNameAndDate_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("afternoon") << 0 << "Tue 3/5/24 2:07 PM"
                                   << "Tuesday, March 5, 2024 2:07:00 PM UTC";
        // The 30 seconds show in the tooltip and are left out of the display text.
        QTest::newRow("new year's eve") << 1 << "Sun 12/31/23 9:00 AM"
                                        << "Sunday, December 31, 2023 9:00:30 AM UTC";
        QTest::newRow("after midnight") << 2 << "Sat 7/19/25 12:45 AM"
                                        << "Saturday, July 19, 2025 12:45:00 AM UTC";
    }
    void showsDayNameAndDate()
    {
        QFETCH(int, row);
        QFETCH(QString, display);
        QFETCH(QString, toolTip);
        BackupsListModel model;
        model.setBackupPoints(points(3));
        QCOMPARE(model.rowCount(), 3);
        const QModelIndex index = model.index(row, 0);
        QCOMPARE(model.data(index).toString(), display);
        QCOMPARE(model.data(index, Qt::ToolTipRole).toString(), toolTip);
    }

    void emptyOutsideTheList_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        // Row -1 stands for an invalid index. The role rows below use rows that exist, so the role
        // alone has to give the empty answer.
        QTest::newRow("invalid index") << -1 << int(Qt::DisplayRole);
        QTest::newRow("row past the end") << 3 << int(Qt::DisplayRole);
        QTest::newRow("edit role") << 0 << int(Qt::EditRole);
        QTest::newRow("decoration role") << 1 << int(Qt::DecorationRole);
        QTest::newRow("user role") << 2 << int(Qt::UserRole);
    }
    void emptyOutsideTheList()
    {
        QFETCH(int, row);
        QFETCH(int, role);
        BackupsListModel model;
        model.setBackupPoints(points(3));
        // A row past the end cannot be made through index(); build it from a
        // longer model of the same class, as a stale index would be.
        BackupsListModel longer;
        longer.setBackupPoints(points(5));
        const QModelIndex index = row < 0 ? QModelIndex()
            : row < 3                     ? model.index(row, 0)
                                          : longer.index(row, 0);
        QVERIFY(!model.data(index, role).isValid());
    }

    void replacingAnnouncesRemovalThenInsertion_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QStringList>("expected");
        // Ranges include both ends, so two rows are 0-1. An empty side announces nothing, as there
        // is no valid range for zero rows.
        QTest::newRow("two by none")
            << 2 << 0 << QStringList { "aboutToRemove 0-1", "removed 0-1" };
        QTest::newRow("none by three")
            << 0 << 3 << QStringList { "aboutToInsert 0-2", "inserted 0-2" };
        QTest::newRow("two by three") << 2 << 3
                                      << QStringList { "aboutToRemove 0-1", "removed 0-1",
                                                       "aboutToInsert 0-2", "inserted 0-2" };
        QTest::newRow("none by none") << 0 << 0 << QStringList {};
    }
    void replacingAnnouncesRemovalThenInsertion()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QStringList, expected);
        BackupsListModel model;
        model.setBackupPoints(points(before));
        const QList<BackupPoint> next = points(after);
        QCOMPARE(rowSignals(&model, [&] { model.setBackupPoints(next); }), expected);
        QCOMPARE(model.rowCount(), after);
        QCOMPARE(model.backupPoints().size(), after);
        // last() needs a non-empty list. The zip name tells new points from old: going from two to
        // three, the last must be USR1.3.zip.
        if (after > 0)
            QCOMPARE(model.backupPoints().last().zipFile(), next.last().zipFile());
    }
};

BRELVIK_TEST_MAIN(TestBackupsListModel)
#include "tst_backupslistmodel.moc"
