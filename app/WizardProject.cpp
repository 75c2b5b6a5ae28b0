#include "app/WizardProject.h"

#include "app/editing/ProjectLimits.h"
#include "model/Catalogue.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <algorithm>
#include <filesystem>

namespace app {

namespace fs = std::filesystem;

namespace {

// Stores `value` in `field`, with the length message when it does not fit;
// the field keeps what it holds of it.
template <typename Field>
void StoreChecked(Field& field, std::u16string_view value, unsigned messageId, const CWizardProject::Tell& tell)
{
    if (value.size() > Field::kMaxLength)
        tell(res::LoadString(messageId));
    field = value;
}

} // namespace

bool MakeFolder(const std::u16string& folder)
{
    std::error_code ec;
    const fs::path path = platform::ToFsPath(folder);
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

CWizardProject::CWizardProject(const NewProjectValues& values, Tell tell) : m_values(values), m_tell(std::move(tell)) {}

std::u16string CWizardProject::ProjectPath() const
{
    const std::u16string name(platform::TrimBlanks(m_values.name));
    return platform::WithTrailingSeparator(m_values.location) + name + u".vtp";
}

void CWizardProject::FillProperties(model::CProject& project) const
{
    project.Prompt = m_values.prompt;
    project.PromptTimeout = static_cast<std::uint32_t>(platform::ParseDecimal(m_values.promptTimeout));
    project.PromptMsg = m_values.promptMessage;
    project.TotalFileSize = m_values.totalFileSize;
    project.ExtraSize = static_cast<std::uint32_t>(std::clamp(m_values.extraSizeKilobytes * 1024.0, 0.0, 4294967295.0));
    if (!m_values.checkDeviceMemory)
        project.Type |= model::PACKAGE_TYPE_NO_MEMORY_CHECK;
    FillInformation(project);
}

void CWizardProject::FillInformation(model::CProject& project) const
{
    StoreChecked(project.Name, platform::TrimBlanks(m_values.name), res::IDS_NAME_TOO_LONG, m_tell);
    StoreChecked(project.File, m_values.packageFile, res::IDS_FILE_TOO_LONG, m_tell);

    const std::u16string location = platform::WithTrailingSeparator(m_values.location);
    const std::u16string separator(1, platform::kNativeSeparator);
    if (location.size() > kMaxLocationForCheckFolder)
        m_tell(res::LoadString(res::IDS_BUILD_DIR_TOO_LONG));
    project.BuildDir = location + std::u16string(kCheckFolderName) + separator;
    if (location.size() > kMaxLocationForBuiltFolder)
        m_tell(res::LoadString(res::IDS_WRAP_DIR_TOO_LONG));
    project.WrapDir = location + std::u16string(kBuiltFolderName) + separator;
    const bool buildDirMade = MakeFolder(project.BuildDir.str());
    const bool wrapDirMade = MakeFolder(project.WrapDir.str());
    if (!buildDirMade || !wrapDirMade)
        m_tell(res::LoadString(res::IDS_DISK_WRITE_ERROR));

    StoreChecked(project.CommentStr, m_values.comment, res::IDS_COMMENT_TOO_LONG, m_tell);
    StoreChecked(project.VendorName, m_values.vendor, res::IDS_VENDOR_TOO_LONG, m_tell);
    StoreChecked(project.VersionStr, m_values.version, res::IDS_VERSION_TOO_LONG, m_tell);
    StoreChecked(project.Osver, m_values.osVersionRange, res::IDS_OSVER_TOO_LONG, m_tell);
    StoreChecked(project.Platform, m_values.platform, res::IDS_PLATFORM_TOO_LONG, m_tell);
    project.PlatformType = m_values.platformCode < 1 ? 0 : static_cast<std::uint16_t>(m_values.platformCode);
    if (m_values.platformCode < 1)
        m_tell(res::LoadString(res::IDS_BAD_PLATFORM));
    StoreChecked(project.Processor, m_values.processor, res::IDS_PROCESSOR_TOO_LONG, m_tell);
    project.ProcessorType = m_values.processorCode < 1 ? 0 : static_cast<std::uint16_t>(m_values.processorCode);
    if (m_values.processorCode < 1)
        m_tell(res::LoadString(res::IDS_BAD_PROCESSOR));
}

std::vector<NewProjectScript> CWizardProject::ScriptsInOrder() const
{
    std::vector<NewProjectScript> scripts;
    for (std::uint8_t kind :
         {model::KIND_POST_INSTALL, model::KIND_POST_UNINSTALL, model::KIND_PRE_INSTALL, model::KIND_PRE_UNINSTALL})
        for (const NewProjectScript& script : m_values.scripts)
            if (script.kind == kind)
                scripts.push_back(script);
    return scripts;
}

} // namespace app
