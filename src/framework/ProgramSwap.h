#pragma once

#include "ProgramSwapSystem.h"

#include <QString>
#include <QStringList>

// Puts a waiting new version of a program into place. The new version lies
// beside the program P under P + ".new"; the swap keeps the program it
// replaces as P + ".old" (dropping the one an earlier swap kept):
//
//   1. no P + ".new": nothing happens;
//   2. when P exists, P + ".old" is deleted and P renamed to P + ".old"; when
//      either fails, nothing further moves and P stays as it was;
//   3. P + ".new" is renamed to P; when that fails after P had become
//      P + ".old", P + ".old" is renamed back to P.
//
// When P does not exist, P + ".old" is left alone: it may be the only working
// copy there is. Every failed step is logged.
class ProgramSwap
{
public:
    enum class Outcome {
        NothingWaiting, // no new version: nothing moved
        Swapped,        // the new version is P now
        Kept,           // the swap could not start: P is as it was, P + ".new" still waits
        Restored,       // the new version could not become P: P is back as it was
        Failed          // P is missing (it was missing before, or could not be restored)
    };

    static QString newName(const QString &program);
    static QString oldName(const QString &program);

    // The swap for the program at `program`, through `system`.
    static Outcome swap(const QString &program, ProgramSwapSystem &system = ProgramSwapSystem::real());

    // Undoes a swap whose new program could not be started: P back to
    // P + ".new", P + ".old" (when there is one) back to P; the old program
    // is left where it is when P could not be moved out of the way. Every
    // failed step is logged.
    static void putBack(const QString &program, ProgramSwapSystem &system = ProgramSwapSystem::real());

    // Hands a running program over to its new version: the swap, then the
    // single-instance lock let go and the new P started with `arguments` in
    // P's folder. True only when P was swapped and started. When the start
    // fails, the lock is taken back and the files are put back as they were
    // (P to P + ".new", P + ".old" to P), so the running program can go on.
    static bool swapAndStart(const QString &program, const QStringList &arguments,
                             ProgramSwapSystem &system = ProgramSwapSystem::real());
};
