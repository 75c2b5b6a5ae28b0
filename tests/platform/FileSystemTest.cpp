/*
 * Exercises the file helpers and CConfinedFolder on real files in temporary folders. The first
 * tests convert file times and read or change a file's time and read-only state. The next follow
 * WriteFileAtomically through links, refusals and unchanged content, checking what stays on disk
 * as well as the result. The documents folder test changes the process environment and a file in
 * the configuration folder, and puts both back for later tests. The CConfinedFolder tests set
 * links that lead to a sibling folder and check that nothing is created there.
 */
#include "platform/FileSystem.h"
#include "platform/ConfinedFolder.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

using namespace platform;
namespace fs = std::filesystem;

TEST(FileSystem, FileTimeIsCountedFrom1601)
{
    // 1970-01-01 00:00:00 UTC is 116444736000000000 ticks after 1601.
    const auto epoch = fs::file_time_type::clock::from_sys(std::chrono::system_clock::time_point{});
    EXPECT_EQ(ToFileTime(epoch), 116444736000000000ULL);
    // The ticks are 100 ns long. This number is a day in June 2022, and it must come back without
    // losing a tick to rounding.
    EXPECT_EQ(ToFileTime(FromFileTime(133000000000000000ULL)), 133000000000000000ULL);
}

TEST(FileSystem, FileTimesBeyondTheClockSaturate)
{
    // Any 64-bit number can arrive from a package; none may overflow the clock.
    const FileTime early = ToFileTime(FromFileTime(1));
    // All bits set is the largest FileTime, far beyond what a clock counting nanoseconds in 64
    // bits can hold, which is about 292 years either side of its epoch.
    const FileTime late = ToFileTime(FromFileTime(~FileTime{0}));
    EXPECT_GT(early, 1ULL);
    // An early time that wrapped round would land after 1970. A clamped one lies between 1601 and
    // 1970.
    EXPECT_LT(early, 116444736000000000ULL);
    EXPECT_GT(late, 133000000000000000ULL);
    // Two different numbers past the end must give the same latest time, which wrapping arithmetic
    // would not do.
    EXPECT_EQ(ToFileTime(FromFileTime(0x7FFFFFFFFFFFFFFFULL)), late);
}

TEST(FileSystem, ModificationTimeRoundTrips)
{
    const fs::path file = testsupport::MakeTempFolder() / "f.txt";
    testsupport::WriteFile(file, "x");
    ASSERT_TRUE(SetModificationTime(file, 133000000000000000ULL));
    EXPECT_EQ(GetModificationTime(file), 133000000000000000ULL);
    // A missing file gives an empty optional, so a caller can tell it from a file with a very old
    // time.
    EXPECT_FALSE(GetModificationTime(file.parent_path() / "missing").has_value());
}

TEST(FileSystem, ReadOnlyIsTheOwnerWriteBit)
{
    const fs::path file = testsupport::MakeTempFolder() / "ro.txt";
    testsupport::WriteFile(file, "x");
    EXPECT_FALSE(IsReadOnly(file));
    ASSERT_TRUE(SetReadOnly(file, true));
    EXPECT_TRUE(IsReadOnly(file));
    ASSERT_TRUE(SetReadOnly(file, false));
    EXPECT_FALSE(IsReadOnly(file));
}

TEST(FileSystem, FoldersFollowTheTestEnvironment)
{
    // Both variables must be set before this runs, since fs::path cannot be built from the null
    // that getenv returns for an unset one.
    EXPECT_EQ(ConfigHome(), fs::path(std::getenv("XDG_CONFIG_HOME")));
    EXPECT_EQ(TempDirectory(), fs::path(std::getenv("TMPDIR")));
    const auto temp = CreateTempFile(TempDirectory());
    ASSERT_TRUE(temp.has_value());
    // With position 0, rfind can match only at the start, so this is a prefix test: "tmpX" gives 0
    // and "a-tmp" gives npos.
    EXPECT_EQ(temp->filename().string().rfind("tmp", 0), 0U);
    EXPECT_TRUE(fs::exists(*temp));
}

TEST(FileSystem, AtomicWriteGoesThroughSymbolicLinksToTheirTarget)
{
    const fs::path folder = testsupport::MakeTempFolder("links");
    fs::create_directory(folder / "real");
    const fs::path target = folder / "real" / "p.vtp";
    testsupport::WriteFile(target, "old");
    // A relative target counts from the folder that holds the link, not from the working
    // directory. Resolving it the other way would miss real/p.vtp.
    fs::create_symlink("real/p.vtp", folder / "relative.vtp");
    fs::create_symlink(folder / "relative.vtp", folder / "chain.vtp");

    // The save has two links to pass: chain.vtp to relative.vtp, then on to real/p.vtp. Renaming a
    // new file over either name would turn that link into a plain file and leave the target old.
    ASSERT_TRUE(WriteFileAtomically(folder / "chain.vtp", "new"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "chain.vtp")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "relative.vtp")));
    EXPECT_EQ(testsupport::ReadFile(target), "new");

    // A link to a file not made yet: the save makes it.
    fs::create_symlink("real/later.vtp", folder / "dangling.vtp");
    ASSERT_TRUE(WriteFileAtomically(folder / "dangling.vtp", "made"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "dangling.vtp")));
    EXPECT_EQ(testsupport::ReadFile(folder / "real" / "later.vtp"), "made");

    // Links that never end in a file are not replaced.
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    // loop-a and loop-b point at each other, so following them has to end in a failure instead of
    // running on or replacing a link.
    EXPECT_FALSE(WriteFileAtomically(folder / "loop-a", "x"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "loop-a")));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "real"))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "temporary file left behind";
}

TEST(FileSystem, AtomicWriteReplacesOrLeavesTheOldFileWhole)
{
    const fs::path folder = testsupport::MakeTempFolder();
    const fs::path file = folder / "a.txt";
    ASSERT_TRUE(WriteFileAtomically(file, "first"));
    ASSERT_TRUE(WriteFileAtomically(file, "second"));
    EXPECT_EQ(testsupport::ReadFile(file), "second");

    ASSERT_TRUE(SetReadOnly(file, true));
    // Renaming over a file needs write permission on its folder, not on the file, so a rename
    // alone would succeed here. The refusal depends on the file's own write bit being looked at.
    EXPECT_FALSE(WriteFileAtomically(file, "third"));
    EXPECT_EQ(testsupport::ReadFile(file), "second");

    EXPECT_FALSE(WriteFileAtomically(folder / "missing" / "b.txt", "x"));
    EXPECT_FALSE(WriteFileAtomically(folder, "x"));                                        // a folder is not replaced
    // The iterator also returns names that start with a dot, so a count of 1 means a.txt alone: no
    // temporary file, and no folder "missing" made for the failed save.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1); // no temporary left
}

TEST(FileSystem, AnAtomicWriteOfWhatTheFileHoldsLeavesItAlone)
{
    // The same bytes: the very file stays (no new file, no flush to disk);
    // bytes of the same length that differ replace it. A read-only file still
    // refuses the write, whatever it holds.
    const fs::path folder = testsupport::MakeTempFolder();
    const fs::path file = folder / "same.vtp";
    ASSERT_TRUE(WriteFileAtomically(file, "Build=7\r\n"));
    // A file renamed into place brings its own inode number, so a changed number shows that
    // another file took the name. Content and size could not show that for equal bytes.
    const auto inodeOf = [](const fs::path& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const auto first = inodeOf(file);
    ASSERT_TRUE(WriteFileAtomically(file, "Build=7\r\n"));
    EXPECT_EQ(inodeOf(file), first);
    ASSERT_TRUE(WriteFileAtomically(file, "Build=8\r\n"));
    EXPECT_NE(inodeOf(file), first);
    EXPECT_EQ(testsupport::ReadFile(file), "Build=8\r\n");
    ASSERT_TRUE(SetReadOnly(file, true));
    EXPECT_FALSE(WriteFileAtomically(file, "Build=8\r\n"));
}

TEST(FileSystem, TheDocumentsFolderFollowsTheXdgUserFolders)
{
    struct Case {
        const char* file;
        std::optional<fs::path> folder;
    };
    // The name must match right up to the equals sign, the value must be quoted, and it must be
    // absolute once $HOME is replaced. $HOME counts only before a slash or at the end of the
    // value, so $HOMEWORK/x gives nothing.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/u/Dokumente"},
        {"# a comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", "/home/u/My \"Docs\""}, // escaped quotes, no final line break
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/home/u/b"}, // the last one counts
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/u"},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
        {"XDG_DOCUMENTS_DIRS=\"/srv/docs\"\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", std::nullopt},
        {"", std::nullopt},
    };
    const fs::path folder = testsupport::MakeTempFolder("user-dirs");
    for (const Case& c : cases) {
        testsupport::WriteFile(folder / "user-dirs.dirs", c.file);
        // The home folder is passed in, so the expected paths do not depend on who runs the test.
        EXPECT_EQ(UserDir(folder / "user-dirs.dirs", "XDG_DOCUMENTS_DIR", "/home/u"), c.folder) << c.file;
    }
    EXPECT_EQ(UserDir(folder / "missing.dirs", "XDG_DOCUMENTS_DIR", "/home/u"), std::nullopt);

    // Without the variable, the file in the configuration folder decides.
    const char* const variable = std::getenv("XDG_DOCUMENTS_DIR");
    // The value is copied because the pointer from getenv may no longer be valid once the
    // environment changes.
    const std::string saved = variable != nullptr ? variable : "";
    ::unsetenv("XDG_DOCUMENTS_DIR");
    testsupport::WriteFile(ConfigHome() / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n");
    EXPECT_EQ(DocumentsDirectory(), fs::path("/srv/papers"));
    fs::remove(ConfigHome() / "user-dirs.dirs");
    // With neither the variable nor the file, the fallback is Documents in the home folder.
    EXPECT_EQ(DocumentsDirectory(), HomeDirectory() / "Documents");
    // The checks since unsetenv are EXPECTs, so a failure still reaches this line. An ASSERT would
    // return early and leave the variable unset for later tests.
    if (variable != nullptr)
        ::setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
}

TEST(ConfinedFolder, StepsDownWithoutFollowingLinks)
{
    const fs::path root = testsupport::MakeTempFolder("confined");
    fs::create_directories(root / "base" / "sub");
    fs::create_directories(root / "outside");
    fs::create_directory_symlink(root / "outside", root / "base" / "away");
    // The target outside/f does not exist, so an open that followed this link with O_CREAT would
    // create it. That makes an escape visible below.
    fs::create_symlink(root / "outside" / "f", root / "base" / "file-link");
    testsupport::WriteFile(root / "base" / "plain", "x");

    CConfinedFolder folder;
    ASSERT_TRUE(folder.Open(root / "base"));
    // Creation is allowed here, yet a link in the way is reported, neither followed nor replaced.
    EXPECT_EQ(folder.Descend("away", true), CConfinedFolder::Step::ThroughLink);
    EXPECT_EQ(folder.Descend("plain", true), CConfinedFolder::Step::NotAFolder);
    EXPECT_EQ(folder.Descend("..", true), CConfinedFolder::Step::Failed);
    EXPECT_EQ(folder.Descend("a/b", true), CConfinedFolder::Step::Failed);
    EXPECT_EQ(folder.Descend("new", false), CConfinedFolder::Step::Missing);
    EXPECT_FALSE(fs::exists(root / "base" / "new"));
    EXPECT_EQ(folder.KindOf("file-link"), CConfinedFolder::Kind::Link);
    errno = 0;
    // The flags passed in lack O_NOFOLLOW, so refusing the link is up to OpenFile. ELOOP is what
    // open reports for a link it may not follow.
    EXPECT_LT(folder.OpenFile("file-link", O_WRONLY | O_CREAT | O_TRUNC), 0);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(fs::exists(root / "outside" / "f"));
    // None of the refused steps moved the folder, so the descent below still starts at base.
    EXPECT_EQ(folder.Path(), root / "base");

    bool created = false;
    ASSERT_EQ(folder.Descend("new", true, &created), CConfinedFolder::Step::Done);
    EXPECT_TRUE(created);
    ASSERT_EQ(folder.Descend("deeper", true, &created), CConfinedFolder::Step::Done);
    // A step that succeeds moves the object itself, so "deeper" was made inside "new", and
    // OpenFile now works there.
    EXPECT_EQ(folder.Path(), root / "base" / "new" / "deeper");
    const CUniqueFd file(folder.OpenFile("f.txt", O_WRONLY | O_CREAT | O_TRUNC));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(fs::is_regular_file(root / "base" / "new" / "deeper" / "f.txt"));
    EXPECT_TRUE(fs::is_empty(root / "outside"));
}

TEST(ConfinedFolder, CreatesOnlyAFileThatIsNotThereAndOpensChildrenBesideItself)
{
    const fs::path root = testsupport::MakeTempFolder("confinednew");
    fs::create_directories(root / "base" / "sub");
    fs::create_directories(root / "outside");
    fs::create_symlink(root / "outside" / "made", root / "base" / "dangling");
    fs::create_directory_symlink(root / "outside", root / "base" / "away");
    testsupport::WriteFile(root / "base" / "plain", "kept");

    CConfinedFolder folder;
    ASSERT_TRUE(folder.Open(root / "base"));
    // Whatever stands there, a link to nothing included, is left alone.
    for (const char* taken : {"dangling", "away", "plain", "sub"}) {
        errno = 0;
        EXPECT_LT(folder.CreateFile(taken), 0) << taken;
        // An exclusive create fails with EEXIST on a link even when its target is missing. A plain
        // O_CREAT would follow "dangling" and make outside/made.
        EXPECT_EQ(errno, EEXIST) << taken;
    }
    EXPECT_FALSE(fs::exists(root / "outside" / "made"));
    EXPECT_EQ(testsupport::ReadFile(root / "base" / "plain"), "kept");
    // The folder sub exists, so the system would accept this path. The failure shows that
    // CreateFile takes a single name and no path.
    EXPECT_LT(folder.CreateFile("sub/x"), 0);

    const CUniqueFd made(folder.CreateFile("new.txt"));
    ASSERT_TRUE(made.IsOpen());
    EXPECT_TRUE(fs::is_regular_file(root / "base" / "new.txt"));

    CConfinedFolder child;
    EXPECT_EQ(folder.OpenChild("away", true, child), CConfinedFolder::Step::ThroughLink);
    EXPECT_FALSE(child.IsOpen());
    bool created = false;
    ASSERT_EQ(folder.OpenChild("fresh", true, child, &created), CConfinedFolder::Step::Done);
    EXPECT_TRUE(created);
    EXPECT_EQ(child.Path(), root / "base" / "fresh");
    // Unlike Descend, OpenChild leaves the parent where it was and hands the new folder to child,
    // so both can be used side by side.
    EXPECT_EQ(folder.Path(), root / "base");
    EXPECT_TRUE(fs::is_empty(root / "outside"));
}
