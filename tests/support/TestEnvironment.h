#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

namespace TestEnvironment {

// Points HOME, the XDG folders and the temporary folder (TMPDIR) at a fresh
// private temporary folder and switches QStandardPaths into test mode, so a
// test never reads or writes the settings or data of the person running it,
// nor leaves anything in the shared temporary folder. Call before the
// application object exists. Returns the temporary home folder (it is removed
// at exit).
QString isolate();

// The temporary home folder made by isolate().
QString home();

// The warnings made while `work` runs (the program's log lines echo as
// warnings), kept from the test's output.
QStringList warningsDuring(const std::function<void()> &work);

} // namespace TestEnvironment

// Like QTEST_MAIN, with the environment isolated first.
#define BRELVIK_TEST_MAIN(TestObject)                                          \
    int main(int argc, char *argv[])                                           \
    {                                                                          \
        BRELVIK_TEST_RUN(TestObject)                                           \
    }

// The same for a test that starts its own test program as a child process:
// given `helperFlag` as its first argument the program runs
// `helper(argc, argv)` instead of the tests and answers its result.
#define BRELVIK_TEST_MAIN_WITH_HELPER(TestObject, helperFlag, helper)          \
    int main(int argc, char *argv[])                                           \
    {                                                                          \
        if (argc > 1 && qstrcmp(argv[1], helperFlag) == 0)                     \
            return helper(argc, argv);                                         \
        BRELVIK_TEST_RUN(TestObject)                                           \
    }

#define BRELVIK_TEST_RUN(TestObject)                                           \
    TestEnvironment::isolate();                                                \
    QApplication app(argc, argv);                                              \
    app.setAttribute(Qt::AA_Use96Dpi, true);                                   \
    TestObject tc;                                                             \
    QTEST_SET_MAIN_SOURCE_PATH                                                 \
    return QTest::qExec(&tc, argc, argv);
