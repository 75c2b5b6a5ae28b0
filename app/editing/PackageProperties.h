#pragma once
// The rules of the package properties as the properties grid edits them: the
// values read from a project, the write-back into a project, the package file
// name's extension and the OS version range text.

#include "app/editing/ProjectLimits.h"
#include "model/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace app {

// The grid's working copy, one member per item.
struct PackagePropertyValues {
    std::u16string packageFile;
    std::u16string buildDirectory;
    std::u16string processor; // display names of the catalogue
    std::u16string platform;
    std::u16string osVersions; // minimum " - " maximum
    std::u16string versionString;
    std::u16string comment;
    std::u16string vendor;
    bool checkDeviceMemory = true;
    double extraSpaceKb = 0.0;
    bool prompt = false;
    std::int64_t timeout = kMinPromptTimeout;
    std::u16string message;

    bool operator==(const PackagePropertyValues&) const = default;
};

// "Install package '%s' now?" for the project's name, cut to what the
// project's message field holds.
std::u16string DefaultPromptMessage(std::u16string_view projectName);

PackagePropertyValues ReadPackageProperties(const model::CProject& project);

// Writes `values` into `project` in the grid's order. A timeout outside the
// prompt timeout range is first replaced in `values` (by the project's
// timeout when that is in range, else by the range's minimum); the result
// tells whether that happened, so the caller shows the range message and the
// corrected value.
bool WritePackageProperties(PackagePropertyValues& values, model::CProject& project);

// Appends ".pcg" unless the name already ends with it in any letter case; a
// name too long for the field with it is shortened before its extension.
std::u16string WithPackageExtension(std::u16string_view name);
// Why a committed package file name is refused (a message of the string
// table), or nothing: it must not be blank and must name no folder.
std::optional<unsigned> PackageFileNameProblem(std::u16string_view name);

// The stored range ("4.20-5.10") as the grid shows it ("4.20 - 5.10").
std::u16string ShowVersionRange(std::u16string_view stored);
// Splits a range text at its first hyphen outside double quotes; each part is
// trimmed and loses one leading and one trailing double quote.
std::pair<std::u16string, std::u16string> SplitVersionRange(std::u16string_view text);
std::u16string JoinVersionRange(std::u16string_view minimum, std::u16string_view maximum);
// A version part is accepted when it starts with a positive whole number and
// holds no blank: the stored range loses its blanks, so "4 2" would become 42.
bool IsAcceptedVersionPart(std::u16string_view text);

// After `changed` took a new accepted value: when the minimum lies above the
// maximum, the other part is made equal to the changed one.
enum class VersionPart { Minimum, Maximum };
void KeepVersionOrder(std::u16string& minimum, std::u16string& maximum, VersionPart changed);

} // namespace app
