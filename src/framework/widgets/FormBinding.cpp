/*
 * Binds the widgets below a form's root to Values and Commands, using names held in the widgets'
 * properties. uiConnector() finds the presenter, has bindWidgets() make the connections class by
 * class, and then initialises the presenter if that has not been done. Widgets that name a
 * presenter of their own are gathered in nestedScopes, left out of the form's pass (apart from
 * actions) and bound afterwards in passes of their own. Presenters, their input handlers and the
 * list of initialised ones are kept between calls. createPages() fills stacked widgets with pages
 * made from class names.
 */
#include "FormBinding.h"

#include "ActionProxy.h"
#include "AutoConnector.h"
#include "ButtonProxy.h"
#include "ComboBoxProxy.h"
#include "Command.h"
#include "CommandRepository.h"
#include "DoubleSpinBoxProxy.h"
#include "Factory.h"
#include "GroupBoxProxy.h"
#include "InputHandler.h"
#include "ItemViewProxy.h"
#include "LineEditProxy.h"
#include "Logger.h"
#include "Presenter.h"
#include "Request.h"
#include "Singleton.h"
#include "SliderProxy.h"
#include "TextEditProxy.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaProperty>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextEdit>

namespace {

QPointer<QMainWindow> &recordedWindow()
{
    static QPointer<QMainWindow> window;
    return window;
}

// Whether the class declares a property of that name (the binding's names
// are mostly dynamic properties the forms set). Kept per class: binding a
// form asks every widget for a dozen names.
bool declaresProperty(const QMetaObject *meta, const char *name)
{
    // A class's declared properties do not change, so an entry needs no refresh. The static has no
    // lock: call this from the GUI thread.
    static QHash<const QMetaObject *, QSet<QByteArray>> declared;
    auto found = declared.find(meta);
    if (found == declared.end()) {
        QSet<QByteArray> names;
        for (int i = 0; i < meta->propertyCount(); ++i)
            names.insert(meta->property(i).name());
        found = declared.insert(meta, names);
    }
    // Wraps the name without copying it, which is enough because the wrapper is used for the
    // lookup alone and not stored.
    return found->contains(QByteArray::fromRawData(name, int(qstrlen(name))));
}

// The property as text; false when it is not set on the object.
bool textProperty(const QObject *object, const char *name, QString *text)
{
    // Only an object without dynamic properties needs the class lookup. Names are case-sensitive:
    // asking a plain QSpinBox for "Value" ends here, since its own property is "value".
    if (object->dynamicPropertyNames().isEmpty() && !declaresProperty(object->metaObject(), name))
        return false;
    const QVariant value = object->property(name);
    // A property set to an empty string is still valid and returns true with empty text. On false
    // the caller's text is left as it was.
    if (!value.isValid())
        return false;
    *text = value.toString();
    return true;
}

Value *globalValue(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

// A missing entry is created holding its own name as text, without a log line.
Value *globalValueSilently(const QString &name)
{
    return Singleton<ValueRepository>::instance()->quietly(name);
}

Command *globalCommand(const QString &name)
{
    return (*Singleton<CommandRepository>::instance())[name];
}

// Widgets of class T below the root, depth first in child order; the root
// itself last when asked for and of that class.
template<class T> QList<T *> widgetsOf(QObject *root, bool withRoot = false)
{
    // Derived classes match too: a QCheckBox is found as a QWidget, as a QAbstractButton and as a
    // QCheckBox.
    QList<T *> found = root->findChildren<T *>();
    if (withRoot) {
        if (T *self = qobject_cast<T *>(root))
            found.append(self);
    }
    return found;
}

// The checked state and the Value follow each other both ways.
void followChecked(QAbstractButton *button, Value *value)
{
    // The circle ends at the button: setChecked() with the state it already has emits nothing.
    QObject::connect(button, &QAbstractButton::toggled, value, &Value::setBoolValue);
    QObject::connect(value, qOverload<bool>(&Value::valueChanged), button,
                     &QAbstractButton::setChecked);
}

// Button or check box "Value": the Value takes the checked state silently,
// then the pair follows both ways.
void bindChecked(QAbstractButton *button, Value *value)
{
    {
        // Keeps listeners connected earlier from hearing the starting state; the inner scope lifts
        // the block before the pair is connected.
        const QSignalBlocker blocker(value);
        value->setBoolValue(button->isChecked());
    }
    followChecked(button, value);
}

} // namespace

QMainWindow *FormBinding::mainWindow()
{
    return recordedWindow().data();
}

void FormBinding::recordMainWindow(QMainWindow *window)
{
    recordedWindow() = window;
}

// The walk starts at the widget itself, so the root of a nested scope counts as nested too.
bool AutoConnector::isInNestedScope(const QObject *widget) const
{
    for (const QObject *o = widget; o; o = o->parent()) {
        if (nestedScopes.contains(const_cast<QObject *>(o)))
            return true;
    }
    return false;
}

Presenter *AutoConnector::resolvePresenter(const QString &name)
{
    // A null result is cached as well, so a name the factory could not create is not tried again.
    const auto it = presenters.constFind(name);
    if (it != presenters.constEnd())
        return it.value();

    Presenter *presenter = Singleton<Factory<Presenter>>::instance()->create(name, qApp);
    presenters.insert(name, presenter);
    if (presenter) {
        // Clears the presenter from all three records, so that the next request for the name
        // creates and initialises a new one. The presenter is already being destroyed here: the
        // pointer may be compared but not dereferenced.
        QObject::connect(presenter, &QObject::destroyed, qApp, [this, name, presenter] {
            if (presenters.value(name, nullptr) == presenter)
                presenters.remove(name);
            initialisedPresenters.removeAll(presenter);
            servingHandlers.remove(presenter);
        });
    }
    return presenter;
}

// Decides who answers the presenter's requests. A top-level form gets a handler only if its
// NeedsInputHandler property is true, and reuses one that already serves the presenter. A nested
// scope borrows the form's handler, left in inputHandler by the top-level pass, unless its
// presenter is already initialised or served. Without these tests a shared presenter's request
// could be connected twice and show its dialog twice.
void AutoConnector::attachInputHandler(QObject *root, Presenter *presenter, bool topLevel)
{
    InputHandler *serving = servingHandlers.value(presenter).data();
    if (topLevel) {
        if (!root->property("NeedsInputHandler").toBool())
            return;
        if (!serving) {
            serving = new InputHandler(qobject_cast<QWidget *>(root), presenter);
            servingHandlers.insert(presenter, serving);
        }
        inputHandler = serving;
        return;
    }
    if (inputHandler && !initialisedPresenters.contains(presenter) && !serving) {
        // The handler's constructor connected only the presenter it was made for, so this one has
        // to be added here.
        QObject::connect(presenter, &Presenter::request, inputHandler, &InputHandler::onRequest);
        servingHandlers.insert(presenter, inputHandler);
    }
}

void AutoConnector::uiConnector(QObject *root, bool topLevel)
{
    // A nested pass needs the list empty: its own root was entered by the top-level pass, and
    // isInNestedScope() would skip everything below it.
    nestedScopes.clear();
    if (!root)
        return;
    // Comes before the presenter test, so a main window is recorded even if it names no presenter.
    if (auto *window = qobject_cast<QMainWindow *>(root))
        FormBinding::recordMainWindow(window);

    QString name;
    if (!textProperty(root, "Presenter", &name))
        return;

    if (topLevel) {
        // Drops the handler of the form bound before, so that this form's nested scopes cannot
        // borrow it.
        inputHandler = nullptr;
        // findChildren() leaves out the root, which therefore does not become a nested scope of
        // itself.
        const QList<QWidget *> below = root->findChildren<QWidget *>();
        QString scopePresenter;
        for (QWidget *widget : below) {
            if (textProperty(widget, "Presenter", &scopePresenter))
                nestedScopes.append(widget);
        }
    }

    Presenter *presenter = resolvePresenter(name);
    if (presenter) {
        // The order matters. The handler is attached and the widgets are connected before init(),
        // so that requests raised there are answered and Values set there reach the widgets.
        attachInputHandler(root, presenter, topLevel);
        bindWidgets(root, presenter);
        // Several forms may share a presenter; a later one is bound to it, but init() does not run
        // again.
        if (!initialisedPresenters.contains(presenter)) {
            presenter->init();
            connectGlobals(presenter);
            initialisedPresenters.append(presenter);
        }
    } else {
        Logger() << QStringLiteral("uiConnector: Presenter %1 is null!").arg(name);
    }

    connectGlobals(root);

    if (topLevel) {
        // Iterates over a copy because each nested call clears the member list.
        const QList<QObject *> scopes = nestedScopes;
        for (QObject *scope : scopes)
            uiConnector(scope, false);
    }
}

// Goes through the widgets one class at a time; a widget can match several sections, and within a
// section each property is tested by itself, so it may be tied to a presenter's Value and a global
// one together. For spin boxes and check boxes the presenter's Value takes the widget's starting
// state, whereas a global Value gives its own to the widget.
void AutoConnector::bindWidgets(QObject *root, Presenter *p)
{
    QString v;

    // 1: line edits
    for (QLineEdit *w : widgetsOf<QLineEdit>(root)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Value", &v))
            new LineEditProxy(w, p->value(v));
        if (textProperty(w, "GlobalValue", &v))
            new LineEditProxy(w, globalValue(v));
    }

    // 2: visibility and enabled state of any widget
    for (QWidget *w : widgetsOf<QWidget>(root)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Visibility", &v))
            QObject::connect(p->value(v), qOverload<bool>(&Value::valueChanged), w,
                             &QWidget::setVisible);
        if (textProperty(w, "Accessibility", &v))
            QObject::connect(p->value(v), qOverload<bool>(&Value::valueChanged), w,
                             &QWidget::setEnabled);
        // A global Value may have been set before this form existed, so its content is applied at
        // once. The presenter's Values above act only when they next change.
        if (textProperty(w, "GlobalVisibility", &v)) {
            Value *value = globalValue(v);
            QObject::connect(value, qOverload<bool>(&Value::valueChanged), w, &QWidget::setVisible);
            w->setVisible(value->variant().toBool());
        }
        if (textProperty(w, "GlobalAccessibility", &v)) {
            Value *value = globalValue(v);
            QObject::connect(value, qOverload<bool>(&Value::valueChanged), w, &QWidget::setEnabled);
            w->setEnabled(value->variant().toBool());
        }
    }

    // 3: spin boxes
    for (QSpinBox *w : widgetsOf<QSpinBox>(root)) {
        if (isInNestedScope(w))
            continue;
        auto pair = [w](Value *value) {
            QObject::connect(value, qOverload<int>(&Value::valueChanged), w, &QSpinBox::setValue);
            QObject::connect(w, qOverload<int>(&QSpinBox::valueChanged), value,
                             &Value::setIntValue);
        };
        if (textProperty(w, "Value", &v)) {
            Value *value = p->value(v);
            pair(value);
            value->setVarValue(Value(w->value()));
        }
        if (textProperty(w, "GlobalValue", &v)) {
            Value *value = globalValue(v);
            pair(value);
            // Already connected, so a number outside the range comes back: with a box at 0 and a
            // range of 0 to 99, a Value of 150 sets the box to 99, and 99 is sent to the Value.
            w->setValue(value->variant().toInt());
        }
    }

    // 4: double spin boxes
    for (QDoubleSpinBox *w : widgetsOf<QDoubleSpinBox>(root)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Value", &v))
            new DoubleSpinBoxProxy(w, p->value(v));
        if (textProperty(w, "GlobalValue", &v)) {
            Value *value = globalValue(v);
            // Set before the proxy connects the two, so a number the box rounds or clamps here is
            // not written back to the global Value.
            w->setValue(value->variant().toDouble());
            new DoubleSpinBoxProxy(w, value);
        }
    }

    // 5: actions, also those inside nested scopes
    for (QAction *a : root->findChildren<QAction *>()) {
        if (textProperty(a, "Command", &v))
            new ActionProxy(a, p->command(v));
        if (textProperty(a, "GlobalCommand", &v))
            new ActionProxy(a, globalCommand(v));
        if (textProperty(a, "Value", &v))
            new ActionProxy(a, p->value(v));
        if (textProperty(a, "GlobalValue", &v))
            new ActionProxy(a, globalValue(v));
    }

    // 6: sliders
    for (QAbstractSlider *w : widgetsOf<QAbstractSlider>(root)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Value", &v)) {
            // The name "Volume" leads to three Values: "VolumeMinimum", "VolumeMaximum" and
            // "Volume".
            Value *minimum = p->value(v + QStringLiteral("Minimum"));
            Value *maximum = p->value(v + QStringLiteral("Maximum"));
            new SliderProxy(w, minimum, maximum, p->value(v));
        }
    }

    // 7: buttons
    for (QAbstractButton *w : widgetsOf<QAbstractButton>(root)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Command", &v))
            new ButtonProxy(w, p->command(v));
        if (textProperty(w, "GlobalExec", &v))
            new ButtonProxy(w, globalCommand(v));
        if (textProperty(w, "GlobalCommand", &v))
            new ButtonProxy(w, globalCommand(v));
        if (textProperty(w, "Value", &v))
            bindChecked(w, p->value(v));
    }

    // 8: check boxes (bound once more, as buttons were)
    for (QCheckBox *w : widgetsOf<QCheckBox>(root)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Value", &v))
            bindChecked(w, p->value(v));
        if (textProperty(w, "GlobalValue", &v)) {
            Value *value = globalValue(v);
            // Done before the global Value is connected, so it is not written back. A presenter
            // Value bound just above does hear the toggle.
            w->setChecked(value->variant().toBool());
            followChecked(w, value);
        }
    }

    // 9: radio buttons
    for (QRadioButton *w : widgetsOf<QRadioButton>(root)) {
        if (isInNestedScope(w))
            continue;
        // Checking one of a group of exclusive radio buttons unchecks another, whose own Value
        // then receives false.
        if (textProperty(w, "Value", &v))
            bindChecked(w, p->value(v));
    }

    // 10: text edits
    for (QTextEdit *w : widgetsOf<QTextEdit>(root)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Value", &v))
            new TextEditProxy(w, p->value(v), false);
        if (textProperty(w, "ValueHtml", &v))
            new TextEditProxy(w, p->value(v), true);
        if (textProperty(w, "GlobalValue", &v))
            new TextEditProxy(w, globalValueSilently(v), false);
        if (textProperty(w, "GlobalValueHtml", &v))
            new TextEditProxy(w, globalValueSilently(v), true);
    }

    // 11: item views
    for (QAbstractItemView *w : widgetsOf<QAbstractItemView>(root)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Model", &v))
            w->setModel(p->createModel(v));
        // A view holds one model, so with both names set the proxy model takes the place of the
        // plain one. The view does not take ownership of either.
        if (textProperty(w, "ProxyModel", &v))
            w->setModel(p->createProxyModel(v));
        if (textProperty(w, "ItemActivated", &v))
            new ItemViewProxy(w, p->value(v));
        // The signal's index is dropped, because execute() takes no argument.
        if (textProperty(w, "DoubleClicked", &v))
            QObject::connect(w, &QAbstractItemView::doubleClicked, p->command(v),
                             &Command::execute);
        if (textProperty(w, "DoubleClickedGlobal", &v))
            QObject::connect(w, &QAbstractItemView::doubleClicked, globalCommand(v),
                             &Command::execute);
    }

    // 12: stacked widgets
    for (QStackedWidget *w : widgetsOf<QStackedWidget>(root)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Value", &v)) {
            Value *value = p->value(v);
            // No starting index is copied in either direction; the two first agree when one of
            // them changes.
            QObject::connect(w, &QStackedWidget::currentChanged, value, &Value::setIntValue);
            QObject::connect(value, qOverload<int>(&Value::valueChanged), w,
                             &QStackedWidget::setCurrentIndex);
        }
    }

    // 13: combo boxes
    for (QComboBox *w : widgetsOf<QComboBox>(root)) {
        if (isInNestedScope(w))
            continue;
        // Takes the name instead of a Value, because the proxy derives several entries from it.
        if (textProperty(w, "Value", &v))
            new ComboBoxProxy(w, p, v);
    }

    // 14: date edits
    for (QDateEdit *w : widgetsOf<QDateEdit>(root)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Value", &v)) {
            Value *value = p->value(v);
            // The starting content is the text as displayed; later changes arrive as a QDate. It
            // is set before the connections, so it does not come back to the widget.
            value->setStringValue(w->text());
            QObject::connect(w, &QDateEdit::dateChanged, value, &Value::setDateValue);
            QObject::connect(value, qOverload<const QDate &>(&Value::valueChanged), w,
                             &QDateEdit::setDate);
        }
    }

    // 15: dock widgets, and the root
    for (QDockWidget *w : widgetsOf<QDockWidget>(root, true)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Visible", &v)) {
            Value *value = p->value(v);
            // isVisible() is false while the parent window is not yet shown, so a form bound
            // before that starts the Value at false; visibilityChanged brings it up to date later.
            value->setBoolValue(w->isVisible());
            QObject::connect(w, &QDockWidget::visibilityChanged, value, &Value::setBoolValue);
            QObject::connect(value, qOverload<bool>(&Value::valueChanged), w,
                             &QDockWidget::setVisible);
        }
    }

    // 16: labels, and the root
    for (QLabel *w : widgetsOf<QLabel>(root, true)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Value", &v)) {
            Value *value = p->value(v);
            Value *colour = p->value(v + QStringLiteral("Color"));
            value->setStringValue(w->text());
            QObject::connect(value, qOverload<const QString &>(&Value::valueChanged), w,
                             &QLabel::setText);
            // The name "Status" also brings "StatusColor", and the text "red" there gives the
            // style "QLabel { color : red; }". The label is the connection's context, so the
            // lambda is disconnected when the label is destroyed.
            QObject::connect(
                colour, qOverload<const QString &>(&Value::valueChanged), w,
                [w](const QString &c) {
                    w->setStyleSheet(QStringLiteral("QLabel { color : ") + c
                                     + QStringLiteral("; }"));
                },
                Qt::DirectConnection);
        }
        if (textProperty(w, "GlobalValue", &v)) {
            Value *value = globalValue(v);
            // Here the widget gives its text to the global Value, the reverse of the spin and
            // check boxes above.
            value->setStringValue(w->text());
            QObject::connect(value, qOverload<const QString &>(&Value::valueChanged), w,
                             &QLabel::setText);
        }
    }

    // 17: group boxes, and the root
    for (QGroupBox *w : widgetsOf<QGroupBox>(root, true)) {
        if (isInNestedScope(w))
            continue;
        if (textProperty(w, "Value", &v))
            new GroupBoxProxy(w, p->value(v));
        if (textProperty(w, "GlobalValue", &v))
            new GroupBoxProxy(w, globalValueSilently(v));
    }
}

// Creates the pages listed in each stacked widget's "Pages" property. Added pages become children
// of the stack, so a later uiConnector() on the root finds their widgets too. The pages map may be
// null; a class name listed twice keeps its last index.
void AutoConnector::createPages(QObject *root, QHash<QString, int> *pages)
{
    if (!root)
        return;
    // Collected before any page is made, so stacked widgets inside the new pages are neither
    // filled nor reset here.
    const QList<QStackedWidget *> stacks = root->findChildren<QStackedWidget *>();
    for (QStackedWidget *stack : stacks) {
        const QVariant names = stack->property("Pages");
        if (!names.isValid())
            continue;
        const QStringList classes = names.toStringList();
        for (const QString &className : classes) {
            QWidget *page = Singleton<Factory<QWidget>>::instance()->create(className, root);
            // A class that cannot be created leaves no gap: if the second of three fails in an
            // empty stack, the third gets index 1. This is why the index comes from addWidget()
            // and not from the position in the list.
            if (!page)
                continue;
            const int index = stack->addWidget(page);
            if (pages)
                pages->insert(className, index);
            connectGlobals(page);
        }
    }
    // Covers the stacks without a "Pages" property as well; on an empty stack the call does
    // nothing.
    for (QStackedWidget *stack : stacks)
        stack->setCurrentIndex(0);
}
