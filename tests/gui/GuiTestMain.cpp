// The main of every widget test program: a throwaway sandbox for settings and
// files, the offscreen platform unless one was chosen, and a QApplication for
// the tests to drive real widgets in.

#include "support/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::FailTestsOnMessageFaults();
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    testsupport::EnterSandbox();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationName(QStringLiteral("Crateloom"));
    return RUN_ALL_TESTS();
}
