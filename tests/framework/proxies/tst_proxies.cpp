/*
 * Binds real Qt widgets to Command and Value objects through proxies and checks the traffic in
 * both directions. Where a test looks at the moment of binding, the widget's state is what the
 * bound object takes over; later changes on either side have to reach the other. Signal spies
 * count the changes, so an update that echoes back as a second one is noticed. The item view tests
 * also follow events, which the proxy passes to the main window recorded in FormBinding and to the
 * view's parent form. That recorded window is shared state that outlasts a single test.
 */
#include "ActionProxy.h"
#include "ButtonProxy.h"
#include "ComboBoxProxy.h"
#include "Command.h"
#include "DoubleSpinBoxProxy.h"
#include "FakeMainWindow.h"
#include "FormBinding.h"
#include "GroupBoxProxy.h"
#include "ItemViewProxy.h"
#include "LineEditProxy.h"
#include "Presenter.h"
#include "SliderProxy.h"
#include "TestEnvironment.h"
#include "TextEditProxy.h"
#include "Value.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QtTest>

// Its init() sets up nothing, so the combo box test does not depend on entries prepared by the
// presenter.
class PlainPresenter : public Presenter
{
    Q_OBJECT
public:
    void init() override {}
};

// A form that filters its view's events (the proxy hands them on to it).
class FilteringForm : public QWidget
{
    Q_OBJECT
public:
    // Stores types rather than event pointers, because an event need not live longer than its
    // delivery.
    QList<QEvent::Type> seen;
    bool eventFilter(QObject *, QEvent *event) override
    {
        seen << event->type();
        // True stops a context menu event at this form; other events are noted and travel on to
        // the view.
        return event->type() == QEvent::ContextMenu;
    }
};

// A main window that shows its menu and consumes the event, and also
// watches the view itself.
class ConsumingMainWindow : public QMainWindow
{
public:
    // A count rather than a flag, so that one event arriving by two routes shows as 2.
    int contextMenus = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        ++contextMenus;
        return true;
    }
};

class TestProxies : public QObject
{
    Q_OBJECT

private slots:
    void plainButtonExecutesOnRelease()
    {
        QPushButton button("Save");
        button.resize(80, 30);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        Command save("Save");
        new ButtonProxy(&button, &save);
        QSignalSpy triggered(&save, &Command::triggered);

        // A full click emits both released() and clicked(); a single execution shows that the
        // proxy does not act on each of them.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(triggered.count(), 1);
        // Pressed, dragged off and let go outside: no clicked(), but released() executes.
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::mousePress(&button, Qt::LeftButton);
        // A move event carries NoButton as its cause and LeftButton as the button still held.
        // QAbstractButton ignores moves without the left button down, so the button would not
        // notice that the pointer has left it.
        QMouseEvent away(QEvent::MouseMove, QPointF(-20, -20), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&button, &away);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(-20, -20));
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(triggered.count(), 2);
    }

    void buttonFollowsTextAndEnabledState()
    {
        QPushButton button("Save");
        // Disabled before binding, so that the command's disabled state afterwards can only have
        // come from the button.
        button.setEnabled(false);
        Command save("Save");
        new ButtonProxy(&button, &save);
        QVERIFY(!save.isEnabled()); // the button's state is given to the command
        save.setEnabled(true);
        QVERIFY(button.isEnabled());
        save.setText("Store");
        QCOMPARE(button.text(), QStringLiteral("Store"));
    }

    void checkableButtonExecutesOncePerToggle()
    {
        QCheckBox box("Bold");
        // Checked before binding, so the two checks after it show that the command takes over both
        // the checked state and the toggle mode.
        box.setChecked(true);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        Command bold("Bold");
        new ButtonProxy(&box, &bold);
        QVERIFY(bold.isChecked());
        QVERIFY(bold.isToggleMode());
        QSignalSpy triggered(&bold, &Command::triggered);
        QSignalSpy checked(&bold, &Command::checkedChanged);

        QTest::mouseClick(&box, Qt::LeftButton);
        QVERIFY(!box.isChecked());
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(checked.count(), 1);
        QCOMPARE(checked.at(0).at(0).toBool(), false);
        QVERIFY(!bold.isChecked());

        // The presenter checks it: the box follows, no second execution.
        triggered.clear();
        // setChecked() itself counts as one execution. The change of the box that follows must not
        // run the command again, which would make the count 2.
        bold.setChecked(true);
        QVERIFY(box.isChecked());
        QCOMPARE(triggered.count(), 1);
    }

    void checkableActionIsCheckedByItsCommand()
    {
        QAction action("Area", nullptr);
        action.setCheckable(true);
        Command area("Area");
        new ActionProxy(&action, &area);
        QVERIFY(!area.isChecked());
        QSignalSpy triggered(&area, &Command::triggered);
        QSignalSpy toggled(&action, &QAction::toggled);

        // Executed elsewhere (an "open the window" of a presenter) while its
        // flag still says unchecked: the action is checked, once, and the
        // flag follows without a second execution.
        area.execute();
        QVERIFY(action.isChecked());
        QVERIFY(area.isChecked());
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(toggled.count(), 1);
        // Executing sets the action to checked instead of flipping it, so a repeat while it is
        // already checked changes nothing and toggled stays at 1.
        area.execute();
        QVERIFY(action.isChecked());
        QCOMPARE(toggled.count(), 1);

        // The user unchecks it: one execution, the flag follows.
        triggered.clear();
        // trigger() flips the action to unchecked and runs the command. That run must not check
        // the action again, as an execution started from the command does.
        action.trigger();
        QVERIFY(!action.isChecked());
        QVERIFY(!area.isChecked());
        QCOMPARE(triggered.count(), 1);

        // A presenter's setChecked executes too, so it checks the action
        // whatever flag it sets; only the user unchecks it.
        area.setChecked(false);
        QVERIFY(action.isChecked());
        QVERIFY(area.isChecked());
    }

    void plainActionAndButtonShareACommand()
    {
        QAction action("Run", nullptr);
        QPushButton button("Run");
        Command run("Run");
        new ActionProxy(&action, &run);
        new ButtonProxy(&button, &run);
        QSignalSpy actionTriggered(&action, &QAction::triggered);
        QSignalSpy commandTriggered(&run, &Command::triggered);

        // The click runs the command, and the command in turn fires the action's triggered(). Both
        // counts stay at 1, so the action's signal does not come back as another execution.
        button.click();
        QCOMPARE(commandTriggered.count(), 1);
        QCOMPARE(actionTriggered.count(), 1);

        // The same from the other end: each count rises by one, from 1 to 2, whichever widget
        // starts it.
        action.trigger();
        QCOMPARE(commandTriggered.count(), 2);
        QCOMPARE(actionTriggered.count(), 2);

        run.setEnabled(false);
        QVERIFY(!action.isEnabled());
    }

    void actionTextKeepsItsIconText()
    {
        QAction action("Save", nullptr);
        // Without an icon text of its own, QAction derives iconText() from text(), and the new
        // text below would show up in it. No tool tip is set here, so toolTip() is expected to
        // follow the text.
        action.setIconText("S");
        Command save("Save");
        new ActionProxy(&action, &save);
        save.setText("Save all");
        QCOMPARE(action.text(), QStringLiteral("Save all"));
        QCOMPARE(action.toolTip(), QStringLiteral("Save all"));
        QCOMPARE(action.iconText(), QStringLiteral("S"));
    }

    void checkableActionWithAValue()
    {
        QAction action("Grid", nullptr);
        action.setCheckable(true);
        Value grid;
        new ActionProxy(&action, &grid);
        // The action goes from unchecked to checked, and the Value receives a bool, not a text or
        // a number.
        action.trigger();
        QCOMPARE(grid.variant(), QVariant(true));
        grid.setBoolValue(false);
        QVERIFY(!action.isChecked());

        // A plain action stays unbound.
        QAction plain("Plain", nullptr);
        Value untouched;
        new ActionProxy(&plain, &untouched);
        plain.trigger();
        QVERIFY(!untouched.variant().isValid());
    }

    void lineEditAndValueWithoutEcho()
    {
        QLineEdit edit("rose");
        Value name(QStringLiteral("jasmine"));
        new LineEditProxy(&edit, &name);
        QCOMPARE(name.toString(), QStringLiteral("rose")); // the widget's text wins

        // valueChanged is overloaded, so qOverload has to pick the signature.
        QSignalSpy changes(&name, qOverload<const Value &>(&Value::valueChanged));
        // Clearing the edit is itself a change that may reach the Value, so the spy is emptied
        // afterwards. The count then covers the typing alone: i, ir, iri and iris make 4.
        edit.clear();
        changes.clear();
        QTest::keyClicks(&edit, "iris");
        QCOMPARE(changes.count(), 4);
        QCOMPARE(name.toString(), QStringLiteral("iris"));

        QSignalSpy edited(&edit, &QLineEdit::textChanged);
        name = "musk";
        QCOMPARE(edit.text(), QStringLiteral("musk"));
        // The text has changed although the edit emitted no textChanged. Anything else connected
        // to that signal is therefore not told about changes made through the Value.
        QCOMPARE(edited.count(), 0);
    }

    void textEditInHtmlModeStoresPlainText()
    {
        QTextEdit edit;
        Value memo;
        new TextEditProxy(&edit, &memo, true);
        QVERIFY(memo.toString().contains("<html>")); // took the editor's HTML

        // The editor renders the markup while the Value keeps the assigned source; writing the
        // editor's own version back would replace it.
        memo = "<b>bold</b> note";
        QCOMPARE(edit.toPlainText(), QStringLiteral("bold note"));
        QCOMPARE(memo.toString(), QStringLiteral("<b>bold</b> note")); // no echo

        // Setting the content puts the cursor at the start, where the typed character would give
        // "!bold note".
        edit.moveCursor(QTextCursor::End);
        QTest::keyClicks(&edit, "!");
        // User input stores plain text even in HTML mode, so the bold markup is gone from the
        // Value after one key.
        QCOMPARE(memo.toString(), QStringLiteral("bold note!"));

        QTextEdit plain;
        Value text(QStringLiteral("first"));
        new TextEditProxy(&plain, &text, false);
        // The empty editor wins over the text first at binding, just as a filled one would.
        QCOMPARE(text.toString(), QString());
        text = "second";
        QCOMPARE(plain.toPlainText(), QStringLiteral("second"));
    }

    void comboBoxValues()
    {
        PlainPresenter p;
        QComboBox combo;
        combo.addItems({ "red", "green" });
        combo.setCurrentIndex(1);
        // The last argument is a prefix: the proxy's entries are reached in the presenter as
        // ColourText, ColourIndex, ColourAdd, ColourEnabled and ColourClear.
        new ComboBoxProxy(&combo, &p, "Colour");
        QCOMPARE(p.value("ColourText")->toString(), QStringLiteral("green"));
        QCOMPARE(p.value("ColourIndex")->variant().toInt(), 1);

        *p.value("ColourAdd") = "blue";
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.itemText(2), QStringLiteral("blue"));

        // Index changes from either side refresh the text Value.
        p.value("ColourIndex")->setIntValue(2);
        QCOMPARE(combo.currentIndex(), 2);
        QCOMPARE(p.value("ColourText")->toString(), QStringLiteral("blue"));
        combo.setCurrentIndex(0);
        QCOMPARE(p.value("ColourIndex")->variant().toInt(), 0);
        QCOMPARE(p.value("ColourText")->toString(), QStringLiteral("red"));

        // Set to true first, so that the false after it is a real change whatever the Value held
        // before.
        p.value("ColourEnabled")->setBoolValue(true);
        p.value("ColourEnabled")->setBoolValue(false);
        QVERIFY(!combo.isEnabled());
        // The enabled state of the clear command drives the whole combo box, not just clearing. It
        // acts on the same widget state as ColourEnabled, and here the later of the two wins.
        p.command("ColourClear")->setEnabled(true);
        QVERIFY(combo.isEnabled());
        p.command("ColourClear")->execute();
        QCOMPARE(combo.count(), 0);
    }

    void groupBoxShowsItsValue()
    {
        QGroupBox box("Top notes");
        Value title(QStringLiteral("other"));
        new GroupBoxProxy(&box, &title);
        QCOMPARE(title.toString(), QStringLiteral("Top notes"));
        title = "Heart notes";
        QCOMPARE(box.title(), QStringLiteral("Heart notes"));
    }

    void doubleSpinBoxRoundsTheValue()
    {
        QDoubleSpinBox spin;
        spin.setDecimals(2);
        spin.setRange(0, 100);
        Value price;
        new DoubleSpinBoxProxy(&spin, &price);
        QSignalSpy changes(&price, qOverload<const Value &>(&Value::valueChanged));

        // The Value first holds 12.3456; the spin box rounds that to its two decimals, and 12.35
        // is written back. Both sides thus end on a number the widget can show.
        price.setDoubleValue(12.3456);
        QCOMPARE(spin.value(), 12.35);
        QCOMPARE(price.variant().toDouble(), 12.35);
        QCOMPARE(changes.count(), 2); // the presenter's number, then the rounded one

        changes.clear();
        price.setDoubleValue(500); // clamped to the range
        QCOMPARE(price.variant().toDouble(), 100.0);
        QCOMPARE(changes.count(), 2);

        changes.clear();
        // A change from the widget is already rounded and within range, so nothing is written back
        // and one notification is enough.
        spin.setValue(7.5);
        QCOMPARE(price.variant().toDouble(), 7.5);
        QCOMPARE(changes.count(), 1);
    }

    void sliderClampsItsValueWhenTheRangeShrinks()
    {
        QSlider slider;
        slider.setRange(0, 100);
        slider.setValue(80);
        Value minimum, maximum, level;
        new SliderProxy(&slider, &minimum, &maximum, &level);

        QSignalSpy moved(&slider, &QSlider::valueChanged);
        level.setIntValue(60);
        QCOMPARE(slider.value(), 60);
        QCOMPARE(moved.count(), 0); // updated silently

        // The slider stands at 60, above the new maximum, and QSlider pulls it down to 40. The
        // level has to follow, or it would keep a position the slider cannot take.
        maximum.setIntValue(40);
        QCOMPARE(slider.maximum(), 40);
        QCOMPARE(slider.value(), 40);
        QCOMPARE(level.variant().toInt(), 40);

        minimum.setIntValue(10);
        // QSlider applies its limit before it reports the change, so the level gets 10 and never
        // sees 5.
        slider.setValue(5); // clamped to the minimum
        QCOMPARE(level.variant().toInt(), 10);
    }

    void itemViewAndValue()
    {
        FilteringForm form;
        auto *view = new QListView(&form);
        QStandardItemModel model;
        for (const char *name : { "rose", "iris", "musk" })
            model.appendRow(new QStandardItem(name));
        view->setModel(&model);
        form.resize(200, 200);
        view->resize(200, 200);
        form.show();
        // The row rectangles used below need a view that has been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Value current;
        new ItemViewProxy(view, &current);
        // The proxy leaves the address of the bound Value as a number in the view's dynamic
        // property Selected. The cast goes through quintptr, which has the width of a pointer, and
        // then to the fixed quint64 that is read here.
        QCOMPARE(view->property("Selected").value<quint64>(),
                 quint64(reinterpret_cast<quintptr>(&current)));

        // Click on the second row.
        const QRect second = view->visualRect(model.index(1, 0));
        // Sent to the viewport because item views take their mouse events there, and visualRect()
        // gives viewport coordinates.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(current.variant().value<QModelIndex>(), model.index(1, 0));

        // The presenter selects a row.
        current.setVarValue(Value(QVariant::fromValue(model.index(2, 0))));
        QCOMPARE(view->currentIndex(), model.index(2, 0));
        // Something that is no index clears the current index.
        current = "nothing";
        QVERIFY(!view->currentIndex().isValid());

        // Keyboard moves reach the Value on key release only.
        view->setCurrentIndex(model.index(0, 0));
        // Puts the Value on row 0 by hand, so both sides start from the same row without relying
        // on setCurrentIndex() to report it.
        current.setVarValue(Value(QVariant::fromValue(model.index(0, 0))));
        // The press moves the view from row 0 to row 1 while the Value stays on row 0; the release
        // then brings the Value to row 1.
        QTest::keyPress(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex(), model.index(1, 0));
        QCOMPARE(current.variant().value<QModelIndex>(), model.index(0, 0));
        QTest::keyRelease(view, Qt::Key_Down);
        QCOMPARE(current.variant().value<QModelIndex>(), model.index(1, 0));
        QVERIFY(form.seen.contains(QEvent::KeyRelease)); // the form filters the view's events
    }

    void contextMenuGoesToTheMainWindowThenTheForm()
    {
        FakeMainWindow window;
        FormBinding::recordMainWindow(&window);
        FilteringForm form;
        auto *view = new QListView(&form);
        QStandardItemModel model;
        model.appendRow(new QStandardItem("rose"));
        view->setModel(&model);
        view->setCurrentIndex(model.index(0, 0));
        Value current;
        new ItemViewProxy(view, &current);

        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5));
        QApplication::sendEvent(view, &menu);
        // The window receives the event once and does not stop it, since the form has seen it as
        // well.
        QCOMPARE(window.contextMenus, 1);
        QCOMPARE(current.variant().value<QModelIndex>(), model.index(0, 0));
        QVERIFY(form.seen.contains(QEvent::ContextMenu));

        // A view without a parent filters nothing; a destroyed window is forgotten.
        {
            FakeMainWindow gone;
            FormBinding::recordMainWindow(&gone);
        }
        QVERIFY(!FormBinding::mainWindow());
        QListView orphan;
        Value v;
        new ItemViewProxy(&orphan, &v);
        QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(5, 5));
        // There is neither a recorded window nor a parent to pass the event to. The check is
        // simply that delivery returns.
        QApplication::sendEvent(&orphan, &again);
    }

    void consumedContextMenuOpensOneMenu()
    {
        ConsumingMainWindow window;
        FormBinding::recordMainWindow(&window);
        QWidget form;
        auto *view = new QListView(&form);
        // Watched by the window before the proxy: the proxy's filter runs first.
        view->installEventFilter(&window);
        Value current;
        new ItemViewProxy(view, &current);

        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5));
        QApplication::sendEvent(view, &menu);
        // Qt runs the filter installed last first. If the proxy let the event continue after the
        // window had consumed it, the window's own filter would count it again and give 2.
        QCOMPARE(window.contextMenus, 1);
        // Qt passes an ignored context menu event on to the parent widgets, so a consumed one has
        // to end up accepted.
        QVERIFY(menu.isAccepted());
        // Leaves no window recorded for whatever runs next.
        FormBinding::recordMainWindow(nullptr);
    }
};

BRELVIK_TEST_MAIN(TestProxies)
#include "tst_proxies.moc"
