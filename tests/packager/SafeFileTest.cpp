/*
 * Checks CSafeFile against real files, a folder, a pipe and /dev/full, then COutputFile, which
 * writes a package through such a file and puts it in place on Commit. Results are observed in two
 * stages: return values and errno right after a call, and the state on disk once the file is
 * closed, since buffered data, times and attributes are settled by then. The same CSafeFile object
 * is opened again after Close in several tests, so Close has to leave it reusable. The device and
 * log checks rely on Linux error numbers.
 */
#include "packager/SafeFile.h"

#include "packager/build/OutputFile.h"
#include "packager/format/PackageFormat.h"

#include "settings/Log.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using packager::CSafeFile;

namespace {

std::u16string U16(const std::filesystem::path& path)
{
    return platform::FromFsPath(path);
}

} // namespace

TEST(SafeFileTest, ClosedFileRefusesEverything)
{
    CSafeFile file;
    char buffer[4];
    // A failed read gives -1, which keeps it apart from the 0 that a read at the end of the data
    // returns.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), -1);
    EXPECT_FALSE(file.Seek(0, CSafeFile::SEEK_FROM_START));
    EXPECT_FALSE(file.Write("x", 1));
    // Closing a file that was never opened counts as success, so a caller may close without asking
    // IsOpen first.
    EXPECT_TRUE(file.Close());
}

TEST(SafeFileTest, MissingFileLeavesFileNotFoundAsTheLastError)
{
    const auto folder = testsupport::MakeTempFolder();
    CSafeFile file;
    // Cleared first so that the code checked below can only have been set by this attempt.
    errno = 0;
    EXPECT_FALSE(file.Open(U16(folder / "missing.pcg"), "rb"));
    EXPECT_EQ(errno, 2);
    EXPECT_FALSE(file.IsOpen());
}

TEST(SafeFileTest, OnlyRegularFilesAreOpenedForReadingAndNothingWaits)
{
    const auto folder = testsupport::MakeTempFolder("notregular");
    const auto fifo = folder / "pipe";
    testsupport::MakeFifo(fifo);
    for (const auto& [target, code] : {std::pair{fifo, EINVAL}, std::pair{folder, EISDIR}}) {
        const auto path = target; // clang before 16 cannot capture a structured binding in a lambda
        CSafeFile file;
        // Starts as true so that the check below also fails if the lambda never gets as far as
        // Open.
        bool opened = true;
        int error = 0;
        // Opening a FIFO for reading normally blocks until another process opens it for writing,
        // so a plain open would hang the test run instead of failing it.
        EXPECT_TRUE(testsupport::EndsWithoutAWriter(fifo, [&] {
            errno = 0;
            opened = file.Open(U16(path), "rb");
            error = errno;
        })) << path;
        EXPECT_FALSE(opened) << path;
        EXPECT_EQ(error, code) << path;
    }
}

TEST(SafeFileTest, ReadsSeeksAndRemembersAShortenedPath)
{
    const auto folder = testsupport::MakeTempFolder();
    const auto path = folder / "data.bin";
    testsupport::WriteFile(path, "0123456789");
    CSafeFile file;
    ASSERT_TRUE(file.Open(U16(path), "rb"));
    EXPECT_EQ(file.Path(), U16(path));
    EXPECT_EQ(file.Size(), 10);
    ASSERT_TRUE(file.Seek(4, CSafeFile::SEEK_FROM_START));
    char buffer[16] = {};
    // Ten bytes less the four skipped leave six, although sixteen were asked for; a short read is
    // not an error. The zeroed buffer supplies the terminator for the string built from it.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer), "456789");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(file.Close());

    // The remembered path keeps its first 260 characters.
    auto deep = folder;
    // Each pass adds 27 characters, a separator and 26 letters, so the finished path has at least
    // 300 and must be cut at 260. Many short folders are used because a single name is usually
    // limited to 255 bytes.
    while (deep.native().size() < 300)
        deep /= "abcdefghijklmnopqrstuvwxyz";
    std::filesystem::create_directories(deep);
    const auto longPath = deep / "f.bin";
    testsupport::WriteFile(longPath, "x");
    ASSERT_TRUE(file.Open(U16(longPath), "rb"));
    EXPECT_EQ(file.Path(), U16(longPath).substr(0, 260));

    // The time is stamped on the file that was opened, not on the cut path.
    file.SetLastWriteTime(131000000000000000ULL);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(platform::GetModificationTime(longPath), 131000000000000000ULL);
}

TEST(SafeFileTest, AFullDiskIsReportedAtWriteFlushOrClose)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Buffered: the small write succeeds and the failure shows at close.
    CSafeFile buffered;
    ASSERT_TRUE(buffered.Open(u"/dev/full", "wb"));
    EXPECT_TRUE(buffered.Write("abc", 3));
    EXPECT_FALSE(buffered.Close());
    // The failure flag outlives Close, so a caller can still ask about it afterwards.
    EXPECT_TRUE(buffered.WriteFailed());

    CSafeFile flushed;
    ASSERT_TRUE(flushed.Open(u"/dev/full", "wb"));
    flushed.Write("abc", 3);
    EXPECT_FALSE(flushed.Flush());
    // The error already reported by Flush is not forgotten: Close fails as well, so checking Close
    // alone is enough to notice lost data.
    EXPECT_FALSE(flushed.Close());

    CSafeFile large;
    ASSERT_TRUE(large.Open(u"/dev/full", "wb"));
    // One mebibyte is too much to be held back in the buffer, so the device's error already
    // reaches Write.
    const std::string block(1 << 20, 'x');
    EXPECT_FALSE(large.Write(block.data(), block.size()));
    EXPECT_FALSE(large.Close());
}

TEST(SafeFileTest, CloseStampsTimeAndAttributes)
{
    const auto folder = testsupport::MakeTempFolder();
    const auto path = folder / "out.bin";
    const platform::FileTime stamp = 130000000000000000ULL; // 2012

    CSafeFile file;
    ASSERT_TRUE(file.Open(U16(path), "wb"));
    ASSERT_TRUE(file.Write("data", 4));
    file.SetLastWriteTime(stamp);
    file.SetAttributes(CSafeFile::ATTR_READONLY);
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Path().empty());
    // File times count units of 100 ns; dividing by 10000000 compares whole seconds and ignores
    // finer rounding. A missing time becomes 0 and fails the comparison.
    EXPECT_EQ(platform::GetModificationTime(path).value_or(0) / 10000000, stamp / 10000000);
    EXPECT_TRUE(platform::IsReadOnly(path));

    // A read-only file takes a new time and stays read-only.
    ASSERT_TRUE(file.Open(U16(path), "rb"));
    // 10000000 units are one second, so this moves the time forward by one hour, seen below as
    // 3600 seconds.
    file.SetLastWriteTime(stamp + 10000000ULL * 3600);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(platform::GetModificationTime(path).value_or(0) / 10000000, stamp / 10000000 + 3600);
    EXPECT_TRUE(platform::IsReadOnly(path));

    ASSERT_TRUE(file.Open(U16(path), "rb"));
    // ATTR_NORMAL lifts the read-only state, and it works through a file opened only for reading.
    file.SetAttributes(CSafeFile::ATTR_NORMAL);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(platform::IsReadOnly(path));
}

TEST(SafeFileTest, FailuresAreLoggedWithTheirCodeAndPath)
{
    const auto folder = testsupport::MakeTempFolder();
    const auto log = folder / "test.log";
    settings::SetLogOptionsForTests(settings::LogOptions{log});
    CSafeFile file;
    const std::u16string missing = U16(folder / "missing.pcg");
    EXPECT_FALSE(file.Open(missing, "rb"));
    EXPECT_FALSE(file.Open(U16(folder), "rb")); // only regular files are read
    const auto writeOnly = folder / "write-only.bin";
    ASSERT_TRUE(file.Open(U16(writeOnly), "wb")); // opened for writing, it cannot be read
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(file.Seek64(-5, CSafeFile::SEEK_FROM_START));
    EXPECT_EQ(errno, EINVAL);
    file.Close();
    if (std::filesystem::exists("/dev/full")) {
        ASSERT_TRUE(file.Open(u"/dev/full", "wb"));
        file.Write("x", 1);
        EXPECT_FALSE(file.Close());
    }
    // Ends logging to this folder before the log is read, and keeps later tests from writing
    // there.
    settings::SetLogOptionsForTests(std::nullopt);

    const std::string text = testsupport::ReadFile(log);
    const std::string path = (folder / "missing.pcg").string();
    // Only the part from the tab onward is searched for, so whatever precedes it on the line does
    // not matter. The codes are those of the calls above, in order: missing file, folder, read on
    // a write-only file, negative seek.
    for (const std::string& expected :
         {"\tERROR: SF::Open: Error (2) opening file \"" + path + "\"",
          "\tERROR: SF::Open: Error (21) opening file \"" + folder.string() + "\": not a regular file",
          "\tERROR: SF::Read: Error (9) reading file \"" + writeOnly.string() + "\"",
          "\tERROR: SF::Seek: Error (22) seeking file \"" + writeOnly.string() + "\""})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    if (std::filesystem::exists("/dev/full")) {
        // The one-byte write is buffered and fails only in Close, yet it is logged under SF::Write
        // with code 28, ENOSPC.
        EXPECT_NE(text.find("\tERROR: SF::Write: Error (28) writing file \"/dev/full\""), std::string::npos) << text;
    }
}

// A committed package takes the target's name; the package it replaced stays
// readable through the descriptor handed back until that is closed. Only a
// file that was there is handed back: nothing for a new name, a pipe or a
// link (whose target is never opened).
TEST(SafeFileTest, CommittedPackageHandsBackTheFileItReplaced)
{
    const auto folder = testsupport::MakeTempFolder();
    testsupport::WriteFile(folder / "linked", "linked");
    const struct {
        const char* name;
        const char* earlier; // "file", "pipe", "link" or nothing
    } cases[] = {{"new.pcg", nullptr}, {"file.pcg", "file"}, {"pipe.pcg", "pipe"}, {"link.pcg", "link"}};
    for (const auto& c : cases) {
        const auto target = folder / c.name;
        // A std::string must not be built from a null pointer, so the case without an earlier file
        // becomes an empty string.
        const std::string earlier = c.earlier == nullptr ? "" : c.earlier;
        if (earlier == "file")
            testsupport::WriteFile(target, "old package");
        else if (earlier == "pipe")
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
        else if (earlier == "link")
            std::filesystem::create_symlink(folder / "linked", target);
        packager::COutputFile package;
        ASSERT_TRUE(package.Open(U16(target))) << c.name;
        ASSERT_TRUE(package.File().Write("new package", 11));
        ASSERT_EQ(package.Commit(), packager::PKG_OK) << c.name;
        EXPECT_EQ(testsupport::ReadFile(target), "new package") << c.name;
        // Taking the descriptor passes ownership to the caller, who has to close it; a second call
        // gives -1.
        const int replaced = package.TakeReplaced();
        EXPECT_EQ(replaced >= 0, earlier == "file") << c.name;
        if (replaced >= 0) {
            char bytes[32] = {};
            // Both packages are 11 bytes long, so the length proves little and the text compared
            // next tells old from new.
            EXPECT_EQ(::pread(replaced, bytes, sizeof bytes, 0), 11);
            EXPECT_EQ(std::string(bytes), "old package");
            ::close(replaced);
        }
        EXPECT_EQ(package.TakeReplaced(), -1) << c.name;
    }
    // Commit replaced the link itself, so the file it pointed to keeps its text.
    EXPECT_EQ(testsupport::ReadFile(folder / "linked"), "linked");
}
