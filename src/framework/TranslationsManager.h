#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QTranslator;

// The keeper of the user-interface language, one per process
// (Singleton<TranslationsManager>::instance).
//
// It finds the program's message catalogues, files named after the
// application name with the pattern "<name>_<code>.qm", in an ordered list of
// folders that starts with the Qt library's own translations folder, offers
// their languages by display name ("German", "German (Germany)"), and installs
// the chosen language's catalogues: the Qt library's ("qt_", then "qtbase_")
// and the program's own, each taken from the first folder that has it.
//
// A file counts when its code (the text between the first "_" and the
// following ".") has at most five characters and names a language the locale
// database knows. Files found stay offered for the rest of the run.
class TranslationsManager : public QObject
{
    Q_OBJECT

public:
    explicit TranslationsManager(QObject *parent = nullptr);
    ~TranslationsManager() override;

    // Appends a folder to the search list and scans; nothing for a folder
    // already in the list (exact comparison).
    void addSearchPath(const QString &path);
    QStringList searchPaths() const { return m_searchPaths; }
    QString applicationName() const { return m_applicationName; }

    // Records the catalogues of every search folder not found before and
    // announces translationsFound, also when nothing new was found.
    void scan();
    // The display names of the languages found, sorted; also refreshes the
    // table from display name to code that selectTranslation reads.
    QStringList languages();

    // The locale code of a catalogue file name ("brelvik_de_DE.qm": "de_DE").
    static QString localeCode(const QString &fileName);
    // The English name of the code's language, followed by its country in
    // parentheses when the code is longer than two characters.
    static QString displayName(const QString &code);
    // Whether the file name is that of a usable catalogue (see above).
    static bool isTranslation(const QString &fileName);

signals:
    void translationsFound();
    // A program catalogue was installed.
    void languageChanged();

public slots:
    // A new name (the prefix of the catalogue names) is stored and scanned for.
    void setApplicationName(const QString &applicationName);
    // "Default": the program's own texts (the default locale stays); the
    // empty text: the system's language; else a display name of languages()
    // (an unknown one counts as the empty code), whose locale becomes the
    // default locale.
    void selectTranslation(const QString &lang);

private:
    // Loads `name` from the first search folder that has it (the translator's
    // usual lookup, which also shortens the name at "_" and "."); null when
    // none has it. `folder` receives the folder it came from.
    QTranslator *loadFirst(const QString &name, QString *folder = nullptr);
    QTranslator *load(const QString &folder, const QString &name);
    bool installQtTranslators(const QString &code);
    bool installProgramTranslator(const QString &code);
    void remove(QTranslator *&translator);

    QTranslator *m_qtTranslator = nullptr;
    QTranslator *m_qtBaseTranslator = nullptr;
    QTranslator *m_programTranslator = nullptr;
    QStringList m_searchPaths;
    QString m_applicationName;
    QSet<QString> m_found;
    QHash<QString, QString> m_languages;
};
