/*
 * Checks the list of files kept by CSourceDestination: adding files and folders, removing rows,
 * changing a row's attributes, and the byte total that follows these changes. The fixture writes
 * files of 100, 20 and 7 bytes, sizes whose sums all differ, so a total tells which files were
 * counted. Problems met while adding arrive through the callback from Recorder and are collected
 * in messages.
 */
#include "app/SourceDestination.h"

#include "model/FileKinds.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using app::CSourceDestination;
using app::FileAttributes;
using platform::FromFsPath;

namespace {

class SourceDestinationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::MakeTempFolder("files");
        testsupport::WriteFile(folder / "data" / "a.txt", std::string(100, 'a'));
        testsupport::WriteFile(folder / "data" / "sub" / "b.txt", std::string(20, 'b'));
        testsupport::WriteFile(folder / "setup.exe", std::string(7, 'e'));
    }

    std::u16string Path(const fs::path& relative) const { return FromFsPath(folder / relative); }

    // Puts destination and file name into one string per entry, in list order, so a single
    // comparison covers contents and order.
    std::vector<std::u16string> Rows() const
    {
        std::vector<std::u16string> rows;
        for (const auto& entry : files.Entries())
            rows.push_back(entry.DestDir.str() + u"|" + entry.FileName.str());
        return rows;
    }

    CSourceDestination::MessageFunction Recorder()
    {
        // The text is copied because a view need not outlive the call. The callback holds this, so
        // it may be used only while the fixture exists.
        return [this](std::u16string_view text) { messages.emplace_back(text); };
    }

    fs::path folder;
    CSourceDestination files;
    std::vector<std::u16string> messages;
};

} // namespace

TEST_F(SourceDestinationTest, AFolderIsWalkedDepthFirstBelowTheDestination)
{
    // The subfolder's rows come before the folder's own files, and its name is added to the
    // destination: b.txt lands in \Apps\sub\. The total is 20 + 100 = 120.
    files.AddFolder(Path("data"), FileAttributes{u"\\Apps\\", model::FL_FORCE_COPY, false}, 255, Recorder());
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"\\Apps\\sub\\|b.txt", u"\\Apps\\|a.txt"}));
    EXPECT_EQ(files.TotalSize(), 120u);
    EXPECT_TRUE(messages.empty());

    // A folder that does not exist adds no row and leaves the earlier two in place.
    files.AddFolder(Path("missing"), FileAttributes{u"\\Apps\\", model::FL_FORCE_COPY, false}, 255, Recorder());
    EXPECT_EQ(files.Entries().size(), 2u);
}

TEST_F(SourceDestinationTest, AMissingFileIsReportedAndTheOthersAreStillAdded)
{
    // The missing path stands in the middle to show that adding goes on after it and that the rows
    // keep the order of the paths given.
    files.AddFiles({Path("setup.exe"), Path("gone.exe"), Path("data/a.txt")}, app::DefaultFileAttributes(), 255,
                   Recorder());
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"\\temp\\|setup.exe", u"\\temp\\|a.txt"}));
    EXPECT_EQ(messages, (std::vector<std::u16string>{u"Error opening file " + Path("gone.exe") + u"."}));
    for (const auto& entry : files.Entries())
        EXPECT_EQ(entry.Flags, model::FL_FORCE_COPY);
}

TEST_F(SourceDestinationTest, AutoExecuteFollowsTheUsersDefaultsPerKind)
{
    // The last field asks for auto-execution, yet the flag is set only where the kind of file and
    // the number passed to AddFiles allow it: with 255 setup.exe gets it and a.txt does not.
    const FileAttributes runThem{u"\\Apps\\", model::FL_FORCE_COPY, true};
    files.AddFiles({Path("setup.exe"), Path("data/a.txt")}, runThem, 255, Recorder());
    EXPECT_NE(files.Entries()[0].Flags & model::FL_AUTO_EXECUTE, 0u);
    EXPECT_EQ(files.Entries()[1].Flags & model::FL_AUTO_EXECUTE, 0u);

    // The same request with 0 leaves even setup.exe without the flag.
    CSourceDestination none;
    none.AddFiles({Path("setup.exe")}, runThem, 0, Recorder());
    EXPECT_EQ(none.Entries()[0].Flags & model::FL_AUTO_EXECUTE, 0u);
}

TEST_F(SourceDestinationTest, TheSameFileTwiceCountsTwice)
{
    files.AddFiles({Path("setup.exe")}, app::DefaultFileAttributes(), 255, Recorder());
    files.AddFiles({Path("setup.exe")}, app::DefaultFileAttributes(), 255, Recorder());
    EXPECT_EQ(files.Entries().size(), 2u);
    // There is no merging of equal paths: 7 + 7 = 14 bytes in two rows.
    EXPECT_EQ(files.TotalSize(), 14u);
}

TEST_F(SourceDestinationTest, RemoveKeepsTheTotalAndPicksTheNextSelection)
{
    // Rows 0, 1 and 2 hold 7, 100 and 20 bytes, 127 in all; the totals below are what remains of
    // that.
    const std::vector<std::u16string> three = {Path("setup.exe"), Path("data/a.txt"), Path("data/sub/b.txt")};
    // The selected index refers to the list after removal, and is empty once no row is left. For
    // {1, 1, 7} row 1 goes once, 127 - 100 = 27, row 7 does not exist, and index 1 now names
    // b.txt.
    const struct {
        std::vector<std::size_t> removed;
        std::optional<std::size_t> selected;
        std::uint32_t total;
    } cases[] = {
        {{2}, 1, 107},    // the last of three: the new last row
        {{0}, 0, 120},    // the first: the row that moved up
        {{0, 1}, 0, 20},  // the highest removed index, now the last row
        {{2, 0}, 0, 100}, // any order
        {{0, 1, 2}, std::nullopt, 0},
        {{1, 1, 7}, 1, 27}, // repeated and unknown rows are ignored
    };
    for (const auto& c : cases) {
        // A new list per case, since the removed indexes assume the three original rows.
        CSourceDestination list;
        list.AddFiles(three, app::DefaultFileAttributes(), 255, Recorder());
        EXPECT_EQ(list.Remove(c.removed), c.selected);
        EXPECT_EQ(list.TotalSize(), c.total);
    }
}

TEST_F(SourceDestinationTest, PropertiesReplaceDestinationAndFlagsAsGiven)
{
    files.AddFiles({Path("setup.exe")}, app::DefaultFileAttributes(), 255, Recorder());
    // The flags are replaced, not merged: the default FL_FORCE_COPY is gone afterwards. The
    // destination is stored without an added backslash.
    files.SetAttributes(0, u"Internal Storage", model::FL_COPY_IF_NOT_EXIST | model::FL_WAIT);
    EXPECT_EQ(files.Entries()[0].DestDir, std::u16string_view(u"Internal Storage"));
    EXPECT_EQ(files.Entries()[0].Flags, model::FL_COPY_IF_NOT_EXIST | model::FL_WAIT);
    // An index past the end changes nothing and adds no row.
    files.SetAttributes(5, u"x", 0);
    EXPECT_EQ(files.Entries().size(), 1u);
}
