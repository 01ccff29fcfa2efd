/*
 * Tests the currency and weight-unit pages together with the presenter behind them, using real
 * widgets, settings files in a temporary directory and the program's singletons. init() sets up
 * the files, units, signs and global Values and Commands; a test then builds the window, types or
 * clicks, and checks the model, the files, the log and the recorded signals. Setting the global
 * "Initialized" to 1 is what fills the pages, so it has to follow the window's construction. The
 * singletons outlive each test, which is why cleanup() takes everything down again in a fixed
 * order.
 */
#include "AutoConnector.h"
#include "BrelvikConfig.h"
#include "Command.h"
#include "CommandRepository.h"
#include "Currency.h"
#include "CurrencyChange.h"
#include "CurrencyPresenter.h"
#include "Factory.h"
#include "KVFileDatabase.h"
#include "Logger.h"
#include "MeasureUnits.h"
#include "Presenter.h"
#include "Request.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Value.h"
#include "ValueRepository.h"
#include "WeightUnits.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

// The main window's presenter: binding needs one on the window to reach the pages.
class FakeMainPresenter : public Presenter
{
    Q_OBJECT
public:
    using Presenter::Presenter;
    void init() override { }
};

BRELVIK_REGISTER_CLASS(Presenter, FakeMainPresenter)

// Translates the two pages' texts by putting "XX " in front.
class MarkingTranslator : public QTranslator
{
public:
    // QTranslator counts as empty until a file is loaded, and installTranslator() then returns
    // false and sends no language change. This override makes the translator count as filled.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        if (qstrcmp(context, "CurrencyChange") == 0 || qstrcmp(context, "WeightUnits") == 0)
            return QStringLiteral("XX ") + QString::fromUtf8(source);
        // A null string means "no translation here", so Qt falls back to the source text for
        // contexts other than the two pages.
        return QString();
    }
};

// The part of the main window the pages need: a function dock whose stack
// creates the two pages by class name, bound like the real window.
struct FakeMainWindow
{
    std::unique_ptr<QMainWindow> window { new QMainWindow };
    // The window takes ownership in setCentralWidget(), so the stack and its pages go when the
    // window is deleted.
    QStackedWidget *stack = new QStackedWidget;
    // Page class name to index in the stack, filled by createPages(). A name that is not in it
    // would read as 0, the first page.
    QHash<QString, int> pages;

    FakeMainWindow()
    {
        window->setProperty("Presenter", "FakeMainPresenter");
        stack->setProperty("Pages", QStringList { "CurrencyChange", "WeightUnits" });
        window->setCentralWidget(stack);
        auto *binder = Singleton<AutoConnector>::instance();
        // Pages come first and binding second, because the widgets to be bound have to exist by
        // then.
        binder->createPages(window.get(), &pages);
        binder->uiConnector(window.get(), true);
        window->resize(640, 480);
        window->show();
    }

    QWidget *currencyPage() const { return stack->widget(pages.value("CurrencyChange")); }
    QWidget *unitsPage() const { return stack->widget(pages.value("WeightUnits")); }
    // Looks within one page because both pages use names such as "btnFinish", "btnBack" and
    // "label". The result is null when the name is missing or the widget has another type.
    template<class T> T *currency(const char *name) const
    {
        return currencyPage()->findChild<T *>(name);
    }
    template<class T> T *units(const char *name) const { return unitsPage()->findChild<T *>(name); }
    void showCurrencyPage() { stack->setCurrentIndex(pages.value("CurrencyChange")); }
    void showUnitsPage() { stack->setCurrentIndex(pages.value("WeightUnits")); }
};

// Qt Test runs initTestCase() once, and init() and cleanup() around each test and each row of a
// data-driven one. The recorded lists and the counter therefore describe a single row.
class TestCurrencyPresenter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<KVFileDatabase> store;
    std::unique_ptr<FakeMainWindow> main;
    // Guarded pointers, since a request may be deleted once it has been dealt with. An entry then
    // turns null instead of dangling, and the tests check it before use.
    QList<QPointer<Request>> requests;
    // Texts in the order they were sent, collected by the lambdas that createGlobals() connects.
    // Tests compare whole lists, so an additional message counts as a failure too.
    QStringList statusTexts, messages, currencyTitles, unitsTitles;
    int quickStarts = 0;
    // Holds the Values and Commands made by createGlobals() for deletion in cleanup(). The "MU"
    // commands are not in here and are removed from the repository by name.
    QList<QObject *> globals;

    static Value *global(const QString &name)
    {
        return Singleton<ValueRepository>::instance()->find(name);
    }
    static Command *globalCommand(const QString &name)
    {
        return Singleton<CommandRepository>::instance()->find(name);
    }
    static CurrencyPresenter *presenter()
    {
        // Null until a window has been bound, because the lookup then finds no entry and the cast
        // passes the null on. startMainWindow() checks for this before connecting.
        return qobject_cast<CurrencyPresenter *>(
            Singleton<AutoConnector>::instance()->presenters.value("CurrencyPresenter"));
    }
    static Currency *currency() { return Singleton<Currency>::instance(); }
    static MeasureUnits *units() { return Singleton<MeasureUnits>::instance(); }

    QString path(const QString &name) const { return dir->filePath(name); }

    // The global Values and Commands that start-up creates, with their defaults.
    void createGlobals()
    {
        auto *values = Singleton<ValueRepository>::instance();
        const QList<QPair<QString, QVariant>> defaults {
            { "CurrencySign", "$" }, { "WeightUnits", "g" },   { "Initialized", 0 },
            { "Initialized2", 0 },   { "Message", QString() }, { "Status", QString() },
            { "MaterialsList", 0 },
        };
        for (const auto &d : defaults) {
            auto *v = new Value(d.second);
            v->setObjectName(d.first);
            values->insert(d.first, v);
            globals << v;
        }
        auto *commands = Singleton<CommandRepository>::instance();
        for (const char *name : { "SetCurrencySign", "SetWeightUnits", "UpdateMU", "QuickStart" }) {
            auto *c = new Command(name);
            commands->insert(name, c);
            globals << c;
        }
        // The recorders connect before a window exists, so they also catch the texts sent while
        // the pages are first filled. That is why tests on the menu texts look at the last entries
        // and not at the whole list.
        connect(global("Status"), qOverload<const QString &>(&Value::valueChanged), this,
                [this](const QString &t) { statusTexts << t; });
        connect(global("Message"), qOverload<const QString &>(&Value::valueChanged), this,
                [this](const QString &t) { messages << t; });
        connect(globalCommand("SetCurrencySign"), &Command::textChanged, this,
                [this](const QString &t) { currencyTitles << t; });
        connect(globalCommand("SetWeightUnits"), &Command::textChanged, this,
                [this](const QString &t) { unitsTitles << t; });
        connect(globalCommand("QuickStart"), &Command::triggered, this, [this] { ++quickStarts; });
        // The main presenter keeps the stored sign in the settings store.
        Singleton<BrelvikConfig>::instance()->bind(global("CurrencySign"), "$");
    }

    // Builds the window and shows it for the first time, as the program does.
    void startMainWindow()
    {
        main.reset(new FakeMainWindow);
        QVERIFY(QTest::qWaitForWindowExposed(main->window.get()));
        QVERIFY(presenter());
        // Connected before "Initialized" changes, so that a request sent while the pages load
        // would be recorded as well.
        connect(presenter(), &Presenter::request, this, [this](Request *r) { requests << r; });
        *global("Initialized") = 1;
        // Lets queued work of the first showing finish, then removes objects it has marked for
        // deletion, so that a test starts from settled pages.
        QCoreApplication::processEvents();
        dropDeletedObjects();
    }

    // What the currency file holds.
    QVariant currencyFile(const char *key) const
    {
        // A missing file or key gives an invalid QVariant, which reads as an empty string or as 0.
        return QSettings(path("CurrencySettings.ini"), QSettings::IniFormat).value(key);
    }

    QString logText() const { return QString::fromUtf8(fileBytes(path("brelvik.log"))); }

    // Sends real key events, so the field passes through each intermediate text: "EUR" arrives as
    // "", "E", "EU" and "EUR". Typing the text that is already there is therefore still a series
    // of changes, which finishWithoutChanges() relies on.
    void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The unit boxes of a group, by unit, sorted.
    static QStringList boxNames(QGroupBox *group)
    {
        QStringList names;
        for (QCheckBox *box : group->findChildren<QCheckBox *>())
            names << box->objectName();
        names.sort();
        return names;
    }

    // Lets expected units be written in any order, to match the sorted result of boxNames().
    static QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }

    static void dropDeletedObjects()
    {
        // processEvents() does not carry out deleteLater() when no event loop is running. Without
        // this call, replaced boxes would stay children of their groups and findChildren() would
        // count them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        auto *config = Singleton<BrelvikConfig>::instance();
        // Keeps the settings in an ini file under the test home, away from the user's own
        // settings. init() empties that file before each test, so a sign saved by one test does
        // not reach the next.
        config->setUseIni(true);
        config->setIniPath(TestEnvironment::home() + "/brelvik.ini");
    }

    void init()
    {
        // Replacing the directory object also deletes the previous test's directory with its
        // files. The log starts afresh with it, which the tests that count log lines depend on.
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        Logger::setLogFile(path("brelvik.log"));
        QSettings(Singleton<BrelvikConfig>::instance()->iniPath(), QSettings::IniFormat).clear();

        // The units and currency as a database leaves them: grams for both
        // units, the dollar for both signs.
        store.reset(new KVFileDatabase(path("godwizard.ini"), path("stock"),
                                       path("MeasureUnits.ini"), path("CurrencySettings.ini")));
        setKvDatabase(store.get());
        // The new directory holds no units file yet. The read leaves the table of seven units that
        // the tests count on: g, kg, lb, oz, l, ml and cc.
        store->readMeasureUnits(units());
        currency()->setStoredSign("$");
        currency()->setDisplayedSign("$");
        currency()->setExchangeRate(1.0);

        requests.clear();
        statusTexts.clear();
        messages.clear();
        currencyTitles.clear();
        unitsTitles.clear();
        quickStarts = 0;
        createGlobals();
    }

    void cleanup()
    {
        // The window goes first, while the presenters and Values its widgets are bound to still
        // exist.
        main.reset();
        auto *binder = Singleton<AutoConnector>::instance();
        // The loop runs over a copied list, so it does not depend on the map staying unchanged
        // while presenters are deleted.
        const auto all = binder->presenters.values();
        for (Presenter *p : all)
            delete p;
        binder->presenters.clear();
        dropDeletedObjects();
        // Delivers what is still queued while the global Values and Commands are alive. After the
        // next line such a call could reach a deleted object.
        QCoreApplication::processEvents();
        qDeleteAll(globals);
        globals.clear();
        // The unit choices stay in the repository after their presenter; drop
        // them so the next test starts without any.
        CommandRepository *commands = Singleton<CommandRepository>::instance();
        // keys() returns a list of its own, so taking entries out of the repository does not
        // disturb the loop. The prefix covers both "MU0" and "MUD0" but not "UpdateMU", which was
        // deleted with the globals just above.
        for (const QString &name : commands->keys()) {
            if (name.startsWith("MU"))
                delete commands->take(name);
        }
        // Cleared before the store is deleted, so the global pointer does not outlive its target.
        setKvDatabase(nullptr);
        store.reset();
    }

    // ---- first showing of the main window ---------------------------------

    void initializedLoadsCurrencyAndBuildsUnitChoices()
    {
        // The units file changes after the store last read it: the first showing
        // reads it again, so the new unit takes part.
        currency()->setDisplayedSign("EUR");
        {
            // The enclosing block ends the life of this object, whose destructor writes the
            // changes to disk before the window is built.
            QSettings file(path("MeasureUnits.ini"), QSettings::IniFormat);
            file.setValue("drams/Abbreviation", "dr");
            file.setValue("drams/Coefficient", 1.7718);
            file.setValue("drams/Type", "weight");
        }
        // Built without startMainWindow() so that the pages can be seen in their empty state,
        // before "Initialized" is set.
        main.reset(new FakeMainWindow);
        QVERIFY(presenter());
        QCOMPARE(main->currency<QLineEdit>("lineEdit_2")->text(), QString());
        QVERIFY(main->units<QGroupBox>("vlWeightDisp")->findChildren<QCheckBox *>().isEmpty());
        QVERIFY(!presenter()->unitCommandsBuilt());

        *global("Initialized") = 1;
        QCoreApplication::processEvents();
        dropDeletedObjects();

        // Currency page.
        QCOMPARE(main->currency<QLineEdit>("lineEdit")->text(), QString("$"));
        // "lineEdit" holds the stored sign and "lineEdit_2" the displayed one. Finish is disabled
        // after loading because both fields and both rates still equal the model.
        QCOMPARE(main->currency<QLineEdit>("lineEdit_2")->text(), QString("EUR"));
        QCOMPARE(main->currency<QDoubleSpinBox>("sbExchangeRate")->value(), 1.0);
        QCOMPARE(main->currency<QDoubleSpinBox>("sbExchangeRate_2")->value(), 1.0);
        QVERIFY(!main->currency<QPushButton>("btnFinish")->isEnabled());

        // Unit commands: one "MU" per other unit of the stored unit, one "MUD"
        // per unit, in table order.
        QVERIFY(presenter()->unitCommandsBuilt());
        const QList<MeasureUnit> table = units()->units();
        QCOMPARE(table.size(), 8);
        // Eight units with drams added: "MU0" to "MU6" stand for the seven that are not the stored
        // gram, and "MUD0" to "MUD7" for all eight. For the same reason "g" is missing from
        // "vlWeight" below but present in "vlWeightDisp".
        for (int i = 0; i < 7; ++i)
            QVERIFY2(globalCommand(QString("MU%1").arg(i)), qPrintable(QString::number(i)));
        // The number in the command's name is the unit's index in the table, and "UnitName"
        // carries its abbreviation.
        for (int i = 0; i < table.size(); ++i)
            QCOMPARE(globalCommand(QString("MUD%1").arg(i))->property("UnitName").toString(),
                     table.at(i).abbreviation());

        // Unit boxes, placed by kind.
        QCOMPARE(boxNames(main->units<QGroupBox>("vlWeight")), sorted({ "kg", "lb", "oz", "dr" }));
        QCOMPARE(boxNames(main->units<QGroupBox>("vlVolume")), sorted({ "l", "ml", "cc" }));
        QCOMPARE(boxNames(main->units<QGroupBox>("vlWeightDisp")),
                 sorted({ "g", "kg", "lb", "oz", "dr" }));
        QCOMPARE(boxNames(main->units<QGroupBox>("vlVolumeDisp")), sorted({ "l", "ml", "cc" }));
        auto *kg = main->units<QGroupBox>("vlWeight")->findChild<QCheckBox *>("kg");
        // The parts are separated by tabs: stored unit, target unit, name, and how many stored
        // units make one target unit, here 1000 g to the kilogram.
        QCOMPARE(kg->text(), QString("\tg.\tto kg\t(kilograms)\t1000"));
        auto *oz = main->units<QGroupBox>("vlWeightDisp")->findChild<QCheckBox *>("oz");
        QCOMPARE(oz->text(), QString("oz (ounces)"));

        // The symbol field shows the displayed unit; the menu shows it too.
        QCOMPARE(main->units<QLineEdit>("leWeight")->text(), QString("g"));
        // Stored and displayed unit are both the gram, so it appears once. Two different units are
        // written as a pair, as in "(grain/g)" in the next test.
        QCOMPARE(unitsTitles.last(), QString("&Weight Units (g)"));

        // Visible parts of the weight page.
        QVERIFY(main->units<QGroupBox>("vlWeight")->isHidden());
        QVERIFY(main->units<QCheckBox>("rbCustom")->isChecked());
        QVERIFY(main->units<QLineEdit>("leWeight")->isEnabled());
    }

    void storedUnitMissingFromTableBuildsOnlyDisplayedChoices()
    {
        {
            QSettings file(path("MeasureUnits.ini"), QSettings::IniFormat);
            file.setValue("UsedUnits/Stored", "grain");
        }
        // Read here so that the stored unit can be checked before the window exists. "grain" is
        // kept as the stored unit although the table has no such entry.
        store->readMeasureUnits(units());
        QCOMPARE(units()->storedUnit().abbreviation(), QString("grain"));
        startMainWindow();

        // No stored-unit choice was built (the page's boxes had to ask for
        // theirs), the displayed-unit choices were, and the next set-up tries again.
        QVERIFY(!presenter()->unitCommandsBuilt());
        // The line break after "MU0" makes the pattern match the whole key. The next check needs
        // no number, since a single missing "MUD" command would already be wrong.
        QVERIFY(logText().contains(QRegularExpression("not found key: +MU0\\n")));
        QVERIFY(!logText().contains(QRegularExpression("not found key: +MUD")));
        QCOMPARE(main->units<QGroupBox>("vlWeightDisp")->findChildren<QCheckBox *>().size(), 4);
        QCOMPARE(main->units<QGroupBox>("vlVolumeDisp")->findChildren<QCheckBox *>().size(), 3);
        // The page shows both units in the menu text.
        QCOMPARE(unitsTitles.last(), QString("&Weight Units (grain/g)"));
    }

    // ---- currency page ------------------------------------------------------

    void typedDisplayedSignIsApplied()
    {
        startMainWindow();
        main->showCurrencyPage();
        auto *finish = main->currency<QPushButton>("btnFinish");
        QVERIFY(!finish->isEnabled());

        typeInto(main->currency<QLineEdit>("lineEdit_2"), " EUR ");
        QVERIFY(finish->isEnabled());
        QSignalSpy changed(currency(), &Currency::currencyChanged);
        // The dock goes back to its start page only once everything is applied.
        QString fileAtQuickStart, titleAtQuickStart;
        // Reads the file and the title at the moment QuickStart runs. Checking them only after the
        // click would also pass if the dock went back first and the saving followed.
        connect(globalCommand("QuickStart"), &Command::triggered, this, [&] {
            fileAtQuickStart = currencyFile("DisplayedCurrencySign").toString();
            // value() gives an empty string for index -1, so an empty list ends in a failed
            // comparison and not in an assertion inside last().
            titleAtQuickStart = currencyTitles.value(currencyTitles.size() - 1);
        });
        click(finish);
        QCOMPARE(fileAtQuickStart, QString("EUR"));
        QCOMPARE(titleAtQuickStart, QString("&Currency Sign ($/EUR)"));

        QCOMPARE(currency()->displayedSign(), QString("EUR"));
        QCOMPARE(currency()->storedSign(), QString("$"));
        QCOMPARE(currency()->exchangeRate(), 1.0);
        QCOMPARE(changed.count(), 1);
        // The status and log texts carry the sign as typed, hence the doubled blank before EUR.
        // The model, the file and the menu text hold it trimmed.
        QCOMPARE(statusTexts, QStringList { "Displayed currency changed to  EUR " });
        QVERIFY(logText().contains("Displayed currency sign changed from $ to  EUR "));
        QVERIFY(!logText().contains("Currency sign changed in database"));
        QCOMPARE(currencyFile("DisplayedCurrencySign").toString(), QString("EUR"));
        QCOMPARE(currencyFile("StoredCurrencySign").toString(), QString("$"));
        QCOMPARE(currencyTitles.last(), QString("&Currency Sign ($/EUR)"));
        QCOMPARE(quickStarts, 1);
        QVERIFY(messages.isEmpty());

        // The sign as typed still differs from the one stored trimmed: Finish
        // writes the same signs again, silently.
        QVERIFY(finish->isEnabled());
        click(finish);
        QCOMPARE(quickStarts, 2);
        QCOMPARE(statusTexts.size(), 1);
        QCOMPARE(logText().count("Displayed currency sign changed"), 1);
    }

    void bothSignsChanged()
    {
        startMainWindow();
        main->showCurrencyPage();
        // The stored sign's field is hidden, but bound.
        main->currency<QLineEdit>("lineEdit")->setText("GBP");
        typeInto(main->currency<QLineEdit>("lineEdit_2"), "EUR");
        click(main->currency<QPushButton>("btnFinish"));

        QCOMPARE(currency()->storedSign(), QString("GBP"));
        QCOMPARE(currency()->displayedSign(), QString("EUR"));
        QCOMPARE(statusTexts,
                 QStringList({ "Currency sign in database changed to GBP",
                               "Displayed currency changed to EUR" }));
        const QString log = logText();
        const int storedLine = log.indexOf("Currency sign changed in database from $ to GBP");
        const int displayedLine = log.indexOf("Displayed currency sign changed from $ to EUR");
        // Needed beside the order check: a missing stored-sign line gives -1, and any position of
        // the other line would be greater than that.
        QVERIFY(storedLine >= 0);
        QVERIFY(displayedLine > storedLine);
        // The stored sign is the setting "CurrencySign", saved at once.
        QCOMPARE(global("CurrencySign")->toString(), QString("GBP"));
        QSettings settings(Singleton<BrelvikConfig>::instance()->iniPath(), QSettings::IniFormat);
        QCOMPARE(settings.value("CurrencySign").toString(), QString("GBP"));
        QCOMPARE(currencyFile("StoredCurrencySign").toString(), QString("GBP"));
        QCOMPARE(currencyTitles.last(), QString("&Currency Sign (GBP/EUR)"));
        QCOMPARE(quickStarts, 1);
    }

    void finishWithoutChanges_data()
    {
        QTest::addColumn<QString>("displayedSign");
        QTest::addColumn<double>("fileRate");
        QTest::addColumn<bool>("finishEnabled");
        QTest::newRow("nothing typed") << QString("$") << 1.0 << false;
        // "$" typed again resets the display rate: that enables Finish, but the
        // signs are unchanged, so nothing is applied and the rate stays.
        QTest::newRow("only the rate") << QString("$") << 1.5 << true;
    }

    void finishWithoutChanges()
    {
        QFETCH(QString, displayedSign);
        QFETCH(double, fileRate);
        QFETCH(bool, finishEnabled);
        // Set before the window starts, because the page copies the rate from the model when it
        // first loads.
        currency()->setExchangeRate(fileRate);
        startMainWindow();
        main->showCurrencyPage();
        auto *rate = main->currency<QDoubleSpinBox>("sbExchangeRate_2");
        QCOMPARE(rate->value(), fileRate);

        typeInto(main->currency<QLineEdit>("lineEdit_2"), displayedSign);
        // Clearing the field and typing "$" again sets the display rate to 1.0. With a loaded rate
        // of 1.5 the box now differs from the model and Finish is enabled; with 1.0 nothing
        // differs and it stays disabled.
        QCOMPARE(rate->value(), 1.0);
        auto *finish = main->currency<QPushButton>("btnFinish");
        QCOMPARE(finish->isEnabled(), finishEnabled);
        // A disabled button cannot be clicked; the command is what it would run.
        presenter()->command("Finish")->execute();

        QCOMPARE(messages, QStringList { "No changes have been made" });
        QCOMPARE(currency()->exchangeRate(), fileRate);
        QVERIFY(statusTexts.isEmpty());
        QCOMPARE(quickStarts, 0);
        // The file does not exist at the start of the test, so its absence shows that neither
        // loading the page nor the refused Finish saved anything.
        QVERIFY(!QFile::exists(path("CurrencySettings.ini")));
    }

    void dollarResetsDisplayRate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("rate");
        QTest::newRow("dollar") << QString("$") << 1.0;
        QTest::newRow("dollar with blanks") << QString("  $ ") << 1.0;
        // The reset needs a field that is exactly "$" once trimmed. This text arrives as "U", "US"
        // and "US$", none of which qualifies, so 1.25 stays.
        QTest::newRow("contains a dollar") << QString("US$") << 1.25;
        QTest::newRow("other sign") << QString("EUR") << 1.25;
    }

    void dollarResetsDisplayRate()
    {
        QFETCH(QString, typed);
        QFETCH(double, rate);
        // Starting from CHF makes each typed sign a real change, "$" included, so Finish applies
        // the row and the rate reaches the model and the file.
        currency()->setDisplayedSign("CHF");
        currency()->setExchangeRate(1.25);
        startMainWindow();
        main->showCurrencyPage();

        typeInto(main->currency<QLineEdit>("lineEdit_2"), typed);
        QCOMPARE(main->currency<QDoubleSpinBox>("sbExchangeRate_2")->value(), rate);
        QCOMPARE(presenter()->value("ExchangeRateDisp")->variant().toDouble(), rate);

        click(main->currency<QPushButton>("btnFinish"));
        QCOMPARE(currency()->exchangeRate(), rate);
        QCOMPARE(currency()->displayedSign(), typed.trimmed());
        QCOMPARE(currencyFile("ExchangeRate").toDouble(), rate);
    }

    void storedPricesRateIsConfirmed()
    {
        startMainWindow();
        main->showCurrencyPage();
        auto *caution = main->currency<QLabel>("lblCaution");
        // On the font weight scale used here 50 is normal and 75 is bold: the caution stands out
        // once the rate for stored prices is moved from 1 to 2.
        QCOMPARE(caution->font().weight(), 50);
        // This box is the rate for the prices in the database. The display rate, which ends up in
        // exchangeRate(), is in "sbExchangeRate_2" and stays at 1.
        main->currency<QDoubleSpinBox>("sbExchangeRate")->setValue(2.0);
        QCOMPARE(caution->font().weight(), 75);
        typeInto(main->currency<QLineEdit>("lineEdit_2"), "EUR");

        // Declined: nothing changes.
        click(main->currency<QPushButton>("btnFinish"));
        // Finish sends the question and returns without waiting. Nothing is applied until the test
        // answers through reject() or accept(), and the second click sends a new request.
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests.at(0));
        QCOMPARE(requests.at(0)->kind, int(Request::Question));
        QCOMPARE(requests.at(0)->caption(), QString("Change currency"));
        QCOMPARE(requests.at(0)->text(),
                 QString("Changing the exchange rate from 1 will convert (multiply) ALL your "
                         "database prices by this value"));
        requests.at(0)->reject();
        QCOMPARE(currency()->displayedSign(), QString("$"));
        QCOMPARE(quickStarts, 0);
        QVERIFY(!QFile::exists(path("CurrencySettings.ini")));

        // Accepted: the signs and the display rate apply; the stored-prices rate
        // converts nothing.
        click(main->currency<QPushButton>("btnFinish"));
        QCOMPARE(requests.size(), 2);
        requests.at(1)->accept();
        QCOMPARE(currency()->displayedSign(), QString("EUR"));
        QCOMPARE(currency()->exchangeRate(), 1.0);
        QCOMPARE(quickStarts, 1);
        QCOMPARE(currencyFile("ExchangeRate").toDouble(), 1.0);
    }

    void finishCannotRunAgainWhileApplying()
    {
        startMainWindow();
        main->showCurrencyPage();
        typeInto(main->currency<QLineEdit>("lineEdit_2"), "EUR");
        // A second Finish waiting in the event queue when the first one paints
        // its status text.
        Command *finish = presenter()->command("Finish");
        // Each status text queues another execute(), which runs the next time events are
        // processed: while the first Finish is still applying, or at the latest in processEvents()
        // below. Using the command as context ends the connection with it.
        connect(global("Status"), qOverload<const QString &>(&Value::valueChanged), finish,
                [finish] { QMetaObject::invokeMethod(finish, "execute", Qt::QueuedConnection); });
        // Starts as true, so the check below also fails if no status text arrives at all.
        bool enabledWhileApplying = true;
        connect(global("Status"), qOverload<const QString &>(&Value::valueChanged), this, [&] {
            enabledWhileApplying = main->currency<QPushButton>("btnFinish")->isEnabled();
        });

        click(main->currency<QPushButton>("btnFinish"));
        QCoreApplication::processEvents();

        QVERIFY(!enabledWhileApplying);
        QCOMPARE(quickStarts, 1);
        QCOMPARE(logText().count("Displayed currency sign changed"), 1);
        // A run after the first had ended would find the signs unchanged and send "No changes have
        // been made". The empty list shows that the second Finish was dropped.
        QVERIFY(messages.isEmpty());
    }

    void backLeavesWithoutApplying()
    {
        startMainWindow();
        main->showCurrencyPage();
        typeInto(main->currency<QLineEdit>("lineEdit_2"), "EUR");
        // Back acts on the press. The count is checked again after the release, which must not
        // trigger it a second time.
        QTest::mousePress(main->currency<QPushButton>("btnBack"), Qt::LeftButton);
        QCOMPARE(quickStarts, 1);
        QTest::mouseRelease(main->currency<QPushButton>("btnBack"), Qt::LeftButton);
        QCOMPARE(quickStarts, 1);
        QCOMPARE(currency()->displayedSign(), QString("$"));

        // The edit stays until the menu entry loads the page again.
        QCOMPARE(main->currency<QLineEdit>("lineEdit_2")->text(), QString("EUR"));
        globalCommand("SetCurrencySign")->execute();
        QCOMPARE(main->currency<QLineEdit>("lineEdit_2")->text(), QString("$"));

        main->showUnitsPage();
        QTest::mousePress(main->units<QPushButton>("btnBack"), Qt::LeftButton);
        QCOMPARE(quickStarts, 2);
    }

    void emptySignKeepsFinishDisabled()
    {
        startMainWindow();
        main->showCurrencyPage();
        auto *finish = main->currency<QPushButton>("btnFinish");
        typeInto(main->currency<QLineEdit>("lineEdit_2"), "EUR");
        QVERIFY(finish->isEnabled());
        // Blanks count as an empty sign, because the sign is trimmed before it is applied.
        typeInto(main->currency<QLineEdit>("lineEdit_2"), "   ");
        QVERIFY(!finish->isEnabled());
        // Makes the displayed sign valid again, so that the blank stored sign alone is what
        // disables Finish.
        typeInto(main->currency<QLineEdit>("lineEdit_2"), "EUR");
        main->currency<QLineEdit>("lineEdit")->setText(" ");
        QVERIFY(!finish->isEnabled());
    }

    // ---- weight-units page ----------------------------------------------------

    void typedSymbolBecomesDisplayedUnit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("abbreviation");
        QTest::addColumn<double>("coefficient");
        // What the rate box shows before Finish, which can differ from the unit's coefficient
        // afterwards. " oz " with its blanks is not found and shows 1.0; Finish trims it and takes
        // the table's 28.35.
        QTest::addColumn<double>("rateShown");
        QTest::newRow("kg") << QString("kg") << QString("kg") << 1000.0 << 1000.0;
        // Another letter case or the unit's name means the table unit.
        QTest::newRow("KG") << QString("KG") << QString("kg") << 1000.0 << 1000.0;
        QTest::newRow("name") << QString("Pounds") << QString("lb") << 453.6 << 453.6;
        // Only Finish trims the symbol.
        QTest::newRow("blanks") << QString(" oz ") << QString("oz") << 28.35 << 1.0;
        // An unknown symbol is an alias of the gram, kept out of the table.
        QTest::newRow("unknown") << QString("tola") << QString("tola") << 1.0 << 1.0;
    }

    void typedSymbolBecomesDisplayedUnit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, abbreviation);
        QFETCH(double, coefficient);
        QFETCH(double, rateShown);
        startMainWindow();
        main->showUnitsPage();
        auto *finish = main->units<QPushButton>("btnFinish");

        typeInto(main->units<QLineEdit>("leWeight"), typed);
        QVERIFY(finish->isEnabled());
        QCOMPARE(main->units<QDoubleSpinBox>("sbRate")->value(), rateShown);
        QSignalSpy changed(units(), &MeasureUnits::usedUnitsChanged);
        click(finish);

        QCOMPARE(units()->displayedUnit().abbreviation(), abbreviation);
        QCOMPARE(units()->displayedUnit().coefficient(), coefficient);
        QCOMPARE(units()->storedUnit().abbreviation(), QString("g"));
        // Conversion divides grams by the coefficient: 2500 g are 2.5 kg, or about 5.51 lb.
        QCOMPARE(units()->toDisplayed(2500.0), 2500.0 / coefficient);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(units()->units().size(), 7);
        QCOMPARE(QSettings(path("MeasureUnits.ini"), QSettings::IniFormat)
                     .value("UsedUnits/Displayed")
                     .toString(),
                 abbreviation);
        QCOMPARE(unitsTitles.last(), QString("&Weight Units (%1)").arg(abbreviation));
        QCOMPARE(quickStarts, 1);
        QVERIFY(messages.isEmpty());

        // The units file brings the choice back.
        store->readMeasureUnits(units());
        // This holds for "tola" as well, a symbol that the file names but the table lacks.
        QCOMPARE(units()->displayedUnit().abbreviation(), abbreviation);
    }

    void sameSymbolMakesNoChange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("as shown") << QString("kg");
        QTest::newRow("other case") << QString("KG");
        QTest::newRow("name") << QString("kilograms");
    }

    void sameSymbolMakesNoChange()
    {
        QFETCH(QString, typed);
        QVERIFY(units()->setDisplayedUnit("kg"));
        // The first showing reads the units file again, so without this write the displayed unit
        // would not be kg by the time the page loads.
        store->writeMeasureUnits(units());
        // Comparing the bytes shows more than an unchanged unit: the file keeps its exact content.
        const QByteArray before = fileBytes(path("MeasureUnits.ini"));
        startMainWindow();
        main->showUnitsPage();
        QCOMPARE(main->units<QLineEdit>("leWeight")->text(), QString("kg"));

        typeInto(main->units<QLineEdit>("leWeight"), typed);
        QSignalSpy changed(units(), &MeasureUnits::usedUnitsChanged);
        click(main->units<QPushButton>("btnFinish"));

        QCOMPARE(messages, QStringList { "No changes have been made" });
        QCOMPARE(changed.count(), 0);
        QCOMPARE(quickStarts, 0);
        QFile f(path("MeasureUnits.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void unusableTableUnitChangesNothing()
    {
        {
            QSettings file(path("MeasureUnits.ini"), QSettings::IniFormat);
            file.setValue("drams/Abbreviation", "dr");
            // Values are shown by dividing grams by the coefficient, so a unit with 0 cannot be
            // used although the table lists it.
            file.setValue("drams/Coefficient", 0);
            file.setValue("drams/Type", "weight");
        }
        startMainWindow();
        main->showUnitsPage();
        for (const QString typed : { "dr", "DR" }) {
            typeInto(main->units<QLineEdit>("leWeight"), typed);
            // Runs the command directly, so the test does not depend on whether the button is
            // enabled.
            presenter()->command("FinishWeight")->execute();
            QCOMPARE(units()->displayedUnit().abbreviation(), QString("g"));
        }
        // The refusal is silent: it does not even send the message that follows an unchanged
        // symbol, and the page stays open.
        QVERIFY(messages.isEmpty());
        QCOMPARE(quickStarts, 0);
    }

    void finishWeightEnabledState()
    {
        startMainWindow();
        main->showUnitsPage();
        auto *finish = main->units<QPushButton>("btnFinish");
        auto *symbol = main->units<QLineEdit>("leWeight");
        auto *rate = main->units<QDoubleSpinBox>("sbRate");

        typeInto(symbol, "   ");
        QVERIFY(!finish->isEnabled());
        // The rate's tool tip falls back to its status tip.
        QCOMPARE(rate->toolTip(),
                 QString("Conversion rate from grams (How many grams in 1 this unit)"));

        typeInto(symbol, "tola");
        QVERIFY(finish->isEnabled());
        QCOMPARE(rate->toolTip(), QString("How many grams in 1 tola"));

        // A symbol the table knows brings its own rate and enables Finish again.
        typeInto(symbol, "lb");
        QVERIFY(finish->isEnabled());
        // The rate comes from the table's 453.6 and not from the "tola" typed before, so a rate
        // left over from an unknown symbol does not stick.
        QCOMPARE(presenter()->value("CustomRate")->variant().toDouble(), 453.6);

        // For a volume the rate counts grams of water, so the label and the tool tip change while
        // the symbol "lb" stays.
        main->units<QCheckBox>("cbVolume")->setChecked(true);
        QCOMPARE(main->units<QLabel>("lblWeight")->text(), QString("Volume &symbol:"));
        QCOMPARE(rate->toolTip(), QString("How many grams of water in 1 lb"));
    }

    void updateMuLeavesOneSetOfBoxes()
    {
        startMainWindow();
        globalCommand("UpdateMU")->execute();
        globalCommand("UpdateMU")->execute();
        // Boxes replaced by the two updates may still be waiting for deletion, and the counts
        // below would include them.
        dropDeletedObjects();
        QCOMPARE(boxNames(main->units<QGroupBox>("vlWeight")), sorted({ "kg", "lb", "oz" }));
        QCOMPARE(boxNames(main->units<QGroupBox>("vlVolume")), sorted({ "l", "ml", "cc" }));
        QCOMPARE(boxNames(main->units<QGroupBox>("vlWeightDisp")),
                 sorted({ "g", "kg", "lb", "oz" }));
        QCOMPARE(boxNames(main->units<QGroupBox>("vlVolumeDisp")), sorted({ "l", "ml", "cc" }));

        // With a custom displayed symbol there is no stored-unit choice, and the
        // menu shows both units.
        typeInto(main->units<QLineEdit>("leWeight"), "tola");
        click(main->units<QPushButton>("btnFinish"));
        globalCommand("UpdateMU")->execute();
        dropDeletedObjects();
        QVERIFY(boxNames(main->units<QGroupBox>("vlWeight")).isEmpty());
        // The four are g, kg, lb and oz: the custom symbol gets no box because it is not part of
        // the table.
        QCOMPARE(boxNames(main->units<QGroupBox>("vlWeightDisp")).size(), 4);
        QCOMPARE(main->units<QLineEdit>("leWeight")->text(), QString("tola"));
        // The page sets the menu text first, then the presenter its own.
        QCOMPARE(unitsTitles.mid(unitsTitles.size() - 2),
                 QStringList({ "&Weight Units (g/tola)", "&Weight Units (tola)" }));
    }

    void unitBoxesChooseOneStoredAndOneDisplayedUnit()
    {
        startMainWindow();
        // These pointers are kept for the whole test, which works because nothing below rebuilds
        // the boxes as "UpdateMU" would.
        auto *custom = main->units<QCheckBox>("rbCustom");
        auto *storedKg = main->units<QGroupBox>("vlWeight")->findChild<QCheckBox *>("kg");
        auto *storedLb = main->units<QGroupBox>("vlWeight")->findChild<QCheckBox *>("lb");
        auto *storedMl = main->units<QGroupBox>("vlVolume")->findChild<QCheckBox *>("ml");
        auto *shownKg = main->units<QGroupBox>("vlWeightDisp")->findChild<QCheckBox *>("kg");
        auto *shownLb = main->units<QGroupBox>("vlWeightDisp")->findChild<QCheckBox *>("lb");
        auto *shownMl = main->units<QGroupBox>("vlVolumeDisp")->findChild<QCheckBox *>("ml");

        // Choosing a stored unit selects the same displayed unit and turns custom values off.
        storedKg->setChecked(true);
        QVERIFY(shownKg->isChecked());
        QVERIFY(!custom->isChecked());
        int checkedChoices = 0;
        // Six commands here, since the table has seven units and the stored gram gets no choice of
        // its own.
        for (int i = 0; i < 6; ++i)
            checkedChoices += globalCommand(QString("MU%1").arg(i))->isChecked() ? 1 : 0;
        QCOMPARE(checkedChoices, 1);
        QVERIFY(presenter()->command("FinishWeight")->isEnabled());

        storedLb->setChecked(true);
        QVERIFY(!storedKg->isChecked());
        QVERIFY(shownLb->isChecked());
        QVERIFY(!shownKg->isChecked());

        // The choice is exclusive across weight and volume: ml clears lb in both weight groups,
        // and of the two displayed-unit groups just the volume one is enabled.
        storedMl->setChecked(true);
        QVERIFY(!storedLb->isChecked() && !shownLb->isChecked());
        QVERIFY(shownMl->isChecked());
        QVERIFY(main->units<QGroupBox>("vlVolumeDisp")->isEnabled());
        QVERIFY(!main->units<QGroupBox>("vlWeightDisp")->isEnabled());
        QCOMPARE(presenter()->selectedDisplayedUnit(), QString("ml"));

        // Back to custom values: the stored-unit choices are cleared and the
        // displayed-unit groups disabled.
        custom->setChecked(true);
        for (const char *group : { "vlWeight", "vlVolume" }) {
            for (QCheckBox *box : main->units<QGroupBox>(group)->findChildren<QCheckBox *>())
                QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        }
        QVERIFY(!main->units<QGroupBox>("vlWeightDisp")->isEnabled());
        QVERIFY(!main->units<QGroupBox>("vlVolumeDisp")->isEnabled());
    }

    void languageChangeResetsTexts()
    {
        startMainWindow();
        MarkingTranslator translator;
        QVERIFY(qApp->installTranslator(&translator));
        // The language change reaches the widgets through posted events, so their texts are
        // checked after these have been delivered.
        QCoreApplication::processEvents();

        QCOMPARE(main->currency<QLabel>("label")->text(),
                 QString("XX Change currency sign for currency for prices."));
        QCOMPARE(main->currency<QPushButton>("btnFinish")->text(), QString("XX &Finish"));
        QCOMPARE(main->units<QLabel>("label")->text(), QString("XX Weight (Recommended)"));
        QCOMPARE(main->units<QPushButton>("btnFinish")->statusTip(),
                 QString("XX Change currency sign"));
        // Setting the texts again must not bring back the parts of the pages that are kept hidden.
        QVERIFY(main->currency<QGroupBox>("groupBox")->isHidden());
        QVERIFY(main->currency<QDoubleSpinBox>("sbExchangeRate_2")->isHidden());
        QVERIFY(main->units<QDoubleSpinBox>("sbRate")->isHidden());
        // The bindings keep their names whatever the language.
        QCOMPARE(main->currency<QLineEdit>("lineEdit_2")->property("Value").toString(),
                 QString("CurrencySignDisp"));

        qApp->removeTranslator(&translator);
        QCoreApplication::processEvents();
        QCOMPARE(main->currency<QPushButton>("btnFinish")->text(), QString("&Finish"));
        QCOMPARE(main->units<QLabel>("label")->text(), QString("Weight (Recommended)"));
    }

    void materialsListReference()
    {
        // Set before the presenter exists, so the first check covers a value picked up at start.
        // The second one, 77, covers a change while the presenter is running.
        global("MaterialsList")->setVarValue(Value(qulonglong(0x1234)));
        startMainWindow();
        QCOMPARE(presenter()->materialsListReference(), quint64(0x1234));
        global("MaterialsList")->setVarValue(Value(qulonglong(77)));
        QCOMPARE(presenter()->materialsListReference(), quint64(77));
    }
};

// The include below brings in the meta-object code for the Q_OBJECT classes defined in this source
// file. Without it their signals, slots and tests could not be linked.
BRELVIK_TEST_MAIN(TestCurrencyPresenter)
#include "tst_currencypresenter.moc"
