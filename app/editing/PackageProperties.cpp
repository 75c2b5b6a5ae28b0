/*
 * Moves package properties between a project and the working copy the grid edits, and holds the
 * text rules for the package file name and the OS version range. ReadPackageProperties fills the
 * copy with display forms, and WritePackageProperties turns them back into codes, bytes and a
 * range without spaces. In between, a range can be split into two parts, each part checked, the
 * pair put in order and joined again. Apart from the two objects passed to the write, and the two
 * parts KeepVersionOrder may change, inputs stay untouched.
 */
#include "app/editing/PackageProperties.h"

#include "model/Catalogue.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace app {

namespace {

// The grid shows the stored separator with a space on each side.
constexpr std::u16string_view kRangeSeparator = u" - ";

// The first hyphen that is not between double quotes, or npos.
std::size_t UnquotedHyphen(std::u16string_view text)
{
    // Each double quote toggles the state, so in "4-1"-5 the hyphen at index 5 is found, not the
    // one at 2. An unclosed quote hides every hyphen after it.
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        else if (text[i] == model::kOsRangeSeparator && !quoted)
            return i;
    }
    return std::u16string_view::npos;
}

std::u16string CleanVersionPart(std::u16string_view part)
{
    // Trimming comes first so that a quote behind outer blanks is still found; blanks inside the
    // quotes stay. The second emptiness test covers a part that was a single quote and is now
    // empty.
    part = platform::TrimBlanks(part);
    if (!part.empty() && part.front() == u'"')
        part.remove_prefix(1);
    if (!part.empty() && part.back() == u'"')
        part.remove_suffix(1);
    return std::u16string(part);
}

// The number a version text starts with, as a real number (0 when none).
double LeadingReal(std::u16string_view text)
{
    // std::from_chars needs narrow characters, so the text is copied up to the first one outside
    // ASCII. It reads the longest numeric start, giving 5.1 for "5.1.2", and leaves value at 0
    // when there is no number.
    std::string ascii;
    for (char16_t c : platform::TrimBlanks(text)) {
        if (c >= 0x80)
            break;
        ascii += static_cast<char>(c);
    }
    double value = 0.0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return value;
}

std::uint32_t ExtraSizeBytes(double kilobytes)
{
    // Clamping before the cast keeps negative or oversized input out of the unsigned conversion.
    // Fractions of a kilobyte are dropped: 1.5 becomes 1024 bytes.
    const double whole = std::floor(std::clamp(kilobytes, 0.0, kMaxExtraSpaceKb));
    return static_cast<std::uint32_t>(whole) * 1024u;
}

} // namespace

std::u16string DefaultPromptMessage(std::u16string_view projectName)
{
    return platform::Truncate(res::FormatString(res::IDS_DEFAULT_PROMPT_MESSAGE, projectName), kMaxPromptMessageLength);
}

PackagePropertyValues ReadPackageProperties(const model::CProject& project)
{
    PackagePropertyValues values;
    values.packageFile = project.File.str();
    values.buildDirectory = project.WrapDir.str();
    values.processor = model::ProcessorDisplayName(project.ProcessorType);
    values.platform = model::PlatformDisplayName(project.PlatformType);
    values.osVersions = ShowVersionRange(project.Osver);
    values.versionString = project.VersionStr.str();
    values.comment = project.CommentStr.str();
    values.vendor = project.VendorName.str();
    // The project stores the opposite of what the grid shows: a set bit means that memory is not
    // checked.
    values.checkDeviceMemory = (project.Type & model::PACKAGE_TYPE_NO_MEMORY_CHECK) == 0;
    values.extraSpaceKb = project.ExtraSize / 1024.0;
    values.prompt = project.Prompt;
    // A stored 0 is shown as the range's minimum, and a later write stores that minimum.
    values.timeout = project.PromptTimeout == 0 ? std::int64_t{kMinPromptTimeout} : std::int64_t{project.PromptTimeout};
    // An empty message is shown as the default text. Writing the values back stores that text, so
    // it no longer follows a change of the project's name.
    values.message = project.PromptMsg.empty() ? DefaultPromptMessage(project.Name) : project.PromptMsg.str();
    return values;
}

bool WritePackageProperties(PackagePropertyValues& values, model::CProject& project)
{
    project.File = values.packageFile;
    project.WrapDir = values.buildDirectory;

    const auto processor = model::ProcessorCode(values.processor);
    // A name the catalogue does not know still gets a code, the one reserved for that case; the
    // platform below is treated the same way.
    project.ProcessorType = processor.value_or(model::CODE_NOT_IN_CATALOGUE);
    project.Processor = model::ProcessorShortName(values.processor);
    const auto platformCode = model::PlatformCode(values.platform);
    project.PlatformType = platformCode.value_or(model::CODE_NOT_IN_CATALOGUE);
    project.Platform = model::PlatformShortName(values.platform);

    std::u16string range = values.osVersions;
    // Undoes the spacing added by ShowVersionRange, and removes any other space in the range as
    // well.
    std::erase(range, u' ');
    project.Osver = range;

    project.VersionStr = values.versionString;
    project.CommentStr = values.comment;
    project.VendorName = values.vendor;

    project.ExtraSize = ExtraSizeBytes(values.extraSpaceKb);
    // Uses the extra size just stored, so it must come after that assignment.
    project.TotalPackageSize = model::SizeWithExtraSpace(project.TotalFileSize, project.ExtraSize);

    if (values.checkDeviceMemory)
        project.Type &= static_cast<std::uint16_t>(~model::PACKAGE_TYPE_NO_MEMORY_CHECK);
    else
        project.Type |= model::PACKAGE_TYPE_NO_MEMORY_CHECK;

    project.Prompt = values.prompt;

    // The project still holds its previous timeout here, which is what makes it usable as the
    // fallback. The new one is stored only after this check, since the cast to 32 bits could turn
    // an out-of-range number into a different one.
    const bool corrected = !IsPromptTimeoutInRange(values.timeout);
    if (corrected)
        values.timeout = IsPromptTimeoutInRange(project.PromptTimeout) ? std::int64_t{project.PromptTimeout}
                                                                       : std::int64_t{kMinPromptTimeout};
    project.PromptTimeout = static_cast<std::uint32_t>(values.timeout);

    project.PromptMsg = values.message;
    return corrected;
}

std::u16string WithPackageExtension(std::u16string_view name)
{
    // Limits the tail to the name's length, so a name shorter than the extension does not make
    // substr start before its beginning.
    const std::size_t tail = std::min<std::size_t>(name.size(), kPackageExtension.size());
    const bool hasExtension = platform::ToLower(name.substr(name.size() - tail)) == kPackageExtension;
    // An extension already there keeps its letter case: "Demo.PCG" stays as it is. The view refers
    // to the caller's text, so shortening name below does not affect it.
    const std::u16string_view extension = hasExtension ? name.substr(name.size() - tail) : kPackageExtension;
    if (hasExtension)
        name.remove_suffix(tail);
    // Cut to the field, the name would lose its extension instead.
    const std::size_t room = kMaxPackageFileLength - extension.size();
    return std::u16string(name.substr(0, room)) + std::u16string(extension);
}

std::optional<unsigned> PackageFileNameProblem(std::u16string_view name)
{
    // Tested first so that a blank name gets the message about a missing value.
    if (platform::TrimBlanks(name).empty())
        return res::IDS_VALUE_REQUIRED;
    if (!model::IsBareFileName(name))
        return res::IDS_PACKAGE_FILE_HAS_FOLDER;
    return std::nullopt;
}

std::u16string ShowVersionRange(std::u16string_view stored)
{
    std::u16string shown;
    for (char16_t c : stored) {
        if (c == model::kOsRangeSeparator)
            shown += kRangeSeparator;
        else
            shown += c;
    }
    return shown;
}

std::pair<std::u16string, std::u16string> SplitVersionRange(std::u16string_view text)
{
    const std::size_t first = UnquotedHyphen(text);
    if (first == std::u16string_view::npos)
        return {CleanVersionPart(text), {}};
    const std::u16string_view rest = text.substr(first + 1);
    // A second unquoted hyphen ends the maximum and the rest is dropped: "4.20-5.10-6" gives
    // "4.20" and "5.10". Without one, npos makes substr take the whole remainder.
    return {CleanVersionPart(text.substr(0, first)), CleanVersionPart(rest.substr(0, UnquotedHyphen(rest)))};
}

std::u16string JoinVersionRange(std::u16string_view minimum, std::u16string_view maximum)
{
    // Nothing is checked or quoted here. An empty maximum gives "4.20 - ", which SplitVersionRange
    // takes apart into "4.20" and an empty part.
    return std::u16string(minimum) + std::u16string(kRangeSeparator) + std::u16string(maximum);
}

bool IsAcceptedVersionPart(std::u16string_view text)
{
    text = platform::TrimBlanks(text);
    // Outer blanks are already trimmed, so only a blank inside the part refuses it.
    return platform::ParseDecimal(text) > 0 && std::none_of(text.begin(), text.end(), platform::IsBlank);
}

void KeepVersionOrder(std::u16string& minimum, std::u16string& maximum, VersionPart changed)
{
    // The parts are compared as real numbers but copied as text. With minimum "5.10" and maximum
    // "4.20", 5.1 is above 4.2, so both become "5.10" if the minimum changed and "4.20" if the
    // maximum did. Equal numbers leave both texts alone.
    if (LeadingReal(minimum) <= LeadingReal(maximum))
        return;
    if (changed == VersionPart::Minimum)
        maximum = minimum;
    else
        minimum = maximum;
}

} // namespace app
