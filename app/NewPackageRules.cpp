/*
 * Holds the rules for entering a new project: the choices offered, the limits on name and
 * location, the checks on the entered values, and the making or taking back of its folder.
 * CheckInformation hands back the first problem as a message and the field to focus, and nothing
 * when there is none. MakeProjectFolder also stores the parent folder as the next default, so
 * TakeBackWizard needs the setting's earlier value from its caller to put it back.
 */
#include "NewPackageRules.h"

#include "model/Catalogue.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

// A project file path must stay below this many characters.
constexpr std::size_t kMaxProjectFilePath = 260;
// Room kept for ".vtp" after the name.
constexpr std::size_t kExtensionRoom = 4;

std::vector<std::u16string> SortedNoCase(std::vector<std::u16string> names)
{
    std::stable_sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
        return platform::ToLower(a) < platform::ToLower(b);
    });
    return names;
}

bool HasRefusedCharacter(std::u16string_view name)
{
    return name.find_first_of(kRefusedNameCharacters) != std::u16string_view::npos;
}

// A name without a code and a code of zero both count as no choice made.
bool IsCatalogued(std::optional<std::uint16_t> code)
{
    return code && *code > 0;
}

// Works on the trimmed name, so a name of blanks alone passes the first two checks and is reported
// as missing by the third.
std::optional<InformationProblem> CheckName(std::u16string_view name)
{
    const std::u16string_view trimmed = platform::TrimBlanks(name);
    if (trimmed.size() > kMaxNameLength)
        return InformationProblem{res::IDS_NAME_TOO_LONG, InformationField::None};
    if (HasRefusedCharacter(trimmed))
        return InformationProblem{res::IDS_INVALID_PROJECT_NAME, InformationField::Name};
    if (trimmed.empty())
        return InformationProblem{res::IDS_ENTER_PROJECT_NAME, InformationField::Name};
    return std::nullopt;
}

// Only the message about the maximum version puts the focus on that field; every other one goes to
// the minimum.
InformationField FocusOfOsProblem(unsigned message)
{
    return message == res::IDS_INVALID_MAX_OS_VERSION ? InformationField::MaximumOs : InformationField::MinimumOs;
}

std::u16string AbsoluteLocation(std::u16string_view location)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(platform::ToFsPath(location), ec);
    return ec ? std::u16string(location) : platform::FromFsPath(absolute);
}

} // namespace

std::vector<std::u16string> ProcessorChoices()
{
    std::vector<std::u16string> names;
    for (const model::CatalogueEntry& entry : model::Processors())
        names.emplace_back(entry.displayName);
    return SortedNoCase(std::move(names));
}

std::vector<std::u16string> PlatformChoices()
{
    std::vector<std::u16string> names;
    for (const model::CatalogueEntry& entry : model::Platforms())
        if (entry.code != model::PLATFORM_HONEYWELL_SCANNER)
            names.emplace_back(entry.displayName);
    return SortedNoCase(std::move(names));
}

std::u16string InitialLocation(std::u16string_view projectPathSetting)
{
    return platform::Truncate(platform::WithTrailingSeparator(projectPathSetting), kMaxLocationLength);
}

std::size_t ProjectNameLimit(std::u16string_view baseFolder)
{
    // A base folder that leaves no room takes no name at all: cutting the
    // location to fit would silently put the project somewhere else.
    if (baseFolder.size() >= kMaxLocationLength)
        return 0;
    const std::size_t room = std::min(kMaxLocationLength - baseFolder.size(), kMaxNameLength);
    // With a room of 10 characters the limit is 6; with 4 or fewer it is 0, tested first because
    // the unsigned difference would wrap. The early return above protects the other subtraction in
    // the same way.
    return room > kExtensionRoom ? room - kExtensionRoom : 0;
}

std::u16string LocationForName(std::u16string_view baseFolder, std::u16string_view name)
{
    std::u16string location(baseFolder);
    location += platform::TrimBlanks(name);
    // With a base folder shorter than the limit, a name that ProjectNameLimit allows fits whole; a
    // longer one may lose its end.
    return platform::Truncate(location, kMaxLocationLength);
}

std::u16string PackageFileForName(std::u16string_view name)
{
    return std::u16string(platform::TrimBlanks(name)) + std::u16string(kPackageExtension);
}

// The order decides which problem is shown when there are several: processor and platform come
// before the name, and the operating system range comes last.
std::optional<InformationProblem> CheckInformation(const InformationValues& values)
{
    if (!IsCatalogued(model::ProcessorCode(values.processor)))
        return InformationProblem{res::IDS_SELECT_PROCESSOR, InformationField::None};
    if (!IsCatalogued(model::PlatformCode(values.platform)))
        return InformationProblem{res::IDS_SELECT_PLATFORM, InformationField::None};
    if (auto problem = CheckName(values.name))
        return problem;
    if (values.location.empty())
        return InformationProblem{res::IDS_LOCATION_EMPTY, InformationField::Location};
    if (values.version.empty())
        return InformationProblem{res::IDS_ENTER_VERSION, InformationField::Version};
    if (const unsigned message = model::CheckOsVersionRange(values.minimumOs, values.maximumOs))
        return InformationProblem{message, FocusOfOsProblem(message)};
    return std::nullopt;
}

// Gives the folder that holds the project's own folder. "/a/b/" loses its separator and then its
// last part, giving "/a", and "/a/b" gives the same. With no other separator, "b/" gives "b" but
// plain "b" gives an empty text.
std::u16string ProjectPathSetting(std::u16string_view location)
{
    std::u16string_view folder = location;
    if (platform::EndsWithSeparator(folder)) {
        folder.remove_suffix(1);
        const std::size_t last = platform::LastSeparator(folder);
        return std::u16string(last == std::u16string_view::npos ? folder : folder.substr(0, last));
    }
    const std::size_t last = platform::LastSeparator(folder);
    return last == std::u16string_view::npos ? std::u16string() : std::u16string(folder.substr(0, last));
}

// When the folder cannot be made, the step comes back with its initial outcome and empty paths,
// and the setting stays untouched. The later outcomes are decided with the folder already there
// and the setting already changed, which is what TakeBackWizard reverses with the same `made`.
ProjectFolderStep MakeProjectFolder(std::u16string_view location, std::u16string_view trimmedName, CWizardCleanup& made)
{
    ProjectFolderStep step;
    const std::u16string absolute = AbsoluteLocation(location);
    if (!made.MakeFolderPath(absolute))
        return step;
    // A default that cannot be stored is logged by the store; the wizard
    // goes on with the folder it has.
    static_cast<void>(settings::Set<settings::Key::ProjectPath>(ProjectPathSetting(absolute)));

    step.folder = platform::WithTrailingSeparator(absolute);
    step.projectFile = step.folder + std::u16string(trimmedName) + u".vtp";
    std::error_code ec;
    // Counts folder, name and extension together: 259 characters is the longest path accepted.
    if (step.projectFile.size() >= kMaxProjectFilePath)
        step.outcome = ProjectFolderOutcome::FileNameTooLong;
    else if (fs::exists(platform::ToFsPath(step.projectFile), ec))
        step.outcome = ProjectFolderOutcome::ProjectExists;
    else
        step.outcome = ProjectFolderOutcome::Ready;
    return step;
}

void TakeBackWizard(CWizardCleanup& made, std::u16string_view projectPathBefore)
{
    // Has to come before the folder test below: a remembered folder that the undo removed is then
    // found missing and the earlier setting returns, while one that still exists stays the
    // default.
    made.Undo();
    const std::u16string remembered = settings::Get<settings::Key::ProjectPath>();
    if (remembered == projectPathBefore)
        return;
    std::error_code ec;
    if (!fs::is_directory(platform::ToFsPath(remembered), ec))
        static_cast<void>(settings::Set<settings::Key::ProjectPath>(projectPathBefore)); // the store logs a failure
}

std::u16string CheckPromptTimeout(std::u16string_view text)
{
    const std::u16string_view trimmed = platform::TrimBlanks(text);
    // Signs, inner blanks and letters are refused before parsing, so ParseDecimal receives digits
    // only: "1 0" and "-5" fail here, while "10" goes on to the range check.
    const bool digitsOnly = !trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(),
                                                            [](char16_t c) { return c >= u'0' && c <= u'9'; });
    if (!digitsOnly)
        return std::u16string(res::LoadString(res::IDS_INVALID_TIMEOUT));
    const std::int32_t value = platform::ParseDecimal(trimmed);
    if (!IsPromptTimeoutInRange(value))
        return PromptTimeoutRangeMessage();
    return {};
}

} // namespace app
