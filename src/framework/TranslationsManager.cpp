/*
 * Finds message catalogues in the search folders and swaps the installed translators when a
 * language is chosen. A new folder or application name triggers a scan, which gathers file names
 * in one set. languages() turns that set into display names and fills the table
 * selectTranslation() reads, so it has to run before a display name is passed there. Between
 * calls, each translator member is either null or installed.
 */
#include "TranslationsManager.h"

#include "FileUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>

TranslationsManager::TranslationsManager(QObject *parent)
    : QObject(parent)
{
    addSearchPath(QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}

TranslationsManager::~TranslationsManager() = default;

void TranslationsManager::setApplicationName(const QString &applicationName)
{
    if (applicationName == m_applicationName)
        return;
    m_applicationName = applicationName;
    scan();
}

void TranslationsManager::addSearchPath(const QString &path)
{
    if (m_searchPaths.contains(path))
        return;
    m_searchPaths << path;
    scan();
}

QString TranslationsManager::localeCode(const QString &fileName)
{
    // For "brelvik_de_DE.qm" start is 7 and end is 13, so five characters from position 8 are
    // taken; without a dot, the length -1 takes the rest.
    const int start = fileName.indexOf(QLatin1Char('_'));
    if (start < 0)
        return QString();
    const int end = fileName.indexOf(QLatin1Char('.'), start + 1);
    return fileName.mid(start + 1, end < 0 ? -1 : end - start - 1);
}

QString TranslationsManager::displayName(const QString &code)
{
    const QLocale locale(code);
    QString name = QLocale::languageToString(locale.language());
    // QLocale fills in a likely country even for a bare "de", so the length decides whether the
    // code itself named one.
    if (code.size() > 2)
        name += QStringLiteral(" (") + QLocale::countryToString(locale.country()) + QLatin1Char(')');
    return name;
}

bool TranslationsManager::isTranslation(const QString &fileName)
{
    const QString code = localeCode(fileName);
    // QLocale falls back to the C locale for a code it doesn't know, and that language's name is
    // "C".
    return code.size() <= 5 && QLocale::languageToString(QLocale(code).language()) != QLatin1String("C");
}

void TranslationsManager::scan()
{
    const QStringList filter { m_applicationName + QStringLiteral("_*.qm") };
    for (const QString &path : qAsConst(m_searchPaths)) {
        const QStringList names = QDir(path).entryList(filter, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            if (!m_found.contains(name) && isTranslation(name))
                m_found.insert(name);
        }
    }
    emit translationsFound();
}

QStringList TranslationsManager::languages()
{
    QStringList names;
    // The set has no order, hence the sort below.
    for (const QString &file : qAsConst(m_found)) {
        const QString code = localeCode(file);
        const QString name = displayName(code);
        names << name;
        m_languages.insert(name, code);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void TranslationsManager::selectTranslation(const QString &lang)
{
    if (lang == QLatin1String("Default")) {
        remove(m_programTranslator);
        remove(m_qtTranslator);
        remove(m_qtBaseTranslator);
        return;
    }
    if (lang.isEmpty()) {
        const QString full = QLocale::system().name();
        // A system locale "de_DE" is tried whole and then as "de", separately for Qt's catalogues
        // and the program's, so one can fall back without the other.
        const QString language = full.left(2);
        if (!installQtTranslators(full))
            installQtTranslators(language);
        if (!installProgramTranslator(full))
            installProgramTranslator(language);
        return;
    }
    const QString code = m_languages.value(lang);
    // Set before installing, so receivers of languageChanged already see the new default locale.
    QLocale::setDefault(QLocale(code));
    installQtTranslators(code);
    installProgramTranslator(code);
}

QTranslator *TranslationsManager::load(const QString &folder, const QString &name)
{
    // The names come from catalogue files, the system locale and the program:
    // nothing that could lead out of the folder is looked up.
    if (!isPlainPathComponent(name))
        return nullptr;
    auto *translator = new QTranslator(this);
    if (translator->load(joinPath(folder, name)))
        return translator;
    delete translator;
    return nullptr;
}

QTranslator *TranslationsManager::loadFirst(const QString &name, QString *folder)
{
    for (const QString &path : qAsConst(m_searchPaths)) {
        if (QTranslator *translator = load(path, name)) {
            if (folder)
                *folder = path;
            return translator;
        }
    }
    return nullptr;
}

bool TranslationsManager::installQtTranslators(const QString &code)
{
    // The old pair goes first, so a failed load leaves no Qt catalogue installed rather than the
    // previous language's. A missing "qtbase_" catalogue doesn't make the result false.
    remove(m_qtTranslator);
    remove(m_qtBaseTranslator);
    QString folder;
    m_qtTranslator = loadFirst(QStringLiteral("qt_") + code, &folder);
    if (!m_qtTranslator)
        return false;
    QCoreApplication::installTranslator(m_qtTranslator);
    // The library's modules come from the folder of its main catalogue.
    m_qtBaseTranslator = load(folder, QStringLiteral("qtbase_") + code);
    if (m_qtBaseTranslator)
        QCoreApplication::installTranslator(m_qtBaseTranslator);
    return true;
}

bool TranslationsManager::installProgramTranslator(const QString &code)
{
    remove(m_programTranslator);
    m_programTranslator = loadFirst(m_applicationName + QLatin1Char('_') + code);
    if (!m_programTranslator)
        return false;
    // Qt asks the most recently installed translator first, so the program's catalogue, installed
    // after Qt's, takes precedence.
    QCoreApplication::installTranslator(m_programTranslator);
    emit languageChanged();
    return true;
}

// Takes the member by reference to leave it null, so a repeated call does nothing.
void TranslationsManager::remove(QTranslator *&translator)
{
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator);
    translator->deleteLater();
    translator = nullptr;
}
