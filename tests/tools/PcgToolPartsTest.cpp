/*
 * Exact-output tests for the line diff and for the choice of host paths for device files. Inputs
 * go through SplitLines, UnifiedDiff or PlaceFiles, mostly from case tables, and the whole result
 * is compared. Hunk headers, replaced characters and number prefixes are therefore fixed output,
 * and a change to any of them must be made here too.
 */
#include "HostPlacement.h"
#include "LineDiff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pcgtool;

namespace {

std::vector<std::string> Numbered(int count, const std::string& prefix = "line ")
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back(prefix + std::to_string(i));
    return lines;
}

TEST(LineDiff, SplitsAtLineBreaksOfEitherKind)
{
    EXPECT_EQ(SplitLines(""), std::vector<std::string>{});
    EXPECT_EQ(SplitLines("a\r\nb\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitLines("a\rb"), std::vector<std::string>{"a\rb"}); // a lone CR is no break
}

TEST(LineDiff, GivesTheHunksOfDiffMinusU)
{
    std::vector<std::string> middle = Numbered(20);
    middle[9] = "changed";
    std::vector<std::string> near = Numbered(20);
    near[4] = "first";
    near[10] = "second"; // five kept lines between: one hunk
    std::vector<std::string> far = Numbered(20);
    far[2] = "first";
    far[17] = "second"; // far apart: two hunks
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> after;
        std::string hunks; // after the two name lines
    };
    // An empty side is written "0,0", and a count of one is left out: "-1", not "-1,1".
    const std::vector<Case> cases = {
        {"all added", {}, {"a", "b"}, "@@ -0,0 +1,2 @@\n+a\n+b\n"},
        {"all removed", {"a"}, {}, "@@ -1 +0,0 @@\n-a\n"},
        {"one line in the middle", Numbered(20), middle,
         "@@ -7,7 +7,7 @@\n line 7\n line 8\n line 9\n-line 10\n+changed\n line 11\n line 12\n line 13\n"},
        {"two changes close together", Numbered(20), near,
         "@@ -2,13 +2,13 @@\n line 2\n line 3\n line 4\n-line 5\n+first\n line 6\n line 7\n line 8\n line 9\n"
         " line 10\n-line 11\n+second\n line 12\n line 13\n line 14\n"},
        {"two changes far apart", Numbered(20), far,
         "@@ -1,6 +1,6 @@\n line 1\n line 2\n-line 3\n+first\n line 4\n line 5\n line 6\n"
         "@@ -15,6 +15,6 @@\n line 15\n line 16\n line 17\n-line 18\n+second\n line 19\n line 20\n"},
        {"a line inserted", {"a", "c"}, {"a", "b", "c"}, "@@ -1,2 +1,3 @@\n a\n+b\n c\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UnifiedDiff(c.before, c.after, "A", "B"), "--- A\n+++ B\n" + c.hunks);
    }
    // Equal texts give an empty string, without even the two name lines.
    EXPECT_EQ(UnifiedDiff(Numbered(5), Numbered(5), "A", "B"), "");
}

// Texts too long for the shortest edit still give a true diff: every line
// of the differing middle removed, then every new one added.
TEST(LineDiff, LongTextsThatDifferThroughoutGiveOneHunk)
{
    const std::vector<std::string> before = Numbered(3000, "old ");
    const std::vector<std::string> after = Numbered(3000, "new ");
    const std::string diff = UnifiedDiff(before, after, "A", "B");
    EXPECT_TRUE(diff.starts_with("--- A\n+++ B\n@@ -1,3000 +1,3000 @@\n-old 1\n")) << diff.substr(0, 80);
    EXPECT_TRUE(diff.ends_with("+new 3000\n"));
}

TEST(HostPlacement, NamesAloneUnlessTheyCollideThenDeviceFoldersThenNumbers)
{
    struct Case {
        const char* what;
        std::vector<DeviceFile> files;
        std::vector<std::string> places;
    };
    // Where a file blocks a folder, both "b" files need their device folders, but "A" already
    // stands as a file, so "A/b" moves under "2/". In names a host cannot hold, ":", "*", "?" and
    // ".." turn into "_", while "." is dropped.
    const std::vector<Case> cases = {
        {"names of their own", {{u"\\Windows\\", u"a.dll"}, {u"\\Temp\\", u"b.dll"}}, {"a.dll", "b.dll"}},
        {"a name shared, letter case aside",
         {{u"\\Windows\\", u"a.dll"}, {u"\\Program Files\\App\\", u"A.DLL"}},
         {"Windows/a.dll", "Program Files/App/A.DLL"}},
        {"the same device path twice",
         {{u"\\Windows\\", u"a.dll"}, {u"\\Windows\\", u"a.dll"}, {u"\\Windows\\", u"a.dll"}},
         {"Windows/a.dll", "2/Windows/a.dll", "3/Windows/a.dll"}},
        {"a file where another needs a folder",
         {{u"", u"A"}, {u"\\A\\", u"b"}, {u"\\C\\", u"b"}},
         {"A", "2/A/b", "C/b"}},
        {"names no host folder may hold",
         {{u"\\..\\..\\", u"up:a*b?.txt"}, {u"\\x\\..\\", u"same"}, {u"\\y\\.\\", u"same"}},
         {"up_a_b_.txt", "x/_/same", "y/same"}},
        {"nothing for a name", {{u"\\dir\\", u".."}}, {"_"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> places;
        // generic_string() writes "/" on every platform, which keeps the expected strings
        // portable.
        for (const auto& place : PlaceFiles(c.files))
            places.push_back(place.generic_string());
        EXPECT_EQ(places, c.places);
    }
}

} // namespace
