#pragma once

#include "Config.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class Value;

// The program's settings store, Singleton<BrelvikConfig>::instance().
//
// Besides the settings of Config it persists named Values (bind) and reaches
// two INI files of the data folder (the Value "Directory"): the odour-design
// wizard's definitions ("WizardIni", default "godwizard.ini") and the display
// names of the databases ("DbNamesIni", default "dbnames.ini"). The two file
// names are read from the current store when used, so in portable mode they
// come from the portable INI file like every other setting.
class BrelvikConfig : public Config<BrelvikOrganization, BrelvikApplication>
{
    Q_OBJECT

public:
    explicit BrelvikConfig(QObject *parent = nullptr);

    // Loads `value` from the store under its object name (`defaultValue` when
    // absent) as text, then writes it back on every change.
    void bind(Value *value, const QVariant &defaultValue = QVariant());
    void bind(Value &value, const QVariant &defaultValue = QVariant())
    {
        bind(&value, defaultValue);
    }

    QString wizardIni() const;
    QString wizardIniPath() const;
    QString databaseNamesIni() const;
    QString databaseNamesIniPath() const;

    // Every top-level key of the database-names INI with its display name.
    QHash<QString, QString> databaseNames() const;
    // Stores one display name; false when the file could not be written.
    bool setDatabaseName(const QString &key, const QString &name);
    // 1 + the number of display names that contain "backup" (English or translated).
    int nextBackupNumber() const;

    QVariant godVariable(const QString &name, const QVariant &defaultValue = QVariant()) const;
    void setGodVariable(const QString &name, const QVariant &value);
    // Replaces each word that has a non-empty "GODSynonyms/" entry by that entry.
    void applyGodSynonyms(QStringList &words) const;

public slots:
    // Stores the value under its name (or its sender's name when it has none).
    void valueChanged(const Value &value);
};
