#include "app/editing/ProjectFileProblems.h"

#include "platform/FileFailure.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <string>
#include <vector>

namespace app {

namespace {

using model::LongValue;

std::u16string LongValueText(const LongValue& value)
{
    const auto length = static_cast<unsigned long long>(value.length);
    const auto limit = static_cast<unsigned long long>(value.limit);
    const auto entry = static_cast<unsigned long long>(value.entry);
    switch (value.field) {
    case LongValue::Field::Property: return res::FormatString(res::IDS_PROPERTY_TOO_LONG, value.key, length, limit);
    case LongValue::Field::Source: return res::FormatString(res::IDS_ENTRY_SOURCE_TOO_LONG, entry, length, limit);
    case LongValue::Field::DevicePath:
        return res::FormatString(res::IDS_ENTRY_DEVICE_PATH_TOO_LONG, entry, value.source, length, limit);
    case LongValue::Field::DeviceFileName:
        return res::FormatString(res::IDS_ENTRY_FILE_NAME_TOO_LONG, entry, value.source, length, limit);
    case LongValue::Field::Command:
        return res::FormatString(res::IDS_ENTRY_COMMAND_TOO_LONG, entry, value.source, length, limit);
    case LongValue::Field::UninstallCommand:
        return res::FormatString(res::IDS_ENTRY_UNINSTALL_TOO_LONG, entry, value.source, length, limit);
    }
    return {};
}

// The keys of the properties every project has, as the file names them,
// that the record lacks.
std::u16string LackedKeys(const model::CProject& project)
{
    const std::pair<std::u16string_view, bool> keys[] = {
        {u"Name", project.Name.empty()},           {u"BuildDir", project.BuildDir.empty()},
        {u"WrapDir", project.WrapDir.empty()},     {u"File", project.File.empty()},
        {u"Osver", project.Osver.empty()},         {u"Platform", project.Platform.empty()},
        {u"Processor", project.Processor.empty()},
    };
    std::u16string lacked;
    for (const auto& [key, missing] : keys) {
        if (!missing)
            continue;
        if (!lacked.empty())
            lacked += u", ";
        lacked += key;
    }
    return lacked;
}

std::u16string Reason(const model::CProject& read, const model::ProjectReadReport& report, bool fileRead)
{
    if (report.error != 0)
        return res::FormatString(res::IDS_PROJECT_FILE_UNREADABLE,
                                 platform::FromUtf8(platform::SystemReason(report.error)));
    if (report.tooManyLines)
        return res::FormatString(res::IDS_PROJECT_TOO_MANY_LINES, GroupedCount(model::kProjectFileBounds.lines));
    if (report.tooManyCharacters)
        return res::FormatString(res::IDS_PROJECT_TOO_MANY_CHARACTERS,
                                 GroupedCount(model::kProjectFileBounds.characters));
    if (!fileRead)
        return std::u16string(res::LoadString(res::IDS_PROJECT_FILE_MISSING));
    if (report.firstLongValue) {
        std::u16string text = LongValueText(*report.firstLongValue);
        if (report.longValues > 1)
            text +=
                res::FormatString(res::IDS_MORE_VALUES_TOO_LONG, static_cast<unsigned long long>(report.longValues));
        return text;
    }
    if (!read.IsComplete())
        return res::FormatString(res::IDS_PROJECT_LACKS_KEYS, LackedKeys(read));
    return {};
}

// The first few ranges: a file of many gaps gets a line, not a page.
std::u16string NumberRanges(const std::vector<model::EntryNumberRange>& ranges)
{
    constexpr std::size_t kRangesTold = 10;
    std::u16string text;
    for (const model::EntryNumberRange& range : ranges) {
        if (!text.empty())
            text += u", ";
        if (&range - ranges.data() == kRangesTold) {
            text += u"\u2026";
            break;
        }
        text += platform::ToU16Unsigned(range.first);
        if (range.last != range.first)
            text += u"-" + platform::ToU16Unsigned(range.last);
    }
    return text;
}

} // namespace

std::optional<std::u16string> ProjectOpenRefusal(std::u16string_view path, const model::CProject& read,
                                                 const model::ProjectReadReport& report, bool fileRead)
{
    const std::u16string reason = Reason(read, report, fileRead);
    if (reason.empty())
        return std::nullopt;
    return res::FormatString(res::IDS_PROJECT_NOT_OPENED, path, reason);
}

std::u16string MissingEntriesNote(std::u16string_view path, const model::ProjectReadReport& report)
{
    if (report.missingEntries.empty())
        return {};
    return res::FormatString(res::IDS_ENTRY_NUMBERS_MISSING, path, NumberRanges(report.missingEntries));
}

std::u16string GroupedCount(std::uint64_t count)
{
    const std::u16string digits = platform::ToU16Unsigned(count);
    std::u16string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits[i];
    }
    return grouped;
}

} // namespace app
