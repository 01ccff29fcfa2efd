/*
 * Creates the quick start page by name through the widget factory and checks it as a user would
 * see it: button order, help texts and the switch to another language. Every test gets a fresh
 * page, built and shown before it runs and destroyed after it, so nothing a test does to the page
 * reaches the next. The page must be on screen first because the button order is read from
 * laid-out positions.
 */
#include "Factory.h"
#include "PrefixTranslator.h"
#include "QuickStartWizard.h"
#include "Singleton.h"
#include "TestEnvironment.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The link buttons from top to bottom.
QList<QCommandLinkButton *> buttonsInOrder(QWidget *page)
{
    // findChildren follows the object tree, not the layout, so the list has to be sorted before
    // its indexes mean anything.
    QList<QCommandLinkButton *> buttons = page->findChildren<QCommandLinkButton *>();
    std::sort(buttons.begin(), buttons.end(), [](QWidget *a, QWidget *b) {
        // Both positions are mapped to the window, so buttons inside different containers still
        // compare on one scale.
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    return buttons;
}

// Reads rich text as the user sees it: the entities &lt;Wizard&gt; come out as <Wizard>, while a
// bare <Wizard> would be parsed as a tag and vanish.
QString plain(const QString &richText)
{
    QTextDocument document;
    document.setHtml(richText);
    return document.toPlainText();
}

} // namespace

class TestQuickStart : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> page;

private slots:
    void init()
    {
        // No parent is passed, so the unique_ptr is the page's owner.
        page.reset(Singleton<Factory<QWidget>>::instance()->create("QuickStartWizard", nullptr));
        QVERIFY(qobject_cast<QuickStartWizard *>(page.get()));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

    void cleanup() { page.reset(); }

    void buttonsStandInTheirOrder()
    {
        const QList<QCommandLinkButton *> buttons = buttonsInOrder(page.get());
        QStringList commands;
        for (QCommandLinkButton *button : buttons) {
            commands << button->property("Command").toString();
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->description(), QString());
            QCOMPARE(button->font().pointSizeF(), 8.0);
        }
        // The order is not numeric: QS_10 stands fifth, so index 4 is commandLinkButton_10 and
        // index 9 is QS_9, the help button.
        QCOMPARE(commands,
                 QStringList({ "QS_1", "QS_2", "QS_3", "QS_4", "QS_10", "QS_5", "QS_6", "QS_7",
                               "QS_8", "QS_9" }));
        QCOMPARE(buttons.at(4)->objectName(), QStringLiteral("commandLinkButton_10"));
        QCOMPARE(buttons.at(9)->text(), QStringLiteral("Help "));
        QVERIFY(!page->findChild<QLabel *>("label")->pixmap(Qt::ReturnByValue).isNull());
    }

    void whatsThisShowsItsBrackets()
    {
        const QString page_ = plain(page->whatsThis());
        QVERIFY(page_.startsWith(QStringLiteral("Quick Start Wizard")));
        QVERIFY(page_.contains(QStringLiteral("Call this panel from the Menu <Wizard> <Quick Start>")));
        const QList<QCommandLinkButton *> buttons = buttonsInOrder(page.get());
        QVERIFY(plain(buttons.at(0)->whatsThis())
                    .endsWith("Call this <Quick Start panel from the menu <Wizard> or the toolbar button."));
        // Starts at 1 because the first button's text has its own wording, compared above.
        for (int i = 1; i < buttons.size(); ++i) {
            QVERIFY2(plain(buttons.at(i)->whatsThis())
                         .endsWith("Call this <Quick Start> panel from the menu <Wizard> or the "
                                   "toolbar button."),
                     qPrintable(buttons.at(i)->objectName()));
            QVERIFY(!buttons.at(i)->statusTip().isEmpty());
        }
    }

    void languageChange()
    {
        auto *title = page->findChild<QLabel *>("label_2");
        // isHidden reads the label's own flag, so it holds although the page itself is shown. It
        // is checked again below, since retranslating must not bring the label back.
        QVERIFY(title->isHidden());
        PrefixTranslator german("QuickStartWizard", QStringLiteral("[de]"));
        QCoreApplication::installTranslator(&german);
        // The language change reaches the widgets as a posted event, so this has to wait for it.
        // Once the title has changed, the other texts are compared directly.
        QTRY_COMPARE(page->windowTitle(), QStringLiteral("[de] Quck Start Wizard"));
        QCOMPARE(page->findChild<QLabel *>("label_3")->text(),
                 QStringLiteral("[de] What do you want to do?"));
        for (QCommandLinkButton *button : buttonsInOrder(page.get())) {
            QVERIFY(button->text().startsWith(QStringLiteral("[de] ")));
            QVERIFY(button->statusTip().startsWith(QStringLiteral("[de] ")));
            QVERIFY(button->whatsThis().startsWith(QStringLiteral("[de] ")));
        }
        QVERIFY(title->isHidden());
        // The translator is a local object, so it is taken out before it goes out of scope, and
        // the source texts must then return.
        QCoreApplication::removeTranslator(&german);
        QTRY_COMPARE(page->findChild<QLabel *>("label_3")->text(),
                 QStringLiteral("What do you want to do?"));
    }
};

BRELVIK_TEST_MAIN(TestQuickStart)
#include "tst_quickstart.moc"
