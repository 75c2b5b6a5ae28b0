#include "TestEnvironment.h"

#include <gtest/gtest.h>

// The gtest main of every core test program: a throwaway sandbox, then the tests.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::FailTestsOnMessageFaults();
    if (!::testing::GTEST_FLAG(list_tests)) // discovery at build time needs no sandbox
        testsupport::EnterSandbox();
    return RUN_ALL_TESTS();
}
