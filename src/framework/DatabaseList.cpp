/*
 * Keeps two process-wide containers, each created empty on first use.
 */
#include "DatabaseList.h"

QStringList &databaseFolders()
{
    static QStringList folders;
    return folders;
}

QHash<QString, QString> &databaseDisplayNames()
{
    static QHash<QString, QString> names;
    return names;
}
