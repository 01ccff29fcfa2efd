/*
 * Builds widget trees whose dynamic properties name the Values, commands, models, pages and
 * presenters they belong to, runs AutoConnector over them, and checks that changes on one side
 * arrive on the other. The presenters, pages and model defined here are registered with the
 * factory by class name, so the strings in those properties lead to real objects. Presenters and
 * the global repositories are shared by the whole process, so init() puts the global Values in
 * place before a test and cleanup() deletes the presenters after it. Within a test the form is
 * built and filled first, then pages are created where needed, then uiConnector runs, and only
 * then can a presenter be looked up.
 */
#include "AutoConnector.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Factory.h"
#include "FakeMainWindow.h"
#include "FormBinding.h"
#include "LineEditProxy.h"
#include "Presenter.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

// A small model with known rows, which the factory can create from the name after the colon in
// "Mats:FixtureModel".
class FixtureModel : public QStandardItemModel
{
    Q_OBJECT
public:
    // The parent defaults to null so that the class can also be made without arguments.
    explicit FixtureModel(QObject *parent = nullptr)
        : QStandardItemModel(parent)
    {
        // Three rows make index(1, 0) and index(2, 0) valid and different from the first row,
        // which the tests select and double-click.
        for (const char *name : { "rose", "iris", "musk" })
            appendRow(new QStandardItem(name));
    }
};

// Records what its slots hear; every test presenter counts its init runs.
class RecordingPresenter : public Presenter
{
    Q_OBJECT
public:
    using Presenter::Presenter;
    // Stays at 1 when several forms share the presenter; a second init run would show here.
    int inits = 0;
    // Entries are kept in the order of arrival. Tests clear the list before an action, so
    // comparing it with a one-entry list also proves that nothing else was heard.
    QStringList heard;
    void init() override { ++inits; }
public slots:
    // No connect call in this test names these slots, so the binder has to match them by name: the
    // command "Save" reaches onSave(), the Value "Status" reaches onStatus(). Renaming a slot
    // breaks the link without a compile error.
    void onSave() { heard << "Save"; }
    void onOpen() { heard << "Open"; }
    void onBold() { heard << "Bold"; }
    // The bool is formatted as a number, so true is recorded as "Flag:1" and false as "Flag:0".
    void onFlag(bool b) { heard << QString("Flag:%1").arg(b); }
    void onStatus(const QString &s) { heard << "Status:" + s; }
};

// The binder keys its presenters by class name, so each test role needs a class of its own even
// though the body adds nothing.
class FormPresenter : public RecordingPresenter
{
    Q_OBJECT
public:
    using RecordingPresenter::RecordingPresenter;
};

// Stands for an inner scope, so that its Values can be told apart from those of the outer
// presenter with the same names.
class NestedPresenter : public RecordingPresenter
{
    Q_OBJECT
public:
    using RecordingPresenter::RecordingPresenter;
};

// Named by several small forms at once, which must all end up with the same instance.
class SharedPresenter : public RecordingPresenter
{
    Q_OBJECT
public:
    using RecordingPresenter::RecordingPresenter;
};

// Belongs to the main window test alone.
class WindowPresenter : public RecordingPresenter
{
    Q_OBJECT
public:
    using RecordingPresenter::RecordingPresenter;
};

// A root (or page) that hears the global Value "Status".
class ListeningWidget : public QWidget
{
    Q_OBJECT
public:
    // The one-argument form with a parent is inherited by the pages below through their using
    // declarations.
    explicit ListeningWidget(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
    // Holds the bare text, without the "Status:" prefix that the presenters add.
    QStringList heard;
public slots:
    // Found by name like the presenter slots, which shows that widgets can listen to global Values
    // without a presenter in between.
    void onStatus(const QString &s) { heard << s; }
};

// First entry of "Pages", so it must get index 0 and be the current page after binding.
class NotesPage : public ListeningWidget
{
    Q_OBJECT
public:
    using ListeningWidget::ListeningWidget;
};

// Third entry of "Pages" but second page, because the name before it cannot be created.
class StockPage : public ListeningWidget
{
    Q_OBJECT
public:
    using ListeningWidget::ListeningWidget;
};

// Each entry files a class under its base type, and the class name is then what a property string
// must spell. NoSuchPage and NoSuchPresenter have no entry here, and the tests count on the
// factory failing for them.
BRELVIK_REGISTER_CLASS(QAbstractItemModel, FixtureModel)
BRELVIK_REGISTER_CLASS(Presenter, FormPresenter)
BRELVIK_REGISTER_CLASS(Presenter, NestedPresenter)
BRELVIK_REGISTER_CLASS(Presenter, SharedPresenter)
BRELVIK_REGISTER_CLASS(Presenter, WindowPresenter)
BRELVIK_REGISTER_CLASS(QWidget, NotesPage)
BRELVIK_REGISTER_CLASS(QWidget, StockPage)

template<class T>
static T *add(QWidget *parent, const char *objectName,
              std::initializer_list<std::pair<const char *, QVariant>> properties)
{
    // The parent owns the widget, so the returned pointer is valid only as long as the form lives.
    auto *w = new T(parent);
    w->setObjectName(objectName);
    // Property names are case sensitive: "Value" on a spin box is a new dynamic property and
    // leaves Qt's own "value" untouched.
    for (const auto &p : properties)
        w->setProperty(p.first, p.second);
    return w;
}

// The fixture form: one widget for each binding property.
struct FixtureForm
{
    // Owns the whole form. The raw pointers below are its direct or indirect children and die with
    // it, so none of them may be deleted separately.
    std::unique_ptr<ListeningWidget> root { new ListeningWidget };
    QLineEdit *name;
    QLineEdit *globalName;
    QWidget *extra, *globalShown;
    QSpinBox *count;
    QDoubleSpinBox *price;
    QAction *bold;
    QSlider *level;
    QPushButton *save, *globalRun;
    QCheckBox *flag, *globalFlag;
    QTextEdit *memo, *globalMemo;
    QListView *list;
    // The first stack gets its pages from the "Pages" property; the second has none and is filled
    // by hand.
    QStackedWidget *stack, *bareStack;
    QComboBox *colour;
    QDateEdit *when;
    QLabel *caption;
    QGroupBox *group;
    QTableView *graph;
    QRadioButton *mode;
    QAction *globalSave;
    QDoubleSpinBox *rate;
    QWidget *globalEnabled;
    // Root of an inner scope with a presenter of its own; the two members after it are its
    // children.
    QWidget *nested;
    QLineEdit *nestedName;
    QAction *nestedAction;

    // Widgets are filled while still unbound, so these contents are what binding has to carry into
    // the Values.
    FixtureForm()
    {
        QWidget *r = root.get();
        r->setProperty("Presenter", "FormPresenter");
        r->setProperty("NeedsInputHandler", true);
        name = add<QLineEdit>(r, "name", { { "Value", "Name" } });
        // Set before binding: the presenter's Value "Name" must start as "rose".
        name->setText("rose");
        globalName = add<QLineEdit>(r, "globalName", { { "GlobalValue", "GName" } });
        globalName->setText("iris");
        extra = add<QWidget>(r, "extra", { { "Visibility", "ShowExtra" },
                                           { "Accessibility", "EnableExtra" } });
        globalShown = add<QWidget>(r, "globalShown", { { "GlobalVisibility", "GShow" } });
        count = add<QSpinBox>(r, "count", { { "Value", "Count" } });
        count->setValue(3);
        price = add<QDoubleSpinBox>(r, "price", { { "Value", "Price" } });
        // Two decimals decide the rounding checked later, where 1.23456 comes back as 1.23.
        price->setDecimals(2);
        bold = new QAction("Bold", r);
        // Without this, trigger() would not toggle the action and the command would have no
        // checked state to follow.
        bold->setCheckable(true);
        bold->setProperty("Command", "Bold");
        level = add<QSlider>(r, "level", { { "Value", "Level" } });
        level->setRange(0, 100);
        // The value has to lie inside the range set just before, or the slider would clamp it.
        level->setValue(70);
        save = add<QPushButton>(r, "save", { { "Command", "Save" } });
        globalRun = add<QPushButton>(r, "globalRun", { { "GlobalExec", "GRun" } });
        flag = add<QCheckBox>(r, "flag", { { "Value", "Flag" } });
        globalFlag = add<QCheckBox>(r, "globalFlag", { { "GlobalValue", "GFlag" } });
        memo = add<QTextEdit>(r, "memo", { { "ValueHtml", "Memo" } });
        globalMemo = add<QTextEdit>(r, "globalMemo", { { "GlobalValue", "GMemo" } });
        // "Mats" is the name under which the presenter keeps the model and FixtureModel the class
        // the factory makes. The view itself gets a sorting proxy, kept as "MatsProxy".
        list = add<QListView>(r, "list", { { "ProxyModel", "Mats:FixtureModel" },
                                          { "ItemActivated", "Current" },
                                          { "DoubleClicked", "Open" } });
        // The unknown name sits in the middle on purpose of the index check: StockPage must get
        // index 1, not 2, so failed pages leave no gap.
        stack = add<QStackedWidget>(
            r, "stack",
            { { "Value", "Page" },
              { "Pages", QStringList { "NotesPage", "NoSuchPage", "StockPage" } } });
        bareStack = add<QStackedWidget>(r, "bareStack", {});
        bareStack->addWidget(new QWidget);
        bareStack->addWidget(new QWidget);
        // Starts on the second page so that a reset to page 0 by the binder can be noticed.
        bareStack->setCurrentIndex(1);
        colour = add<QComboBox>(r, "colour", { { "Value", "Colour" } });
        when = add<QDateEdit>(r, "when", { { "Value", "When" } });
        when->setDate(QDate(2026, 12, 16));
        caption = add<QLabel>(r, "caption", { { "Value", "Caption" } });
        caption->setText("Formula");
        group = add<QGroupBox>(r, "group", { { "Value", "Group" } });
        group->setTitle("Top notes");

        // No class follows the model name here; the presenter is then expected to hold a
        // QStandardItemModel.
        graph = add<QTableView>(r, "graph", { { "Model", "Graph" },
                                              { "DoubleClickedGlobal", "GOpen" } });
        mode = add<QRadioButton>(r, "mode", { { "Value", "Mode" } });
        globalSave = new QAction("Save", r);
        globalSave->setProperty("GlobalCommand", "GSave");
        rate = add<QDoubleSpinBox>(r, "rate", { { "GlobalValue", "GRate" } });
        // Shares "GShow" with globalShown, so one false Value both hides that widget and disables
        // this one.
        globalEnabled = add<QWidget>(r, "globalEnabled", { { "GlobalAccessibility", "GShow" } });

        nested = add<QWidget>(r, "nested", { { "Presenter", "NestedPresenter" } });
        // Same Value name as in the outer form but other text; the two must not mix.
        nestedName = add<QLineEdit>(nested, "nestedName", { { "Value", "Name" } });
        nestedName->setText("iris");
        // Same command name as the outer action, to see which presenters one trigger reaches.
        nestedAction = new QAction("Bold", nested);
        nestedAction->setProperty("Command", "Bold");
    }
};

// A form with a line edit for the Value "Name", for the sharing tests.
static std::unique_ptr<QWidget> smallForm(const QString &presenter, const QString &text,
                                          bool needsInputHandler = false)
{
    std::unique_ptr<QWidget> root(new QWidget);
    root->setProperty("Presenter", presenter);
    // The property is left out altogether when not wanted, rather than set to false.
    if (needsInputHandler)
        root->setProperty("NeedsInputHandler", true);
    auto *edit = add<QLineEdit>(root.get(), "name", { { "Value", "Name" } });
    // Filled before binding, so the text competes with whatever a shared presenter's Value already
    // holds.
    edit->setText(text);
    return root;
}

class TestFormBinding : public QObject
{
    Q_OBJECT

private:
    // The same process-wide instance serves all tests, which is why cleanup() has to empty it.
    static AutoConnector *binder() { return Singleton<AutoConnector>::instance(); }
    template<class T>
    static T *presenter(const QString &name)
    {
        // Gives null for a missing name, for an entry that holds null and for a presenter of
        // another class, so a plain QVERIFY on the result covers all three.
        return qobject_cast<T *>(binder()->presenters.value(name, nullptr));
    }
    // Files a new Value under its name, which is also set as its object name so that the two
    // agree.
    static Value *global(const QString &name, const QVariant &content)
    {
        auto *v = new Value(content);
        v->setObjectName(name);
        Singleton<ValueRepository>::instance()->insert(name, v);
        return v;
    }

private slots:
    // Qt Test runs this before each test function, so the Values exist by the time a form is
    // bound. The contents differ from what fresh widgets show: a widget starts enabled, a check
    // box unchecked and a spin box at 0.
    void init()
    {
        global("Status", QString());
        global("GShow", false);
        global("GFlag", true);
        global("GRate", 2.5);
    }

    // Runs after the test function has returned, so its local forms are gone before the presenters
    // are deleted.
    void cleanup()
    {
        // Presenters live for the run; drop them so every test starts afresh.
        const auto all = binder()->presenters.values();
        // Walks a copy, because deleting a presenter also removes its entry from the binder's
        // hash. A null entry left by an unknown presenter is harmless to delete.
        for (Presenter *p : all)
            delete p;
        // Removes the null entries as well, which no destructor takes out.
        binder()->presenters.clear();
        QCoreApplication::processEvents();
    }

    void bindsEveryKindOfWidget()
    {
        FixtureForm f;
        QHash<QString, int> pages;
        // Has to be announced before the call that warns. Qt Test also fails the function if the
        // announced message never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Factory: error creating object: .*NoSuchPage"));
        // Runs before uiConnector so that the pages are already in the stack when the form is
        // wired; they are expected to hear "Status" at the end.
        binder()->createPages(f.root.get(), &pages);
        binder()->uiConnector(f.root.get(), true);

        auto *p = presenter<FormPresenter>("FormPresenter");
        QVERIFY(p);
        QCOMPARE(p->inits, 1);
        QVERIFY(binder()->initialisedPresenters.contains(p));

        // Pages: created, recorded, page 0 current (also without "Pages"), wired to globals.
        QCOMPARE(pages.size(), 2);
        // The indices handed back must agree with the positions in the stack, where StockPage
        // closes the gap left by NoSuchPage.
        QCOMPARE(pages.value("NotesPage"), 0);
        QCOMPARE(pages.value("StockPage"), 1);
        QCOMPARE(f.stack->count(), 2);
        QCOMPARE(f.stack->currentIndex(), 0);
        QCOMPARE(f.bareStack->currentIndex(), 0);
        auto *notes = qobject_cast<NotesPage *>(f.stack->widget(0));
        QVERIFY(notes);
        // Value to widget first, then widget to Value below.
        p->value("Page")->setIntValue(1);
        QCOMPARE(f.stack->currentIndex(), 1);
        f.stack->setCurrentIndex(0);
        QCOMPARE(p->value("Page")->variant().toInt(), 0);

        // Line edit, both ways, no echo.
        QCOMPARE(p->value("Name")->toString(), QStringLiteral("rose"));
        QSignalSpy edited(f.name, &QLineEdit::textChanged);
        *p->value("Name") = "vetiver";
        QCOMPARE(f.name->text(), QStringLiteral("vetiver"));
        // The text did change, and QLineEdit normally reports that for setText() too. A count of 0
        // therefore means the binder keeps the widget quiet while it writes.
        QCOMPARE(edited.count(), 0);
        f.name->setText("oud");
        QCOMPARE(p->value("Name")->toString(), QStringLiteral("oud"));
        Value *globalName = (*Singleton<ValueRepository>::instance())["GName"];
        QCOMPARE(globalName->toString(), QStringLiteral("iris"));
        *globalName = "orris";
        QCOMPARE(f.globalName->text(), QStringLiteral("orris"));
        f.globalName->setText("tonka");
        QCOMPARE(globalName->toString(), QStringLiteral("tonka"));

        // Visibility and enabled state.
        QVERIFY(f.globalShown->isHidden()); // set from the global Value at binding
        // Passing through true makes the following false a real change, whatever the Value held
        // before.
        p->value("ShowExtra")->setBoolValue(true);
        p->value("ShowExtra")->setBoolValue(false);
        // The form is never shown, so isVisible() would be false in any case; isHidden() tells
        // whether the widget itself was hidden.
        QVERIFY(f.extra->isHidden());
        p->value("EnableExtra")->setBoolValue(true);
        p->value("EnableExtra")->setBoolValue(false);
        QVERIFY(!f.extra->isEnabled());

        // Spin boxes.
        QCOMPARE(p->value("Count")->variant().toInt(), 3);
        p->value("Count")->setIntValue(5);
        QCOMPARE(f.count->value(), 5);
        f.count->setValue(8);
        QCOMPARE(p->value("Count")->variant().toInt(), 8);
        p->value("Price")->setDoubleValue(1.23456);
        // The spin box rounds to its two decimals and the rounded number travels back, so the
        // Value holds 1.23 and not the 1.23456 written to it.
        QCOMPARE(p->value("Price")->variant().toDouble(), 1.23);

        // Checkable action: the user's toggles reach the command both ways;
        // executing the command elsewhere checks the action (it opens what the
        // action shows), and the command's flag follows.
        f.bold->trigger();
        QVERIFY(p->command("Bold")->isChecked());
        QVERIFY(p->heard.contains("Bold"));
        f.bold->trigger();
        QVERIFY(!p->command("Bold")->isChecked());
        // Cleared so that the count below covers only the execution that does not start at the
        // action.
        p->heard.clear();
        p->command("Bold")->execute();
        QVERIFY(f.bold->isChecked());
        QVERIFY(p->command("Bold")->isChecked());
        // Checking the action as a result of the command must not run the command a second time.
        QCOMPARE(p->heard.count("Bold"), 1);

        // Slider: lowering the maximum clamps the Value.
        p->value("Level")->setIntValue(60);
        QCOMPARE(f.level->value(), 60);
        // The name is built from the slider's Value name plus "Maximum". Level stands at 60, so a
        // maximum of 40 forces the slider down to 40, and that change must reach the Value as
        // well.
        p->value("LevelMaximum")->setIntValue(40);
        QCOMPARE(f.level->value(), 40);
        QCOMPARE(p->value("Level")->variant().toInt(), 40);

        // Buttons.
        p->heard.clear();
        f.save->click();
        QCOMPARE(p->heard, QStringList { "Save" });
        // Looked up after binding and before the click, because a spy counts only what is emitted
        // during its lifetime.
        QSignalSpy run((*Singleton<CommandRepository>::instance())["GRun"], &Command::triggered);
        f.globalRun->click();
        QCOMPARE(run.count(), 1);

        // Check boxes (the own Value is bound twice: still one change heard).
        p->heard.clear();
        f.flag->click();
        QCOMPARE(p->value("Flag")->variant(), QVariant(true));
        QCOMPARE(p->heard, QStringList { "Flag:1" });
        p->value("Flag")->setBoolValue(false);
        QVERIFY(!f.flag->isChecked());
        QVERIFY(f.globalFlag->isChecked()); // from the global Value

        // Text edits.
        f.memo->setHtml("<b>bold</b>");
        // The Value holds the plain text, so the tags of the HTML are gone.
        QCOMPARE(p->value("Memo")->toString(), QStringLiteral("bold"));
        // init() does not create "GMemo", so finding it shows that binding made it.
        QVERIFY(Singleton<ValueRepository>::instance()->contains("GMemo"));
        f.globalMemo->setPlainText("note");
        QCOMPARE(Singleton<ValueRepository>::instance()->find("GMemo")->toString(),
                 QStringLiteral("note"));

        // Item view: proxy model over the factory's model, selection and double click.
        QVERIFY(qobject_cast<FixtureModel *>(p->model("Mats")));
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(f.list->model());
        QVERIFY(proxy);
        QCOMPARE(p->model("MatsProxy"), proxy);
        QCOMPARE(proxy->sourceModel(), p->model("Mats"));
        // The index must come from the proxy, since that is the model the view shows; an index of
        // the source model would not fit. Row 2 is "musk".
        p->value("Current")->setVarValue(Value(QVariant::fromValue(proxy->index(2, 0))));
        QCOMPARE(f.list->currentIndex(), proxy->index(2, 0));
        p->heard.clear();
        // Emitting the view's signal directly stands in for a mouse double click, which would need
        // a shown window.
        emit f.list->doubleClicked(proxy->index(1, 0));
        QCOMPARE(p->heard, QStringList { "Open" });

        // A plain model, a global double click, a radio button, a global action.
        QVERIFY(qobject_cast<QStandardItemModel *>(p->model("Graph")));
        QCOMPARE(f.graph->model(), p->model("Graph"));
        QSignalSpy open((*Singleton<CommandRepository>::instance())["GOpen"], &Command::triggered);
        // Even an invalid index runs the command, so it does not depend on the row.
        emit f.graph->doubleClicked(QModelIndex());
        QCOMPARE(open.count(), 1);
        f.mode->click();
        QCOMPARE(p->value("Mode")->variant(), QVariant(true));
        QSignalSpy globalSaved((*Singleton<CommandRepository>::instance())["GSave"],
                               &Command::triggered);
        f.globalSave->trigger();
        QCOMPARE(globalSaved.count(), 1);
        QCOMPARE(f.rate->value(), 2.5); // set from the global Value
        QVERIFY(!f.globalEnabled->isEnabled());
        (*Singleton<ValueRepository>::instance())["GRate"]->setDoubleValue(4.25);
        QCOMPARE(f.rate->value(), 4.25);

        // Combo box.
        *p->value("ColourAdd") = "amber";
        // The first item added to an empty combo box becomes the current one, which is why the
        // text Value turns to "amber" without any selection.
        QCOMPARE(f.colour->count(), 1);
        QCOMPARE(p->value("ColourText")->toString(), QStringLiteral("amber"));

        // Date edit gives its displayed text; label and group box give theirs.
        QCOMPARE(p->value("When")->variant().type(), QVariant::String);
        // Compared with the widget's own text, because the display format depends on the locale.
        QCOMPARE(p->value("When")->toString(), f.when->text());
        QCOMPARE(p->value("Caption")->toString(), QStringLiteral("Formula"));
        // The colour Value must leave the style alone until it is given a colour.
        QVERIFY(f.caption->styleSheet().isEmpty());
        *p->value("CaptionColor") = "red";
        QCOMPARE(f.caption->styleSheet(), QStringLiteral("QLabel { color : red; }"));
        *p->value("Caption") = "Accord";
        QCOMPARE(f.caption->text(), QStringLiteral("Accord"));
        QCOMPARE(p->value("Group")->toString(), QStringLiteral("Top notes"));

        // Nested scope: its own presenter, not the outer one.
        auto *n = presenter<NestedPresenter>("NestedPresenter");
        QVERIFY(n);
        QCOMPARE(n->inits, 1);
        QCOMPARE(n->value("Name")->toString(), QStringLiteral("iris"));
        // Still the last text typed in the outer form; "iris" from the nested edit has not leaked
        // into it.
        QCOMPARE(p->value("Name")->toString(), QStringLiteral("oud"));
        // An action inside the nested scope drives both presenters' commands.
        p->heard.clear();
        // Both lists are emptied, so each comparison below proves exactly one run per presenter.
        n->heard.clear();
        f.nestedAction->trigger();
        QCOMPARE(n->heard, QStringList { "Bold" });
        QCOMPARE(p->heard, QStringList { "Bold" });

        // Globals reach the presenters, the root and the pages.
        p->heard.clear();
        (*Singleton<ValueRepository>::instance())["Status"]->setStringValue("saved");
        QVERIFY(p->heard.contains("Status:saved"));
        QVERIFY(n->heard.contains("Status:saved"));
        QVERIFY(f.root->heard.contains("saved"));
        QVERIFY(notes->heard.contains("saved"));
    }

    void sharedPresenterIsInitialisedOnce()
    {
        // Two equal texts and a different one, bound in this order, separate the case without a
        // change from the case with one.
        auto first = smallForm("SharedPresenter", "rose");
        auto second = smallForm("SharedPresenter", "rose");
        auto third = smallForm("SharedPresenter", "iris");
        binder()->uiConnector(first.get(), true);
        auto *p = presenter<SharedPresenter>("SharedPresenter");
        QVERIFY(p);
        // Made after the first binding, so the initial "rose" is not counted. qOverload picks one
        // of several valueChanged signals.
        QSignalSpy changes(p->value("Name"), qOverload<const Value &>(&Value::valueChanged));
        binder()->uiConnector(second.get(), true);
        QCOMPARE(changes.count(), 0); // same text: the existing Value is left alone
        binder()->uiConnector(third.get(), true);
        // The third form brings "iris" where the Value holds "rose", so the form bound last wins.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(p->inits, 1);
        QCOMPARE(presenter<SharedPresenter>("SharedPresenter"), p);

        // All three forms follow the one Value.
        *p->value("Name") = "musk";
        // Searching by type alone is enough, since a small form contains a single line edit.
        QCOMPARE(first->findChild<QLineEdit *>()->text(), QStringLiteral("musk"));
        QCOMPARE(second->findChild<QLineEdit *>()->text(), QStringLiteral("musk"));
        QCOMPARE(third->findChild<QLineEdit *>()->text(), QStringLiteral("musk"));

        // Destroying the presenter forgets it; the next binding makes a new one.
        delete p;
        QVERIFY(!binder()->presenters.contains("SharedPresenter"));
        // From here p serves only as a key to look up and must not be dereferenced.
        QVERIFY(!binder()->initialisedPresenters.contains(p));
        auto fourth = smallForm("SharedPresenter", "amber");
        binder()->uiConnector(fourth.get(), true);
        QVERIFY(presenter<SharedPresenter>("SharedPresenter"));
        // The count belongs to the new object, so 1 means that it was initialised afresh.
        QCOMPARE(presenter<SharedPresenter>("SharedPresenter")->inits, 1);
    }

    void unknownPresenterStillWiresGlobalsAndNestedScopes()
    {
        ListeningWidget root;
        root.setProperty("Presenter", "NoSuchPresenter");
        auto *outerEdit = add<QLineEdit>(&root, "outer", { { "Value", "Name" } });
        auto *scope = add<QWidget>(&root, "scope", { { "Presenter", "NestedPresenter" } });
        auto *innerEdit = add<QLineEdit>(scope, "inner", { { "Value", "Name" } });
        innerEdit->setText("iris");
        outerEdit->setText("rose");

        // Two warnings are expected, one from the factory that cannot make the class and one from
        // the binder that got null.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Factory: error creating object: .*NoSuchPresenter"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("uiConnector: Presenter NoSuchPresenter is null!"));
        binder()->uiConnector(&root, true);
        // The key exists but holds null, so contains() and value() have to be checked separately.
        QVERIFY(binder()->presenters.contains("NoSuchPresenter"));
        QVERIFY(!binder()->presenters.value("NoSuchPresenter"));

        auto *n = presenter<NestedPresenter>("NestedPresenter");
        QVERIFY(n);
        QCOMPARE(n->value("Name")->toString(), QStringLiteral("iris"));
        (*Singleton<ValueRepository>::instance())["Status"]->setStringValue("ready");
        // An exact comparison: the root hears the global once, even though its own presenter is
        // missing.
        QCOMPARE(root.heard, QStringList { "ready" });

        // The null entry stays: a later binding does not retry the factory.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("uiConnector: Presenter NoSuchPresenter is null!"));
        binder()->uiConnector(&root, true);
    }

    void secondFormWithInputHandlerShowsEachDialogOnce()
    {
        // Both forms ask for an input handler and share one presenter, so a handler connected per
        // form would open two boxes for one question.
        auto first = smallForm("SharedPresenter", "rose", true);
        auto second = smallForm("SharedPresenter", "rose", true);
        binder()->uiConnector(first.get(), true);
        binder()->uiConnector(second.get(), true);
        auto *p = presenter<SharedPresenter>("SharedPresenter");
        QVERIFY(p);

        int dialogs = 0;
        int answers = 0;
        // A modal box can only be answered from the event loop, so the timer has to run before
        // confirm() is called.
        QTimer answerer;
        answerer.setInterval(5);
        connect(&answerer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // The mark keeps a box that is still closing at the next tick from being counted
                // and clicked again.
                if (!box->property("counted").toBool()) {
                    box->setProperty("counted", true);
                    ++dialogs;
                    box->button(QMessageBox::Yes)->click();
                }
            }
        });
        answerer.start();
        p->confirm("Delete", "Delete the formula?", [&] { ++answers; });
        // Gives a possible second box the chance to appear before the timer stops.
        QCoreApplication::processEvents();
        answerer.stop();
        QCOMPARE(dialogs, 1);
        QCOMPARE(answers, 1);
    }

    void nestedPresenterUsesTheTopLevelInputHandler()
    {
        auto root = smallForm("SharedPresenter", "rose", true);
        // The scope has a presenter but no "NeedsInputHandler", so its questions must be served by
        // the root's handler.
        auto *scope = add<QWidget>(root.get(), "scope", { { "Presenter", "NestedPresenter" } });
        Q_UNUSED(scope);
        binder()->uiConnector(root.get(), true);
        auto *n = presenter<NestedPresenter>("NestedPresenter");
        QVERIFY(n);
        QWidget *parent = nullptr;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            // Read before the click, as the box may be gone once it has been answered.
            parent = QApplication::activeModalWidget()->parentWidget();
            qobject_cast<QMessageBox *>(QApplication::activeModalWidget())
                ->button(QMessageBox::No)
                ->click();
        });
        bool rejected = false;
        n->question("Q", "Keep?", [] {}, [&] { rejected = true; });
        // Checked without further event processing, so question() must have called back before it
        // returned.
        QVERIFY(rejected);
        // The box belongs to the top-level form, not to the nested scope that asked.
        QCOMPARE(parent, root.get());
    }

    void mainWindowServesContextMenusAndDockVisibility()
    {
        // Declared as a local, so it and its children are gone before cleanup() deletes the
        // presenter.
        FakeMainWindow window;
        window.setProperty("Presenter", "WindowPresenter");
        auto *central = new QWidget(&window);
        window.setCentralWidget(central);
        auto *view = add<QListView>(central, "materials",
                                    { { "Model", "Mats:FixtureModel" },
                                      { "ItemActivated", "Current" } });
        // "Visible" with a capital is a dynamic property for the binder and does not touch
        // QWidget's "visible".
        auto *dock = add<QDockWidget>(&window, "dock", { { "Visible", "ShowDock" } });
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);

        binder()->uiConnector(&window, true);
        // The lookup takes no argument, so the window has to be found from the application itself.
        QCOMPARE(FormBinding::mainWindow(), &window);
        auto *p = presenter<WindowPresenter>("WindowPresenter");
        QVERIFY(p);

        // Not shown yet: the dock reports itself hidden.
        QVERIFY(!p->value("ShowDock")->variant().toBool());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Retried, because the dock's new state may arrive only after further events.
        QTRY_COMPARE(p->value("ShowDock")->variant(), QVariant(true));
        p->value("ShowDock")->setBoolValue(false);
        QVERIFY(dock->isHidden());

        view->setCurrentIndex(view->model()->index(1, 0));
        // Sent straight to the view, so the outcome does not depend on the real mouse. The counter
        // in the window shows that the event found its way up to it.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5));
        QApplication::sendEvent(view, &menu);
        QCOMPARE(window.contextMenus, 1);
        // Selecting a row in the view must also have updated the Value, the opposite direction to
        // the fixture form.
        QCOMPARE(p->value("Current")->variant().value<QModelIndex>(), view->model()->index(1, 0));
    }

    void rootWithoutPresenterIsLeftAlone()
    {
        // Unlike an unknown presenter name, a root without the property gets no wiring at all, not
        // even to the globals.
        ListeningWidget root;
        add<QLineEdit>(&root, "edit", { { "Value", "Name" } });
        binder()->uiConnector(&root, true);
        (*Singleton<ValueRepository>::instance())["Status"]->setStringValue("x");
        QVERIFY(root.heard.isEmpty());
        // Binding a line edit would leave a proxy object as its child; none may be there.
        QVERIFY(root.findChild<QLineEdit *>()->findChildren<LineEditProxy *>().isEmpty());
    }
};

// The Q_OBJECT classes are declared in this source file, so the moc output included below is
// needed for their signals and slots to link.
BRELVIK_TEST_MAIN(TestFormBinding)
#include "tst_formbinding.moc"
