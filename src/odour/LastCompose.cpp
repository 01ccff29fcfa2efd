/*
 * Locates and deletes the single file that holds the last composition.
 */
#include "LastCompose.h"

#include "FileUtils.h"

#include <QFile>

QString lastComposePath()
{
    return dataDirectory() + QStringLiteral("runs/last_compose.json");
}

void clearLastCompose()
{
    QFile::remove(lastComposePath());
}
