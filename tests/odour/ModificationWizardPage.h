#pragma once

#include "AMWizardPresenter.h"
#include "AutoConnector.h"
#include "Factory.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QWidget>
#include <QtTest>

#include <memory>

// The modification wizard's page as the main window builds it (created by
// name in a host widget, then bound to its presenter), with the clicks and
// keystrokes of a user.
class ModificationWizardPage
{
public:
    std::unique_ptr<QWidget> host;
    QPointer<QWidget> page;

    // The address of the grid the wizard works on, as the main presenter sets it.
    static void setGrid(QObject *grid)
    {
        *(*Singleton<ValueRepository>::instance())[QStringLiteral("FormulaGrid")]
            = qulonglong(reinterpret_cast<quintptr>(grid));
    }

    static AMWizardPresenter *presenter()
    {
        return qobject_cast<AMWizardPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("AMWizardPresenter"));
    }

    // Builds, binds and shows the page; false when one of the steps failed.
    bool build()
    {
        host.reset(new QWidget);
        page = Singleton<Factory<QWidget>>::instance()->create("ModificationWizard", host.get());
        if (!page)
            return false;
        Singleton<AutoConnector>::instance()->uiConnector(page, true);
        if (!presenter())
            return false;
        page->resize(498, 379);
        host->resize(498, 379);
        host->show();
        if (!QTest::qWaitForWindowExposed(host.get()))
            return false;
        // The presenter's first calls with the global Values are queued.
        QCoreApplication::processEvents();
        return true;
    }

    // The page and its presenter go, so the next build starts afresh.
    void destroy()
    {
        host.reset();
        delete presenter();
    }

    template<class T = QWidget> T *find(const char *name) const
    {
        T *w = page->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s in the form", name);
        return w;
    }

    int shownPage() const { return find<QStackedWidget>("stackedWidget")->currentIndex(); }

    // Clicks a control, which must be on the page shown.
    bool click(const char *name) const
    {
        auto *button = find<QAbstractButton>(name);
        if (!button->isVisible()) {
            qWarning("%s is not shown", name);
            return false;
        }
        // A radio button reacts on its indicator and text, not on the whole row.
        const QPoint at = qobject_cast<QRadioButton *>(button) ? QPoint(6, button->height() / 2)
                                                               : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
        return true;
    }

    void choose(const char *combo, int index) const { find<QComboBox>(combo)->setCurrentIndex(index); }

    // Replaces the text of a line edit or a spin box by typing.
    static void typeInto(QWidget *w, const QString &text)
    {
        w->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->selectAll();
        else if (auto *box = qobject_cast<QAbstractSpinBox *>(w))
            box->selectAll();
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, text);
    }
    void typeIn(const char *editableCombo, const QString &text) const
    {
        typeInto(find<QComboBox>(editableCombo)->lineEdit(), text);
    }
    void typeNumber(const char *spinBox, const QString &text) const
    {
        typeInto(find<QAbstractSpinBox>(spinBox), text);
    }
};
