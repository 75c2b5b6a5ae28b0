/*
 * Checks the text handling behind the package properties: the default prompt message, splitting
 * and showing an OS version range, and reading a typed extra space. The latter two run one check
 * over a table, so a new input needs just a new row.
 */
#include "app/editing/PackageProperties.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

TEST(NewPackageTimeout, DefaultMessageNamesTheProjectAndFitsTheProject)
{
    EXPECT_EQ(app::DefaultPromptMessage(u"Demo"), u"Install package 'Demo' now?");
    // 125 letters and the 23 characters of wording around them would make 148. The result must be
    // exactly as long as the limit.
    EXPECT_EQ(app::DefaultPromptMessage(std::u16string(125, u'n')).size(), app::kMaxPromptMessageLength);
}

} // namespace

namespace {

// An end that the text does not give is expected as an empty string: "4" is a minimum without a
// maximum.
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

// Outer blanks and quotes are dropped. In "4-2" - "5" the first hyphen is quoted and belongs to
// the minimum, 4-2. In 1 - 2 - 3 the maximum stops at the second hyphen, so 3 is left out.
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

namespace {

struct ExtraSpaceCase {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    const char16_t* typed;
    std::optional<double> kilobytes; // nothing: not a number of kilobytes
};

class ExtraSpaceTextTest : public ::testing::TestWithParam<ExtraSpaceCase> {};

TEST_P(ExtraSpaceTextTest, ReadsARealNumberOfKilobytesOrNothing)
{
    EXPECT_EQ(ParseExtraSpaceKb(GetParam().typed), GetParam().kilobytes);
}

// Either mark may precede the decimals, but just once: 1,000.5 has two and is refused. Zero is a
// value, distinct from nothing. Values end just below 4194304.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExtraSpaceTextTest,
    ::testing::Values(ExtraSpaceCase{"Point", u"1.5", 1.5}, ExtraSpaceCase{"Comma", u"1,5", 1.5},
                      ExtraSpaceCase{"Zero", u"0", 0.0}, ExtraSpaceCase{"Blanks", u" 12 ", 12.0},
                      ExtraSpaceCase{"NoWholePart", u".5", 0.5}, ExtraSpaceCase{"NoDecimals", u"7.", 7.0},
                      ExtraSpaceCase{"Largest", u"4194303.99", 4194303.99},
                      ExtraSpaceCase{"BeyondTheField", u"4194304", std::nullopt},
                      ExtraSpaceCase{"Negative", u"-1", std::nullopt}, ExtraSpaceCase{"Plus", u"+1", std::nullopt},
                      ExtraSpaceCase{"Word", u"abc", std::nullopt}, ExtraSpaceCase{"Exponent", u"1e3", std::nullopt},
                      ExtraSpaceCase{"Thousands", u"1,000.5", std::nullopt},
                      ExtraSpaceCase{"BlankInside", u"1 5", std::nullopt}, ExtraSpaceCase{"Empty", u"", std::nullopt},
                      ExtraSpaceCase{"OnlyAMark", u",", std::nullopt},
                      ExtraSpaceCase{"DigitOfAnotherScript", u"\u0661", std::nullopt}),
    [](const ::testing::TestParamInfo<ExtraSpaceCase>& info) { return std::string(info.param.name); });

TEST(ExtraSpaceTextTest, TheMessageGivesTheFormAndTheLargestValue)
{
    EXPECT_EQ(ExtraSpaceMessage(), u"Extra space is a number of kilobytes from 0 to 4194303, with a point or a comma "
                                   u"before any decimals, such as 1.5.");
}

} // namespace
