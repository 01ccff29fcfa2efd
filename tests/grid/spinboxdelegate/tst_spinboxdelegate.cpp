/*
 * Checks how a spin box delegate paints and edits the amounts of a formula grid. For painting, a
 * cell is drawn into an image and pixels of exact colours are counted, then compared with the ink
 * of the same text drawn alone. For editing, an editor is created, a number is typed or set, and
 * the result is written back to a model. The painting tests share one grid row, one view and two
 * global values, which are reset before each test.
 */
#include "FakeMaterialsStore.h"
#include "FormulaGridModel.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "SpinBoxDelegate.h"
#include "TempHistoryGrid.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDoubleSpinBox>
#include <QPainter>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

constexpr RawMaterial::GUID RoseGuid = 0x90000001u;
const QColor White(255, 255, 255);
const QColor Grey(132, 132, 132);
const QColor Blue(0, 0, 255);

// Registers a global Value the way the composition root does: no parent,
// named, holding its default.
void registerValue(const QString &name, const QVariant &initial)
{
    auto *value = new Value(initial);
    value->setObjectName(name);
    Singleton<ValueRepository>::instance()->insert(name, value);
}

// The name must have been registered first, because callers dereference the result at once.
Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

QFont cellFont()
{
    QFont font(QStringLiteral("DejaVu Sans"), 10);
    // Every inked pixel carries the pen colour itself.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The match is exact, so a blended edge pixel would not count; each comparison adds 0 or 1.
int countPixels(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// Leftmost and rightmost column holding the colour; (-1, -1) when none does.
QPair<int, int> extent(const QImage &image, const QColor &colour)
{
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour) {
                if (left < 0)
                    left = x;
                right = x;
                // Leaves only the inner loop: one hit settles this column and the scan goes on
                // with the next, so left keeps the first column found and right ends at the last.
                break;
            }
    return { left, right };
}

// The pixels a text of that colour inks on its own, in the cell font.
int inkOf(const QString &text, const QColor &colour)
{
    // Size and alignment need not match the delegate's, because only the number of inked pixels is
    // compared, not their place. An empty text gives 0.
    QImage image(160, 24, QImage::Format_RGB32);
    image.fill(White);
    QPainter painter(&image);
    painter.setFont(cellFont());
    painter.setPen(colour);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    return countPixels(image, colour);
}

} // namespace

class TestSpinBoxDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerValue(QStringLiteral("GrayZeroes"), false);
        registerValue(QStringLiteral("TextColor"), QStringLiteral("TextColor"));
        setRmService(&m_store);
        m_store.add(RoseGuid, QStringLiteral("Rose absolute"), 3.0);

        m_grid = new TempHistoryGrid(this);
        m_grid->setFormulaName(1, QStringLiteral("Rose"), QStringLiteral("ROS00001"), QString(), false);
        // Stores the row of the new material in m_row, on which the grid cell lookups below
        // depend.
        m_grid->addMaterial(RoseGuid, &m_row);
        m_view = new QTableView;
        m_view->setModel(m_grid);
        // The view is the parent, so deleting the view also deletes the delegate.
        m_delegate = new SpinBoxDelegate<double>(m_view);
        m_view->setItemDelegate(m_delegate);
        m_view->resize(900, 300);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }
    void cleanupTestCase()
    {
        // The view has no parent and is deleted by hand. The grid is a child of this object and
        // goes only in the QObject destructor, after m_store is destroyed, so the service is
        // cleared here first.
        delete m_view;
        setRmService(nullptr);
    }
    // Runs before each test. Cell contents are not reset: tests write column 4 themselves, and
    // column 5 has to stay unwritten because anEmptyCellPaintsNothing relies on it.
    void init()
    {
        *globalValue(QStringLiteral("GrayZeroes")) = false;
        *globalValue(QStringLiteral("TextColor")) = QStringLiteral("TextColor");
        m_view->setCurrentIndex(QModelIndex());
    }

    void trailingZerosPaintGrey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("tail");
        QTest::newRow("12.5000") << "12.5000" << "12.5" << "000";
        // When only zeros follow the point, the point turns grey with them. Zeros before the last
        // non-zero digit, as in 0.0500, keep the text colour.
        QTest::newRow("12.0000") << "12.0000" << "12" << ".0000";
        QTest::newRow("12.5001") << "12.5001" << "12.5001" << "";
        QTest::newRow("100.0000") << "100.0000" << "100" << ".0000";
        QTest::newRow("0.0500") << "0.0500" << "0.05" << "00";
    }
    void trailingZerosPaintGrey()
    {
        QFETCH(QString, text);
        QFETCH(QString, main);
        QFETCH(QString, tail);
        *globalValue(QStringLiteral("GrayZeroes")) = true;
        *globalValue(QStringLiteral("TextColor")) = QStringLiteral("#0000ff");
        const QModelIndex cell = m_grid->index(m_row, 4);
        m_grid->setData(cell, text, Qt::DisplayRole);

        const QImage image = paintCell(m_delegate, cell, true);
        QCOMPARE(countPixels(image, Blue), inkOf(main, Blue));
        QCOMPARE(countPixels(image, Grey), inkOf(tail, Grey));
        // The cell is painted as selected, yet the grey-zero painting draws no highlight behind
        // the number.
        QCOMPARE(countPixels(image, m_view->palette().color(QPalette::Highlight)), 0);
        // Without a tail nothing is grey and extent returns (-1, -1), which the comparison with
        // the blue part could not pass.
        if (!tail.isEmpty()) {
            // The zeros close the number on the right, two pixels in.
            QVERIFY(extent(image, Blue).second < extent(image, Grey).first);
            // The image has columns 0 to 119, so 117 is the last that may hold ink and two stay
            // free.
            QVERIFY(extent(image, Grey).second <= image.width() - 3);
        }
    }

    void theTextColourIsReadAtEveryPaint()
    {
        *globalValue(QStringLiteral("GrayZeroes")) = true;
        *globalValue(QStringLiteral("TextColor")) = QStringLiteral("#0000ff");
        const QModelIndex cell = m_grid->index(m_row, 4);
        m_grid->setData(cell, QStringLiteral("12.5000"), Qt::DisplayRole);
        QVERIFY(countPixels(paintCell(m_delegate, cell, false), Blue) > 0);
        *globalValue(QStringLiteral("TextColor")) = QStringLiteral("red");
        // Same delegate and same cell: a colour remembered from the first paint would leave blue
        // pixels here.
        const QImage image = paintCell(m_delegate, cell, false);
        QCOMPARE(countPixels(image, Blue), 0);
        QCOMPARE(countPixels(image, QColor(Qt::red)), inkOf(QStringLiteral("12.5"), QColor(Qt::red)));
    }

    void anEmptyCellPaintsNothing()
    {
        *globalValue(QStringLiteral("GrayZeroes")) = true;
        const QModelIndex cell = m_grid->index(m_row, 5);
        QVERIFY(cell.data().toString().isEmpty());
        const QImage image = paintCell(m_delegate, cell, true);
        // Every pixel must still be white although the cell is painted as selected, so the
        // highlight is ruled out too.
        QCOMPARE(countPixels(image, White), image.width() * image.height());
    }

    void otherCellsPaintThroughTheBaseDelegate_data()
    {
        QTest::addColumn<bool>("grayZeroes");
        QTest::addColumn<int>("gridColumn");
        QTest::addColumn<bool>("current");
        // Each row breaks one condition of the grey painting: the setting is on, the cell is not
        // the current one, and it lies in an amount column.
        QTest::newRow("grey zeros off") << false << 4 << false;
        QTest::newRow("current cell") << true << 4 << true;
        QTest::newRow("price") << true << 0 << false;
        QTest::newRow("name") << true << 3 << false;
    }
    void otherCellsPaintThroughTheBaseDelegate()
    {
        QFETCH(bool, grayZeroes);
        QFETCH(int, gridColumn);
        QFETCH(bool, current);
        *globalValue(QStringLiteral("GrayZeroes")) = grayZeroes;
        *globalValue(QStringLiteral("TextColor")) = QStringLiteral("#0000ff");
        const QModelIndex cell = m_grid->index(m_row, gridColumn);
        if (gridColumn >= 4)
            m_grid->setData(cell, QStringLiteral("12.5000"), Qt::DisplayRole);
        if (current)
            m_view->setCurrentIndex(cell);
        const QImage image = paintCell(m_delegate, cell, true);
        // The highlight behind a selected cell is the sign that the base delegate painted. It must
        // differ from Blue, or the last check would count it.
        QVERIFY(countPixels(image, m_view->palette().color(QPalette::Highlight)) > 0);
        QCOMPARE(countPixels(image, Grey), 0);
        QCOMPARE(countPixels(image, Blue), 0);
    }

    void withoutAViewTheBaseDelegatePaints()
    {
        *globalValue(QStringLiteral("GrayZeroes")) = true;
        QObject owner;
        // Cell and settings are those that give grey zeros elsewhere; only the parent, which is no
        // view, makes the delegate fall back.
        SpinBoxDelegate<double> delegate(&owner);
        const QModelIndex cell = m_grid->index(m_row, 4);
        m_grid->setData(cell, QStringLiteral("12.5000"), Qt::DisplayRole);
        const QImage image = paintCell(&delegate, cell, true);
        QVERIFY(countPixels(image, m_view->palette().color(QPalette::Highlight)) > 0);
        QCOMPARE(countPixels(image, Grey), 0);
    }

    void theDoubleEditorHoldsFourDecimalsFromZeroToAMillion()
    {
        const QModelIndex cell = m_grid->index(m_row, 4);
        m_grid->setData(cell, QStringLiteral("2.5000"), Qt::DisplayRole);
        QStyleOptionViewItem option;
        option.rect = QRect(3, 4, 90, 22);
        // The editor has both a parent and a unique_ptr. Deleting a child takes it off its
        // parent's list, so it is not deleted twice as long as it goes before the viewport.
        std::unique_ptr<QWidget> widget(m_delegate->createEditor(m_view->viewport(), option, cell));
        auto *editor = qobject_cast<QDoubleSpinBox *>(widget.get());
        QVERIFY(editor);
        QCOMPARE(editor->parentWidget(), m_view->viewport());
        QCOMPARE(editor->decimals(), 4);
        QCOMPARE(editor->singleStep(), 0.01);
        QCOMPARE(editor->minimum(), 0.0);
        QCOMPARE(editor->maximum(), 1000000.0);
        m_delegate->updateEditorGeometry(editor, option, cell);
        QCOMPARE(editor->geometry(), option.rect);

        m_delegate->setEditorData(editor, cell);
        QCOMPARE(editor->value(), 2.5);

        // Typed text counts without Return.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("7.125"));
        m_delegate->setModelData(editor, m_grid, cell);
        QCOMPARE(cell.data().toString(), QStringLiteral("7.1250"));

        // Writing 0 empties the cell instead of showing 0.0000.
        editor->setValue(0);
        m_delegate->setModelData(editor, m_grid, cell);
        QVERIFY(cell.data().toString().isEmpty());
    }

    void editorsRefuseNegativeAndHugeValues_data()
    {
        QTest::addColumn<bool>("integer");
        QTest::addColumn<QString>("typed");
        QTest::newRow("double, negative") << false << "-5";
        QTest::newRow("double, above a million") << false << "2000000";
        QTest::newRow("int, negative") << true << "-5";
        QTest::newRow("int, above a million") << true << "2000000";
    }
    void editorsRefuseNegativeAndHugeValues()
    {
        QFETCH(bool, integer);
        QFETCH(QString, typed);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), 1);
        const QModelIndex cell = model.index(0, 0);
        SpinBoxDelegate<double> doubles;
        SpinBoxDelegate<int> ints;
        // The two delegates are unrelated template instances, so one branch is cast to the common
        // base to give the conditional a single type.
        QItemDelegate &delegate = integer ? static_cast<QItemDelegate &>(ints) : doubles;
        QWidget parent;
        std::unique_ptr<QWidget> widget(delegate.createEditor(&parent, QStyleOptionViewItem(), cell));
        auto *editor = qobject_cast<QAbstractSpinBox *>(widget.get());
        QVERIFY(editor);
        // Selecting everything makes the typed text replace the initial one instead of adding to
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        delegate.setModelData(editor, &model, cell);
        // Only the range is checked, not which number remains once the editor has turned keys
        // away.
        const double stored = cell.data().toDouble();
        QVERIFY2(stored >= 0 && stored <= 1000000, qPrintable(cell.data().toString()));
    }

    void theIntegerEditorWritesTheNumber()
    {
        QStandardItemModel model(1, 1);
        const QModelIndex cell = model.index(0, 0);
        model.setData(cell, 12);
        SpinBoxDelegate<int> delegate;
        // Declared before the editor so that the editor is destroyed first. In the other order the
        // parent would delete its child and the unique_ptr would delete it again.
        QWidget parent;
        std::unique_ptr<QWidget> widget(delegate.createEditor(&parent, QStyleOptionViewItem(), cell));
        auto *editor = qobject_cast<QSpinBox *>(widget.get());
        QVERIFY(editor);
        QCOMPARE(editor->singleStep(), 1);
        QCOMPARE(editor->minimum(), 0);
        QCOMPARE(editor->maximum(), 1000000);
        delegate.setEditorData(editor, cell);
        QCOMPARE(editor->value(), 12);
        editor->setValue(40);
        delegate.setModelData(editor, &model, cell);
        QCOMPARE(cell.data(), QVariant(40));
    }

private:
    QImage paintCell(QItemDelegate *delegate, const QModelIndex &cell, bool selected) const
    {
        QImage image(120, 24, QImage::Format_RGB32);
        image.fill(White);
        QStyleOptionViewItem option;
        // Takes the palette from the view, but also its rectangle, font and state. The assignments
        // have to follow it, or the picture would depend on things such as the view's focus and
        // size.
        option.initFrom(m_view);
        option.rect = image.rect();
        option.font = cellFont();
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (selected)
            option.state |= QStyle::State_Selected;
        QPainter painter(&image);
        delegate->paint(&painter, option, cell);
        painter.end();
        return image;
    }

    FakeMaterialsStore m_store;
    FormulaGridModel *m_grid = nullptr;
    QTableView *m_view = nullptr;
    SpinBoxDelegate<double> *m_delegate = nullptr;
    int m_row = -1;
};

BRELVIK_TEST_MAIN(TestSpinBoxDelegate)
#include "tst_spinboxdelegate.moc"
