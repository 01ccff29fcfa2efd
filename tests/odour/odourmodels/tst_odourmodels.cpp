/*
 * Checks the two table models behind the odour pages without any widget: the list of formats and
 * the grid of the 26 odour letters. The tests call the models directly and watch their signals
 * with spies, because a view or presenter relies on how often and for which cells these are
 * emitted. In the grid, rows 0 to 12 carry two letters each, A to M in column 1 and N to Z in
 * column 3, and row 13 carries the total. A cell can be set by its index or by its letter number,
 * and both ways are checked for refused input as well.
 */
#include "CoreTestMain.h"
#include "Factory.h"
#include "GODGridModel.h"
#include "LogCapture.h"
#include "PerfumeModel.h"
#include "Singleton.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Builds a format with only the fields the list model shows. Without words the description is
// empty.
PerfumeFormat makeFormat(const QString &name, const QString &family, const QString &words = {})
{
    PerfumeFormat format;
    format.setName(name);
    format.setFamily(family);
    format.setDescription(words);
    return format;
}

} // namespace

class TestOdourModels : public QObject
{
    Q_OBJECT

private slots:
    void bothModelsAreCreatedByName_data();
    void bothModelsAreCreatedByName();

    void formatsFillAndReplaceTheRows();
    void emptyFormatListKeepsTheRows();
    void formatCellsAndTips();
    void formatOfABadIndexIsTheDefault();

    void newGridIsEmpty();
    void gridCellTexts();
    void onlyValueCellsAreEditable();
    void cellEdits_data();
    void cellEdits();
    void letterSetterRefusesBadInput_data();
    void letterSetterRefusesBadInput();
    void letterSetterEmitsOnce();
    void badLetterReadIsLogged();
    void wholeProfileChangesEmitNoModified();
};

void TestOdourModels::bothModelsAreCreatedByName_data()
{
    QTest::addColumn<QString>("className");
    QTest::newRow("formats") << "PerfumeModel";
    QTest::newRow("profile") << "GODGridModel";
}

void TestOdourModels::bothModelsAreCreatedByName()
{
    QFETCH(QString, className);
    QObject parent;
    // The factory hands back a plain pointer. The parent on the stack owns the model and deletes
    // it at the end of the test.
    QAbstractItemModel *model
        = Singleton<Factory<QAbstractItemModel>>::instance()->create(className, &parent);
    QVERIFY(model);
    QCOMPARE(model->metaObject()->className(), className.toLatin1());
    QCOMPARE(model->parent(), &parent);
}

void TestOdourModels::formatsFillAndReplaceTheRows()
{
    PerfumeModel model;
    // Filling an empty model removes nothing, so only the second setFormats counts as a removal
    // here, and the first clear() makes it two.
    QSignalSpy reset(&model, &QAbstractItemModel::rowsRemoved);
    QVERIFY(model.setFormats({ makeFormat("One", "Floral"), makeFormat("Two", "Woody") }));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 2);
    QVERIFY(model.setFormats({ makeFormat("A", "Chypre"), makeFormat("B", "Fresh"),
                               makeFormat("C", "Oriental") }));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.index(2, 1).data().toString(), QString("C"));
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    model.clear(); // nothing to remove: no second removal
    QCOMPARE(reset.count(), 2);
}

void TestOdourModels::emptyFormatListKeepsTheRows()
{
    PerfumeModel model;
    model.setFormats({ makeFormat("One", "Floral") });
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // An empty list is accepted, as the return value shows, but it is not a way to empty the
    // model; that takes clear().
    QVERIFY(model.setFormats({}));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(removed.count(), 0);
}

void TestOdourModels::formatCellsAndTips()
{
    PerfumeModel model;
    model.setFormats({ makeFormat("Rose Test", "Floral", "ROSE\nMUSK\n") });
    QCOMPARE(model.index(0, 0).data().toString(), QString("Floral"));
    QCOMPARE(model.index(0, 1).data().toString(), QString("Rose Test"));
    // The tip joins family, name and description as "family:name", a tab, a dash and another tab,
    // with the line breaks of the description kept.
    QCOMPARE(model.index(0, 1).data(Qt::ToolTipRole).toString(),
             QString("Floral:Rose Test\t-\tROSE\nMUSK\n"));
    QVERIFY(!model.index(0, 0).data(Qt::EditRole).isValid());
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemIsEnabled);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Family"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Name"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
}

void TestOdourModels::formatOfABadIndexIsTheDefault()
{
    PerfumeModel model;
    model.setFormats({ makeFormat("One", "Floral") });
    QCOMPARE(model.format(model.index(0, 1)).name(), QString("One"));
    QCOMPARE(model.format(QModelIndex()).name(), QString("Untitled"));
    QCOMPARE(model.format(QModelIndex()).family(), QString("Untitled family"));
    PerfumeModel other;
    other.setFormats({ makeFormat("A", "B"), makeFormat("C", "D") });
    // This index belongs to another model and its row 1 does not exist here, where there is one
    // row. It has to give the default format instead of reading past the list.
    QCOMPARE(model.format(other.index(1, 0)).name(), QString("Untitled"));
}

void TestOdourModels::newGridIsEmpty()
{
    GODGridModel grid;
    QCOMPARE(grid.rowCount(), 14);
    QCOMPARE(grid.columnCount(), 4);
    // A letter with the value zero shows an empty text, while the total in row 13 shows its zero
    // as a number.
    for (int row = 0; row < 13; ++row) {
        QCOMPARE(grid.index(row, 1).data().toString(), QString());
        QCOMPARE(grid.index(row, 3).data().toString(), QString());
    }
    QCOMPARE(grid.index(13, 3).data().toDouble(), 0.0);
    QCOMPARE(grid.index(13, 2).data().toString(), QString("Total:"));
}

void TestOdourModels::gridCellTexts()
{
    GODGridModel grid;
    QCOMPARE(grid.index(0, 0).data().toString(), QString("A - aliFATic"));
    QCOMPARE(grid.index(0, 0).data(Qt::ToolTipRole).toString(), QString("aliFATic"));
    QCOMPARE(grid.index(12, 2).data().toString().left(4), QString("Z - "));
    QCOMPARE(grid.index(3, 1).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(grid.index(13, 3).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(grid.headerData(0, Qt::Horizontal).toString(), QString("The Odoset"));
    QCOMPARE(grid.headerData(3, Qt::Horizontal).toString(), QString("% in odour"));
    QVERIFY(!grid.headerData(0, Qt::Vertical).isValid());
}

void TestOdourModels::onlyValueCellsAreEditable()
{
    GODGridModel grid;
    QSignalSpy modified(&grid, &GODGridModel::modified);
    for (int row = 0; row < 14; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QModelIndex cell = grid.index(row, column);
            // The value cells are columns 1 and 3 of the 13 letter rows. The name columns and the
            // whole total row refuse edits, and setData has to agree with the flags.
            const bool value = row < 13 && (column == 1 || column == 3);
            QCOMPARE(bool(grid.flags(cell) & Qt::ItemIsEditable), value);
            QCOMPARE(grid.setData(cell, 5.0), value);
        }
    }
    // 13 rows with two value cells give 26 accepted edits, and 26 times 5.0 makes the total of
    // 130.
    QCOMPARE(modified.count(), 26);
    QCOMPARE(grid.total(), 130.0);
    QCOMPARE(grid.flags(QModelIndex()), Qt::ItemIsEnabled);
    // A value cell takes a value only in the edit role.
    QVERIFY(!grid.setData(grid.index(0, 1), 7.0, Qt::DisplayRole));
}

void TestOdourModels::cellEdits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("letter");
    QTest::addColumn<QString>("shown");
    QTest::newRow("12.5 into A") << 0 << 1 << QVariant("12.5000") << true << 0 << "12.50";
    // The column picks the half of the alphabet: row 0 in column 3 is letter 0 + 13 = 13, which is
    // N.
    QTest::newRow("N is row 0, column 3") << 0 << 3 << QVariant(7.25) << true << 13 << "7.25";
    QTest::newRow("zero shows empty") << 2 << 1 << QVariant("0.0000") << true << 2 << "";
    QTest::newRow("text is refused") << 4 << 1 << QVariant("abc") << false << 4 << "3.00";
}

void TestOdourModels::cellEdits()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QVariant, input);
    QFETCH(bool, accepted);
    QFETCH(int, letter);
    QFETCH(QString, shown);
    GODGridModel grid;
    // Seeds the letter before the spies exist, so this change is not counted. The refused text
    // must leave the 3.00 in place, and the accepted zero must replace it with an empty cell.
    grid.setData(letter, 3.0);
    QSignalSpy modified(&grid, &GODGridModel::modified);
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    QCOMPARE(grid.setData(grid.index(row, column), input, Qt::EditRole), accepted);
    QCOMPARE(grid.index(row, column).data().toString(), shown);
    QCOMPARE(modified.count(), accepted ? 1 : 0);
    if (accepted) {
        // An accepted edit announces the edited cell first and the total cell second, or a view
        // would go on showing the old sum.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), grid.index(row, column));
        QCOMPARE(changed.at(1).at(0).toModelIndex(), grid.index(13, 3));
        // No other letter is filled, so the total equals this one value.
        QCOMPARE(grid.index(13, 3).data().toDouble(), grid.rowData(letter));
    }
}

void TestOdourModels::letterSetterRefusesBadInput_data()
{
    QTest::addColumn<int>("letter");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("line");
    // The letter setter takes 0 to 25 and no negative value. The number is logged in its short
    // form, so 1.0 appears as 1.
    QTest::newRow("26") << 26 << 1.0 << "GODGridModel::setData(26, 1): invalid row number";
    QTest::newRow("-1") << -1 << 1.0 << "GODGridModel::setData(-1, 1): invalid row number";
    QTest::newRow("negative") << 3 << -0.5 << "GODGridModel::setData(3, -0.5): invalid value";
}

void TestOdourModels::letterSetterRefusesBadInput()
{
    QFETCH(int, letter);
    QFETCH(double, value);
    QFETCH(QString, line);
    GODGridModel grid;
    QSignalSpy modified(&grid, &GODGridModel::modified);
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    LogCapture log;
    grid.setData(letter, value);
    QCOMPARE(log.containing(line).size(), 1);
    QCOMPARE(modified.count(), 0);
    QCOMPARE(changed.count(), 0);
    // The refused value must not have been stored on the way to the error.
    QVERIFY(grid.odosets().isNull());
}

void TestOdourModels::letterSetterEmitsOnce()
{
    GODGridModel grid;
    QSignalSpy modified(&grid, &GODGridModel::modified);
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    grid.setData(25, 4.0); // Z: row 12, column 3
    QCOMPARE(modified.count(), 1);
    // Letter 25 minus 13 gives row 12 in the right half, so the signal names the cell in column 3.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), grid.index(12, 3));
    QCOMPARE(grid.index(12, 3).data().toString(), QString("4.00"));
    QCOMPARE(grid.rowData(25), 4.0);
}

void TestOdourModels::badLetterReadIsLogged()
{
    GODGridModel grid;
    LogCapture log;
    // A letter outside the range is answered with -1.0 and a log line, not with a read past the
    // profile.
    QCOMPARE(grid.rowData(30), -1.0);
    QCOMPARE(log.containing("GODGridModel::rowData(30): invalid row number").size(), 1);
}

void TestOdourModels::wholeProfileChangesEmitNoModified()
{
    GODGridModel grid;
    QSignalSpy modified(&grid, &GODGridModel::modified);
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    Odosets profile;
    // A char subscript names the letter itself, so 'B' is row 1 of the grid. An int such as 'R' -
    // 'A' counts from zero instead.
    profile['A'] = 10;
    profile['B'] = -4;
    profile['N'] = 5;
    grid.setOdosets(profile);
    QCOMPARE(grid.index(1, 1).data().toString(), QString("-4.00"));
    // The negative value is kept and shown but left out of the total: 10 + 5 = 15, not 11.
    QCOMPARE(grid.total(), 15.0);
    QCOMPARE(grid.index(13, 3).data().toDouble(), 15.0);
    // Setting or clearing the whole profile emits two dataChanged signals, hence 2 here and 4
    // after clear(). The modified signal is kept for edits of single values.
    QCOMPARE(changed.count(), 2);
    grid.clear();
    QVERIFY(grid.odosets().isNull());
    QCOMPARE(grid.index(0, 1).data().toString(), QString());
    QCOMPARE(changed.count(), 4);
    QCOMPARE(modified.count(), 0);
}

BRELVIK_TEST_CORE_MAIN(TestOdourModels)
#include "tst_odourmodels.moc"
