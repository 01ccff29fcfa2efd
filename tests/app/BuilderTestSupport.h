#pragma once

#include "BrelvikBuilder.h"
#include "Config.h"
#include "ICredentialStore.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QFile>
#include <QHash>
#include <QSettings>
#include <QString>
#include <QTest>

#include <memory>

// A credential store that keeps its secrets beyond the run, as the desktop's
// secret service does; `secrets` stays readable by the test after the
// builder took the store.
class PersistentTestStore : public ICredentialStore
{
public:
    explicit PersistentTestStore(std::shared_ptr<QHash<QString, QString>> secrets)
        : m_secrets(std::move(secrets))
    {
    }
    QString read(const QString &key) override { return m_secrets->value(key); }
    bool write(const QString &key, const QString &secret) override
    {
        if (secret.isEmpty())
            m_secrets->remove(key);
        else
            m_secrets->insert(key, secret);
        return true;
    }
    bool persistent() const override { return true; }

private:
    std::shared_ptr<QHash<QString, QString>> m_secrets;
};

// The global Value of that name (created when missing).
inline Value &global(const QString &name)
{
    return *(*Singleton<ValueRepository>::instance())[name];
}

inline QString globalText(const QString &name)
{
    return global(name).toString();
}

// The files that lie in the data directory `directory`, wherever it is.
inline void compareDataDirectoryFiles(const QString &directory)
{
    QCOMPARE(globalText("MeasureUnitsFile"), directory + "MeasureUnits.ini");
    QCOMPARE(globalText("CurrencySettingsFile"), directory + "CurrencySettings.ini");
    QCOMPARE(globalText("ModifiedMaterialsFile"), directory + "ModifiedMaterials.ini");
    QCOMPARE(globalText("BackupsDirectory"), directory + "Backups/");
    QCOMPARE(globalText("BackupsIniFile"), directory + "User/USR1/BACKUPS.DAT");
}

// The whole content of a file, as text.
inline QString fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The platform's per-user settings file of the program.
inline QString nativeSettingsPath()
{
    return QSettings(QString::fromLatin1(BrelvikOrganization),
                     QString::fromLatin1(BrelvikApplication))
        .fileName();
}
