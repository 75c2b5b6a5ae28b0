/*
 * Checks string lookup by identifier and printf-style formatting with UTF-16 arguments.
 */
#include "res/StringTable.h"

#include <gtest/gtest.h>

TEST(StringTable, LooksUpAndFormats)
{
    EXPECT_EQ(res::LoadString(res::IDS_TERMINATED), u"\r\nTerminated by user.");
    // An unknown identifier gives an empty string.
    EXPECT_TRUE(res::LoadString(1).empty());
    EXPECT_EQ(res::FormatString(res::IDS_ERROR_OPENING_FILE, std::u16string(u"/tmp/\u00e9\u65e5.bin")),
              u"Error opening file /tmp/\u00e9\u65e5.bin.");
    EXPECT_EQ(res::FormatString(res::IDS_BUILD_SUMMARY, 1, 0, 50.0),
              u"Source File(s) = 1KB, Output Package File = 0KB, Compression Ratio = 50.00%");
    // A thousand characters plus two brackets must arrive uncut, so no small fixed buffer may
    // limit the result.
    const std::u16string longText(1000, u'x');
    EXPECT_EQ(res::Format(u"[%s]", longText).size(), 1002U);
}
