#pragma once

#include "BrelvikConfig.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The wizard's definitions file of a test: a data folder of its own, and a
// file of the given content under a new name for every use, so that no copy
// of an earlier content cached by the settings classes is read.
class OdourDefinitions
{
public:
    OdourDefinitions()
    {
        auto *directory = new Value(m_data.path() + QLatin1Char('/'));
        directory->setObjectName(QStringLiteral("Directory"));
        Singleton<ValueRepository>::instance()->insert(QStringLiteral("Directory"), directory);
        use(QByteArray());
    }

    bool isValid() const { return m_data.isValid(); }

    // Makes `content` the definitions file.
    void use(const QByteArray &content)
    {
        const QString name = QStringLiteral("godwizard-%1.ini").arg(++m_files);
        QFile file(m_data.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        Singleton<BrelvikConfig>::instance()->settings()->setValue(QStringLiteral("WizardIni"), name);
    }

private:
    QTemporaryDir m_data;
    int m_files = 0;
};
