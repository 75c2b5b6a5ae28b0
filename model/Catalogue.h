#pragma once
// The fixed catalogue of target platforms and processors (display name, code,
// short name) and the OS version numbers that bound a package's OS range.
// Display names are what the user picks; short names are what the project
// file and the package header carry; codes go to PlatformType/ProcessorType.

#include "model/Project.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace model {

enum enumPlatform : std::uint16_t {
    PLATFORM_NONE = 0, // "(Please select)"
    PLATFORM_ALL = 1,
    PLATFORM_ALL_WINDOWS_MOBILE = 2,
    PLATFORM_WINDOWS_CE = 3,
    PLATFORM_WINDOWS_MOBILE = 4,
    PLATFORM_WINDOWS_DESKTOP = 5,
    PLATFORM_SMART_PHONE = 6,
    PLATFORM_ANDROID = 7,
    PLATFORM_HONEYWELL_SCANNER = 8,
    PLATFORM_PRINTER = 9,
    PLATFORM_LINUX = 10,
};

// Codes 3 to 5 are unused; 0 means none chosen.
enum enumProcessor : std::uint16_t {
    PROCESSOR_NONE = 0,
    PROCESSOR_ALL = 1,
    PROCESSOR_STRONGARM = 2,
    PROCESSOR_ARM720 = 6,
    PROCESSOR_ARM820 = 7,
    PROCESSOR_ARM920 = 8,
    PROCESSOR_X86 = 9,
};

struct CatalogueEntry {
    std::u16string_view displayName;
    std::uint16_t code;
    std::u16string_view shortName;
};

// In catalogue order.
std::span<const CatalogueEntry> Platforms();
std::span<const CatalogueEntry> Processors();

// Code of a display name (exact, case-sensitive), or nullopt.
std::optional<std::uint16_t> PlatformCode(std::u16string_view displayName);
std::optional<std::uint16_t> ProcessorCode(std::u16string_view displayName);

// Display name of a code, or empty.
std::u16string_view PlatformDisplayName(std::uint16_t code);
std::u16string_view ProcessorDisplayName(std::uint16_t code);

// Short name (what is stored) of a display name, or empty.
std::u16string_view PlatformShortName(std::u16string_view displayName);
std::u16string_view ProcessorShortName(std::u16string_view displayName);

// Display name of a stored short name, or empty. For platforms the first exact
// match wins ("ALL" gives "ALL"); failing that, any text beginning with
// "Windows" gives "Windows Desktop".
std::u16string_view PlatformOfShortName(std::u16string_view shortName);
std::u16string_view ProcessorOfShortName(std::u16string_view shortName);

// ---- platforms with rules of their own ---------------------------------------

// By the platform's short name (CProject::Platform, or the wizard's choice),
// compared exactly: the one test of each for the whole program.
bool IsPrinterPlatform(std::u16string_view shortName);
bool IsHoneywellScannerPlatform(std::u16string_view shortName);
bool IsAndroidPlatform(std::u16string_view shortName);
// Scanner and printer projects take files with the default attributes,
// without the attributes dialog.
bool TakesDefaultFileAttributes(std::u16string_view shortName);

// ---- OS versions ------------------------------------------------------------

// major[.minor]; a minor written with two or more characters counts as
// hundredths, a one-character minor as tenths (4.2 ranks as 4.20, above 4.11).
struct OsVersion {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    bool twoDigitMinor = false;
};

OsVersion ParseOsVersion(std::u16string_view text);
// <0, 0 or >0 as a is below, equal to or above b.
int CompareOsVersions(const OsVersion& a, const OsVersion& b);
// The project stores its OS range as minimum, this separator, maximum.
inline constexpr char16_t kOsRangeSeparator = u'-';
// The longest minimum or maximum: both with the separator between them fill
// the project's range field.
inline constexpr std::size_t kOsVersionPartLength = (decltype(CProject::Osver)::kMaxLength - 1) / 2;

// "%d.%02d" or "%d.%d", cut to kOsVersionPartLength characters.
std::u16string FormatOsVersion(const OsVersion& version);

// Whole-text match of "[0-9]+\.*[0-9]*" on the ANSI form of the text.
bool IsValidOsVersionText(std::u16string_view text);

// Split at the first separator (none: the whole text is the minimum and the
// maximum is empty).
std::pair<std::u16string, std::u16string> SplitOsVersionRange(std::u16string_view osver);
std::u16string JoinOsVersionRange(const OsVersion& minimum, const OsVersion& maximum);

// The pick lists of the New Package Wizard.
std::span<const std::u16string_view> MinimumOsVersionChoices();
std::span<const std::u16string_view> MaximumOsVersionChoices();

// ---- target validation -------------------------------------------------------

// The OS version checks of a new project, in order: minimum pattern, maximum
// pattern, minimum not above maximum. Returns the failing message number, or 0.
unsigned CheckOsVersionRange(std::u16string_view minimum, std::u16string_view maximum);

} // namespace model
