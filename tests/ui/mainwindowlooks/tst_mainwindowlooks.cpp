/*
 * Drives a real main window through its appearance settings and checks what the widgets then
 * report: font size and family, icon size and button text, interface language, and the Quick Start
 * buttons. Settings are written to values looked up by name in a shared repository, or changed
 * through the window's own actions, and the effect is read back from child widgets found by object
 * name. The values outlive a window, so init() puts them back before a test builds its own.
 * Windows are local to the test functions and are therefore gone when cleanup() runs.
 */
#include "Command.h"
#include "CommandRepository.h"
#include "HighDpi.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "ModalAnswer.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TranslationsManager.h"
#include "UrlRecorder.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QAction>
#include <QCommandLinkButton>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace MainWindowFixture;

namespace {

// Returns a reference to the shared value itself, so an assignment to the result is a real change
// of the setting. The lookup result is dereferenced unchecked, so the name must be one the
// repository can resolve.
Value &global(const char *name)
{
    return *(*Singleton<ValueRepository>::instance())[QString::fromLatin1(name)];
}

// Searches all descendants, not just direct children, and gives null when no object has both this
// name and type T.
template<class T> T *child(QObject *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// Object names are used because they stay the same when the visible texts are translated. They
// come in menu order, so comparing the list also catches duplicates and misplaced entries.
QStringList languageEntries(QWidget *window)
{
    QStringList names;
    for (QAction *entry : child<QMenu>(window, "menu_Language")->actions())
        names << entry->objectName();
    return names;
}

// Stops at the first checked entry, and gives an empty string when nothing is checked.
QString checkedLanguage(QWidget *window)
{
    for (QAction *entry : child<QMenu>(window, "menu_Language")->actions())
        if (entry->isChecked())
            return entry->objectName();
    return QString();
}

} // namespace

// Qt Test runs the slots in declaration order and puts init() and cleanup() around each test
// function and each data row. The members belong to the test object, so the directory and the
// recorder outlast the windows.
class TestMainWindowLooks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_program;
    // The links the window opens reach no browser.
    UrlRecorder m_desktop;

private slots:
    void initTestCase()
    {
        constructProgram(m_program.path());
    }

    // A test that needs another starting value sets it between this and building the window.
    void init()
    {
        // The high-DPI row of icons() changes screen detection for the whole process, so every
        // test begins by asking for the normal state.
        normalScreen();
        global("FontForApplication").setVarValue(Value(QString()));
        global("FontSize") = 100;
        global("SelectedTranslation") = QString();
        global("Modified") = 0;
    }

    // Runs after a failed check too, since a failing QCOMPARE or QVERIFY merely returns from the
    // test function and destroys its window on the way.
    void cleanup() { settleAfterClose(); }

    // FontSize is a percentage of the size a widget has in its DefaultFontSize property. Scaling
    // starts from that recorded size, not from the current one, so returning to 100 gives back
    // exactly 8.0 and repeated changes do not add up.
    void fontSize()
    {
        auto window = build();
        auto *material = child<QLineEdit>(window.get(), "material");
        const double recorded = material->property("DefaultFontSize").toDouble();
        // A widget without the property would read as 0, and the scaled comparisons below would
        // then say nothing.
        QVERIFY(recorded > 0);
        // The property is set by hand on both labels, which did not exist while the window was
        // being built. The window is their parent, so it can reach them and deletes them.
        auto *eight = new QLabel(window.get());
        eight->setProperty("DefaultFontSize", 8);
        auto *nine = new QLabel(window.get());
        nine->setProperty("DefaultFontSize", 9);
        // Made after the sizes were recorded: it keeps its own.
        auto *later = new QLabel(window.get());
        QFont small = later->font();
        small.setPointSizeF(7.0);
        later->setFont(small);

        // At 150 percent 8 becomes 12.0 and 9 becomes 13.5; the second shows that half points
        // survive, which whole-number sizes would lose.
        global("FontSize") = 150;
        QCOMPARE(eight->font().pointSizeF(), 12.0);
        QCOMPARE(nine->font().pointSizeF(), 13.5);
        QCOMPARE(material->font().pointSizeF(), recorded * 1.5);
        QCOMPARE(later->font().pointSizeF(), 7.0);
        global("FontSize") = 100;
        QCOMPARE(eight->font().pointSizeF(), 8.0);
        QCOMPARE(material->font().pointSizeF(), recorded);
    }

    // The value changes before the window exists, so no change signal can reach it: the window has
    // to read the stored percentage while it is being built. The recorded default must still be
    // the unscaled size.
    void storedFontSizeAppliesAtStart()
    {
        global("FontSize") = 150;
        auto window = build();
        auto *material = child<QLineEdit>(window.get(), "material");
        QCOMPARE(material->font().pointSizeF(),
                 material->property("DefaultFontSize").toDouble() * 1.5);
    }

    void fontFamily()
    {
        auto window = shown();
        QVERIFY(window);
        auto *material = child<QLineEdit>(window.get(), "material");
        const double size = material->font().pointSizeF();
        QAction *action = child<QAction>(window.get(), "acSetFontFamily");
        // None chosen yet: once the texts are made again in a language, the
        // menu names the font the window shows in.
        QEvent languageChange(QEvent::LanguageChange);
        // sendEvent() delivers at once, so the text can be checked on the next lines and the event
        // may live on the stack.
        QCoreApplication::sendEvent(window.get(), &languageChange);
        // QFontInfo tells the family really used for drawing, while QFont::family() is just the
        // one requested.
        const QString shownIn = QFontInfo(window->font()).family();
        QVERIFY(!shownIn.isEmpty());
        QCOMPARE(action->text(), QStringLiteral("Font family (%1)").arg(shownIn));

        {
            // Cancelled: nothing changes.
            const QString before = window->font().family();
            // The answer must be in place before trigger(), which does not return until the modal
            // dialog is closed. seen() then proves that a dialog came up at all.
            ModalAnswer<QFontDialog> cancel([](QFontDialog *dialog) { dialog->reject(); });
            action->trigger();
            QVERIFY(cancel.seen());
            QCOMPARE(window->font().family(), before);
            QCOMPARE(global("FontForApplication").toString(), QString());
        }

        QString title;
        bool native = true;
        ModalAnswer<QFontDialog> choose([&](QFontDialog *dialog) {
            // Title and options are copied out here because the dialog may no longer exist once
            // trigger() has returned.
            title = dialog->windowTitle();
            native = !dialog->testOption(QFontDialog::DontUseNativeDialog);
            // The size of 11 must have no effect: the family is taken from the dialog, and the
            // comparison with size below checks that the point size stayed.
            dialog->setCurrentFont(QFont(QStringLiteral("Liberation Serif"), 11));
            dialog->accept();
        });
        action->trigger();
        QVERIFY(choose.seen());
        QCOMPARE(title, QStringLiteral("Choose font for the application"));
        QVERIFY(!native);
        QCOMPARE(window->font().family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(material->font().family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(material->font().pointSizeF(), size);
        // The comma belongs to the stored font description and keeps a longer family name with the
        // same beginning from passing.
        QVERIFY(global("FontForApplication").toString().startsWith("Liberation Serif,"));
        QCOMPARE(action->text(), QStringLiteral("Font family (Liberation Serif)"));
    }

    // The side is the width divided by 41 and cut, not rounded: 1920 / 41 is 46.8 and gives 46,
    // 800 / 41 is 19.5 and gives 19.
    void iconSizeRule()
    {
        QCOMPARE(MainWindow::bigIconSide(1920), 46);
        QCOMPARE(MainWindow::bigIconSide(800), 19);
    }

    void icons_data()
    {
        QTest::addColumn<bool>("dense");
        QTest::addColumn<int>("small");
        QTest::newRow("normal") << false << 22;
        QTest::newRow("high-DPI") << true << 44;
    }

    void icons()
    {
        QFETCH(bool, dense);
        QFETCH(int, small);
        if (dense) {
            // The order matters: first the source, then the detection that asks it, then the
            // window, so that the window is built with the dense setting in force.
            setPhysicalDpiSource([] { return 200.0; });
            QVERIFY(detectHighDpiMode());
        }
        auto window = build();
        auto *bar = child<QToolBar>(window.get(), "mainToolBar");
        auto *big = child<QAction>(window.get(), "acBigIcons");
        auto *text = child<QAction>(window.get(), "acToolButtonsText");
        // The bounding rectangle of all screens, so two screens of 1920 side by side count as 3840
        // and give a side of 93.
        QRect desktop;
        for (const QScreen *screen : QGuiApplication::screens())
            desktop = desktop.united(screen->geometry());
        // Big icons: a 41st of the desktop's width, whole pixels.
        QVERIFY(desktop.width() >= 41);
        // Whole-number division; a desktop narrower than 41 pixels would give a side of 0, hence
        // the check above.
        const int side = desktop.width() / 41;

        text->setChecked(true);
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // The tip tells what the next press will do, so it is the opposite of the present state.
        QCOMPARE(text->statusTip(), QStringLiteral("Hide text on toolbuttons"));
        // The sort button has to follow both settings along with the toolbar, so it is compared at
        // every step.
        QCOMPARE(sortButton->text(), QStringLiteral("Sort materials"));
        QCOMPARE(sortButton->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

        big->setChecked(true);
        QCOMPARE(bar->iconSize(), QSize(side, side));
        QCOMPARE(sortButton->size(), QSize(side, side));
        QCOMPARE(big->statusTip(), QStringLiteral("Set small icons on toolbal"));
        // The text setting is kept.
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

        big->setChecked(false);
        QCOMPARE(bar->iconSize(), QSize(small, small));
        QCOMPARE(sortButton->size(), QSize(small, small));
        QCOMPARE(big->statusTip(), QStringLiteral("Set big icons on toolbal"));
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

        text->setChecked(false);
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(text->statusTip(), QStringLiteral("Show text on toolbuttons"));
        QCOMPARE(sortButton->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }

    void languages()
    {
        // An empty choice is the system's language.
        auto window = build();
        QCOMPARE(checkedLanguage(window.get()), QStringLiteral("acSysDefault"));

        TranslationsManager *translations = Singleton<TranslationsManager>::instance();
        translations->addSearchPath(QStringLiteral(BRELVIK_TEST_CATALOGUES "/"));
        // The menu is compared without running the event loop, so the entries have to be there
        // when scan() returns.
        translations->scan();
        const QStringList expected { "acSysDefault", "acEnglish", "French", "German" };
        QCOMPARE(languageEntries(window.get()), expected);

        // Triggers an entry and returns what was stored for it. A found language is stored under
        // its own name, English as "Default" and the system's language as an empty text.
        auto choose = [&](const char *name) {
            child<QAction>(window.get(), name)->trigger();
            return global("SelectedTranslation").toString();
        };
        QCOMPARE(choose("German"), QStringLiteral("German"));
        QCOMPARE(choose("acEnglish"), QStringLiteral("Default"));
        QCOMPARE(choose("acSysDefault"), QString());
        // French comes last on purpose, as the checks after the next scan expect it to be the
        // current choice.
        QCOMPARE(choose("French"), QStringLiteral("French"));

        // Reported again: each language once, the choice still checked.
        translations->scan();
        QCOMPARE(languageEntries(window.get()), expected);
        QCOMPARE(checkedLanguage(window.get()), QStringLiteral("French"));

        // A language no longer offered leaves the entry checked before.
        global("SelectedTranslation").setVarValue(Value(QStringLiteral("Klingon")));
        // Called directly to match the menu with the stored choice without another scan.
        window->onTranslationsFound();
        QCOMPARE(checkedLanguage(window.get()), QStringLiteral("French"));

        global("SelectedTranslation") = QStringLiteral("Default");
        window->onTranslationsFound();
        QCOMPARE(checkedLanguage(window.get()), QStringLiteral("acEnglish"));
        global("SelectedTranslation") = QString();
    }

    // A row expects exactly one effect, an action, a command or a link, and leaves the other
    // columns empty. The first button's name carries no number.
    void quickStartButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("url");

        QTest::newRow("1") << "commandLinkButton" << "acGraphicDesign" << "" << "";
        QTest::newRow("2") << "commandLinkButton_2" << "acFileOpen" << "" << "";
        QTest::newRow("3") << "commandLinkButton_3" << "acFileNew" << "" << "";
        QTest::newRow("4") << "commandLinkButton_4" << "acViewRMData" << "" << "";
        QTest::newRow("5") << "commandLinkButton_5" << "" << ""
                           << "https://brelvik.example/kvlinks/kvlinks.php?id=1003";
        QTest::newRow("6") << "commandLinkButton_6" << "" << ""
                           << "https://brelvik.example/essential-oils.php";
        QTest::newRow("7") << "commandLinkButton_7" << "" << "OrderSample1" << "";
        QTest::newRow("8") << "commandLinkButton_8" << "" << ""
                           << "https://brelvik.example/introduction-perfumery.php";
        QTest::newRow("9") << "commandLinkButton_9" << "acHelp" << "" << "";
        QTest::newRow("10") << "commandLinkButton_10" << "acRemoteFormulas" << "" << "";
    }

    void quickStartButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, action);
        QFETCH(QString, command);
        QFETCH(QString, url);

        auto window = shown();
        QVERIFY(window);
        // Whatever the action opens that asks something is declined.
        QTimer decline;
        // A click that opens a modal dialog stays inside the dialog's own event loop. Timers still
        // fire there, so the dialog is rejected and the click can return.
        connect(&decline, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        decline.start(20);

        auto *link = window->findChild<QCommandLinkButton *>(button);
        QVERIFY(link);
        // Stays null for the rows that expect a link, which is what the test for null below relies
        // on.
        std::unique_ptr<QSignalSpy> triggered;
        if (!action.isEmpty())
            triggered = std::make_unique<QSignalSpy>(window->findChild<QAction *>(action),
                                                     &QAction::triggered);
        else if (!command.isEmpty())
            triggered = std::make_unique<QSignalSpy>(
                (*Singleton<CommandRepository>::instance())[command], &Command::triggered);
        // Opening a link shows as a text written to this value; the overload picks the signal that
        // carries the text.
        QSignalSpy urls(&global("URL"), QOverload<const QString &>::of(&Value::valueChanged));
        auto *info = window->findChild<QAction *>("acViewRMInfo");
        info->setChecked(true);

        // Pressed twice: it acts twice.
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(link, Qt::LeftButton);
        if (triggered)
            QTRY_COMPARE(triggered->count(), 2);
        if (!url.isEmpty()) {
            // Both presses write the same text, so the value has to report a write even when
            // nothing differs.
            QTRY_COMPARE(urls.count(), 2);
            QCOMPARE(urls.at(1).at(0).toString(), url);
        } else {
            QCOMPARE(urls.count(), 0);
        }
        // The brief panel stays shown.
        QVERIFY(info->isChecked());
        auto *top = window->findChild<QStackedWidget *>("topInfo");
        QVERIFY(top);
        // The default of -1 makes an unknown page fail here; a plain value() would give 0 and
        // could match the first page.
        QCOMPARE(top->currentIndex(), window->pageIndexes().value("RMBriefInfo", -1));
    }

    // The buttons count from 1 to 10, so 0 and 11 are the nearest wrong numbers on either side.
    // None of the three calls may open a link or trigger a listed action.
    void quickStartOutOfRange()
    {
        auto window = build();
        QSignalSpy urls(&global("URL"), QOverload<const QString &>::of(&Value::valueChanged));
        // A QSignalSpy cannot be copied, so the list holds shared pointers to them.
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (const char *name : { "acGraphicDesign", "acFileOpen", "acFileNew", "acViewRMData",
                                  "acHelp", "acRemoteFormulas" })
            spies << std::make_shared<QSignalSpy>(child<QAction>(window.get(), name),
                                                  &QAction::triggered);
        for (int index : { 0, 11, -1 })
            window->onQuickStartSelect(index);
        QCOMPARE(urls.count(), 0);
        for (const auto &spy : spies)
            QCOMPARE(spy->count(), 0);
    }
};

// The class is declared in a source file, so its moc output has to be included after it.
BRELVIK_TEST_MAIN(TestMainWindowLooks)
#include "tst_mainwindowlooks.moc"
