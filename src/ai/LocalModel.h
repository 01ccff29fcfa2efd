#pragma once

#include <QString>
#include <QVector>

// A model file for a locally run AI engine, found in the data folder's
// "models/". The empty record (no name, no path, size 0) stands for a model
// that is not there.
struct LocalModel
{
    QString name; // the file name without its last extension
    QString path; // absolute
    qint64 size = 0;

    bool operator==(const LocalModel &other) const
    {
        return name == other.name && path == other.path && size == other.size;
    }
    bool operator!=(const LocalModel &other) const { return !(*this == other); }
};

using LocalModelList = QVector<LocalModel>;

// The data folder followed by "models/".
QString localModelsDirectory();
// Replaces the list's content with the "*.onnx" and "*.gguf" files (any
// letter case) directly in `folder`, by file name in case-sensitive order;
// folders, hidden files and sub-folders' content are left out. A missing
// folder gives an empty list; nothing is created.
void listLocalModels(LocalModelList &list, const QString &folder);
// The first record named exactly `name`, else the empty record.
LocalModel findLocalModel(const LocalModelList &list, const QString &name);

// The program's list of local models, filled once at start-up with
// listLocalModels(localModelList(), localModelsDirectory()) and kept until exit.
LocalModelList &localModelList();
