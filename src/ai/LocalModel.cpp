/*
 * Scans one folder into a caller's list of model files and looks records up in such a list by
 * name. The shared list is an ordinary one handed out by reference, so a later rescan changes what
 * its holders see.
 */
#include "LocalModel.h"

#include "FileUtils.h"
#include "Singleton.h"

#include <QDir>
#include <QFileInfo>

QString localModelsDirectory()
{
    return dataDirectory() + QStringLiteral("models/");
}

void listLocalModels(LocalModelList &list, const QString &folder)
{
    // Emptied before the folder check, so a missing folder cannot leave records of an earlier
    // scan.
    list.clear();
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // The default sort by name compares case-sensitively unless IgnoreCase is given.
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.onnx"), QStringLiteral("*.gguf")},
                                                    QDir::Files, QDir::Name);
    // Only the last extension is cut: "rose.v2.gguf" is named "rose.v2". Files "rose.gguf" and
    // "rose.onnx" both become "rose", and findLocalModel then gives the .gguf, which sorts first.
    for (const QFileInfo &entry : entries)
        list.append({entry.completeBaseName(), entry.absoluteFilePath(), entry.size()});
}

LocalModel findLocalModel(const LocalModelList &list, const QString &name)
{
    for (const LocalModel &model : list) {
        if (model.name == name)
            return model;
    }
    return LocalModel();
}

LocalModelList &localModelList()
{
    return *Singleton<LocalModelList>::instance();
}
