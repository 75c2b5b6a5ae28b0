#include "model/ProjectFile.h"

#include "settings/Log.h"
#include "model/Catalogue.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace model {

namespace {

using platform::CIniFile;

// Read limits of the format, counting the terminating NUL.
constexpr std::size_t kNumberLimit = 32;
constexpr std::size_t kShortTextLimit = 130;
constexpr std::size_t kLongTextLimit = 260;
constexpr std::size_t kOsverLimit = 16;

constexpr std::u16string_view kOn = u"1";
constexpr std::u16string_view kOff = u"0";

std::u16string Signed(std::uint32_t value)
{
    return platform::ToU16(static_cast<std::int32_t>(value));
}

std::u16string Unsigned(std::uint64_t value)
{
    return platform::ToU16Unsigned(value);
}

std::u16string FileKey(std::size_t n, std::u16string_view suffix)
{
    return u"File" + Unsigned(n) + std::u16string(suffix);
}

class ProjectReader final {
public:
    ProjectReader(const CIniFile& ini, CProject& project) : m_ini(ini), m_project(project) {}

    void Read()
    {
        ReadOptions();
        ReadInfo();
        DeriveProcessorType();
        DerivePlatformType();
        ReadEntries();
    }

private:
    std::u16string Info(std::u16string_view key, std::size_t limit, std::u16string_view defaultValue = {}) const
    {
        return m_ini.GetString(PROJECT_SECTION_INFO, key, defaultValue, limit);
    }

    std::uint32_t InfoNumber(std::u16string_view key, std::u16string_view defaultValue) const
    {
        return platform::ParseDecimal32(Info(key, kNumberLimit, defaultValue));
    }

    void ReadOptions()
    {
        const auto isOn = [this](std::u16string_view key) {
            return m_ini.GetString(PROJECT_SECTION_OPTIONS, key, kOn, kNumberLimit) == kOn;
        };
        std::uint8_t options = 0;
        if (isOn(u"Encrypt"))
            options |= OPTION_SCRAMBLE;
        if (isOn(u"Compress"))
            options |= OPTION_COMPRESS;
        m_project.Options = options;
        m_project.Format = static_cast<std::uint8_t>(
            platform::ParseDecimal32(m_ini.GetString(PROJECT_SECTION_OPTIONS, u"Format", kOn, kNumberLimit)));
    }

    void ReadInfo()
    {
        CProject& p = m_project;
        p.Name = Info(u"Name", kShortTextLimit);
        p.VersionStr = Info(u"VersionStr", kShortTextLimit);
        p.CommentStr = Info(u"CommentStr", kLongTextLimit);
        p.Wrap = InfoNumber(u"Wrap", kOff);
        p.Build = InfoNumber(u"Build", kOff);
        p.BuildDir = Info(u"BuildDir", kLongTextLimit);
        p.WrapDir = Info(u"WrapDir", kLongTextLimit);
        p.File = Info(u"File", kShortTextLimit);
        p.TotalFileSize = InfoNumber(u"TotalFileSize", kOff);
        p.ExtraSize = InfoNumber(u"ExtraSize", kOff);
        p.TotalPackageSize = InfoNumber(u"TotalPackageSize", kOff);
        p.Processor = Info(u"Processor", kNumberLimit);
        m_processorType = Info(u"ProcessorType", kNumberLimit);
        p.Platform = Info(u"Platform", kNumberLimit);
        m_platformType = Info(u"PlatformType", kNumberLimit);
        p.Osver = Info(u"Osver", kOsverLimit);
        p.VendorName = Info(u"VendorName", kShortTextLimit);
        p.Type = static_cast<std::uint16_t>(InfoNumber(u"Type", kOff));
        p.Prompt = InfoNumber(u"Prompt", kOff) != 0;
        p.PromptMsg = Info(u"PromptMsg", kShortTextLimit);
        p.PromptTimeout = InfoNumber(u"PromptTimeout", u"10");
    }

    // Older project files carry only the names; the codes follow from them.
    void DeriveProcessorType()
    {
        std::uint16_t code = CODE_NOT_IN_CATALOGUE;
        if (!m_processorType.empty()) {
            code = static_cast<std::uint16_t>(platform::ParseDecimal32(m_processorType));
        } else if (const auto found = ProcessorCode(ProcessorOfShortName(m_project.Processor))) {
            code = *found;
        }
        // A zero code with a display name where the short name belongs.
        if (code == PROCESSOR_NONE)
            code = ProcessorCode(m_project.Processor).value_or(CODE_NOT_IN_CATALOGUE);
        m_project.ProcessorType = code;
    }

    void DerivePlatformType()
    {
        if (!m_platformType.empty()) {
            m_project.PlatformType = static_cast<std::uint16_t>(platform::ParseDecimal32(m_platformType));
            return;
        }
        m_project.PlatformType =
            PlatformCode(PlatformOfShortName(m_project.Platform)).value_or(CODE_NOT_IN_CATALOGUE);
    }

    void ReadEntries()
    {
        m_project.ClearEntries();
        // One pass over the section instead of a document scan per key keeps
        // large projects fast.
        std::unordered_map<std::u16string, std::u16string> values;
        for (auto& [key, value] : m_ini.SectionEntries(PROJECT_SECTION_FILES, kLongTextLimit))
            values.try_emplace(platform::ToLower(key), std::move(value)); // the first of repeated keys wins
        const auto get = [&values](std::size_t n, std::u16string_view suffix, std::size_t limit) {
            const auto found = values.find(platform::ToLower(FileKey(n, suffix)));
            return found == values.end() ? std::u16string() : platform::Truncate(found->second, limit - 1);
        };

        for (std::size_t n = 1;; ++n) {
            const std::u16string src = get(n, u"Src", kLongTextLimit);
            if (src.empty())
                return;
            FILELIST entry;
            entry.Src = src;
            SplitDevicePath(get(n, u"Path", kLongTextLimit), entry);
            entry.Flags = platform::ParseDecimal32(get(n, u"Flags", kNumberLimit));
            if (m_project.PlatformType == PLATFORM_ANDROID)
                entry.Flags &= ~std::uint32_t{FL_RESERVED_40};
            entry.Type = static_cast<std::uint8_t>(platform::ParseDecimal32(get(n, u"Type", kNumberLimit)));
            entry.Params = get(n, u"Params", kLongTextLimit);
            entry.Uninst = get(n, u"Uninst", kLongTextLimit);
            // Stored entries are taken as they are, without AddEntry's rules.
            m_project.Files.push_back(std::move(entry));
        }
    }

    const CIniFile& m_ini;
    CProject& m_project;
    std::u16string m_processorType;
    std::u16string m_platformType;
};

void WriteOptions(CIniFile& ini, const CProject& p)
{
    ini.Set(PROJECT_SECTION_OPTIONS, u"Encrypt", (p.Options & OPTION_SCRAMBLE) ? kOn : kOff);
    ini.Set(PROJECT_SECTION_OPTIONS, u"Compress", (p.Options & OPTION_COMPRESS) ? kOn : kOff);
    ini.Set(PROJECT_SECTION_OPTIONS, u"Format", Unsigned(p.Format));
}

void WriteInfo(CIniFile& ini, const CProject& p)
{
    const auto set = [&ini](std::u16string_view key, std::u16string_view value) {
        ini.Set(PROJECT_SECTION_INFO, key, value);
    };
    set(u"Name", p.Name);
    set(u"VersionStr", p.VersionStr);
    set(u"CommentStr", p.CommentStr);
    set(u"Wrap", Signed(p.Wrap));
    set(u"Build", Signed(p.Build));
    set(u"BuildDir", p.BuildDir);
    set(u"WrapDir", p.WrapDir);
    set(u"File", p.File);
    set(u"TotalFileSize", Unsigned(p.TotalFileSize));
    set(u"ExtraSize", Unsigned(p.ExtraSize));
    set(u"TotalPackageSize", Unsigned(p.TotalPackageSize));
    set(u"Processor", p.Processor);
    set(u"Platform", p.Platform);
    set(u"ProcessorType", Unsigned(p.ProcessorType));
    set(u"PlatformType", Unsigned(p.PlatformType));
    set(u"Osver", p.Osver);
    set(u"VendorName", p.VendorName);
    set(u"Type", Unsigned(p.Type));
    set(u"Prompt", p.Prompt ? kOn : kOff);
    set(u"PromptMsg", p.PromptMsg);
    set(u"PromptTimeout", Unsigned(p.PromptTimeout));
}

void WriteEntries(CIniFile& ini, const CProject& p)
{
    // Rewritten from scratch, so entries removed from the project leave no
    // stale keys and the section always stands last.
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    keys.reserve(p.Files.size() * 6);
    std::size_t n = 0;
    for (const FILELIST& entry : p.Files) {
        ++n;
        keys.emplace_back(FileKey(n, u"Src"), entry.Src.str());
        keys.emplace_back(FileKey(n, u"Path"), DevicePathOf(entry));
        keys.emplace_back(FileKey(n, u"Flags"), Signed(entry.Flags));
        keys.emplace_back(FileKey(n, u"Type"), Unsigned(entry.Type));
        keys.emplace_back(FileKey(n, u"Params"), entry.Params.str());
        keys.emplace_back(FileKey(n, u"Uninst"), entry.Uninst.str());
    }
    ini.ReplaceSection(PROJECT_SECTION_FILES, keys);
}

} // namespace

void SplitDevicePath(std::u16string_view path, FILELIST& entry)
{
    const std::size_t separator = path.find_last_of(u"\\/");
    if (separator == std::u16string_view::npos) {
        entry.DestDir.clear();
        entry.FileName = path;
        return;
    }
    entry.DestDir = path.substr(0, separator + 1);
    entry.FileName = path.substr(separator + 1);
}

std::u16string DevicePathOf(const FILELIST& entry)
{
    std::u16string path = entry.DestDir.str();
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    return path + entry.FileName.str();
}

bool ReadProjectFile(const std::filesystem::path& path, CProject& project)
{
    CIniFile ini;
    const bool loaded = ini.Load(path);
    if (!loaded)
        settings::LogError("Cannot read the project file %s", path.string().c_str());
    // An unreadable file reads as an empty one: every field takes its default.
    ProjectReader(ini, project).Read();
    return loaded;
}

bool WriteProjectFile(const std::filesystem::path& path, const CProject& project)
{
    CIniFile ini;
    // Keys of other programs and of later versions are kept, so the file is
    // read first; one that exists but cannot be read is not replaced.
    if (!ini.Load(path)) {
        settings::LogError("Cannot read the project file %s before saving it", path.string().c_str());
        return false;
    }
    WriteOptions(ini, project);
    WriteInfo(ini, project);
    WriteEntries(ini, project);
    if (!ini.FitsReader()) {
        // Saving it would leave a file that no later open could read.
        settings::LogError("The project file %s is not saved: it would hold %zu characters in %zu lines, more than "
                           "the %zu characters or %zu lines a project file can hold",
                           path.string().c_str(), ini.CharacterCount(), ini.LineCount(),
                           platform::CIniFile::kMaxCharacters, platform::CIniFile::kMaxLines);
        return false;
    }
    if (!ini.Save(path)) {
        settings::LogError("Cannot save the project file %s", path.string().c_str());
        return false;
    }
    return true;
}

} // namespace model
