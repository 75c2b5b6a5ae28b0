/*
 * Checks the processor count against the affinity mask of the calling thread, first as found and
 * then narrowed.
 */
#include "platform/Processors.h"

#include <gtest/gtest.h>

#include <sched.h>

TEST(Processors, CountFollowsTheAffinityMask)
{
    cpu_set_t original;
    ASSERT_EQ(::sched_getaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(platform::UsableProcessorCount(), static_cast<unsigned>(CPU_COUNT(&original)));

    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &original)) {
            CPU_SET(cpu, &one);
            break;
        }
    // Pins the thread to the first processor it may use; a count remembered from the first call
    // would fail below.
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(platform::UsableProcessorCount(), 1U);
    ::sched_setaffinity(0, sizeof original, &original);
}
