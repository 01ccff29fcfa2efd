/*
 * Checks the list model of raw materials on its own, with no window and no store. The tests fill a
 * fresh model with made-up records, change it through one call and read the outcome back through
 * the model's roles. Much of the checking is about the mark, a flag on each row: it has to outlive
 * a refresh and the removal of other rows, but not a rebuild of the list. Signal spies are
 * attached just before the calls they judge, so their counts leave out the setup.
 */
#include "Factory.h"
#include "MaterialsModel.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestMaterials.h"

#include <QSignalSpy>
#include <QtConcurrent>
#include <QtTest>

namespace {

// The name is built from the Id, 5 giving "Material 5", so a test can tell from the text alone
// which record a row holds.
QList<RawMaterial> materials(const QList<qint64> &ids)
{
    QList<RawMaterial> list;
    for (qint64 id : ids)
        list << makeTestMaterial(id, QStringLiteral("Material %1").arg(id));
    return list;
}

// A failed QVERIFY returns from this helper only; the calling test is recorded as failed but runs
// on.
void markAll(MaterialsModel &model)
{
    for (int row = 0; row < model.rowCount(); ++row)
        QVERIFY(model.setData(model.index(row, 0), true, MaterialsModel::MarkRole));
}

// An invalid index yields an empty QVariant, which toBool reads as false, so a row past the end
// would count as unmarked.
bool isMarked(const MaterialsModel &model, int row)
{
    return model.index(row, 0).data(MaterialsModel::MarkRole).toBool();
}

} // namespace

// Each test makes its own model, so the slots can run singly or in another order.
class TestMaterialsModel : public QObject
{
    Q_OBJECT

private slots:
    void roles()
    {
        MaterialsModel model;
        RawMaterial rose = makeTestMaterial(42, "Rose Oil");
        // Set to true because a fresh record's default could not show that the role reads this
        // field.
        rose.Hidden = true;
        model.setMaterials({ rose });
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 1);
        const QModelIndex index = model.index(0, 0);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), QString("Rose Oil"));
        QCOMPARE(index.data(MaterialsModel::IdRole).toLongLong(), 42LL);
        // toLongLong would also convert an int or a text, so the stored type is checked
        // separately.
        QCOMPARE(index.data(MaterialsModel::IdRole).userType(), int(QMetaType::LongLong));
        QCOMPARE(index.data(MaterialsModel::HiddenRole).toBool(), true);
        QCOMPARE(index.data(MaterialsModel::MarkRole).toBool(), false);
        QVERIFY(!index.data(Qt::EditRole).isValid());
        // With no texts to show, the tooltip is an invalid variant, not an empty string.
        QVERIFY(!index.data(Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());

        QVERIFY(model.flags(index).testFlag(Qt::ItemIsSelectable));
        QVERIFY(model.flags(index).testFlag(Qt::ItemIsEnabled));
        QVERIFY(!model.flags(index).testFlag(Qt::ItemIsEditable));
        QVERIFY(!model.flags(index).testFlag(Qt::ItemIsDragEnabled));
        // The invalid index stays enabled but cannot be selected.
        QVERIFY(model.flags(QModelIndex()).testFlag(Qt::ItemIsEnabled));
        QVERIFY(!model.flags(QModelIndex()).testFlag(Qt::ItemIsSelectable));
    }

    void marks()
    {
        MaterialsModel model;
        model.setMaterials(materials({ 1, 2 }));
        // Setting a mark is silent: neither signal comes from setData. Only clearMarks announces
        // itself, through filtered, so code that marks rows cannot count on the model to tell the
        // views.
        QSignalSpy anyChange(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy filtered(&model, &MaterialsModel::filtered);
        QVERIFY(model.setData(model.index(1, 0), true, MaterialsModel::MarkRole));
        QVERIFY(isMarked(model, 1));
        QVERIFY(!isMarked(model, 0));
        // Other roles store nothing but answer true; bad indexes answer false.
        QVERIFY(model.setData(model.index(0, 0), "Other", Qt::EditRole));
        QCOMPARE(model.index(0, 0).data().toString(), QString("Material 1"));
        QVERIFY(!model.setData(QModelIndex(), true, MaterialsModel::MarkRole));
        QCOMPARE(anyChange.count(), 0);
        QCOMPARE(filtered.count(), 0);

        model.clearMarks();
        QCOMPARE(filtered.count(), 1);
        QVERIFY(!isMarked(model, 1));
    }

    // The filter marks distinct rows from several pool threads at once.
    void marksFromThreads()
    {
        QList<qint64> ids;
        // Ids start at 1, so row r holds Id r + 1; the worker relies on this to recognise its
        // record.
        for (qint64 id = 1; id <= 4000; ++id)
            ids << id;
        MaterialsModel model;
        model.setMaterials(materials(ids));
        QVector<int> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << row;
        // Mismatches are counted atomically on the pool threads and compared once on the test
        // thread, where a failed check can end the test.
        QAtomicInt wrongRecords;
        // blockingMap returns after the last row is done, so the loop below reads finished marks.
        QtConcurrent::blockingMap(rows, [&model, &wrongRecords](int row) {
            // Rows 0, 3, 6 and so on get true, the others false. Neighbours thus differ, and a
            // write that spilled into the next row would show.
            model.setData(model.index(row, 0), row % 3 == 0, MaterialsModel::MarkRole);
            if (qint64(model.material(model.index(row, 0)).Id) != qint64(row + 1))
                wrongRecords.ref();
        });
        QCOMPARE(wrongRecords.loadRelaxed(), 0);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(isMarked(model, row), row % 3 == 0);
    }

    // The same Ids in the same order count as a refresh: the records are replaced in place, one
    // dataChanged spans rows 0 to 2, and no row is removed, which is why the marks survive.
    void setMaterialsSameIdsRefreshes()
    {
        MaterialsModel model;
        model.setMaterials(materials({ 1, 2, 3 }));
        markAll(model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Despite its name this spy watches row removal, the first half of a rebuild.
        QSignalSpy reset(&model, &QAbstractItemModel::rowsRemoved);
        QList<RawMaterial> renamed = materials({ 1, 2, 3 });
        renamed[2].Name = QStringLiteral("Renamed");
        model.setMaterials(renamed);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(2, 0));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model.index(2, 0).data().toString(), QString("Renamed"));
        for (int row = 0; row < 3; ++row)
            QVERIFY(isMarked(model, row));
    }

    // Each list is set over 1, 2, 3. The first two keep the length, so comparing sizes alone would
    // take them for a refresh.
    void setMaterialsOtherIdsRebuilds_data()
    {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("one Id different") << QList<qint64> { 1, 9, 3 };
        QTest::newRow("other order") << QList<qint64> { 1, 3, 2 };
        QTest::newRow("fewer") << QList<qint64> { 1, 2 };
        QTest::newRow("more") << QList<qint64> { 1, 2, 3, 4 };
    }

    // A rebuild is one removal and one insertion. Row 0 holds Id 1 before and after in each case,
    // yet it loses its mark as well: marks are not carried over by Id.
    void setMaterialsOtherIdsRebuilds()
    {
        QFETCH(QList<qint64>, ids);
        MaterialsModel model;
        model.setMaterials(materials({ 1, 2, 3 }));
        markAll(model);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setMaterials(materials(ids));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.rowCount(), ids.size());
        for (int row = 0; row < ids.size(); ++row) {
            QVERIFY(!isMarked(model, row));
            QCOMPARE(model.index(row, 0).data(MaterialsModel::IdRole).toLongLong(), ids.at(row));
        }
    }

    void setMaterialsEmpty()
    {
        MaterialsModel model;
        QSignalSpy anything(&model, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Empty over empty must stay silent, since Qt's begin calls for inserting and removing
        // need at least one row.
        model.setMaterials({});
        QCOMPARE(anything.count() + removed.count() + changed.count(), 0);

        model.setMaterials(materials({ 1, 2 }));
        // Emptying a filled list removes its rows in one step; clear() on the list that is now
        // empty adds no second removal.
        model.setMaterials({});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(removed.count(), 1);
        model.clear();
        QCOMPARE(removed.count(), 1);
    }

    void appendAndRemove()
    {
        MaterialsModel model;
        model.setMaterials(materials({ 1, 2 }));
        markAll(model);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        // A known Id is refused even under another name, and so is a default record. Neither
        // announces an insertion.
        model.appendMaterial(makeTestMaterial(2, "Same Id"));
        model.appendMaterial(RawMaterial());
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(inserted.count(), 0);

        model.appendMaterial(makeTestMaterial(3, "Third"));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(inserted.count(), 1);
        // Argument 1 of rowsInserted is the first new row: with two rows present the third goes in
        // at 2, the end.
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QVERIFY(!isMarked(model, 2));

        model.removeMaterial(makeTestMaterial(7, "Not listed"));
        QCOMPARE(removed.count(), 0);
        // Removal goes by Id alone, so the name given here need not match.
        model.removeMaterial(makeTestMaterial(1, "Any name"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 2);
        // The marks moved with their rows.
        QVERIFY(isMarked(model, 0));
        QVERIFY(!isMarked(model, 1));
        QCOMPARE(model.index(0, 0).data(MaterialsModel::IdRole).toLongLong(), 2LL);
    }

    void materialAndIndexOfId()
    {
        MaterialsModel model;
        // Ids far from the row numbers, one of them negative, show that a lookup does not confuse
        // the two.
        model.setMaterials(materials({ 5, -7, 100001 }));
        QCOMPARE(QString(model.material(model.index(2, 0)).Name), QString("Material 100001"));
        QVERIFY(!model.material(QModelIndex()).isValid());
        // Row 3 is one past the end; like the invalid index, it yields a record that is not valid.
        QVERIFY(!model.material(model.index(3, 0)).isValid());

        // The record is the row's own: a write through it is seen by the row.
        model.material(model.index(0, 0)).Name = QStringLiteral("Written");
        QCOMPARE(model.index(0, 0).data().toString(), QString("Written"));

        QCOMPARE(model.indexOfId(100001), model.index(2, 0));
        QCOMPARE(model.indexOfId(-7), model.index(1, 0));
        QVERIFY(!model.indexOfId(6).isValid());
    }

    // The expected text is the synonyms, then one line for each sentence of the description, then
    // the function words.
    void toolTip_data()
    {
        QTest::addColumn<QString>("synonyms");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("classCode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two sentences") << "Phenylethanol"
                                       << "Rosy. Honeyed"
                                       << ""
                                       << "Phenylethanol\nRosy.\nHoneyed\n";
        QTest::newRow("tags removed") << "<b>Rose</b> alcohol"
                                      << "<i>soft</i>"
                                      << ""
                                      << "Rose alcohol\nsoft\n";
        // Four line feeds in a row shrink to two, leaving one blank line.
        QTest::newRow("line ends") << "a\n\n\n\nb"
                                   << ""
                                   << ""
                                   << "a\n\nb\n";
        // The function words of the class code's third and fourth letters.
        QTest::newRow("function words only") << "" << "" << "Aa X" << "\nfixative";
        QTest::newRow("two function words") << "" << "" << "FAMS" << "\nmodifier, solvent";
        QTest::newRow("texts and a function word") << "Ambrox" << "Warm. Dry" << "FAT "
                                                   << "Ambrox\nWarm.\nDry\ntop note";
    }

    void toolTip()
    {
        QFETCH(QString, synonyms);
        QFETCH(QString, description);
        QFETCH(QString, classCode);
        QFETCH(QString, expected);
        RawMaterial m = makeTestMaterial(1, "Rose");
        m.Synonyms = synonyms;
        m.OdourDescription = description;
        m.CLass2 = classCode;
        MaterialsModel model;
        model.setMaterials({ m });
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), expected);
    }

    void createdByName()
    {
        QObject parent;
        // The parent given to the factory owns the model and deletes it when the test ends, so
        // there is no delete here.
        QAbstractItemModel *created
            = Singleton<Factory<QAbstractItemModel>>::instance()->create("MaterialsModel", &parent);
        QVERIFY(qobject_cast<MaterialsModel *>(created));
        QCOMPARE(created->parent(), &parent);
    }
};

BRELVIK_TEST_MAIN(TestMaterialsModel)
#include "tst_materialsmodel.moc"
