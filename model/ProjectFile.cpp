#include "model/ProjectFile.h"

#include "platform/FileFailure.h"

#include "model/Catalogue.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "settings/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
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

// What a read of an INI value keeps: limit-1 characters, less a trailing
// first half of a surrogate pair.
std::u16string_view CutAsRead(std::u16string_view value, std::size_t limit)
{
    if (value.size() > limit - 1) {
        value = value.substr(0, limit - 1);
        if (!value.empty() && value.back() >= 0xD800 && value.back() < 0xDC00)
            value.remove_suffix(1);
    }
    return value;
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
        DropFlagsThePlatformLacks();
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
        m_project.PlatformType = PlatformCode(PlatformOfShortName(m_project.Platform)).value_or(CODE_NOT_IN_CATALOGUE);
    }

    // Stored entries are taken as they are, without AddEntry's rules, but
    // for a flag no Android package carries.
    void DropFlagsThePlatformLacks()
    {
        if (m_project.PlatformType != PLATFORM_ANDROID)
            return;
        for (FILELIST& entry : m_project.Files)
            entry.Flags &= ~std::uint32_t{FL_RESERVED_40};
    }

    const CIniFile& m_ini;
    CProject& m_project;
    std::u16string m_processorType;
    std::u16string m_platformType;
};

// Makes the entries from the keys "File<n><field>" of the "Files" section as
// the file is read, so that a project of many entries is never held whole as
// text and as entries at once. Keys may come in any order; entries count from
// 1 up to the first without a source.
class EntryReader final {
public:
    explicit EntryReader(CProject::EntryList& files) : m_files(files) {}

    CIniFile::SectionReader AsSectionReader()
    {
        return {[this](std::size_t lines) { m_lines = lines; },
                [this](std::u16string_view key, std::u16string_view value) { Take(key, value); }};
    }

    // Drops every entry from the first without a source on.
    void Finish()
    {
        const auto end = std::find_if(m_files.begin(), m_files.end(), [](const FILELIST& e) { return e.Src.empty(); });
        m_files.erase(end, m_files.end());
        m_byNumber = {};
        m_taken = {};
    }

private:
    // The fields of entry keys "File<n><field>", in the order of kEntryFields.
    // As a save writes them, which compares fastest; any case reads the same.
    static constexpr std::u16string_view kEntryFields[] = {u"Src", u"Path", u"Flags", u"Type", u"Params", u"Uninst"};
    enum EntryField { FIELD_SRC, FIELD_PATH, FIELD_FLAGS, FIELD_TYPE, FIELD_PARAMS, FIELD_UNINST, FIELD_COUNT };

    // The entry number and field of a key "File<n><field>" (letters in any
    // case, n written without leading zeros), or false.
    static bool ParseEntryKey(std::u16string_view key, std::size_t& number, int& field)
    {
        constexpr std::u16string_view kPrefix = u"File";
        if (key.size() <= kPrefix.size() || !platform::EqualsNoCase(key.substr(0, kPrefix.size()), kPrefix))
            return false;
        std::size_t at = kPrefix.size();
        if (at >= key.size() || key[at] < u'1' || key[at] > u'9')
            return false;
        number = 0;
        for (; at < key.size() && key[at] >= u'0' && key[at] <= u'9'; ++at) {
            if (number > std::numeric_limits<std::size_t>::max() / 20)
                return false;
            number = number * 10 + static_cast<std::size_t>(key[at] - u'0');
        }
        const std::u16string_view rest = key.substr(at);
        for (int i = 0; i < FIELD_COUNT; ++i) {
            if (platform::EqualsNoCase(rest, kEntryFields[i])) {
                field = i;
                return true;
            }
        }
        return false;
    }

    void Take(std::u16string_view key, std::u16string_view value)
    {
        std::size_t number = 0;
        int field = 0;
        // Entry n needs n sources, so no number beyond the section's lines
        // (more than its keys) can matter, and none makes room for more
        // entries than that.
        if (!ParseEntryKey(key, number, field) || number > m_lines)
            return;
        while (m_byNumber.size() < number) {
            m_byNumber.push_back(&m_files.emplace_back());
            m_taken.push_back(0);
        }
        const auto bit = static_cast<std::uint8_t>(1u << field);
        if ((m_taken[number - 1] & bit) != 0)
            return; // the first of repeated keys wins
        m_taken[number - 1] |= bit;
        Store(*m_byNumber[number - 1], field, CutAsRead(value, kLongTextLimit));
    }

    static void Store(FILELIST& entry, int field, std::u16string_view value)
    {
        const auto number = [value] { return platform::ParseDecimal32(platform::CutText(value, kNumberLimit - 1)); };
        switch (field) {
        case FIELD_SRC: entry.Src = value; break;
        case FIELD_PATH: SplitDevicePath(value, entry); break;
        case FIELD_FLAGS: entry.Flags = number(); break;
        case FIELD_TYPE: entry.Type = static_cast<std::uint8_t>(number()); break;
        case FIELD_PARAMS: entry.Params = value; break;
        case FIELD_UNINST: entry.Uninst = value; break;
        default: break;
        }
    }

    CProject::EntryList& m_files;
    std::size_t m_lines = 0;
    std::vector<FILELIST*> m_byNumber;
    std::vector<std::uint8_t> m_taken; // per entry, a bit per field already read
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

// Rewritten from scratch, so entries removed from the project leave no stale
// keys and the section always stands last. Its lines are made while the file
// is written, one at a time, so a project of many entries is not held a
// second time as lines of text.
CIniFile::TrailingSection EntriesSection(const CProject& p)
{
    return {PROJECT_SECTION_FILES, [&p](const CIniFile::LineVisitor& emit) {
                std::u16string line;
                const auto add = [&](std::u16string_view number, std::u16string_view field, std::u16string_view value) {
                    line.assign(u"File").append(number).append(field).append(u"=").append(value);
                    emit(line);
                };
                std::size_t n = 0;
                std::u16string devicePath;
                for (const FILELIST& entry : p.Files) {
                    const std::u16string number = Unsigned(++n);
                    add(number, u"Src", entry.Src.view());
                    devicePath.clear();
                    AppendDevicePath(devicePath, entry);
                    add(number, u"Path", devicePath);
                    add(number, u"Flags", Signed(entry.Flags));
                    add(number, u"Type", Unsigned(entry.Type));
                    add(number, u"Params", entry.Params.view());
                    add(number, u"Uninst", entry.Uninst.view());
                }
            }};
}

} // namespace

UnheldText WhyProjectFileCannotHold(std::u16string_view value)
{
    if (value.find_first_of(u"\r\n") != std::u16string_view::npos)
        return UnheldText::LineBreak;
    if (value.find(u'\0') != std::u16string_view::npos)
        return UnheldText::Nul;
    if (!value.empty() && (platform::IsBlank(value.front()) || platform::IsBlank(value.back())))
        return UnheldText::EdgeBlank;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return UnheldText::Quotes;
    return UnheldText::None;
}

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

namespace {

// Device folders end with a backslash before the file name.
bool LacksDeviceSeparator(std::u16string_view folder)
{
    return folder.empty() || folder.back() != u'\\';
}

} // namespace

std::u16string WithDeviceSeparator(std::u16string_view folder)
{
    std::u16string path(folder);
    if (LacksDeviceSeparator(folder))
        path += u'\\';
    return path;
}

std::u16string JoinDevicePath(std::u16string_view folder, std::u16string_view fileName)
{
    return WithDeviceSeparator(folder) + std::u16string(fileName);
}

void AppendDevicePath(std::u16string& out, const FILELIST& entry)
{
    out.append(entry.DestDir.view());
    if (LacksDeviceSeparator(entry.DestDir.view()))
        out += u'\\';
    out.append(entry.FileName.view());
}

std::u16string DevicePathOf(const FILELIST& entry)
{
    std::u16string path;
    AppendDevicePath(path, entry);
    return path;
}

bool ReadProjectFile(const std::filesystem::path& path, CProject& project,
                     std::optional<platform::ContentFingerprint>* fingerprint)
{
    project.ClearEntries();
    EntryReader entries(project.Files);
    CIniFile ini;
    const bool loaded = ini.Load(path, PROJECT_SECTION_FILES, entries.AsSectionReader());
    if (!loaded)
        settings::LogError("Cannot read the project file %s", path.string().c_str());
    entries.Finish();
    if (fingerprint != nullptr)
        *fingerprint = ini.LoadedFingerprint();
    // An unreadable file reads as an empty one: every field takes its default.
    ProjectReader(ini, project).Read();
    return loaded;
}

bool WriteProjectFile(const std::filesystem::path& path, const CProject& project, platform::ContentFingerprint* written)
{
    CIniFile ini;
    // Keys of other programs and of later versions are kept, so the file is
    // read first; one that exists but cannot be read is not replaced. The
    // entries are written anew, so their section is not even kept in memory.
    // Each failure leaves errno saying why, for the caller's message.
    if (!ini.Load(path, PROJECT_SECTION_FILES)) {
        const int error = errno != 0 ? errno : EIO;
        settings::LogError("Cannot read the project file %s before saving it", path.string().c_str());
        errno = error;
        return false;
    }
    WriteOptions(ini, project);
    WriteInfo(ini, project);
    ini.DeleteSection(PROJECT_SECTION_FILES);
    const CIniFile::TrailingSection entries = EntriesSection(project);
    errno = 0;
    if (ini.Save(path, &entries, written))
        return true;
    const int error = errno != 0 ? errno : EIO;
    // A save refuses what no later open could read; only then are the
    // counts worth the pass that names them.
    if (!ini.FitsReader(&entries)) {
        settings::LogError("The project file %s is not saved: it would hold %zu characters in %zu lines, more than "
                           "the %zu characters or %zu lines a project file can hold",
                           path.string().c_str(), ini.CharacterCount(&entries), ini.LineCount(&entries),
                           platform::CIniFile::kMaxCharacters, platform::CIniFile::kMaxLines);
        errno = EFBIG;
        return false;
    }
    settings::LogError("Cannot save the project file %s: %s", path.string().c_str(),
                       platform::SystemReason(error).c_str());
    errno = error;
    return false;
}

} // namespace model
