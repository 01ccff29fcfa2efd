#pragma once

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QTest>

// Like BRELVIK_TEST_MAIN, for widget-free code: a QCoreApplication.
#define BRELVIK_TEST_CORE_MAIN(TestObject)                                     \
    int main(int argc, char *argv[])                                           \
    {                                                                          \
        TestEnvironment::isolate();                                            \
        QCoreApplication app(argc, argv);                                      \
        TestObject tc;                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                             \
        return QTest::qExec(&tc, argc, argv);                                  \
    }
