/*
 * Loads named Values from the settings store, saves them again when they change, and reads or
 * edits two INI files in the data folder. bind() connects a Value to valueChanged(), which stores
 * it under its object name. The path methods look up the file name at the time of the call.
 * Methods that open an INI file ask IniValueCheck first and, when it refuses, fall back to an
 * empty, default or unchanged result. No settings object is kept between calls.
 */
#include "BrelvikConfig.h"

#include "FileUtils.h"
#include "IniValueCheck.h"
#include "Value.h"

#include <QtDebug>

BrelvikConfig::BrelvikConfig(QObject *parent)
    : Config(parent)
{
}

void BrelvikConfig::bind(Value *value, const QVariant &defaultValue)
{
    if (!value)
        return;
    const QVariant stored = settings()->value(value->objectName(), defaultValue);
    // Assigned before connecting, so loading does not write back.
    *value = stored.toString();
    // The unique connection keeps a second bind() of the same Value from saving every change
    // twice.
    connect(value, QOverload<const Value &>::of(&Value::valueChanged), this,
            &BrelvikConfig::valueChanged, Qt::UniqueConnection);
}

void BrelvikConfig::valueChanged(const Value &value)
{
    QString key = value.objectName();
    // sender() is null when this slot is called directly, so a nameless value can borrow a name
    // only during a signal.
    if (key.isEmpty() && sender())
        key = sender()->objectName();
    if (key.isEmpty()) {
        qWarning() << "valueChanged: couldn't save value, because it has no name!"
                   << value.variant();
        return;
    }
    const auto store = settings();
    // QSettings::remove() also drops any subkeys stored below this key, so the new value replaces
    // the whole branch.
    store->remove(key);
    store->setValue(key, value.variant());
}

QString BrelvikConfig::wizardIni() const
{
    return settings()->value("WizardIni", "godwizard.ini").toString();
}

QString BrelvikConfig::wizardIniPath() const
{
    // The two parts are joined as they are; no separator is added here.
    return dataDirectory() + wizardIni();
}

QString BrelvikConfig::databaseNamesIni() const
{
    return settings()->value("DbNamesIni", "dbnames.ini").toString();
}

QString BrelvikConfig::databaseNamesIniPath() const
{
    return dataDirectory() + databaseNamesIni();
}

QHash<QString, QString> BrelvikConfig::databaseNames() const
{
    QHash<QString, QString> names;
    if (!IniValueCheck::fileIsSafe(databaseNamesIniPath()))
        return names;
    QSettings ini(databaseNamesIniPath(), QSettings::IniFormat);
    for (const QString &key : ini.childKeys())
        names.insert(key, ini.value(key).toString());
    return names;
}

bool BrelvikConfig::setDatabaseName(const QString &key, const QString &name)
{
    if (!IniValueCheck::fileIsSafe(databaseNamesIniPath()))
        return false;
    QSettings ini(databaseNamesIniPath(), QSettings::IniFormat);
    ini.setValue(key, name);
    // Forces the write now, so that status() reports its outcome rather than the state before it.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

int BrelvikConfig::nextBackupNumber() const
{
    const QString translated = tr("backup");
    int count = 0;
    // A name matching both words counts once. Two matching names give 3; an empty or refused file
    // gives 1.
    for (const QString &name : databaseNames())
        if (name.contains(translated) || name.contains(QLatin1String("backup")))
            ++count;
    return count + 1;
}

QVariant BrelvikConfig::godVariable(const QString &name, const QVariant &defaultValue) const
{
    if (!IniValueCheck::fileIsSafe(wizardIniPath()))
        return defaultValue;
    QSettings ini(wizardIniPath(), QSettings::IniFormat);
    return ini.value("GODVariables/" + name, defaultValue);
}

void BrelvikConfig::setGodVariable(const QString &name, const QVariant &value)
{
    if (!IniValueCheck::fileIsSafe(wizardIniPath()))
        return;
    QSettings ini(wizardIniPath(), QSettings::IniFormat);
    ini.setValue("GODVariables/" + name, value);
}

void BrelvikConfig::applyGodSynonyms(QStringList &words) const
{
    if (words.isEmpty() || !IniValueCheck::fileIsSafe(wizardIniPath()))
        return;
    // The file may come from a system whose INI keys ignore letter case, so
    // the section and the words are found whatever their case; an entry
    // spelt exactly as asked comes first.
    QSettings ini(wizardIniPath(), QSettings::IniFormat);
    // exact keeps keys as spelt in the exactly named section; folded keeps case-folded keys from
    // every matching section.
    QHash<QString, QString> exact;
    QHash<QString, QString> folded;
    const QString section = QStringLiteral("GODSynonyms");
    for (const QString &group : ini.childGroups()) {
        if (group.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        ini.beginGroup(group);
        for (const QString &key : ini.childKeys()) {
            const QString synonym = ini.value(key).toString();
            if (synonym.isEmpty())
                continue;
            if (group == section)
                exact.insert(key, synonym);
            const QString foldedKey = key.toCaseFolded();
            // The exactly named section overwrites entries already folded, while other spellings
            // of the section only fill gaps, so the order of the groups does not matter between
            // them.
            if (group == section || !folded.contains(foldedKey))
                folded.insert(foldedKey, synonym);
        }
        // Has to pair with beginGroup(), or the next section would be looked up inside this one.
        ini.endGroup();
    }
    if (folded.isEmpty())
        return;
    for (QString &word : words) {
        if (word.isEmpty())
            continue;
        // With the entry Rose=Rosa, the word ROSE misses in exact and is found in folded under
        // rose, giving Rosa. The result is not looked up again, so synonyms do not chain.
        QString synonym = exact.value(word);
        if (synonym.isEmpty())
            synonym = folded.value(word.toCaseFolded());
        if (!synonym.isEmpty())
            word = synonym;
    }
}
