/*
 * Checks the default install question built from a project name, and two helpers for version
 * ranges: SplitVersionRange cuts a text into its two ends and ShowVersionRange spaces the hyphen
 * for display.
 */
#include "app/editing/PackageProperties.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

TEST(NewPackageTimeout, DefaultMessageNamesTheProjectAndFitsTheProject)
{
    EXPECT_EQ(app::DefaultPromptMessage(u"Demo"), u"Install package 'Demo' now?");
    // The fixed words take 23 characters, so a name of 125 asks for 148; the message must come out
    // at exactly the limit.
    EXPECT_EQ(app::DefaultPromptMessage(std::u16string(125, u'n')).size(), app::kMaxPromptMessageLength);
}

} // namespace

namespace {

struct RangeCase {
    const char16_t* text;
    const char16_t* minimum;
    const char16_t* maximum;
};

class VersionRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(VersionRangeTest, SplitsAtTheFirstHyphenOutsideQuotes)
{
    const auto [minimum, maximum] = SplitVersionRange(GetParam().text);
    EXPECT_EQ(minimum, GetParam().minimum);
    EXPECT_EQ(maximum, GetParam().maximum);
}

// A second hyphen ends the maximum, so "1 - 2 - 3" gives 1 and 2. Quotes protect a hyphen and are
// then dropped: "4-2" stays whole. Without a hyphen the maximum is empty.
INSTANTIATE_TEST_SUITE_P(Texts, VersionRangeTest,
                         ::testing::Values(RangeCase{u"4.20 - 5.10", u"4.20", u"5.10"},
                                           RangeCase{u"4.20-5.10", u"4.20", u"5.10"}, RangeCase{u"4", u"4", u""},
                                           RangeCase{u"", u"", u""}, RangeCase{u"1 - 2 - 3", u"1", u"2"},
                                           RangeCase{u"\"4-2\" - \"5\"", u"4-2", u"5"},
                                           RangeCase{u"  6  -  ", u"6", u""}));

TEST(VersionRangeTest, ShownWithSpacesAroundEveryHyphen)
{
    EXPECT_EQ(ShowVersionRange(u"4.20-5.10"), u"4.20 - 5.10");
    EXPECT_EQ(ShowVersionRange(u"5.0"), u"5.0");
}

} // namespace
