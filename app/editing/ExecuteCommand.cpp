/*
 * Decides whether an auto-execute command suits its file category, and which controls and help
 * topic that category gets. A caller fills the format with CommandPreview and passes the result,
 * with the same device path, to IsAcceptedCommand, which picks a test by category. The functions
 * keep no state, and path comparisons ignore letter case.
 */
#include "app/editing/ExecuteCommand.h"

#include "model/FileKinds.h"
#include "platform/Text.h"

namespace app {

namespace {

// Device paths are Windows paths: letter case does not tell them apart.
std::size_t FindNoCase(std::u16string_view text, std::u16string_view part, std::size_t from = 0)
{
    // The position found is one in the lowered copy. IsCabCommand uses it as an index into the
    // original text, so lowering must keep the length.
    const std::u16string folded = platform::ToLower(text);
    return folded.find(platform::ToLower(part), from);
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsProgramCommand(std::u16string_view preview, std::u16string_view devicePath)
{
    if (StartsWithNoCase(preview, devicePath))
        return true;
    // A command may also open with a quote, as in "\My App\a.exe" -x; one quote is skipped and the
    // path must follow at once.
    return !preview.empty() && preview.front() == u'"' && StartsWithNoCase(preview.substr(1), devicePath);
}

// A program, a space, then the cabinet as an argument of its own (bare or
// quoted).
bool IsCabCommand(std::u16string_view preview, std::u16string_view devicePath)
{
    // The text before the first space is taken as the program, so the cabinet is searched for only
    // after it. An empty device path would match at every position and is refused.
    const std::size_t space = preview.find(u' ');
    if (space == std::u16string_view::npos || devicePath.empty())
        return false;
    // For setup.exe "\A.cab" the space is at 9 and the path at 11, between two quotes, so it
    // passes. In run x\A.cab \A.cab the first match follows an x and fails, and the search goes on
    // to the second. Starting after the space also keeps at - 1 inside the text.
    for (std::size_t at = FindNoCase(preview, devicePath, space + 1); at != std::u16string::npos;
         at = FindNoCase(preview, devicePath, at + 1)) {
        const char16_t before = preview[at - 1];
        const std::size_t end = at + devicePath.size();
        const bool endsWell = end == preview.size() || preview[end] == u' ' || preview[end] == u'"';
        if ((before == u' ' || before == u'"') && endsWell)
            return true;
    }
    return false;
}

} // namespace

std::u16string CommandPreview(std::u16string_view format, std::u16string_view devicePath)
{
    return model::FillFilePlaceholder(format, devicePath);
}

bool IsAcceptedCommand(int executionType, std::u16string_view preview, std::u16string_view devicePath)
{
    switch (executionType) {
    // The emptiness test matters when the device path is empty too: an empty prefix would match an
    // empty preview.
    case model::EXEC_PROGRAM: return !preview.empty() && IsProgramCommand(preview, devicePath);
    case model::EXEC_CAB: return IsCabCommand(preview, devicePath);
    case model::EXEC_REGISTRY:
    case model::EXEC_UPGRADE: return true;
    case model::EXEC_EXM:
    case model::EXEC_XML:
    case model::EXEC_LNK: return !preview.empty();
    // Other categories only need the path somewhere in the command, with no rule about what
    // surrounds it.
    default: return !devicePath.empty() && FindNoCase(preview, devicePath) != std::u16string::npos;
    }
}

CategoryControls ControlsOf(int executionType)
{
    // The values follow the member order command, wait, uninstall, so reordering the struct would
    // change their meaning. The default case takes the member initializers and keeps all three
    // controls.
    switch (executionType) {
    case model::EXEC_PROGRAM: return {true, true, false};
    case model::EXEC_CAB: return {true, false, true};
    case model::EXEC_REGISTRY: return {false, false, false};
    case model::EXEC_UPGRADE:
    case model::EXEC_EXM: return {true, false, false};
    default: return {};
    }
}

std::u16string_view HelpTopicOf(int executionType)
{
    switch (executionType) {
    case model::EXEC_PROGRAM: return u"filepropsdialog_exe";
    case model::EXEC_CAB: return u"filepropsdialog_cab";
    case model::EXEC_REGISTRY: return u"filepropsdialog_reg";
    default: return u"filepropsdialog_general";
    }
}

} // namespace app
