/*
 * Runs TranslationsManager against small compiled catalogues and checks what a user would see of
 * it. The helpers hello(), library() and libraryBase() ask the application for three fixed texts,
 * so the wording that comes back tells which catalogue is installed at that moment. Most tests
 * build their own manager, give it a program name and folders, select a language by its display
 * name, and then look at those texts, the default locale or the manager's signals. The default
 * locale belongs to the whole process, so cleanup() puts it back between tests.
 */
#include "CoreTestMain.h"
#include "Singleton.h"
#include "TranslationsManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The compiled fixtures: first/ holds brelvik_de, brelvik_de_DE, brelvik_zh_Hant,
// brelvik_zz, qt_de and qtbase_de; second/ another brelvik_de and brelvik_fr.
QString folder(const char *name)
{
    // The result ends in a slash, so a file name can be put straight after it. The macro has to be
    // a string literal, because it is joined to "/" at compile time.
    return QStringLiteral(BRELVIK_TEST_CATALOGUES "/") + QLatin1String(name) + QLatin1Char('/');
}

QString hello()
{
    // translate() gives back the source text when no installed catalogue has it, so "Hello" here
    // means that no program catalogue is active.
    return QCoreApplication::translate("Test", "Hello");
}

QString library()
{
    return QCoreApplication::translate("QtFixture", "Library");
}

QString libraryBase()
{
    return QCoreApplication::translate("QtBaseFixture", "Base");
}

// The Qt library's own folder comes first: where it holds a German catalogue
// of its own, that one is installed instead of the fixture.
bool libraryHasGerman()
{
    return QFile::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qt_de.qm"));
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    // Selecting a language changes the default locale, which would otherwise carry over into the
    // next test or data row.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void theSingleInstanceSearchesTheLibraryFolderFirst()
    {
        TranslationsManager *manager = Singleton<TranslationsManager>::instance();
        QCOMPARE(Singleton<TranslationsManager>::instance(), manager);
        // A new manager already has one search path, the Qt library's folder. Later tests count it
        // too: two added paths make three.
        QCOMPARE(manager->searchPaths(),
                 QStringList { QLibraryInfo::location(QLibraryInfo::TranslationsPath) });
        QVERIFY(manager->applicationName().isEmpty());
    }

    void codesAndDisplayNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QString>("name");
        QTest::newRow("language") << "brelvik_de.qm" << "de" << true << "German";
        QTest::newRow("language and country") << "brelvik_de_DE.qm" << "de_DE" << true << "German (Germany)";
        // The code is still read from the name, but the file does not count as a translation. The
        // same split holds for "zz" below.
        QTest::newRow("seven characters") << "brelvik_zh_Hant.qm" << "zh_Hant" << false << QString();
        QTest::newRow("no known language") << "brelvik_zz.qm" << "zz" << false << QString();
        QTest::newRow("no code") << "brelvik_.qm" << "" << false << QString();
        // The code ends at the first dot and not at the suffix, so "brelvik_fr.v2.qm" gives "fr"
        // and not "fr.v2".
        QTest::newRow("code up to the first dot") << "brelvik_fr.v2.qm" << "fr" << true << "French";
    }
    void codesAndDisplayNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, code);
        QFETCH(bool, counts);
        QFETCH(QString, name);
        QCOMPARE(TranslationsManager::localeCode(file), code);
        QCOMPARE(TranslationsManager::isTranslation(file), counts);
        // Rows that do not count have no display name to compare; their empty name column is a
        // filler.
        if (counts)
            QCOMPARE(TranslationsManager::displayName(code), name);
    }

    void aFolderOffersItsUsableLanguages()
    {
        TranslationsManager manager;
        manager.setApplicationName(QStringLiteral("brelvik"));
        manager.addSearchPath(folder("first"));
        // Two of the six files remain: zh_Hant and zz do not count as translations, and the two Qt
        // catalogues do not carry the program's name.
        QCOMPARE(manager.languages(), (QStringList { QStringLiteral("German"), QStringLiteral("German (Germany)") }));
    }

    void aFileInTwoFoldersIsOfferedOnceAndLoadedFromTheFirst()
    {
        TranslationsManager manager;
        manager.setApplicationName(QStringLiteral("brelvik"));
        manager.addSearchPath(folder("first"));
        manager.addSearchPath(folder("second"));
        // French comes first although its folder was added last, so the order is not that of the
        // folders. brelvik_de lies in both folders and gives one entry.
        QCOMPARE(manager.languages(), (QStringList { QStringLiteral("French"), QStringLiteral("German"),
                                                     QStringLiteral("German (Germany)") }));
        manager.selectTranslation(QStringLiteral("German"));
        // The two brelvik_de fixtures differ in their text, which names the folder, so this shows
        // that the earlier search path wins.
        QCOMPARE(hello(), QStringLiteral("Hallo (erster Ordner)"));
        manager.selectTranslation(QStringLiteral("French"));
        QCOMPARE(hello(), QStringLiteral("Bonjour"));
        // A default-constructed QLocale is the default locale, so this reads what the selection
        // has set.
        QCOMPARE(QLocale().language(), QLocale::French);
    }

    void aCountryFallsBackToTheLanguageOfTheLibraryCatalogues()
    {
        TranslationsManager manager;
        manager.setApplicationName(QStringLiteral("brelvik"));
        manager.addSearchPath(folder("first"));
        manager.languages();
        manager.selectTranslation(QStringLiteral("German (Germany)"));
        // The program's catalogue exists for de_DE itself, while the Qt fixtures exist for plain
        // de. The program text and the locale must therefore keep the country, and the library
        // texts checked below must come from the shorter code.
        QCOMPARE(hello(), QStringLiteral("Hallo (Deutschland)"));
        QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
        // The skip comes after the checks of the program text and the locale, so those run on
        // every machine.
        if (libraryHasGerman())
            QSKIP("the Qt library's own German catalogue is installed before the fixture");
        QCOMPARE(library(), QStringLiteral("Bibliothek"));
        QCOMPARE(libraryBase(), QStringLiteral("Basis"));
    }

    void defaultRemovesTheTranslatorsAndKeepsTheLocale()
    {
        TranslationsManager manager;
        manager.setApplicationName(QStringLiteral("brelvik"));
        manager.addSearchPath(folder("first"));
        manager.languages();
        manager.selectTranslation(QStringLiteral("German"));
        QCOMPARE(hello(), QStringLiteral("Hallo (erster Ordner)"));
        // "Default" is a choice beside the languages found. It brings back the source texts of the
        // program and of both library catalogues, but leaves the locale at German.
        manager.selectTranslation(QStringLiteral("Default"));
        QCOMPARE(hello(), QStringLiteral("Hello"));
        QCOMPARE(library(), QStringLiteral("Library"));
        QCOMPARE(libraryBase(), QStringLiteral("Base"));
        QCOMPARE(QLocale().language(), QLocale::German);
    }

    void languageChangedOnlyWithAProgramCatalogue_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("announced");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QLocale::Language>("locale");
        QTest::newRow("German") << "German" << 1 << "Hallo (erster Ordner)" << QLocale::German;
        // Never offered: the C locale, and no catalogue without a code exists.
        QTest::newRow("English") << "English" << 0 << "Hello" << QLocale::C;
        // "Default" leaves the locale alone, so the Italian set before the selection must still be
        // there.
        QTest::newRow("Default") << "Default" << 0 << "Hello" << QLocale::Italian;
    }
    void languageChangedOnlyWithAProgramCatalogue()
    {
        QFETCH(QString, lang);
        QFETCH(int, announced);
        QFETCH(QString, shown);
        QFETCH(QLocale::Language, locale);
        TranslationsManager manager;
        manager.setApplicationName(QStringLiteral("brelvik"));
        manager.addSearchPath(folder("first"));
        manager.languages();
        // Italian is neither the C locale that cleanup() sets nor the result of selecting a
        // language here, so a locale left untouched can be told from one that was set.
        QLocale::setDefault(QLocale(QLocale::Italian));
        // The spy starts after the set-up, so it counts what the selection alone announces.
        QSignalSpy changed(&manager, &TranslationsManager::languageChanged);
        manager.selectTranslation(lang);
        QCOMPARE(changed.count(), announced);
        QCOMPARE(hello(), shown);
        QCOMPARE(QLocale().language(), locale);
    }

    void onlyANewPathOrNameScans()
    {
        TranslationsManager manager;
        QSignalSpy found(&manager, &TranslationsManager::translationsFound);
        manager.setApplicationName(QStringLiteral("brelvik"));
        // Setting the name scans at once, even with no folder added yet; repeating the same name
        // must not scan again.
        QCOMPARE(found.count(), 1);
        manager.setApplicationName(QStringLiteral("brelvik"));
        QCOMPARE(found.count(), 1);
        manager.addSearchPath(folder("first"));
        QCOMPARE(found.count(), 2);
        manager.addSearchPath(folder("first"));
        QCOMPARE(found.count(), 2);
        // Another text for the same folder is another entry.
        manager.addSearchPath(QStringLiteral(BRELVIK_TEST_CATALOGUES "/first"));
        QCOMPARE(found.count(), 3);
        // The three are the library's folder, "first/" with its slash and "first" without it.
        // Paths are compared as text, not as folders.
        QCOMPARE(manager.searchPaths().size(), 3);
    }

    void aFileFoundStaysOfferedAndANewOneComesWithTheNextScan()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TranslationsManager manager;
        manager.setApplicationName(QStringLiteral("brelvik"));
        manager.addSearchPath(dir.path() + QLatin1Char('/'));
        QVERIFY(manager.languages().isEmpty());
        // The folder was empty when it was added. The file copied in now is seen after the
        // explicit scan() below, which announces its result as the automatic scans do.
        const QString copy = dir.filePath(QStringLiteral("brelvik_fr.qm"));
        QVERIFY(QFile::copy(folder("second") + QStringLiteral("brelvik_fr.qm"), copy));
        QSignalSpy found(&manager, &TranslationsManager::translationsFound);
        manager.scan();
        QCOMPARE(found.count(), 1);
        QCOMPARE(manager.languages(), QStringList { QStringLiteral("French") });
        QVERIFY(QFile::remove(copy));
        manager.scan();
        // A scan adds what it finds but does not withdraw a language whose file has gone.
        QCOMPARE(manager.languages(), QStringList { QStringLiteral("French") });
        // Chosen after it went, it loads nowhere and announces nothing.
        QSignalSpy changed(&manager, &TranslationsManager::languageChanged);
        manager.selectTranslation(QStringLiteral("French"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(hello(), QStringLiteral("Hello"));
    }

    void aFolderWithoutTrailingSlashLoadsWhatItOffers()
    {
        TranslationsManager manager;
        manager.setApplicationName(QStringLiteral("brelvik"));
        manager.addSearchPath(QStringLiteral(BRELVIK_TEST_CATALOGUES "/second"));
        // The folder is given without its slash, so the manager itself must separate folder and
        // file name, both when it lists and when it loads.
        QCOMPARE(manager.languages(), (QStringList { QStringLiteral("French"), QStringLiteral("German") }));
        manager.selectTranslation(QStringLiteral("German"));
        QCOMPARE(hello(), QStringLiteral("Hallo (zweiter Ordner)"));
    }
};

// The test class is declared in this source file, so its moc output has to be included here, after
// the class.
BRELVIK_TEST_CORE_MAIN(TestTranslations)
#include "tst_translations.moc"
