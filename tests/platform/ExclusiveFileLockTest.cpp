/*
 * Takes and drops a lock on a file path within one process, across a fork, over a leftover file
 * and at a symbolic link, checking both the answer and what is left on disk.
 */
#include "platform/ExclusiveFileLock.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using platform::CExclusiveFileLock;

TEST(ExclusiveFileLock, OneHolderAtATimeAndNothingLeftBehind)
{
    const fs::path lockFile = testsupport::MakeTempFolder("lock") / "Demo.vtp.lock";
    CExclusiveFileLock first;
    ASSERT_TRUE(first.TryAcquire(lockFile));

    // Another process is refused at once while the first holds the lock.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child exits with 0 when it was refused, and through _exit, so that it does not run
        // the exit handlers it inherited from the parent.
        CExclusiveFileLock second;
        ::_exit(second.TryAcquire(lockFile) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    first.Release();
    EXPECT_FALSE(fs::exists(lockFile));
    CExclusiveFileLock again;
    EXPECT_TRUE(again.TryAcquire(lockFile));
}

TEST(ExclusiveFileLock, AFileLeftByADeadHolderDoesNotBlock)
{
    const fs::path lockFile = testsupport::MakeTempFolder("lock") / "Demo.vtp.lock";
    // The file exists but no process holds it, so existence alone must not count as a held lock.
    testsupport::WriteFile(lockFile, "");
    CExclusiveFileLock lock;
    EXPECT_TRUE(lock.TryAcquire(lockFile));
}

TEST(ExclusiveFileLock, APlantedLinkIsNotFollowed)
{
    const fs::path folder = testsupport::MakeTempFolder("lock");
    testsupport::WriteFile(folder / "target", "keep");
    fs::create_symlink(folder / "target", folder / "Demo.vtp.lock");
    CExclusiveFileLock lock;
    EXPECT_FALSE(lock.TryAcquire(folder / "Demo.vtp.lock"));
    EXPECT_EQ(testsupport::ReadFile(folder / "target"), "keep");
}
