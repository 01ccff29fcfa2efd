#pragma once

#include <QString>

// Files of a database may come from a Windows installation, whose file system
// ignores letter case: "usr1.dat" there is "USR1.DAT" here. Readers of such
// files look their path up through this helper first.
//
// Answers `path` itself when it exists; otherwise the existing entry whose
// name matches the last component regardless of case (folders that do not
// exist as written are looked up the same way, from the root down); otherwise
// `path` unchanged. Among several case-insensitive matches the first in name
// order wins.
QString findLegacyFile(const QString &path);
