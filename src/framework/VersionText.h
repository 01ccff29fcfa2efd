#pragma once

#include <QString>

// The version the program shows, composed from its build information.
//
// The version as built (for example "24.4.0-12-g1a2b3c4-dirty") loses the
// short revision git put into it and its "-dirty" mark, which move to the
// revision text instead ("1a2b3c4d-d"); dashes become dots; a release
// candidate, beta or alpha keeps its suffix readable ("25.1-RC2", "25.1-Beta",
// "25.1 Alpha"); a version of exactly four numbers puts its fourth number
// (the commits since the release) into the revision text as well. A
// development build names its branch after the version ("26.6 develop").
class VersionText
{
public:
    struct Result
    {
        QString version;
        QString revision;
        // The revision text is to replace the stored one. False when there
        // was no revision to read and nothing was appended to it.
        bool revisionChanged = false;
    };

    // `revision` is the full revision identifier when `hasRevision` (it
    // could be read). `release` marks a build from the release branch;
    // otherwise `branch` is appended.
    static Result compose(QString version, bool hasRevision, const QString &revision, bool release,
                          const QString &branch);
};
