/*
 * Turns the built version and the git revision into two display texts by successive string edits.
 * The revision and dirty marks come out first, while the dashes that introduce them still exist.
 * Only then do dashes become dots, which the suffix tests and the split into numbers rely on.
 */
#include "VersionText.h"

#include <QStringList>

VersionText::Result VersionText::compose(QString version, bool hasRevision, const QString &revision,
                                         bool release, const QString &branch)
{
    Result result;
    if (hasRevision) {
        version.remove(QStringLiteral("-g") + revision.left(7));
        result.revision = revision.left(8);
        if (version.contains(QLatin1String("dirty"))) {
            result.revision += QStringLiteral("-d");
            version.remove(QStringLiteral("-dirty"));
        }
        result.revisionChanged = true;
    }

    version.replace(QLatin1Char('-'), QLatin1Char('.'));

    if (version.contains(QLatin1String(".RC"))) {
        version.replace(QStringLiteral(".RC"), QStringLiteral("-RC"));
    } else if (version.contains(QLatin1String(".Beta"))) {
        version.replace(QStringLiteral(".Beta"), QStringLiteral("-Beta"));
    } else if (version.contains(QLatin1String(".Alpha"))) {
        version.replace(QStringLiteral(".Alpha"), QStringLiteral(" Alpha"));
    } else {
        const QStringList parts = version.split(QLatin1Char('.'));
        bool numbers = true;
        for (const QString &part : parts) {
            bool ok = false;
            part.toLongLong(&ok, 10);
            numbers = numbers && ok;
        }
        if (numbers && parts.size() == 4) {
            result.revision += QLatin1Char('.') + parts.at(3);
            result.revisionChanged = true;
            version = parts.join(QLatin1Char('.'));
        }
    }

    if (!release)
        version += QLatin1Char(' ') + branch;
    result.version = version;
    return result;
}
