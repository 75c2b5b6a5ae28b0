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
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace model {

namespace {

using platform::CIniFile;

constexpr std::u16string_view kOn = u"1";
constexpr std::u16string_view kOff = u"0";

// Values are read whole: one longer than its field is noted, never cut.
constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

std::u16string Signed(std::uint32_t value)
{
    return platform::ToU16(static_cast<std::int32_t>(value));
}

std::u16string Unsigned(std::uint64_t value)
{
    return platform::ToU16Unsigned(value);
}

// The values too long for their fields that a read met.
class CLongValues final {
public:
    void Note(LongValue value)
    {
        if (m_count++ == 0)
            m_first = std::move(value);
    }
    std::optional<LongValue>& First() { return m_first; }
    std::size_t Count() const { return m_count; }

private:
    std::optional<LongValue> m_first;
    std::size_t m_count = 0;
};

class ProjectReader final {
public:
    ProjectReader(const CIniFile& ini, CProject& project, CLongValues& longValues)
        : m_ini(ini), m_project(project), m_long(longValues)
    {}

    void Read()
    {
        ReadOptions();
        ReadInfo();
        DeriveProcessorType();
        DerivePlatformType();
        DropFlagsThePlatformLacks();
    }

private:
    std::u16string Info(std::u16string_view key, std::u16string_view defaultValue = {}) const
    {
        return m_ini.GetString(PROJECT_SECTION_INFO, key, defaultValue, kWhole);
    }

    std::uint32_t InfoNumber(std::u16string_view key, std::u16string_view defaultValue) const
    {
        return platform::ParseDecimal32(Info(key, defaultValue));
    }

    // Sizes count up to what their unsigned field holds.
    std::uint32_t InfoSize(std::u16string_view key) const { return platform::ParseUnsigned32(Info(key, kOff)); }

    template <std::size_t Capacity>
    void InfoText(std::u16string_view key, FixedText<Capacity>& field)
    {
        const std::u16string value = Info(key);
        if (value.size() > field.kMaxLength)
            m_long.Note({LongValue::Field::Property, std::u16string(key), 0, {}, value.size(), field.kMaxLength});
        field = value;
    }

    void ReadOptions()
    {
        const auto option = [this](std::u16string_view key) {
            return m_ini.GetString(PROJECT_SECTION_OPTIONS, key, kOn, kWhole);
        };
        std::uint8_t options = 0;
        if (option(u"Encrypt") == kOn)
            options |= OPTION_SCRAMBLE;
        if (option(u"Compress") == kOn)
            options |= OPTION_COMPRESS;
        m_project.Options = options;
        m_project.Format = static_cast<std::uint8_t>(platform::ParseDecimal32(option(u"Format")));
    }

    void ReadInfo()
    {
        CProject& p = m_project;
        InfoText(u"Name", p.Name);
        InfoText(u"VersionStr", p.VersionStr);
        InfoText(u"CommentStr", p.CommentStr);
        p.Wrap = InfoNumber(u"Wrap", kOff);
        p.Build = InfoNumber(u"Build", kOff);
        InfoText(u"BuildDir", p.BuildDir);
        InfoText(u"WrapDir", p.WrapDir);
        InfoText(u"File", p.File);
        p.TotalFileSize = InfoSize(u"TotalFileSize");
        p.ExtraSize = InfoSize(u"ExtraSize");
        p.TotalPackageSize = InfoSize(u"TotalPackageSize");
        InfoText(u"Processor", p.Processor);
        m_processorType = Info(u"ProcessorType");
        InfoText(u"Platform", p.Platform);
        m_platformType = Info(u"PlatformType");
        InfoText(u"Osver", p.Osver);
        InfoText(u"VendorName", p.VendorName);
        p.Type = static_cast<std::uint16_t>(InfoNumber(u"Type", kOff));
        p.Prompt = InfoNumber(u"Prompt", kOff) != 0;
        InfoText(u"PromptMsg", p.PromptMsg);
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
    CLongValues& m_long;
    std::u16string m_processorType;
    std::u16string m_platformType;
};

// Makes the entries from the keys "File<n><field>" of the "Files" section as
// the file is read, so that a project of many entries is never held whole as
// text and as entries at once. Keys may come in any order. The entries are
// those with a source, in number order; the numbers without one are noted.
class EntryReader final {
public:
    EntryReader(CProject::EntryList& files, CLongValues& longValues) : m_files(files), m_long(longValues) {}

    CIniFile::SectionStream AsStream()
    {
        return {PROJECT_SECTION_FILES, [this](std::size_t lines) { m_lines = lines; },
                [this](std::u16string_view line) {
                    const platform::IniLine parsed = platform::ParseIniLine(line);
                    if (parsed.kind == platform::IniLine::Kind::Key)
                        Take(parsed.name, parsed.value);
                }};
    }

    // Puts the entries in number order, drops the numbers without a source
    // and lists them in `missing`.
    void Finish(std::vector<EntryNumberRange>& missing)
    {
        missing.clear();
        NameTheLongValuesEntry();
        std::size_t number = 0;
        const auto place = [&](const Slot& slot) {
            if (slot.made && !slot.entry->Src.empty())
                m_files.splice(m_files.end(), m_made, slot.entry);
            else
                AddMissing(missing, number, number);
        };
        for (const Slot& slot : m_byNumber) {
            ++number;
            place(slot);
        }
        for (const auto& [beyond, slot] : m_beyond) {
            if (beyond > number + 1)
                AddMissing(missing, number + 1, beyond - 1);
            number = beyond;
            place(slot);
        }
        m_byNumber = {};
        m_beyond = {};
        m_made.clear();
    }

private:
    // The fields of entry keys "File<n><field>", in the order of kEntryFields.
    // As a save writes them, which compares fastest; any case reads the same.
    static constexpr std::u16string_view kEntryFields[] = {u"Src", u"Path", u"Flags", u"Type", u"Params", u"Uninst"};
    enum EntryField { FIELD_SRC, FIELD_PATH, FIELD_FLAGS, FIELD_TYPE, FIELD_PARAMS, FIELD_UNINST, FIELD_COUNT };

    // An entry is made when its first key comes: numbers that only a gap
    // names cost a slot, not an entry.
    struct Slot {
        CProject::Position entry;
        std::uint8_t taken = 0; // a bit per field already read
        bool made = false;
    };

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

    static void AddMissing(std::vector<EntryNumberRange>& missing, std::size_t first, std::size_t last)
    {
        if (!missing.empty() && missing.back().last + 1 == first)
            missing.back().last = last;
        else
            missing.push_back({first, last});
    }

    // Numbers up to the section's line count (a bound on its entries) are
    // kept by index; the few beyond it, which only gaps make, in a map.
    Slot& SlotOf(std::size_t number)
    {
        Slot* slot = nullptr;
        if (number > m_lines) {
            slot = &m_beyond[number];
        } else {
            if (m_byNumber.size() < number)
                m_byNumber.resize(number);
            slot = &m_byNumber[number - 1];
        }
        if (!slot->made) {
            slot->entry = m_made.emplace(m_made.end());
            slot->made = true;
        }
        return *slot;
    }

    void Take(std::u16string_view key, std::u16string_view value)
    {
        std::size_t number = 0;
        int field = 0;
        if (!ParseEntryKey(key, number, field))
            return;
        Slot& slot = SlotOf(number);
        const auto bit = static_cast<std::uint8_t>(1u << field);
        if ((slot.taken & bit) != 0)
            return; // the first of repeated keys wins
        slot.taken |= bit;
        Store(*slot.entry, field, value);
        NoteIfLong(*slot.entry, key, number, field, value);
    }

    static void Store(FILELIST& entry, int field, std::u16string_view value)
    {
        switch (field) {
        case FIELD_SRC: entry.Src = value; break;
        case FIELD_PATH: SplitDevicePath(value, entry); break;
        case FIELD_FLAGS: entry.Flags = platform::ParseDecimal32(value); break;
        case FIELD_TYPE: entry.Type = static_cast<std::uint8_t>(platform::ParseDecimal32(value)); break;
        case FIELD_PARAMS: entry.Params = value; break;
        case FIELD_UNINST: entry.Uninst = value; break;
        default: break;
        }
    }

    void NoteIfLong(const FILELIST& entry, std::u16string_view key, std::size_t number, int field,
                    std::u16string_view value)
    {
        using Field = LongValue::Field;
        const auto note = [&](Field kind, std::size_t length, std::size_t limit) {
            if (length > limit)
                m_long.Note({kind, std::u16string(key), number, {}, length, limit});
        };
        constexpr std::size_t kTextLimit = decltype(FILELIST::Src)::kMaxLength;
        switch (field) {
        case FIELD_SRC: note(Field::Source, value.size(), kTextLimit); break;
        case FIELD_PATH:
            // The path is stored whole on one line, as its two fields join.
            if (value.size() > kTextLimit)
                note(Field::DevicePath, value.size(), kTextLimit);
            else
                note(Field::DeviceFileName, value.size() - entry.DestDir.size(),
                     decltype(FILELIST::FileName)::kMaxLength);
            break;
        case FIELD_PARAMS: note(Field::Command, value.size(), decltype(FILELIST::Params)::kMaxLength); break;
        case FIELD_UNINST: note(Field::UninstallCommand, value.size(), decltype(FILELIST::Uninst)::kMaxLength); break;
        default: break;
        }
    }

    // The message about a long value names its entry by its source too.
    void NameTheLongValuesEntry()
    {
        std::optional<LongValue>& first = m_long.First();
        if (!first || first->entry == 0)
            return;
        const std::size_t number = first->entry;
        if (number <= m_byNumber.size() && m_byNumber[number - 1].made)
            first->source = m_byNumber[number - 1].entry->Src.str();
        else if (const auto found = m_beyond.find(number); found != m_beyond.end() && found->second.made)
            first->source = found->second.entry->Src.str();
    }

    CProject::EntryList& m_files;
    CLongValues& m_long;
    std::size_t m_lines = 0;
    std::vector<Slot> m_byNumber;
    std::map<std::size_t, Slot> m_beyond;
    // The entries made, in the order their first keys came.
    CProject::EntryList m_made;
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
// second time as lines of text. No entry writes no section.
CIniFile::MoreLines EntriesSection(const CProject& p)
{
    return [&p](const CIniFile::LineVisitor& emit) {
        if (p.Files.empty())
            return;
        std::u16string line = u"[" + std::u16string(PROJECT_SECTION_FILES) + u"]";
        emit(line);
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
    };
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
                     std::optional<platform::ContentFingerprint>* fingerprint, ProjectReadReport* report,
                     const platform::IniBounds& bounds)
{
    project.ClearEntries();
    CLongValues longValues;
    EntryReader entries(project.Files, longValues);
    CIniFile ini(bounds);
    errno = 0;
    const bool loaded = ini.Load(path, entries.AsStream());
    const int error = loaded ? 0 : (errno != 0 ? errno : EIO);
    if (!loaded)
        settings::LogError("Cannot read the project file %s", path.string().c_str());
    ProjectReadReport found;
    entries.Finish(found.missingEntries);
    if (fingerprint != nullptr)
        *fingerprint = ini.LoadedFingerprint();
    // An unreadable file reads as an empty one: every field takes its default.
    ProjectReader(ini, project, longValues).Read();
    if (report != nullptr) {
        found.tooManyLines = ini.PassedBound() == CIniFile::Bound::Lines;
        found.tooManyCharacters = ini.PassedBound() == CIniFile::Bound::Characters;
        found.error = found.tooManyLines || found.tooManyCharacters ? 0 : error;
        found.firstLongValue = std::move(longValues.First());
        found.longValues = longValues.Count();
        *report = std::move(found);
    }
    return loaded;
}

bool WriteProjectFile(const std::filesystem::path& path, const CProject& project, platform::ContentFingerprint* written,
                      const platform::IniBounds& bounds)
{
    CIniFile ini(bounds);
    // Keys of other programs and of later versions are kept, so the file is
    // read first; one that exists but cannot be read is not replaced. The
    // entries are written anew, so their section is not even kept in memory.
    // Each failure leaves errno saying why, for the caller's message.
    if (!ini.Load(path, {PROJECT_SECTION_FILES, {}, {}})) {
        const int error = errno != 0 ? errno : EIO;
        settings::LogError("Cannot read the project file %s before saving it", path.string().c_str());
        errno = error;
        return false;
    }
    WriteOptions(ini, project);
    WriteInfo(ini, project);
    ini.DeleteSection(PROJECT_SECTION_FILES);
    const CIniFile::MoreLines entries = EntriesSection(project);
    CIniFile::SaveOutcome outcome;
    errno = 0;
    if (ini.Save(path, &entries, &outcome)) {
        if (written != nullptr)
            *written = outcome.written;
        return true;
    }
    const int error = errno != 0 ? errno : EIO;
    // A save refuses what no later open could read.
    if (outcome.lines > bounds.lines || outcome.characters > bounds.characters) {
        settings::LogError("The project file %s is not saved: it would hold %zu characters in %zu lines, more than "
                           "the %zu characters or %zu lines a project file can hold",
                           path.string().c_str(), outcome.characters, outcome.lines, bounds.characters, bounds.lines);
        errno = EFBIG;
        return false;
    }
    settings::LogError("Cannot save the project file %s: %s", path.string().c_str(),
                       platform::SystemReason(error).c_str());
    errno = error;
    return false;
}

} // namespace model
