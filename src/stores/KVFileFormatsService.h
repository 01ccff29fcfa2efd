#pragma once

#include <QObject>
#include <QString>

#include "IFormatsService.h"

// Lists the odour descriptions of the formats database and of the ".kvc" and
// ".brv" files of the formats folder. The paths are set on the GUI thread and
// must not change while a listing runs on a pool thread.
class KVFileFormatsService : public QObject, public IFormatsService
{
    Q_OBJECT

public:
    KVFileFormatsService(const QString &formatsDir, const QString &formatsFile);

    QList<PerfumeFormat> formats() override;

    QString formatsDir() const { return m_formatsDir; }
    QString formatsFile() const { return m_formatsFile; }
    QString directory() const { return m_directory; }

public slots:
    void setFormatsDir(QString formatsDir);
    void setFormatsFile(QString formatsFile);
    void setDirectory(QString directory);

private:
    QString m_formatsDir;
    QString m_formatsFile;
    QString m_directory;
};
