/*
 * Checks the tables of platforms and processors and the handling of OS versions, with fixed inputs
 * and no state shared between the tests. Names, codes and short names are looked up in both
 * directions, first for chosen values and then over the whole tables. Version texts are parsed
 * before they are compared or formatted, while the checks of patterns and ranges take the raw
 * text, since they decide whether it is acceptable.
 */
#include "model/Catalogue.h"
#include "res/StringTable.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <vector>

using namespace model;

TEST(Catalogue, CodesAndDisplayNames)
{
    EXPECT_EQ(PlatformCode(u"Windows Mobile"), std::optional<std::uint16_t>(PLATFORM_WINDOWS_MOBILE));
    EXPECT_EQ(PlatformCode(u"windows mobile"), std::nullopt);
    // The invitation to choose is an entry with a code of its own, which differs from the nullopt
    // an unknown name gives. Matching is exact, so another case already counts as unknown.
    EXPECT_EQ(PlatformCode(u"(Please select)"), std::optional<std::uint16_t>(PLATFORM_NONE));
    EXPECT_EQ(ProcessorCode(u"X86"), std::optional<std::uint16_t>(PROCESSOR_X86));
    EXPECT_EQ(ProcessorCode(u"PENTIUM"), std::nullopt);

    EXPECT_EQ(PlatformDisplayName(8), u"Honeywell Scanner");
    // A code without an entry gives an empty name, not an error.
    EXPECT_EQ(PlatformDisplayName(11), u"");
    EXPECT_EQ(ProcessorDisplayName(3), u"");
    EXPECT_EQ(ProcessorDisplayName(9), u"X86");

    EXPECT_EQ(PlatformShortName(u"Windows Mobile"), u"PPC");
    EXPECT_EQ(ProcessorShortName(u"X86"), u"PENTIUM");
    EXPECT_EQ(PlatformShortName(u"Nothing"), u"");
}

TEST(Catalogue, DisplayNameOfShortName)
{
    // Several short names may lead to one display name, as with Windows Desktop, so the way back
    // is not unique. The round trip below therefore uses short names for processors but not for
    // platforms.
    const std::vector<std::pair<std::u16string_view, std::u16string_view>> platforms = {
        {u"NET", u"Windows CE"},
        {u"SP", u"Windows Mobile Smart Phone"},
        {u"Windows 10", u"Windows Desktop"},
        {u"Windows XP", u"Windows Desktop"},
        {u"Windows", u"Windows Desktop"},
        {u"ALL", u"ALL"},
        {u"Android", u"Android"},
        {u"xyz", u""},
        {u"windows 10", u""},
        {u"", u""},
    };
    for (const auto& [shortName, display] : platforms)
        EXPECT_EQ(PlatformOfShortName(shortName), display) << platform::ToUtf8(shortName);

    EXPECT_EQ(ProcessorOfShortName(u"PENTIUM"), u"X86");
    // X86 is a display name whose short name is PENTIUM, so it is not found here. ARM720 is both
    // at once.
    EXPECT_EQ(ProcessorOfShortName(u"X86"), u"");
    EXPECT_EQ(ProcessorOfShortName(u"ARM720"), u"ARM720");
}

TEST(Catalogue, EveryEntryRoundTrips)
{
    for (const CatalogueEntry& entry : Platforms()) {
        // Looking up in both directions also shows that no two platforms share a code or a display
        // name: the second of such a pair would come back as the first.
        EXPECT_EQ(PlatformCode(entry.displayName), std::optional<std::uint16_t>(entry.code));
        EXPECT_EQ(PlatformDisplayName(entry.code), entry.displayName);
    }
    for (const CatalogueEntry& entry : Processors()) {
        EXPECT_EQ(ProcessorOfShortName(entry.shortName), entry.displayName);
        EXPECT_GT(entry.code, 0);
    }
}

TEST(Catalogue, PlatformRulesGoByShortName)
{
    EXPECT_TRUE(IsPrinterPlatform(u"Printer"));
    EXPECT_FALSE(IsPrinterPlatform(u"printer"));
    EXPECT_TRUE(TakesDefaultFileAttributes(u"Honeywell Scanner"));
    EXPECT_TRUE(TakesDefaultFileAttributes(u"Printer"));
    EXPECT_FALSE(TakesDefaultFileAttributes(u"Android"));
    EXPECT_TRUE(IsAndroidPlatform(u"Android"));
    EXPECT_TRUE(IsHoneywellScannerPlatform(u"Honeywell Scanner"));
    EXPECT_FALSE(IsHoneywellScannerPlatform(u"Printer"));
}

TEST(OsVersion, CompareByMajorThenScaledMinor)
{
    struct Case {
        std::u16string_view a;
        std::u16string_view b;
        int order;
    };
    // The minor part compares like decimal places: 4.2 is above 4.11 as .20 is above .11, 4.10
    // equals 4.1, and 4.05 is below 4.1. A missing part counts as zero.
    const std::vector<Case> cases = {
        {u"4.2", u"4.11", 1}, {u"4.10", u"4.1", 0},  {u"5", u"5.0", 0},     {u"10.0", u"9.0", 1},
        {u"5.0", u"4.2", 1},  {u"2.11", u"3.0", -1}, {u"4.05", u"4.1", -1}, {u"", u"0.0", 0},
    };
    for (const Case& c : cases) {
        const int result = CompareOsVersions(ParseOsVersion(c.a), ParseOsVersion(c.b));
        // Reduces the result to its sign, since only that is expected: a result of 9 gives 1 - 0 =
        // 1, and -9 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.order) << platform::ToUtf8(c.a) << " vs " << platform::ToUtf8(c.b);
    }
}

TEST(OsVersion, FormatKeepsTheMinorWidth)
{
    // A missing minor part becomes ".0", and the zero in "4.05" survives. The last case shows the
    // limit of seven characters, at which the rest of the text is lost.
    const std::vector<std::pair<std::u16string_view, std::u16string_view>> cases = {
        {u"4.2", u"4.2"},   {u"4.05", u"4.05"},           {u"10", u"10.0"}, {u"5.", u"5.0"}, {u"4..2", u"4.00"},
        {u"2.11", u"2.11"}, {u"123456789.5", u"1234567"},
    };
    for (const auto& [text, formatted] : cases)
        EXPECT_EQ(FormatOsVersion(ParseOsVersion(text)), formatted) << platform::ToUtf8(text);
    EXPECT_EQ(JoinOsVersionRange(ParseOsVersion(u"4.2"), ParseOsVersion(u"10")), u"4.2-10.0");
    EXPECT_EQ(SplitOsVersionRange(u"4.2-10.0"), std::make_pair(std::u16string(u"4.2"), std::u16string(u"10.0")));
}

TEST(OsVersion, PatternAndRangeChecks)
{
    // "4..2" passes the pattern, although parsing and formatting it gives "4.00", as the test
    // above shows.
    for (const std::u16string_view good : {u"4", u"4.1", u"4.", u"4..2", u"10.0"})
        EXPECT_TRUE(IsValidOsVersionText(good)) << platform::ToUtf8(good);
    for (const std::u16string_view bad : {u"", u".5", u"4.1.2", u"4.1a", u" 4.1", u"v4", u"4\u00e9"})
        EXPECT_FALSE(IsValidOsVersionText(bad)) << platform::ToUtf8(bad);
    // Very long input is refused without reaching the pattern engine.
    EXPECT_FALSE(IsValidOsVersionText(std::u16string(200000, u'1')));

    // Zero means that the range is fine; otherwise the result is the id of the message to show.
    // Equally, a malformed end is reported by its own id, not as a wrong order.
    EXPECT_EQ(CheckOsVersionRange(u"4.1", u"5.0"), 0u);
    EXPECT_EQ(CheckOsVersionRange(u"5.0", u"4.2"), res::IDS_MIN_OS_ABOVE_MAX);
    EXPECT_EQ(CheckOsVersionRange(u"4.1.2", u"5.0"), res::IDS_INVALID_MIN_OS_VERSION);
    EXPECT_EQ(CheckOsVersionRange(u"4.1", u"5.0.1"), res::IDS_INVALID_MAX_OS_VERSION);
    EXPECT_EQ(res::LoadString(res::IDS_MIN_OS_ABOVE_MAX),
              u"\"Minimum OS version can't be greater than maximum OS version\"");
}
