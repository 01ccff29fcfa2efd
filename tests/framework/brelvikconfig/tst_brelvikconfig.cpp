/*
 * Checks that BrelvikConfig loads, stores and restores settings, window placement, database names
 * and wizard synonyms, both in the native settings store and in INI files. Tests seed one of these
 * stores, run a local BrelvikConfig on it, then read the result back through separate QSettings
 * objects or from the config itself. The native store and one temporary data folder are shared by
 * the whole run, so init() empties both before each test row. The data folder has to be announced
 * in initTestCase() before a config resolves a file name against it.
 */
#include "BrelvikConfig.h"
#include "DataDirectoryValue.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QDockWidget>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots in declaration order. A slot ending in _data supplies the rows
// for the slot of the same name, and init() runs again before each row.
class TestBrelvikConfig : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_data; // the data folder: Value "Directory"

    // Opens a new QSettings object on each call. Objects for the same organization and application
    // share their data within the process, so a value set through one temporary is visible to the
    // next without a sync.
    static QSettings native() { return QSettings("Kestova", "Brelvik"); }

    static QString nativeFile() { return native().fileName(); }

    QString dataFile(const QString &name) const { return m_data.filePath(name); }

    // Replaces the whole content of the file, because clear() drops the old keys first. A slash in
    // a key makes a section, so "Group/USR5" ends up as USR5 under [Group]. The entries are
    // flushed to disk when the QSettings object is destroyed on return.
    static void writeIni(const QString &path, const QVariantMap &entries)
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.clear();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            ini.setValue(it.key(), it.value());
    }

private slots:
    // Qt Test skips the remaining tests if a check fails here. That matters for the home check:
    // init() clears the native store, which must not happen to the settings of a real user.
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        useDataDirectory(m_data.path());
        // The native store lives under the isolated home of the test.
        QVERIFY(nativeFile().startsWith(TestEnvironment::home()));
    }

    void init()
    {
        native().clear();
        // QDir::Files lists no folders, so a test that creates one inside the data folder has to
        // remove it itself.
        for (const QString &name : QDir(m_data.path()).entryList(QDir::Files))
            QFile::remove(dataFile(name));
    }

    void bindLoadsTextFromTheStore_data()
    {
        // An invalid QVariant in this column means that the key is absent and the default has to
        // be used.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("defaultValue");
        QTest::addColumn<QString>("text");
        QTest::newRow("stored number") << QVariant(1280) << QVariant(900) << "1280";
        QTest::newRow("absent, number default") << QVariant() << QVariant(900) << "900";
        QTest::newRow("absent, bool default") << QVariant() << QVariant(false) << "false";
        QTest::newRow("stored text") << QVariant("Rose") << QVariant("x") << "Rose";
    }
    void bindLoadsTextFromTheStore()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, defaultValue);
        QFETCH(QString, text);
        if (stored.isValid())
            native().setValue("WindowWidth", stored);

        BrelvikConfig config;
        Value value;
        // The object name is the key in the store, so it has to be set before bind() looks the
        // value up.
        value.setObjectName("WindowWidth");
        // The spy is attached before bind() so that it sees the notification sent while loading.
        // Value has several valueChanged overloads, and the one carrying text is counted here.
        QSignalSpy changed(&value, QOverload<const QString &>::of(&Value::valueChanged));
        config.bind(&value, defaultValue);
        QCOMPARE(changed.count(), 1);
        // The loaded value is text even where a number was stored or given as default: 1280
        // arrives as "1280" and false as "false".
        QCOMPARE(value.variant().userType(), int(QMetaType::QString));
        QCOMPARE(value.toString(), text);
        // Loading does not write back.
        QCOMPARE(native().contains("WindowWidth"), stored.isValid());
    }

    void boundValueStoresEveryChange()
    {
        QSettings store = native();
        store.setValue("Worksheet/old", 1); // anything below the key goes with it
        store.sync();

        BrelvikConfig config;
        Value value;
        value.setObjectName("Worksheet");
        config.bind(value, 0);
        value.setIntValue(7);
        QCOMPARE(native().value("Worksheet").toInt(), 7);
        // QSettings keeps a key and the keys below it as separate entries, and setValue() alone
        // would leave Worksheet/old in place. Its absence shows that storing also clears what lies
        // below the key.
        QVERIFY(!native().contains("Worksheet/old"));
        // Assignment has to reach the store just as setIntValue() does, and the type may change
        // from number to text on the way.
        value = "Amber";
        QCOMPARE(native().value("Worksheet").toString(), QString("Amber"));

        // A value without a name is not stored.
        Value nameless;
        config.bind(&nameless, 1);
        // The expected warning has to be registered before the assignment that causes it. The test
        // also fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("couldn't save value"));
        nameless = "lost";
        QCOMPARE(native().allKeys(), QStringList({ "Worksheet" }));
    }

    void restoreWindowKeepsItOnScreen_data()
    {
        // Panels can move the usable area away from (0, 0), so the edge rows are computed from the
        // real corner instead of fixed coordinates.
        const QPoint corner = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("on screen") << QPoint(120, 90) << QPoint(120, 90);
        // A position that would leave the window out of reach is replaced by a point 40 pixels
        // right of and below the corner of the usable area.
        QTest::newRow("far off") << QPoint(9000, 9000) << corner + QPoint(40, 40);
        // This row and the next pin the left limit. With the corner at (0, 0), x = -79 is kept as
        // saved, even with y = -23, while x = -80 is given up and the window goes to (40, 40).
        QTest::newRow("above and left, corner touching")
            << QPoint(corner.x() - 79, corner.y() - 23) << QPoint(corner.x() - 79, corner.y() - 23);
        QTest::newRow("just beyond the left edge")
            << QPoint(corner.x() - 80, corner.y() + 10) << corner + QPoint(40, 40);
    }
    void restoreWindowKeepsItOnScreen()
    {
        QFETCH(QPoint, saved);
        QFETCH(QPoint, expected);
        // The position key is the object name of the widget followed by "_position".
        native().setValue("ShippingDialog_position", saved);

        BrelvikConfig config;
        QWidget widget;
        widget.setObjectName("ShippingDialog");
        config.restoreWindow(&widget);
        QCOMPARE(widget.pos(), expected);
    }

    void windowPlacementRoundTrip()
    {
        BrelvikConfig config;
        {
            // The inner scope destroys the first window before the second one is created, so the
            // placement can only travel through the store.
            QMainWindow window;
            window.setObjectName("MainWindow");
            auto *dock = new QDockWidget("Functions", &window);
            // QMainWindow identifies docks by object name in its saved state. Without the same
            // name in both windows the dock area could not be restored.
            dock->setObjectName("FunctionDock");
            window.addDockWidget(Qt::LeftDockWidgetArea, dock);
            window.resize(640, 400);
            window.move(30, 20);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The dock moves to the right after the window is shown, while the second window
            // starts with it on the left. Finding it on the right later proves that the saved
            // state was applied and not just the starting layout.
            window.addDockWidget(Qt::RightDockWidgetArea, dock);
            config.saveWindow(&window);
        }
        QVERIFY(native().contains("MainWindow_state"));
        QVERIFY(native().contains("MainWindow_geometry"));

        QMainWindow window;
        window.setObjectName("MainWindow");
        auto *dock = new QDockWidget("Functions", &window);
        dock->setObjectName("FunctionDock");
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        config.restoreWindow(&window);
        QCOMPARE(window.size(), QSize(640, 400));
        QCOMPARE(window.pos(), QPoint(30, 20));
        QCOMPARE(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);

        // A plain widget has no state.
        QWidget plain;
        plain.setObjectName("StockWindow");
        config.saveWindow(&plain);
        QVERIFY(native().contains("StockWindow_position"));
        QVERIFY(!native().contains("StockWindow_state"));
    }

    // A window closed maximized opens maximized again, restored before it is
    // shown (the constructor) or after (the splash screen's hand-over), and
    // keeps the size it had before it was maximized for when it is restored.
    void maximizedWindowRoundTrip_data()
    {
        QTest::addColumn<bool>("restoreBeforeShow");
        QTest::newRow("restored hidden") << true;
        QTest::newRow("restored shown") << false;
    }
    void maximizedWindowRoundTrip()
    {
        QFETCH(bool, restoreBeforeShow);
        BrelvikConfig config;
        QSize maximized;
        {
            QMainWindow window;
            window.setObjectName("MainWindow");
            // This is the normal size that has to survive being maximized; the last check of the
            // test looks for 500 x 300 again.
            window.setGeometry(60, 50, 500, 300);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setWindowState(Qt::WindowMaximized);
            QTRY_VERIFY(window.isMaximized());
            // The state flag may change before the window system has resized the window. Waiting
            // for the width to grow makes sure that the size recorded next is the maximized one.
            QTRY_VERIFY(window.width() > 500);
            maximized = window.size();
            config.saveWindow(&window);
        }
        QMainWindow window;
        window.setObjectName("MainWindow");
        if (restoreBeforeShow)
            config.restoreWindow(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (!restoreBeforeShow)
            config.restoreWindow(&window);
        QTRY_VERIFY(window.isMaximized());
        // Maximized on screen too, not only in name.
        QTRY_COMPARE(window.size(), maximized);
        QCOMPARE(window.normalGeometry().size(), QSize(500, 300));
    }

    void databaseNamesAndBackupNumber_data()
    {
        QTest::addColumn<QVariantMap>("names");
        QTest::addColumn<int>("next");
        QTest::newRow("no file") << QVariantMap() << 1;
        // Two top-level names contain "backup" in lower case, USR2 and USR4, so the next number is
        // 2 + 1 = 3. USR4 has the word twice but counts once, and USR5 is left out because it sits
        // inside a group. Without a file the count is 0 and the next number 1.
        QTest::newRow("counting backups")
            << QVariantMap({ { "USR1", "Main" },
                             { "USR2", "backup of Main" },
                             { "USR3", "Main Backup" }, // case-sensitive: not counted
                             { "USR4", "backup backup" },
                             { "Group/USR5", "backup below the top level" } })
            << 3;
    }
    void databaseNamesAndBackupNumber()
    {
        QFETCH(QVariantMap, names);
        QFETCH(int, next);
        // The "no file" row leaves the file absent, so setDatabaseName() below also has to create
        // it.
        if (!names.isEmpty())
            writeIni(dataFile("dbnames.ini"), names);
        BrelvikConfig config;
        QCOMPARE(config.databaseNamesIniPath(), dataFile("dbnames.ini"));
        QCOMPARE(config.nextBackupNumber(), next);

        QVERIFY(config.setDatabaseName("USR9", "Citrus"));
        QCOMPARE(config.databaseNames().value("USR9"), QString("Citrus"));
        // Names inside a group are not reported, which matches the way they are ignored in the
        // backup count.
        QCOMPARE(config.databaseNames().contains("Group/USR5"), false);
    }

    // A names file that cannot be written is reported, not taken as stored.
    void databaseNameNotWritten()
    {
        // mkpath() cannot create a folder where a file of that name exists, so the path is cleared
        // first.
        QFile::remove(dataFile("dbnames.ini"));
        // A folder in place of the file makes writing fail even for a user whom file permissions
        // would not stop.
        QVERIFY(QDir().mkpath(dataFile("dbnames.ini")));
        BrelvikConfig config;
        QVERIFY(!config.setDatabaseName("USR9", "Citrus"));
        QVERIFY(QDir().rmdir(dataFile("dbnames.ini")));
        // The same config object has to succeed once the obstacle is gone, so an earlier failure
        // must not stick to it.
        QVERIFY(config.setDatabaseName("USR9", "Citrus"));
    }

    void wizardVariablesAndSynonyms()
    {
        writeIni(dataFile("godwizard.ini"),
                 { { "GODSynonyms/lemony", "citrus" }, { "GODSynonyms/blank", "" } });
        BrelvikConfig config;
        QCOMPARE(config.wizardIniPath(), dataFile("godwizard.ini"));
        QCOMPARE(config.godVariable("Threshold", 5).toInt(), 5);
        config.setGodVariable("Threshold", 12);
        QCOMPARE(config.godVariable("Threshold", 5).toInt(), 12);

        QStringList words { "lemony", "woody", "blank", "citrus" };
        // The list is changed in place. "lemony" becomes "citrus", "woody" has no entry and stays,
        // and "blank" stays because its entry is empty. The resulting duplicate "citrus" is kept,
        // so the list keeps its length and order.
        config.applyGodSynonyms(words);
        QCOMPARE(words, QStringList({ "citrus", "woody", "blank", "citrus" }));
    }

    // Files written on a system whose INI keys ignore letter case may spell
    // the section and the words in any case.
    void synonymsAreFoundWhateverTheLetterCase_data()
    {
        // The files are given as raw bytes so that the letter case of sections and keys is exactly
        // the one typed in the row.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("section and word in other cases")
            << QByteArray("[godsynonyms]\nRosa=ROSE\n") << QStringList { "ROSA", "rosa", "WOOD" }
            << QStringList { "ROSE", "ROSE", "WOOD" };
        QTest::newRow("mixed-case section")
            << QByteArray("[GodSynonyms]\nLEMONY=CITRUS\n") << QStringList { "Lemony" }
            << QStringList { "CITRUS" };
        QTest::newRow("exact spelling wins over another case")
            << QByteArray("[GODSynonyms]\nrosa=exact\nROSA=other\n") << QStringList { "rosa", "ROSA" }
            << QStringList { "exact", "other" };
        // The word ROSA matches neither key exactly, so the section alone decides: the entry under
        // the exactly spelled [GODSynonyms] gives "upper".
        QTest::newRow("exact section wins over another case")
            << QByteArray("[godsynonyms]\nrosa=lower\n[GODSynonyms]\nRosa=upper\n")
            << QStringList { "ROSA" } << QStringList { "upper" };
        QTest::newRow("empty entries and empty words replace nothing")
            << QByteArray("[godsynonyms]\nRosa=\n") << QStringList { "ROSA", "" }
            << QStringList { "ROSA", "" };
        // A section has to match by its full name. [godsynonymsx] merely begins with the right
        // letters and must not supply synonyms.
        QTest::newRow("other sections do not count")
            << QByteArray("[GODVariables]\nRosa=ROSE\n[godsynonymsx]\nRosa=ROSE\n")
            << QStringList { "ROSA" } << QStringList { "ROSA" };
    }

    void synonymsAreFoundWhateverTheLetterCase()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, words);
        QFETCH(QStringList, expected);
        // A file of its own per row, so no cached copy of another row is read.
        const QString name = QStringLiteral("synonyms-%1.ini").arg(qHash(QByteArray(QTest::currentDataTag())));
        // The setting redirects the config to the file of this row; a bare name is looked up in
        // the data folder.
        native().setValue("WizardIni", name);
        QFile out(dataFile(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        // Closing flushes the bytes to disk before the config reads the file.
        out.close();

        BrelvikConfig config;
        config.applyGodSynonyms(words);
        QCOMPARE(words, expected);
    }

    void portableModeUsesOnlyTheIniFile()
    {
        const QString portable = dataFile("brelvik.ini");
        // The INI file and the native store hold different values for the same keys, so each
        // result shows which one was used: 41 comes from the INI file, 3 would come from the
        // native store.
        writeIni(portable,
                 { { "WizardIni", "portable-wizard.ini" },
                   { "DbNamesIni", "portable-names.ini" },
                   { "Worksheet", 41 } });
        native().setValue("WizardIni", "native-wizard.ini");
        native().setValue("Worksheet", 3);
        // The seeded values have to be on disk before the snapshot is taken, otherwise their
        // delayed write would look like a change made by the config.
        native().sync();
        const QByteArray nativeBefore = fileBytes(nativeFile());

        BrelvikConfig config;
        // Portable mode and its path are set before the config is asked for a file name or a
        // value.
        config.setUseIni(true);
        config.setIniPath(portable);
        QCOMPARE(config.wizardIniPath(), dataFile("portable-wizard.ini"));
        QCOMPARE(config.databaseNamesIniPath(), dataFile("portable-names.ini"));

        Value worksheet;
        worksheet.setObjectName("Worksheet");
        config.bind(&worksheet, 0);
        QCOMPARE(worksheet.toString(), QString("41"));
        worksheet.setIntValue(42);

        QWidget widget;
        widget.setObjectName("ServiceArea");
        widget.move(50, 60);
        config.saveWindow(&widget);
        config.setDatabaseName("USR1", "backup 1");

        QSettings ini(portable, QSettings::IniFormat);
        QCOMPARE(ini.value("Worksheet").toInt(), 42);
        QCOMPARE(ini.value("ServiceArea_position").toPoint(), QPoint(50, 60));
        QCOMPARE(QSettings(dataFile("portable-names.ini"), QSettings::IniFormat).value("USR1"),
                 QVariant("backup 1"));
        // The name "backup 1" stored above is the one backup in the portable names file, hence 1 +
        // 1 = 2.
        QCOMPARE(config.nextBackupNumber(), 2);

        QWidget reopened;
        reopened.setObjectName("ServiceArea");
        config.restoreWindow(&reopened);
        QCOMPARE(reopened.pos(), QPoint(50, 60));

        // The native store was neither read nor written.
        QFile f(nativeFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Comparing the raw bytes also reveals keys that were added, such as a window position,
        // and not just changes to the two seeded ones.
        QCOMPARE(f.readAll(), nativeBefore);
    }
};

BRELVIK_TEST_MAIN(TestBrelvikConfig)
#include "tst_brelvikconfig.moc"
