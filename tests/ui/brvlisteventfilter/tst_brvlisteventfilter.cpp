/*
 * Drives a search line and a list with simulated keys and clicks, and checks the filter between
 * them from two sides: the signals it emits, seen through signal spies, and what the widgets still
 * receive, seen through the counters of the two subclasses. Every test builds its own Window,
 * which waits to be active because keyboard focus depends on it. Tests that start from a given
 * widget set the focus first and then send the input.
 */
#include "BRVListEventFilter.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>

// Count what reaches the widgets themselves past the filter.
class CountingEdit : public QLineEdit
{
public:
    int focusIns = 0, presses = 0;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        ++focusIns;
        // The base handler still runs, so counting leaves the normal focus behaviour of the line
        // as it is.
        QLineEdit::focusInEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        QLineEdit::mousePressEvent(event);
    }
};

class CountingList : public QListWidget
{
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++keys;
        QListWidget::keyPressEvent(event);
    }
};

// A search line over a list, the filter parented to the window as the
// windows that use it do.
struct Window
{
    // The layout reparents the line and the list to this widget, so they are destroyed with it.
    std::unique_ptr<QWidget> window { new QWidget };
    CountingEdit *edit = new CountingEdit;
    CountingList *list = new CountingList;
    BRVListEventFilter *filter = nullptr;

    Window()
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(edit);
        layout->addWidget(list);
        list->addItems({ "one", "two" });
        filter = new BRVListEventFilter(edit, list, window.get());
        window->show();
        // hasFocus() is true only in the active window, so the focus checks in the tests would
        // fail without activation.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
};

class TestBRVListEventFilter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
    // name once for each row.
    void equalSign_data();
    void equalSign();
    void returnInTheLineIsPassedOn_data();
    void returnInTheLineIsPassedOn();
    void focusMoves_data();
    void focusMoves();
    void viewKeys_data();
    void viewKeys();
    void clickSelectsTheWholeText();
    void focusInSelectsTheWholeText();
    void otherObjectsAreLeftAlone();
};

void TestBRVListEventFilter::equalSign_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("equals");
    // The same key has two outcomes: in an empty line it is typed and no signal comes, while after
    // "rose" the text stays "rose" and one signal carries it.
    QTest::newRow("empty line: typed") << "" << "=" << 0;
    QTest::newRow("some text: consumed") << "rose" << "rose" << 1;
}

void TestBRVListEventFilter::equalSign()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, equals);
    Window w;
    w.edit->setFocus();
    w.edit->setText(before);
    QSignalSpy spy(w.filter, &BRVListEventFilter::equalInLineEdit);
    QTest::keyClick(w.edit, Qt::Key_Equal, Qt::NoModifier);
    QCOMPARE(w.edit->text(), after);
    QCOMPARE(spy.count(), equals);
    // With no signal the spy is empty and at(0) would be out of range, so the argument is read
    // only in rows that expect one.
    if (equals)
        QCOMPARE(spy.at(0).at(0).toString(), before);
}

void TestBRVListEventFilter::returnInTheLineIsPassedOn_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestBRVListEventFilter::returnInTheLineIsPassedOn()
{
    QFETCH(int, key);
    Window w;
    w.edit->setFocus();
    w.edit->setText("musk");
    QSignalSpy enter(w.filter, &BRVListEventFilter::enterInLineEdit);
    // This signal comes from the line edit itself, so it shows that the key went on to the widget
    // after the filter had reported it.
    QSignalSpy pressed(w.edit, &QLineEdit::returnPressed);
    QTest::keyClick(w.edit, Qt::Key(key));
    QCOMPARE(enter.count(), 1);
    QCOMPARE(enter.at(0).at(0).toString(), QString("musk"));
    QCOMPARE(pressed.count(), 1);
}

void TestBRVListEventFilter::focusMoves_data()
{
    QTest::addColumn<bool>("fromLine");
    QTest::addColumn<int>("key");
    QTest::newRow("Up in the line") << true << int(Qt::Key_Up);
    QTest::newRow("Down in the line") << true << int(Qt::Key_Down);
    QTest::newRow("Left in the list") << false << int(Qt::Key_Left);
    QTest::newRow("Right in the list") << false << int(Qt::Key_Right);
    QTest::newRow("Escape in the list") << false << int(Qt::Key_Escape);
}

void TestBRVListEventFilter::focusMoves()
{
    QFETCH(bool, fromLine);
    QFETCH(int, key);
    Window w;
    // The two branches have unrelated pointer types, so one is cast to QWidget and the other
    // converts to match.
    QWidget *from = fromLine ? static_cast<QWidget *>(w.edit) : w.list;
    QWidget *to = fromLine ? static_cast<QWidget *>(w.list) : w.edit;
    from->setFocus();
    // Confirming the starting focus first makes the final check prove a move, not a focus that was
    // there all along.
    QTRY_VERIFY(from->hasFocus());
    QTest::keyClick(from, Qt::Key(key));
    QTRY_VERIFY(to->hasFocus());
}

void TestBRVListEventFilter::viewKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("enters");
    QTest::addColumn<int>("deletes");
    QTest::newRow("Return") << int(Qt::Key_Return) << 1 << 0;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << 1 << 0;
    QTest::newRow("=") << int(Qt::Key_Equal) << 1 << 0;
    QTest::newRow("-") << int(Qt::Key_Minus) << 1 << 0;
    QTest::newRow("+") << int(Qt::Key_Plus) << 1 << 0;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << 1;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 1;
    // The control row: a plain letter must raise neither signal.
    QTest::newRow("a letter") << int(Qt::Key_T) << 0 << 0;
}

void TestBRVListEventFilter::viewKeys()
{
    QFETCH(int, key);
    QFETCH(int, enters);
    QFETCH(int, deletes);
    Window w;
    w.list->setFocus();
    w.list->setCurrentRow(0);
    QSignalSpy enter(w.filter, &BRVListEventFilter::enterInItemView);
    QSignalSpy remove(w.filter, &BRVListEventFilter::deleteInItemView);
    // A key click is a press and a release, but the list counts presses only, so one click gives a
    // count of 1.
    QTest::keyClick(w.list, Qt::Key(key));
    QCOMPARE(enter.count(), enters);
    QCOMPARE(remove.count(), deletes);
    QCOMPARE(w.list->keys, 1); // the list still gets the key
}

void TestBRVListEventFilter::clickSelectsTheWholeText()
{
    Window w;
    w.list->setFocus();
    QTRY_VERIFY(w.list->hasFocus());
    // The line may have taken focus when the window opened, so the count restarts here and covers
    // the click alone.
    w.edit->focusIns = 0;
    w.edit->setText("vetiver");
    QTest::mouseClick(w.edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, w.edit->height() / 2));
    // The edit has its focus (and its cursor) and the whole text is selected.
    QTRY_VERIFY(w.edit->hasFocus());
    // Exactly one press means that the filter neither swallowed the click nor delivered it twice.
    QCOMPARE(w.edit->presses, 1);
    QCOMPARE(w.edit->focusIns, 1);
    QTRY_COMPARE(w.edit->selectedText(), QString("vetiver"));
    // Typing replaces a selection, so "oud" alone remains. Had the click only placed the cursor,
    // the letters would have been inserted into "vetiver".
    QTest::keyClicks(w.edit, "oud");
    QCOMPARE(w.edit->text(), QString("oud"));
}

void TestBRVListEventFilter::focusInSelectsTheWholeText()
{
    Window w;
    w.list->setFocus();
    QTRY_VERIFY(w.list->hasFocus());
    w.edit->focusIns = 0;
    w.edit->setText("amber");
    // The cursor stands after "am" with nothing selected, so a full selection later can only come
    // from gaining focus.
    w.edit->setCursorPosition(2);
    // Escape in the list hands focus to the line, which tests the selection without any mouse
    // press.
    QTest::keyClick(w.list, Qt::Key_Escape);
    QTRY_VERIFY(w.edit->hasFocus());
    QCOMPARE(w.edit->focusIns, 1);
    QTRY_COMPARE(w.edit->selectedText(), QString("amber"));
}

void TestBRVListEventFilter::otherObjectsAreLeftAlone()
{
    Window w;
    // Declared after w, this edit is destroyed first and removes itself from its parent, so the
    // window does not delete an object on the stack.
    QLineEdit other(w.window.get());
    other.installEventFilter(w.filter);
    other.setFocus();
    QSignalSpy equals(w.filter, &BRVListEventFilter::equalInLineEdit);
    // In the filter's own line an equal sign after text is consumed. Here "x" must become "x=",
    // although the same filter is installed.
    other.setText("x");
    QTest::keyClick(&other, Qt::Key_Equal);
    QCOMPARE(other.text(), QString("x="));
    QCOMPARE(equals.count(), 0);
}

BRELVIK_TEST_MAIN(TestBRVListEventFilter)
#include "tst_brvlisteventfilter.moc"
