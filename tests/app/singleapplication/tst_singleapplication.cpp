#include "QtSingleApplication.h"
#include "SingleInstanceLock.h"
#include "TestEnvironment.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QtTest>

namespace {

QString testKey()
{
    return QStringLiteral("tst_singleapplication-%1").arg(QCoreApplication::applicationPid());
}

// Another process's view of the key: can it take the lock?
bool lockIsFree()
{
    QLockFile other(QtSingleApplication::lockFilePath(testKey()));
    if (!other.tryLock(0))
        return false;
    other.unlock();
    return true;
}

bool serverAnswers()
{
    QLocalSocket socket;
    socket.connectToServer(QtSingleApplication::serverName(testKey()));
    return socket.waitForConnected(1000);
}

} // namespace

// The running program lets go of its key for a new process of itself and
// takes it back when that one did not start.
class TestSingleApplication : public QObject
{
    Q_OBJECT

private slots:
    void holdsTheKey()
    {
        auto *app = qobject_cast<QtSingleApplication *>(qApp);
        QVERIFY(app);
        QVERIFY(!app->isRunning());
        QVERIFY(!lockIsFree());
        QVERIFY(serverAnswers());
    }

    void releasedAndTakenBackThroughTheLockHook()
    {
        SingleInstanceLock::release();
        QVERIFY(lockIsFree());
        QVERIFY(!serverAnswers());

        QVERIFY(SingleInstanceLock::retake());
        QVERIFY(!lockIsFree());
        QVERIFY(serverAnswers());
    }

    void notTakenBackWhileAnotherHoldsIt()
    {
        SingleInstanceLock::release();
        QLockFile other(QtSingleApplication::lockFilePath(testKey()));
        QVERIFY(other.tryLock(0));
        QVERIFY(!SingleInstanceLock::retake());
        other.unlock();
        QVERIFY(SingleInstanceLock::retake());
        QVERIFY(!lockIsFree());
    }
};

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    QtSingleApplication app(testKey(), argc, argv);
    TestSingleApplication tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_singleapplication.moc"
