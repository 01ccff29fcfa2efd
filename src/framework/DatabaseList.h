#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The materials databases the start-up form found at its last listing: the
// folder names (the ".old" copies left out), and each folder's display name.
// Display names are added or replaced at every listing and never removed.
QStringList &databaseFolders();
QHash<QString, QString> &databaseDisplayNames();
