#include "BrelvikConfig.h"

#include "FileUtils.h"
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
    connect(value, QOverload<const Value &>::of(&Value::valueChanged), this,
            &BrelvikConfig::valueChanged, Qt::UniqueConnection);
}

void BrelvikConfig::valueChanged(const Value &value)
{
    QString key = value.objectName();
    if (key.isEmpty() && sender())
        key = sender()->objectName();
    if (key.isEmpty()) {
        qWarning() << "valueChanged: couldn't save value, because it has no name!"
                   << value.variant();
        return;
    }
    const auto store = settings();
    store->remove(key);
    store->setValue(key, value.variant());
}

QString BrelvikConfig::wizardIni() const
{
    return settings()->value("WizardIni", "godwizard.ini").toString();
}

QString BrelvikConfig::wizardIniPath() const
{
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
    QSettings ini(databaseNamesIniPath(), QSettings::IniFormat);
    for (const QString &key : ini.childKeys())
        names.insert(key, ini.value(key).toString());
    return names;
}

void BrelvikConfig::setDatabaseName(const QString &key, const QString &name)
{
    QSettings ini(databaseNamesIniPath(), QSettings::IniFormat);
    ini.setValue(key, name);
}

int BrelvikConfig::nextBackupNumber() const
{
    const QString translated = tr("backup");
    int count = 0;
    for (const QString &name : databaseNames())
        if (name.contains(translated) || name.contains(QLatin1String("backup")))
            ++count;
    return count + 1;
}

QVariant BrelvikConfig::godVariable(const QString &name, const QVariant &defaultValue) const
{
    QSettings ini(wizardIniPath(), QSettings::IniFormat);
    return ini.value("GODVariables/" + name, defaultValue);
}

void BrelvikConfig::setGodVariable(const QString &name, const QVariant &value)
{
    QSettings ini(wizardIniPath(), QSettings::IniFormat);
    ini.setValue("GODVariables/" + name, value);
}

void BrelvikConfig::applyGodSynonyms(QStringList &words) const
{
    if (words.isEmpty())
        return;
    QSettings ini(wizardIniPath(), QSettings::IniFormat);
    for (QString &word : words) {
        const QString synonym = ini.value("GODSynonyms/" + word, QString()).toString();
        if (!synonym.isEmpty())
            word = synonym;
    }
}
