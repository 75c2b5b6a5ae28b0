/*
 * Checks path helpers that work on UTF-16 text: reading treats slash and backslash alike, while a
 * separator that has to be added is a slash.
 */
#include "platform/Path.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Path, BothSeparatorsAreAcceptedWhenReading)
{
    // The last separator of either kind ends the folder, and it stays in the result.
    EXPECT_EQ(FolderOf(u"C:\\proj\\data/x.bin"), u"C:\\proj\\data/");
    EXPECT_EQ(FileNameOf(u"data\\x.bin"), u"x.bin");
    EXPECT_EQ(FileNameOf(u"x.bin"), u"x.bin");
    EXPECT_EQ(FolderOf(u"x.bin"), u"");
    EXPECT_TRUE(EndsWithSeparator(u"a\\"));
    EXPECT_TRUE(EndsWithSeparator(u"a/"));
    EXPECT_FALSE(EndsWithSeparator(u""));
}

TEST(Path, NativeSeparatorIsWritten)
{
    EXPECT_EQ(ToNativeSeparators(u"data\\sub\\x.bin"), u"data/sub/x.bin");
    EXPECT_EQ(WithTrailingSeparator(u"/tmp/p"), u"/tmp/p/");
    // An existing backslash already counts as the trailing separator, so nothing is added or
    // converted.
    EXPECT_EQ(WithTrailingSeparator(u"/tmp/p\\"), u"/tmp/p\\");
    EXPECT_EQ(ToFsPath(u"data\\x.bin"), std::filesystem::path("data/x.bin"));
}

TEST(Path, RelativePathsAreTakenFromTheGivenFolder)
{
    struct Case {
        std::u16string folder;
        std::u16string path;
        std::u16string resolved;
    };
    // Joining does not convert the path's own backslashes. A leading separator of either kind
    // marks it as absolute, and an empty path stays empty.
    const Case cases[] = {
        {u"/p/", u"files/x.bin", u"/p/files/x.bin"}, {u"/p", u"files\\x.bin", u"/p/files\\x.bin"},
        {u"/p/", u"/abs/x.bin", u"/abs/x.bin"},      {u"/p/", u"\\abs\\x.bin", u"\\abs\\x.bin"},
        {u"", u"files/x.bin", u"files/x.bin"},       {u"/p/", u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveAgainst(c.folder, c.path), c.resolved);
}
