/*
 * Looks up platforms and processors in two fixed tables, and reads, compares and writes OS version
 * texts. The lookups share three linear searches that return an entry or null, and small adapters
 * turn null into nullopt or an empty view. Views handed out point at literals and stay valid for
 * the whole run. Version texts are checked apart from being parsed: CheckOsVersionRange tests the
 * pattern of both ends before it compares them.
 */
#include "model/Catalogue.h"

#include "platform/Text.h"
#include "res/StringTable.h"

#include <cstdio>
#include <regex>

namespace model {

namespace {

// Row order matters: two rows store "ALL", and the search by short name takes the first, so a
// project saved as "All Windows Mobile" reads back as "ALL".
constexpr CatalogueEntry kPlatforms[] = {
    {u"(Please select)", PLATFORM_NONE, u"N/A"},
    {u"ALL", PLATFORM_ALL, u"ALL"},
    {u"All Windows Mobile", PLATFORM_ALL_WINDOWS_MOBILE, u"ALL"},
    {u"Windows CE", PLATFORM_WINDOWS_CE, u"NET"},
    {u"Windows Mobile", PLATFORM_WINDOWS_MOBILE, u"PPC"},
    {u"Windows Desktop", PLATFORM_WINDOWS_DESKTOP, u"Windows"},
    {u"Windows Mobile Smart Phone", PLATFORM_SMART_PHONE, u"SP"},
    {u"Android", PLATFORM_ANDROID, u"Android"},
    {u"Honeywell Scanner", PLATFORM_HONEYWELL_SCANNER, u"Honeywell Scanner"},
    {u"Printer", PLATFORM_PRINTER, u"Printer"},
    {u"Linux", PLATFORM_LINUX, u"Linux"},
};

// X86 is stored as PENTIUM, so "X86" looked up as a short name finds nothing.
constexpr CatalogueEntry kProcessors[] = {
    {u"ALL", PROCESSOR_ALL, u"ALL"},          {u"STRONGARM", PROCESSOR_STRONGARM, u"STRONGARM"},
    {u"ARM720", PROCESSOR_ARM720, u"ARM720"}, {u"ARM820", PROCESSOR_ARM820, u"ARM820"},
    {u"ARM920", PROCESSOR_ARM920, u"ARM920"}, {u"X86", PROCESSOR_X86, u"PENTIUM"},
};

// Serves twice in PlatformOfShortName, as the prefix to test and as the exact short name of the
// "Windows Desktop" row; the two must stay equal.
constexpr std::u16string_view kWindowsPrefix = u"Windows";

constexpr std::u16string_view kMinimumOsVersions[] = {u"2.0", u"2.11", u"3.0", u"4.1", u"4.2", u"5.0"};
constexpr std::u16string_view kMaximumOsVersions[] = {u"2.0",  u"2.11", u"3.0",  u"4.0",  u"5.0",  u"6.0",  u"7.0",
                                                      u"8.0",  u"9.0",  u"10.0", u"11.0", u"12.0", u"13.0", u"14.0",
                                                      u"15.0", u"16.0", u"17.0", u"18.0", u"19.0", u"20.0"};

// Longer texts cannot be a version anyway (the range field holds 15
// characters); the cap keeps the regular-expression engine, which recurses
// per character, away from very long input.
constexpr std::size_t kLongestVersionText = 64;

const CatalogueEntry* FindByDisplayName(std::span<const CatalogueEntry> table, std::u16string_view name)
{
    for (const CatalogueEntry& entry : table)
        if (entry.displayName == name)
            return &entry;
    return nullptr;
}

const CatalogueEntry* FindByCode(std::span<const CatalogueEntry> table, std::uint16_t code)
{
    for (const CatalogueEntry& entry : table)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

const CatalogueEntry* FindByShortName(std::span<const CatalogueEntry> table, std::u16string_view shortName)
{
    for (const CatalogueEntry& entry : table)
        if (entry.shortName == shortName)
            return &entry;
    return nullptr;
}

// Nullopt keeps "not found" apart from code 0, which is a real row of the platform table.
std::optional<std::uint16_t> CodeOf(const CatalogueEntry* entry)
{
    return entry ? std::optional<std::uint16_t>(entry->code) : std::nullopt;
}

// No row has an empty display name, so an empty result can only mean that nothing matched.
std::u16string_view DisplayNameOf(const CatalogueEntry* entry)
{
    return entry ? entry->displayName : std::u16string_view{};
}

// The value a minor part ranks by: tenths count ten hundredths.
std::int64_t ScaledMinor(const OsVersion& version)
{
    // Widened before multiplying, so a large minor cannot overflow. 4.2 gives 20, 4.11 gives 11
    // and 4.02 gives 2.
    return version.twoDigitMinor ? std::int64_t{version.minor} : std::int64_t{version.minor} * 10;
}

} // namespace

std::span<const CatalogueEntry> Platforms()
{
    return kPlatforms;
}

std::span<const CatalogueEntry> Processors()
{
    return kProcessors;
}

std::optional<std::uint16_t> PlatformCode(std::u16string_view displayName)
{
    return CodeOf(FindByDisplayName(kPlatforms, displayName));
}

std::optional<std::uint16_t> ProcessorCode(std::u16string_view displayName)
{
    return CodeOf(FindByDisplayName(kProcessors, displayName));
}

std::u16string_view PlatformDisplayName(std::uint16_t code)
{
    return DisplayNameOf(FindByCode(kPlatforms, code));
}

std::u16string_view ProcessorDisplayName(std::uint16_t code)
{
    return DisplayNameOf(FindByCode(kProcessors, code));
}

// For these platforms the short name is the display name.
bool IsPrinterPlatform(std::u16string_view shortName)
{
    // Holds only while the row's two names are equal; changing one of them alone would make this
    // test miss stored projects. The next two tests depend on their rows in the same way.
    return shortName == PlatformDisplayName(PLATFORM_PRINTER);
}

bool IsHoneywellScannerPlatform(std::u16string_view shortName)
{
    return shortName == PlatformDisplayName(PLATFORM_HONEYWELL_SCANNER);
}

bool IsAndroidPlatform(std::u16string_view shortName)
{
    return shortName == PlatformDisplayName(PLATFORM_ANDROID);
}

bool TakesDefaultFileAttributes(std::u16string_view shortName)
{
    return IsPrinterPlatform(shortName) || IsHoneywellScannerPlatform(shortName);
}

std::u16string_view PlatformShortName(std::u16string_view displayName)
{
    const CatalogueEntry* entry = FindByDisplayName(kPlatforms, displayName);
    return entry ? entry->shortName : std::u16string_view{};
}

std::u16string_view ProcessorShortName(std::u16string_view displayName)
{
    const CatalogueEntry* entry = FindByDisplayName(kProcessors, displayName);
    return entry ? entry->shortName : std::u16string_view{};
}

// Expects a short name and does not reject a display name: "Windows CE" is stored as "NET", so
// passing "Windows CE" here falls through to the prefix rule and gives "Windows Desktop".
std::u16string_view PlatformOfShortName(std::u16string_view shortName)
{
    if (const CatalogueEntry* entry = FindByShortName(kPlatforms, shortName))
        return entry->displayName;
    // "Windows 10", "Windows XP" and the like are all desktop Windows.
    if (platform::StartsWith(shortName, kWindowsPrefix))
        return DisplayNameOf(FindByShortName(kPlatforms, kWindowsPrefix));
    return {};
}

std::u16string_view ProcessorOfShortName(std::u16string_view shortName)
{
    return DisplayNameOf(FindByShortName(kProcessors, shortName));
}

OsVersion ParseOsVersion(std::u16string_view text)
{
    OsVersion version;
    const std::size_t dot = text.find(u'.');
    // Without a dot, the length is npos and substr takes the whole text.
    version.major = platform::ParseDecimal(text.substr(0, dot));
    if (dot != std::u16string_view::npos) {
        const std::u16string_view minor = text.substr(dot + 1);
        version.minor = platform::ParseDecimal(minor);
        // The number alone loses a leading zero: "4.02" and "4.2" both have minor 2, and only this
        // flag tells them apart when they are ranked or written back.
        version.twoDigitMinor = minor.size() >= 2;
    }
    return version;
}

int CompareOsVersions(const OsVersion& a, const OsVersion& b)
{
    if (a.major != b.major)
        return a.major < b.major ? -1 : 1;
    // Ranks are compared, not fields, so 4.2 and 4.20 are equal although their minors are 2 and
    // 20.
    const std::int64_t minorA = ScaledMinor(a);
    const std::int64_t minorB = ScaledMinor(b);
    if (minorA != minorB)
        return minorA < minorB ? -1 : 1;
    return 0;
}

std::u16string FormatOsVersion(const OsVersion& version)
{
    // Room for the longest case, two negative 32-bit numbers of 11 characters each, the dot and
    // the terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, version.twoDigitMinor ? "%d.%02d" : "%d.%d", version.major, version.minor);
    return platform::Truncate(platform::FromUtf8(buffer), kOsVersionPartLength);
}

// The text must start with a digit: "5", "5." and "4.2" pass, while "", ".5" and "4.2 " fail.
bool IsValidOsVersionText(std::u16string_view text)
{
    if (text.size() > kLongestVersionText)
        return false;
    // Static, so the pattern is compiled once, on the first call that gets past the length test.
    static const std::regex pattern("[0-9]+\\.*[0-9]*", std::regex::ECMAScript);
    return std::regex_match(platform::ToAnsi(text), pattern);
}

std::pair<std::u16string, std::u16string> SplitOsVersionRange(std::u16string_view osver)
{
    // Later hyphens stay in the maximum: "1-2-3" splits into "1" and "2-3".
    const std::size_t hyphen = osver.find(kOsRangeSeparator);
    if (hyphen == std::u16string_view::npos)
        return {std::u16string(osver), std::u16string()};
    return {std::u16string(osver.substr(0, hyphen)), std::u16string(osver.substr(hyphen + 1))};
}

std::u16string JoinOsVersionRange(const OsVersion& minimum, const OsVersion& maximum)
{
    // Each part is already cut to kOsVersionPartLength, so the joined text fits the project's
    // range field.
    return FormatOsVersion(minimum) + kOsRangeSeparator + FormatOsVersion(maximum);
}

std::span<const std::u16string_view> MinimumOsVersionChoices()
{
    return kMinimumOsVersions;
}

std::span<const std::u16string_view> MaximumOsVersionChoices()
{
    return kMaximumOsVersions;
}

unsigned CheckOsVersionRange(std::u16string_view minimum, std::u16string_view maximum)
{
    if (!IsValidOsVersionText(minimum))
        return res::IDS_INVALID_MIN_OS_VERSION;
    if (!IsValidOsVersionText(maximum))
        return res::IDS_INVALID_MAX_OS_VERSION;
    // Runs last because ParseOsVersion reports no bad input. A minimum of 4.2 with a maximum of
    // 4.11 is refused, as 20 is above 11; equal ends pass.
    if (CompareOsVersions(ParseOsVersion(minimum), ParseOsVersion(maximum)) > 0)
        return res::IDS_MIN_OS_ABOVE_MAX;
    return 0;
}

} // namespace model
