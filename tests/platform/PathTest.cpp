#include "platform/Path.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Path, BothSeparatorsAreAcceptedWhenReading)
{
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
    EXPECT_EQ(WithTrailingSeparator(u"/tmp/p\\"), u"/tmp/p\\");
    EXPECT_EQ(ToFsPath(u"data\\x.bin"), std::filesystem::path("data/x.bin"));
}
