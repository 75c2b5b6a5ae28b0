// The work left for after a build runs in the order it was handed in, one job
// at a time, and is done once waited for or once its owner goes; a job that
// fails takes nothing else with it.

#include "packager/build/AfterBuild.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using packager::CAfterBuild;

TEST(AfterBuildTest, JobsRunInTurnAndAreDoneOnceWaitedForOrOnceTheOwnerGoes)
{
    std::vector<int> done;
    {
        CAfterBuild after;
        after.Wait(); // nothing handed in yet: returns at once
        for (int i = 0; i < 5; ++i)
            after.Run([&done, i] { done.push_back(i); });
        after.Run([] { throw std::runtime_error("a failing job"); });
        after.Run([&done] { done.push_back(5); });
        after.Wait();
        EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        after.Run([&done] { done.push_back(6); });
    }
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}
