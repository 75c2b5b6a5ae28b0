#include "SettingsStore.h"

#include "Environment.h"
#include "Log.h"
#include "ProgramFolder.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Path.h"
#include "platform/Processors.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace settings {

namespace fs = std::filesystem;
using platform::EqualsNoCase;

namespace {

constexpr std::u16string_view kRootKey = u"Software\\Tarvik\\Crateloom";
// 350 bytes of UTF-16 with the terminating NUL.
constexpr std::size_t kMaxValueChars = 174;
// Reads take more than the maximum so that an overlong value can be told apart.
constexpr std::size_t kProbeLimit = 1024;

// The UI thread owns the store, but the build thread reads settings when a
// build starts; whole-file read-modify-write cycles must not interleave.
std::mutex g_storeMutex;

std::u16string SectionOf(std::u16string_view subkey)
{
    std::u16string section(kRootKey);
    if (!subkey.empty()) {
        section += u'\\';
        section += subkey;
    }
    return section;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The INI read drops surrounding blanks and one pair of quotes; values that
// would lose something that way are written inside an extra pair of quotes so
// they read back exactly as they were set.
std::u16string EncodeValue(std::u16string_view value)
{
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; };
    const bool blankAtEdge = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    const bool quotedPair =
        value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    if (blankAtEdge || quotedPair)
        return u"\"" + std::u16string(value) + u"\"";
    return std::u16string(value);
}

std::string ToNarrow(std::u16string_view text)
{
    return platform::ToUtf8(text);
}

// The values "--set" gives for one run; a handful at most.
struct RunOverrideValue {
    std::u16string name;
    std::u16string value;
};
std::mutex g_overridesMutex;
std::vector<RunOverrideValue> g_overrides;

std::optional<std::u16string> RunOverride(std::u16string_view name)
{
    std::lock_guard lock(g_overridesMutex);
    for (const RunOverrideValue& known : g_overrides)
        if (EqualsNoCase(known.name, name))
            return known.value;
    return std::nullopt;
}

// One read of the hive in use.
class CHive final {
public:
    CHive() { m_ini.Load(CurrentEnvironment().registryFile); }

    std::optional<std::u16string> Get(std::u16string_view subkey, std::u16string_view name) const
    {
        if (subkey.empty())
            if (std::optional<std::u16string> value = RunOverride(name))
                return value;
        std::optional<std::u16string> value = m_ini.Get(SectionOf(subkey), name, kProbeLimit);
        if (value && value->size() > kMaxValueChars)
            return std::nullopt;
        return value;
    }

    std::int32_t GetNumber(std::u16string_view subkey, std::u16string_view name, std::int32_t defaultValue) const
    {
        const std::optional<std::u16string> value = Get(subkey, name);
        return value && !value->empty() ? platform::ParseDecimal(*value) : defaultValue;
    }

    // Direct subkeys of `subkey`, each counted once.
    std::size_t CountSubkeys(std::u16string_view subkey) const
    {
        const std::u16string prefix = SectionOf(subkey) + u'\\';
        std::vector<std::u16string> children;
        for (const std::u16string& section : m_ini.SectionNames()) {
            if (!StartsWithNoCase(section, prefix))
                continue;
            const std::u16string_view rest = std::u16string_view(section).substr(prefix.size());
            const std::u16string_view child = rest.substr(0, rest.find(u'\\'));
            const bool seen = std::any_of(children.begin(), children.end(),
                                          [&](const std::u16string& c) { return EqualsNoCase(c, child); });
            if (!child.empty() && !seen)
                children.emplace_back(child);
        }
        return children.size();
    }

private:
    platform::CIniFile m_ini;
};

// Changes of one call go to the hive in one save.
class CHiveWriter final {
public:
    explicit CHiveWriter(platform::CIniFile& ini) : m_ini(ini) {}

    void Set(std::u16string_view subkey, std::u16string_view name, std::u16string_view value)
    {
        m_ini.Set(SectionOf(subkey), name, EncodeValue(value));
    }

    void DeleteTree(std::u16string_view subkey)
    {
        const std::u16string section = SectionOf(subkey);
        const std::u16string prefix = section + u'\\';
        for (const std::u16string& name : m_ini.SectionNames())
            if (EqualsNoCase(name, section) || StartsWithNoCase(name, prefix))
                m_ini.DeleteSection(name);
    }

private:
    platform::CIniFile& m_ini;
};

long LastError()
{
    return errno != 0 ? errno : EACCES;
}

// Loads the hive, applies `change` and saves it. Failures are logged in the
// words the store has always used for keys that cannot be opened for writing.
thread_local WriteFailure t_lastWriteFailure;

bool Write(std::u16string_view subkey, const std::function<void(CHiveWriter&)>& change)
{
    const fs::path& file = CurrentEnvironment().registryFile;
    std::lock_guard lock(g_storeMutex);
    t_lastWriteFailure = {};

    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    platform::CIniFile ini;
    errno = 0;
    if (ec || !ini.Load(file)) {
        const long error = ec ? static_cast<long>(ec.value()) : LastError();
        t_lastWriteFailure = {platform::FromFsPath(file), static_cast<int>(error)};
        LogError("Error %ld opening gHKEY\\Software for KEY_WRITE", error);
        return false;
    }
    CHiveWriter writer(ini);
    change(writer);
    errno = 0;
    if (!ini.Save(file)) {
        const long error = LastError();
        t_lastWriteFailure = {platform::FromFsPath(file), static_cast<int>(error)};
        const std::u16string keyPath = SectionOf(subkey).substr(std::u16string_view(u"Software\\").size());
        LogError("Error %ld opening gHKEY\\Software\\%s for KEY_WRITE", error, ToNarrow(keyPath).c_str());
        return false;
    }
    return true;
}

} // namespace

WriteFailure LastWriteFailure()
{
    return t_lastWriteFailure;
}

namespace {

CHive ReadHive()
{
    std::lock_guard lock(g_storeMutex);
    return CHive();
}

std::u16string ListKey(std::u16string_view name)
{
    return u"lists\\" + std::u16string(name);
}

std::u16string ViewKey(int view)
{
    return u"Preferences\\View" + platform::ToU16(view);
}

std::u16string PercentEncodePath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::u16string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char16_t>(c);
        } else {
            out += u'%';
            out += static_cast<char16_t>(hex[c >> 4]);
            out += static_cast<char16_t>(hex[c & 0xF]);
        }
    }
    return out;
}

} // namespace

std::optional<std::u16string> GetString(std::u16string_view name)
{
    return GetString(u"", name);
}

std::optional<std::u16string> GetString(std::u16string_view subkey, std::u16string_view name)
{
    return ReadHive().Get(subkey, name);
}

void OverrideForThisRun(std::u16string_view name, std::u16string_view value)
{
    std::lock_guard lock(g_overridesMutex);
    for (RunOverrideValue& known : g_overrides)
        if (EqualsNoCase(known.name, name)) {
            known.value = value;
            return;
        }
    g_overrides.push_back({std::u16string(name), std::u16string(value)});
}

void ForgetRunOverrides()
{
    std::lock_guard lock(g_overridesMutex);
    g_overrides.clear();
}

bool SetString(std::u16string_view name, std::u16string_view value)
{
    return SetString(u"", name, value);
}

bool SetString(std::u16string_view subkey, std::u16string_view name, std::u16string_view value)
{
    return Write(subkey, [&](CHiveWriter& hive) { hive.Set(subkey, name, value); });
}

std::int32_t GetNumber(std::u16string_view name, std::int32_t defaultValue)
{
    return GetNumber(u"", name, defaultValue);
}

std::int32_t GetNumber(std::u16string_view subkey, std::u16string_view name, std::int32_t defaultValue)
{
    return ReadHive().GetNumber(subkey, name, defaultValue);
}

bool SetNumber(std::u16string_view name, std::int32_t value)
{
    return SetNumber(u"", name, value);
}

bool SetNumber(std::u16string_view subkey, std::u16string_view name, std::int32_t value)
{
    return SetString(subkey, name, platform::ToU16(value));
}

bool DeleteSubkey(std::u16string_view subkey)
{
    return Write(subkey, [&](CHiveWriter& hive) { hive.DeleteTree(subkey); });
}

std::vector<std::u16string> LoadList(std::u16string_view name)
{
    const CHive hive = ReadHive();
    const std::u16string key = ListKey(name);
    const std::size_t count = hive.CountSubkeys(key);
    std::vector<std::u16string> items;
    for (std::size_t i = 0; i < count; ++i) {
        const std::u16string index = platform::ToU16Unsigned(i);
        std::optional<std::u16string> item = hive.Get(key + u'\\' + index, index);
        if (!item)
            break;
        items.push_back(std::move(*item));
    }
    return items;
}

bool SaveList(std::u16string_view name, const std::vector<std::u16string>& items)
{
    const std::u16string key = ListKey(name);
    return Write(key, [&](CHiveWriter& hive) {
        hive.DeleteTree(key);
        // Every item under its own number; one too long to be read
        // back ends a later load at its position, as LoadList stops there.
        // The writes reach the hive in one save, so a failure stops them all.
        for (std::size_t index = 0; index < items.size(); ++index) {
            const std::u16string number = platform::ToU16Unsigned(index);
            hive.Set(key + u'\\' + number, number, items[index]);
        }
    });
}

std::u16string UpdateDestinations(std::vector<std::u16string>& list, std::u16string_view folder)
{
    if (folder.empty())
        return {};
    std::u16string stored(folder);
    if (stored.back() != u'\\')
        stored += u'\\';
    std::erase_if(list, [&](const std::u16string& item) { return EqualsNoCase(item, stored); });
    list.insert(list.begin(), stored);
    if (list.size() > kMaxDestinations)
        list.resize(kMaxDestinations);
    return stored;
}

bool RememberDestination(std::u16string_view folder)
{
    std::vector<std::u16string> list = LoadList(u"destinations");
    if (UpdateDestinations(list, folder).empty())
        return true;
    return SaveList(u"destinations", list);
}

ViewSettings DefaultViewSettings(int view)
{
    constexpr std::uint32_t white = Rgb(255, 255, 255);
    constexpr std::uint32_t black = Rgb(0, 0, 0);
    switch (view) {
    case 0: return {white, Rgb(0, 0, 128), u"MS Sans Serif", 0};
    case 1: return {Rgb(255, 255, 216), black, u"Courier New", 10};
    case 2: return {white, black, u"MS Sans Serif", 8};
    case 3: return {Rgb(235, 255, 255), black, u"Courier New", 10};
    default: return {white, black, u"MS Sans Serif", 0};
    }
}

ViewSettings GetViewSettings(int view)
{
    ViewSettings values = DefaultViewSettings(view);
    const CHive hive = ReadHive();
    const std::u16string key = ViewKey(view);
    values.background =
        static_cast<std::uint32_t>(hive.GetNumber(key, u"Bk Color", static_cast<std::int32_t>(values.background)));
    values.text =
        static_cast<std::uint32_t>(hive.GetNumber(key, u"Text Color", static_cast<std::int32_t>(values.text)));
    // Face and size belong together: one without the other is ignored.
    const std::optional<std::u16string> face = hive.Get(key, u"facename");
    const std::optional<std::u16string> size = hive.Get(key, u"size");
    if (face && !face->empty() && size) {
        values.face = *face;
        values.size = platform::ParseDecimal(*size);
    }
    return values;
}

bool SetViewSettings(int view, const ViewSettings& values)
{
    const std::u16string key = ViewKey(view);
    return Write(key, [&](CHiveWriter& hive) {
        hive.Set(key, u"Bk Color", platform::ToU16(static_cast<std::int32_t>(values.background)));
        hive.Set(key, u"Text Color", platform::ToU16(static_cast<std::int32_t>(values.text)));
        hive.Set(key, u"facename", values.face);
        hive.Set(key, u"size", platform::ToU16(values.size));
    });
}

std::uint32_t GetAutoExecute()
{
    return static_cast<std::uint32_t>(GetNumber(u"AutoExecute", static_cast<std::int32_t>(kDefaultAutoExecute)));
}

bool SetAutoExecute(std::uint32_t bits)
{
    return SetNumber(u"AutoExecute", static_cast<std::int32_t>(bits));
}

std::u16string GetProjectPath()
{
    return GetString(u"prjPath").value_or(u"");
}

bool SetProjectPath(std::u16string_view folder)
{
    return SetString(u"prjPath", folder);
}

bool SeedFolderNames()
{
    return Write(u"", [](CHiveWriter& hive) {
        hive.Set(u"", u"BuildDirs", u"checked");
        hive.Set(u"", u"WrapDirs", u"built");
        hive.Set(u"", u"Scripts", u"scripts");
    });
}

unsigned GetCodePage()
{
    const std::int32_t value = GetNumber(u"CodePage", static_cast<std::int32_t>(kDefaultCodePage));
    if (value <= 0)
        return kDefaultCodePage;
    if (!platform::IsAsciiCompatibleCodePage(static_cast<unsigned>(value))) {
        LogError("The code page %d is unknown or does not keep ASCII as it is; code page %u is used", value,
                 kDefaultCodePage);
        return kDefaultCodePage;
    }
    return static_cast<unsigned>(value);
}

bool SetCodePage(unsigned codePage)
{
    if (!platform::IsAsciiCompatibleCodePage(codePage))
        return false;
    return SetNumber(u"CodePage", static_cast<std::int32_t>(codePage));
}

std::uint8_t GetScrambleKey()
{
    const std::int32_t value = GetNumber(u"ScrambleKey", kDefaultScrambleKey);
    return value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : kDefaultScrambleKey;
}

bool SetScrambleKey(std::uint8_t key)
{
    return SetNumber(u"ScrambleKey", key);
}

unsigned DefaultBuildThreads()
{
    return std::clamp(platform::UsableProcessorCount(), 1u, kMaxBuildThreads);
}

unsigned GetBuildThreadsChoice()
{
    const std::int32_t value = GetNumber(u"BuildThreads", 0);
    return value < 1 ? 0 : std::min(static_cast<unsigned>(value), kMaxBuildThreads);
}

unsigned GetBuildThreads()
{
    const unsigned choice = GetBuildThreadsChoice();
    return choice == 0 ? DefaultBuildThreads() : choice;
}

bool SetBuildThreads(unsigned count)
{
    return SetNumber(u"BuildThreads", static_cast<std::int32_t>(std::min(count, kMaxBuildThreads)));
}

std::u16string GetCompressor()
{
    std::optional<std::u16string> name = GetString(u"Compressor");
    return name && !name->empty() ? std::move(*name) : std::u16string(u"default");
}

bool SetCompressor(std::u16string_view name)
{
    return SetString(u"Compressor", name);
}

std::uint32_t GetCacheSizeMiB()
{
    const std::int32_t value = GetNumber(u"CacheSize", static_cast<std::int32_t>(kDefaultCacheSizeMiB));
    return value < 0 ? kDefaultCacheSizeMiB : static_cast<std::uint32_t>(value);
}

bool SetCacheSizeMiB(std::uint32_t mebibytes)
{
    const auto largest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    return SetNumber(u"CacheSize", static_cast<std::int32_t>(std::min(mebibytes, largest)));
}

bool GetTrustFileStatus()
{
    return GetNumber(u"TrustFileStatus", 0) == 1;
}

bool SetTrustFileStatus(bool trust)
{
    return SetNumber(u"TrustFileStatus", trust ? 1 : 0);
}

std::u16string DefaultHelpBaseUrl()
{
    const fs::path help = (ProgramFolder() / ".." / "share" / "crateloom" / "help").lexically_normal();
    return u"file://" + PercentEncodePath(help.string());
}

std::u16string GetHelpBaseUrl()
{
    std::optional<std::u16string> url = GetString(u"HelpBaseUrl");
    return url && !url->empty() ? std::move(*url) : DefaultHelpBaseUrl();
}

bool SetHelpBaseUrl(std::u16string_view url)
{
    return SetString(u"HelpBaseUrl", url);
}

std::optional<UnreadableSettingsFile> FindUnreadableSettingsFile()
{
    const Environment& environment = CurrentEnvironment();
    for (const fs::path& file : {environment.registryFile, environment.localSettingsFile}) {
        platform::CIniFile ini;
        errno = 0;
        {
            std::lock_guard lock(g_storeMutex);
            if (ini.Load(file))
                continue;
        }
        // Opened, and still not read: it is over the bounds.
        const int fd = platform::OpenRegularFileForReading(file);
        const int error = fd < 0 ? (errno != 0 ? errno : EIO) : 0;
        if (fd >= 0)
            ::close(fd);
        return UnreadableSettingsFile{file, error};
    }
    return std::nullopt;
}

} // namespace settings
