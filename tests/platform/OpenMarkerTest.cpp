/*
 * Checks that holders of one marker file learn of each other and that the file goes away with the
 * last of them. Acquire reports whether somebody else holds the marker, and Release gives it up.
 * The tests use several objects in one process, a forked child that is killed, and a path where no
 * file can be made.
 */
#include "platform/OpenMarker.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using platform::COpenMarker;
using Others = COpenMarker::Others;

TEST(OpenMarker, EachHolderSeesTheOthersAndTheLastRemovesTheMarker)
{
    const fs::path marker = testsupport::MakeTempFolder("marker") / "Demo.vtp.open";
    COpenMarker first;
    EXPECT_EQ(first.Acquire(marker), Others::None);
    COpenMarker second;
    EXPECT_EQ(second.Acquire(marker), Others::Present);
    COpenMarker third;
    EXPECT_EQ(third.Acquire(marker), Others::Present);

    first.Release();
    third.Release();
    EXPECT_TRUE(fs::exists(marker)) << "the second still holds it";
    // With only the second left, a newcomer must still see it.
    COpenMarker fourth;
    EXPECT_EQ(fourth.Acquire(marker), Others::Present);
    fourth.Release();
    second.Release();
    EXPECT_FALSE(fs::exists(marker));
}

TEST(OpenMarker, AMarkerOfAKilledProgramDoesNotCount)
{
    const fs::path marker = testsupport::MakeTempFolder("marker") / "Demo.vtp.open";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        COpenMarker held;
        const char answer = held.Acquire(marker) == Others::None ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    // The read waits until the child has tried to acquire the marker.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    COpenMarker whileAlive;
    EXPECT_EQ(whileAlive.Acquire(marker), Others::Present);
    whileAlive.Release();

    ::kill(child, SIGKILL);
    int status = 0;
    // Only after this wait is the child surely gone.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(fs::exists(marker)) << "a killed program removes nothing";
    COpenMarker afterwards;
    // The file is still there, so its existence alone must not count as a holder.
    EXPECT_EQ(afterwards.Acquire(marker), Others::None);
}

TEST(OpenMarker, AMarkerThatCannotBeMadeBlocksNothing)
{
    const fs::path folder = testsupport::MakeTempFolder("marker");
    COpenMarker inMissingFolder;
    EXPECT_EQ(inMissingFolder.Acquire(folder / "missing" / "Demo.vtp.open"), Others::Unknown);
    EXPECT_FALSE(inMissingFolder.IsHeld());
    // Releasing what was never held must do no harm.
    inMissingFolder.Release();
}
