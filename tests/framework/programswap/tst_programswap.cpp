/*
 * Tests the swap that puts a waiting prog.new in the place of prog and keeps the former prog as
 * prog.old. The table-driven tests lay files out in a temporary folder from a short text, run the
 * swap against a FailingSwapSystem whose failing list names the steps that must fail, then read
 * the folder back into the same notation. Steps are spelled as text such as rename prog>prog.old,
 * both to make a step fail and to check the order of steps. The last two tests use
 * ProgramSwapSystem::real() instead, for the lock hooks and for rename.
 */
#include "CoreTestMain.h"
#include "FailingSwapSystem.h"
#include "ProgramSwap.h"
#include "SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "P=installed new=fresh" → files "prog" holding "installed", "prog.new" holding "fresh".
// A value "<dir>" makes a non-empty folder of that name.
void lay(const QString &folder, const QString &state)
{
    // Items are split at spaces, so a file's content cannot hold one; an empty text lays out no
    // files at all.
    for (const QString &item : state.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first equals sign, so P=a=b would give the content a=b.
        const QString content = item.section(QLatin1Char('='), 1);
        const QString name = key == QLatin1String("P") ? QStringLiteral("prog")
                                                        : QStringLiteral("prog.") + key;
        const QString path = folder + QLatin1Char('/') + name;
        if (content == QLatin1String("<dir>")) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
            continue;
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
    }
}

// The folder's state in the notation of lay().
QString state(const QString &folder)
{
    QStringList items;
    // This order is fixed, so expected texts must name P, then new, then old. A missing file adds
    // no item, which is how "P=a new=b" also asserts that there is no prog.old.
    const QStringList keys {QStringLiteral("P"), QStringLiteral("new"), QStringLiteral("old")};
    for (const QString &key : keys) {
        const QString path = folder + (key == QLatin1String("P") ? QStringLiteral("/prog")
                                                                  : QStringLiteral("/prog.") + key);
        const QFileInfo info(path);
        // Must come before exists(), which is true for a folder as well.
        if (info.isDir()) {
            items << key + QStringLiteral("=<dir>");
        } else if (info.exists()) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                items << key + QLatin1Char('=') + QString::fromUtf8(f.readAll());
        }
    }
    return items.join(QLatin1Char(' '));
}

} // namespace

// Lets Outcome be the type of a test data column. It has to stand outside the unnamed namespace
// and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(ProgramSwap::Outcome)

class TestProgramSwap : public QObject
{
    Q_OBJECT

private slots:
    void swapsFiles_data()
    {
        QTest::addColumn<QString>("before");
        // Holds a bare file name, and failingRename a pair such as prog>prog.old; swapsFiles()
        // puts the verb in front. Empty means that no such step fails.
        QTest::addColumn<QString>("failingRemove");
        QTest::addColumn<QString>("failingRename");
        QTest::addColumn<ProgramSwap::Outcome>("outcome");
        QTest::addColumn<QString>("after");

        using O = ProgramSwap::Outcome;
        QTest::newRow("nothing waiting") << "P=a old=z" << "" << "" << O::NothingWaiting << "P=a old=z";
        QTest::newRow("first swap") << "P=a new=b" << "" << "" << O::Swapped << "P=b old=a";
        QTest::newRow("old replaced") << "P=a new=b old=z" << "" << "" << O::Swapped << "P=b old=a";
        // With no prog to move away, prog.old is not needed as a target, so its content z has to
        // survive.
        QTest::newRow("no program: new installed, old kept")
            << "new=b old=z" << "" << "" << O::Swapped << "P=b old=z";
        QTest::newRow("old is a non-empty folder")
            << "P=a new=b old=<dir>" << "" << "" << O::Kept << "P=a new=b old=<dir>";
        QTest::newRow("old cannot be deleted")
            << "P=a new=b old=z" << "prog.old" << "" << O::Kept << "P=a new=b old=z";
        // prog.old is deleted before prog is moved, so z is already gone when the move fails,
        // though the outcome is Kept.
        QTest::newRow("program cannot move")
            << "P=a new=b old=z" << "" << "prog>prog.old" << O::Kept << "P=a new=b";
        // By the time prog.new fails to move, a is in prog.old; it is renamed back to prog, which
        // leaves no prog.old.
        QTest::newRow("new cannot move: program restored")
            << "P=a new=b old=z" << "" << "prog.new>prog" << O::Restored << "P=a new=b";
        QTest::newRow("new cannot move, no program: old left alone")
            << "new=b old=z" << "" << "prog.new>prog" << O::Failed << "new=b old=z";
    }

    void swapsFiles()
    {
        QFETCH(QString, before);
        QFETCH(QString, failingRemove);
        QFETCH(QString, failingRename);
        QFETCH(ProgramSwap::Outcome, outcome);
        QFETCH(QString, after);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        lay(dir.path(), before);
        FailingSwapSystem system;
        if (!failingRemove.isEmpty())
            system.failing << QStringLiteral("remove ") + failingRemove;
        if (!failingRename.isEmpty())
            system.failing << QStringLiteral("rename ") + failingRename;

        QCOMPARE(ProgramSwap::swap(dir.filePath(QStringLiteral("prog")), system), outcome);
        QCOMPARE(state(dir.path()), after);
    }

    void restoreThatFailsReportsTheLoss()
    {
        QTemporaryDir dir;
        lay(dir.path(), QStringLiteral("P=a new=b"));
        FailingSwapSystem system;
        // The second entry breaks the way back too: a has been moved to prog.old and has to stay
        // there, so the folder ends without a prog but with both contents intact.
        system.failing << QStringLiteral("rename prog.new>prog") << QStringLiteral("rename prog.old>prog");

        QCOMPARE(ProgramSwap::swap(dir.filePath(QStringLiteral("prog")), system), ProgramSwap::Outcome::Failed);
        // A failed step is listed like one that worked, so this shows the restore was attempted.
        QCOMPARE(system.steps, (QStringList {QStringLiteral("rename prog>prog.old"),
                                             QStringLiteral("rename prog.new>prog"),
                                             QStringLiteral("rename prog.old>prog")}));
        QCOMPARE(state(dir.path()), QStringLiteral("new=b old=a"));
    }

    void swapAndStart_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("steps");

        // The old file goes first because the rename onto prog.old needs a free name. Rows without
        // an old file expect no remove step.
        const QStringList swapped { "remove prog.old", "rename prog>prog.old", "rename prog.new>prog" };
        QTest::newRow("swapped and started")
            << "P=a new=b old=z" << "" << true << "P=b old=a"
            << swapped + QStringList { "release lock", "start prog" };
        // After the swap the folder is P=b old=a. The failed start then moves b back to prog.new
        // and a back to prog, in that order, since prog must be free before a returns. The former
        // z is not recovered.
        QTest::newRow("start fails: files put back, lock taken back")
            << "P=a new=b old=z" << "start prog" << false << "P=a new=b"
            << swapped
                   + QStringList { "release lock", "start prog", "retake lock", "rename prog>prog.new",
                                   "rename prog.old>prog" };
        QTest::newRow("nothing waiting: nothing started") << "P=a" << "" << false << "P=a" << QStringList();
        QTest::newRow("swap kept: nothing started")
            << "P=a new=b" << "rename prog>prog.old" << false << "P=a new=b"
            << QStringList { "rename prog>prog.old" };
        QTest::newRow("swap restored: nothing started")
            << "P=a new=b" << "rename prog.new>prog" << false << "P=a new=b"
            << QStringList { "rename prog>prog.old", "rename prog.new>prog", "rename prog.old>prog" };
    }

    void swapAndStart()
    {
        QFETCH(QString, before);
        QFETCH(QString, failing);
        QFETCH(bool, started);
        QFETCH(QString, after);
        QFETCH(QStringList, steps);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        lay(dir.path(), before);
        FailingSwapSystem system;
        // The prog laid out here is a text file of one letter that cannot run, yet a row expects
        // its start to succeed.
        system.recordStartsOnly = true;
        if (!failing.isEmpty())
            system.failing << failing;
        // The space, the quotes and the ampersand would show up any splitting or quoting on the
        // way: two arguments must arrive as the same two.
        const QStringList arguments { QStringLiteral("a b"), QStringLiteral("\"c\" & d") };

        QCOMPARE(ProgramSwap::swapAndStart(dir.filePath(QStringLiteral("prog")), arguments, system), started);
        QCOMPARE(system.steps, steps);
        QCOMPARE(state(dir.path()), after);
        // Also holds for the row whose start fails, because the attempt is recorded. A list with
        // one entry in each comparison means exactly one start, made in the folder that holds
        // prog.
        if (steps.contains(QStringLiteral("start prog"))) {
            QCOMPARE(system.startArguments, QList<QStringList> { arguments });
            QCOMPARE(system.startFolders, QStringList { QFileInfo(dir.path()).absoluteFilePath() });
        }
    }

    void lockStepsReachTheLockHolder()
    {
        QStringList calls;
        SingleInstanceLock::install([&calls] { calls << QStringLiteral("release"); },
                                    [&calls] {
                                        calls << QStringLiteral("retake");
                                        return true;
                                    });
        ProgramSwapSystem::real().releaseInstanceLock();
        ProgramSwapSystem::real().retakeInstanceLock();
        // Empty hooks take the place of the lambdas, which refer to the local calls. From here a
        // release must do nothing and retake() must report success; the comparison below shows
        // that calls did not grow.
        SingleInstanceLock::install({}, {});
        ProgramSwapSystem::real().releaseInstanceLock();
        QVERIFY(SingleInstanceLock::retake());
        QCOMPARE(calls, (QStringList { QStringLiteral("release"), QStringLiteral("retake") }));
    }

    void renameNeverReplaces()
    {
        QTemporaryDir dir;
        lay(dir.path(), QStringLiteral("P=a new=b"));
        // A plain POSIX rename would silently overwrite prog. The swap relies on a refusal here,
        // which is why it clears the target name before each move.
        QVERIFY(!ProgramSwapSystem::real().rename(dir.filePath(QStringLiteral("prog.new")),
                                                  dir.filePath(QStringLiteral("prog"))));
        QCOMPARE(state(dir.path()), QStringLiteral("P=a new=b"));
    }
};

BRELVIK_TEST_CORE_MAIN(TestProgramSwap)
#include "tst_programswap.moc"
