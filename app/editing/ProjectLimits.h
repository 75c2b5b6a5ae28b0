#pragma once
// The limits of what the user may enter for a project, wherever it is
// entered (the New Package Wizard, the properties grid, the document that
// stores the wizard's values). Each limit that a project field sets is taken
// from that field's capacity, so a field and its limits cannot drift apart.

#include "model/Catalogue.h"
#include "model/Project.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// ---- text fields of the project ----------------------------------------------

inline constexpr std::size_t kMaxNameLength = decltype(model::CProject::Name)::kMaxLength;
inline constexpr std::size_t kMaxPackageFileLength = decltype(model::CProject::File)::kMaxLength;
inline constexpr std::size_t kMaxBuildDirectoryLength = decltype(model::CProject::WrapDir)::kMaxLength;
inline constexpr std::size_t kMaxVersionLength = decltype(model::CProject::VersionStr)::kMaxLength;
inline constexpr std::size_t kMaxCommentLength = decltype(model::CProject::CommentStr)::kMaxLength;
inline constexpr std::size_t kMaxVendorLength = decltype(model::CProject::VendorName)::kMaxLength;
inline constexpr std::size_t kMaxPromptMessageLength = decltype(model::CProject::PromptMsg)::kMaxLength;
// One end of the OS version range.
inline constexpr std::size_t kMaxOsVersionLength = model::kOsVersionPartLength;

// ---- the package file name -----------------------------------------------------

inline constexpr std::u16string_view kPackageExtension = u".pcg";
// What may be typed as the package file name: ".pcg" appended to it still
// fits the field.
inline constexpr std::size_t kPackageFileTypingLimit = kMaxPackageFileLength - kPackageExtension.size();

// ---- the folders of a new project -------------------------------------------------

// The wizard's location field: the folder the project is made in.
inline constexpr std::size_t kMaxLocationLength = 252;
// A new project checks and builds into these two folders below its location.
using model::kCheckFolderName;
inline constexpr std::u16string_view kBuiltFolderName = u"built";
// The longest location (with its closing separator) whose check folder and
// built folder, each with a closing separator, still fit their fields.
inline constexpr std::size_t kMaxLocationForCheckFolder =
    decltype(model::CProject::BuildDir)::kMaxLength - kCheckFolderName.size() - 1;
inline constexpr std::size_t kMaxLocationForBuiltFolder =
    decltype(model::CProject::WrapDir)::kMaxLength - kBuiltFolderName.size() - 1;

// ---- install prompt and extra space ------------------------------------------------

inline constexpr int kMinPromptTimeout = 10;
inline constexpr int kMaxPromptTimeout = 300;

constexpr bool IsPromptTimeoutInRange(std::int64_t seconds)
{
    return seconds >= kMinPromptTimeout && seconds <= kMaxPromptTimeout;
}

// What a timeout item takes while typing: a minus sign, which turns the
// number positive at once, and up to nine digits.
inline constexpr std::size_t kPromptTimeoutTypingLimit = 10;

// "Timeout value must be between 10 and 300."
std::u16string PromptTimeoutRangeMessage();

// The largest extra space, in whole kilobytes, whose bytes fit ExtraSize.
inline constexpr double kMaxExtraSpaceKb =
    static_cast<double>(std::numeric_limits<decltype(model::CProject::ExtraSize)>::max() / 1024u);

// An extra space the user typed, in kilobytes: digits with at most one
// decimal mark, "." or "," whatever the locale ("1.5" and "1,5" are both one
// and a half), blanks around it allowed, and small enough that its bytes fit
// ExtraSize. Nothing for anything else ("-1", "abc", "1e3", ""), which is
// refused with ExtraSpaceMessage() rather than read as some other number.
std::optional<double> ParseExtraSpaceKb(std::u16string_view text);
// What an extra space must look like, for the refusal of one that does not.
std::u16string ExtraSpaceMessage();

} // namespace app
