/*
 * Keeps settings as text values in an INI file, one section per key path below kRootKey. A read
 * loads the whole file into a CHive and looks values up there; a change goes through Write, which
 * loads the file, lets a callback edit it through CHiveWriter and saves it once. g_storeMutex
 * guards the file passes, while overrides for one run sit in memory behind their own mutex and win
 * over the file for values of the main key. Lists, view settings and the typed accessors build on
 * these, the last taking names, defaults and ranges from the rows of the settings table.
 */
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

// The UI thread (batch mode's one thread) reads and writes the store: a build
// gets its settings in its request before its thread starts, and the packager
// reads none. The store stays safe for any other thread all the same: the
// whole-file read-modify-write cycles must not interleave.
std::mutex g_storeMutex;

// An empty subkey stands for the main key itself; "lists\x" gives the section
// "Software\Tarvik\Crateloom\lists\x".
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
    // The size test keeps a lone quote character from counting as both ends of a pair. A value
    // that is itself quoted, such as "a", goes out with a second pair around it, and the read
    // takes off only the outer one.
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

// Returns a copy, because the entry may change or move as soon as the lock is released.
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
    // A failed load is not reported here: the settings then read as absent, and
    // FindUnreadableSettingsFile is the way to learn of it.
    CHive() { m_ini.Load(CurrentEnvironment().registryFile); }

    std::optional<std::u16string> Get(std::u16string_view subkey, std::u16string_view name) const
    {
        // Overrides apply to the main key alone, so a value of the same name in a subkey still
        // comes from the file. An override is returned as given, without the length limit below.
        if (subkey.empty())
            if (std::optional<std::u16string> value = RunOverride(name))
                return value;
        std::optional<std::u16string> value = m_ini.Get(SectionOf(subkey), name, kProbeLimit);
        // A stored value of 200 characters arrives here in full and counts as absent. Had the read
        // been capped at 174, its first part would pass for the whole value.
        if (value && value->size() > kMaxValueChars)
            return std::nullopt;
        return value;
    }

    // The default stands in for an absent, overlong or empty value only; other text goes to
    // ParseDecimal whatever it holds.
    std::int32_t GetNumber(std::u16string_view subkey, std::u16string_view name, std::int32_t defaultValue) const
    {
        const std::optional<std::u16string> value = Get(subkey, name);
        return value && !value->empty() ? platform::ParseDecimal(*value) : defaultValue;
    }

    // Direct subkeys of `subkey`, each counted once.
    std::size_t CountSubkeys(std::u16string_view subkey) const
    {
        // The closing backslash keeps "lists\ab" from counting the subkeys of "lists\abc".
        const std::u16string prefix = SectionOf(subkey) + u'\\';
        std::vector<std::u16string> children;
        for (const std::u16string& section : m_ini.SectionNames()) {
            if (!StartsWithNoCase(section, prefix))
                continue;
            const std::u16string_view rest = std::u16string_view(section).substr(prefix.size());
            // Without a further backslash find gives npos and the whole rest is the child. Below
            // "lists\x", the sections "lists\x\0" and "lists\x\0\a" both give the child "0", which
            // counts once.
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
    // Holds only a reference, so the INI file must outlive the writer.
    explicit CHiveWriter(platform::CIniFile& ini) : m_ini(ini) {}

    void Set(std::u16string_view subkey, std::u16string_view name, std::u16string_view value)
    {
        m_ini.Set(SectionOf(subkey), name, EncodeValue(value));
    }

    void DeleteTree(std::u16string_view subkey)
    {
        const std::u16string section = SectionOf(subkey);
        // Comparing with the backslash included spares neighbours: deleting "lists\x" leaves
        // "lists\xy" alone.
        const std::u16string prefix = section + u'\\';
        for (const std::u16string& name : m_ini.SectionNames())
            if (EqualsNoCase(name, section) || StartsWithNoCase(name, prefix))
                m_ini.DeleteSection(name);
    }

private:
    platform::CIniFile& m_ini;
};

// Gives EACCES when the failed call left errno at 0, so that a failure is not reported as error 0.
// The caller must clear errno before that call, or an older error could be taken for the reason.
long LastError()
{
    return errno != 0 ? errno : EACCES;
}

// Loads the hive, applies `change` and saves it. Failures are logged in the
// words the store has always used for keys that cannot be opened for writing.
thread_local WriteFailure t_lastWriteFailure;

// The subkey serves only to name the key when a save fails; where the change lands is decided by
// the calls that `change` makes. `change` runs with g_storeMutex held, which is not recursive, so
// it must work through the writer it is given and not call the store's own functions.
bool Write(std::u16string_view subkey, const std::function<void(CHiveWriter&)>& change)
{
    const fs::path& file = CurrentEnvironment().registryFile;
    std::lock_guard lock(g_storeMutex);
    // Cleared up front, so a write that succeeds leaves no failure behind for LastWriteFailure.
    t_lastWriteFailure = {};

    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    platform::CIniFile ini;
    errno = 0;
    // Stopping on a failed load protects the file: saving after it would replace settings that
    // could not be read with this one change. A folder that could not be created ends the write
    // before the load is tried.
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
        // The message already contains "Software\", so that part is cut from the key path; for
        // "lists\x" the log names gHKEY\Software\Tarvik\Crateloom\lists\x.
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

// The lock lasts only while the file is loaded. The hive returned is a snapshot, so values taken
// from the same one belong to one state of the file, which separate GetString calls cannot
// promise.
CHive ReadHive()
{
    std::lock_guard lock(g_storeMutex);
    return CHive();
}

std::u16string ListKey(std::u16string_view name)
{
    return u"lists\\" + std::u16string(name);
}

// The values of a view's subkey.
constexpr std::u16string_view kBackgroundValue = u"Bk Color";
constexpr std::u16string_view kTextValue = u"Text Color";
constexpr std::u16string_view kFaceValue = u"facename";
constexpr std::u16string_view kSizeValue = u"size";

std::u16string ViewKey(int view)
{
    return u"Preferences\\View" + platform::ToU16(view);
}

// Escapes byte by byte: a space becomes %20, and an é held as the UTF-8 bytes C3 A9 becomes
// %C3%A9. The slash stays plain, so it still separates folders.
std::u16string PercentEncodePath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::u16string out;
    // The bytes must be unsigned: a negative char would make the index c >> 4 point before the
    // start of the table.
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
    // A name given twice keeps one entry, and the later value wins.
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

// An empty subkey means the main key, so passing one removes the main key's values and every
// subkey.
bool DeleteSubkey(std::u16string_view subkey)
{
    return Write(subkey, [&](CHiveWriter& hive) { hive.DeleteTree(subkey); });
}

std::vector<std::u16string> LoadList(std::u16string_view name)
{
    const CHive hive = ReadHive();
    const std::u16string key = ListKey(name);
    // The count only bounds the loop, as items are fetched by number and not in file order. With
    // subkeys 0, 1 and 3 the count is 3, the item 2 is missing, and the list ends after two items.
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
        // The old items must go first: two items saved over three would otherwise leave the old
        // number 2 in place, and the next load would return it as the third.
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

ViewSettings DefaultViewSettings(int view)
{
    constexpr std::uint32_t white = Rgb(255, 255, 255);
    constexpr std::uint32_t black = Rgb(0, 0, 0);
    // Red lies in the lowest byte, so Rgb(0, 0, 128) is the dark blue 0x00800000. A view number
    // outside 0 to 3 gets black on white without a font size.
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
    // Starting from the defaults lets each colour that is not stored keep its default, and
    // likewise the font as a pair.
    ViewSettings values = DefaultViewSettings(view);
    const CHive hive = ReadHive();
    const std::u16string key = ViewKey(view);
    // Colours are stored as signed decimal text, white (0x00FFFFFF) as 16777215. The casts on both
    // sides keep the 32 bits unchanged.
    values.background =
        static_cast<std::uint32_t>(hive.GetNumber(key, kBackgroundValue, static_cast<std::int32_t>(values.background)));
    values.text = static_cast<std::uint32_t>(hive.GetNumber(key, kTextValue, static_cast<std::int32_t>(values.text)));
    // Face and size belong together: one without the other is ignored.
    const std::optional<std::u16string> face = hive.Get(key, kFaceValue);
    const std::optional<std::u16string> size = hive.Get(key, kSizeValue);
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
        hive.Set(key, kBackgroundValue, platform::ToU16(static_cast<std::int32_t>(values.background)));
        hive.Set(key, kTextValue, platform::ToU16(static_cast<std::int32_t>(values.text)));
        // Face and size are written together because GetViewSettings wants both. An empty face
        // makes it fall back to the view's default face and size.
        hive.Set(key, kFaceValue, values.face);
        hive.Set(key, kSizeValue, platform::ToU16(values.size));
    });
}

namespace {

// A stored number beyond the row's range: the default or the nearest end.
std::int32_t WithinRange(const Row& row, std::int32_t value)
{
    if (value < row.least)
        return row.below == Beyond::Nearest ? row.least : row.number;
    // With a range of 1 to 8 and a default of 4, a stored 20 reads as 8 under Nearest and as 4
    // otherwise.
    if (value > row.most)
        return row.above == Beyond::Nearest ? row.most : row.number;
    return value;
}

} // namespace

std::u16string ReadText(Key key)
{
    const Row& row = RowOf(key);
    std::optional<std::u16string> value = GetString(row.name);
    // Empty text counts as not stored, so writing an empty value through WriteText brings the
    // default back.
    if (value && !value->empty())
        return std::move(*value);
    // A row with makeText has its default worked out at the time of the read, in place of the
    // fixed text.
    return row.makeText ? row.makeText() : std::u16string(row.text);
}

std::int32_t ReadNumber(Key key)
{
    const Row& row = RowOf(key);
    const std::int32_t value = WithinRange(row, GetNumber(row.name, row.number));
    // Lying within the range is not enough for a code page, so it is checked once more after the
    // range. The stored number stays in the file, so the message is logged again at each read that
    // meets it.
    if (row.kind == Kind::CodePage && !platform::IsAsciiCompatibleCodePage(static_cast<unsigned>(value))) {
        LogError("The code page %d is unknown or does not keep ASCII as it is; code page %d is used", value,
                 row.number);
        return row.number;
    }
    return value;
}

bool WriteText(Key key, std::u16string_view value)
{
    return SetString(RowOf(key).name, value);
}

// The 64-bit parameter lets an unsigned 4294967295 arrive as a number above the range instead of
// as -1, so it meets the upper limit and not the lower one.
bool WriteNumber(Key key, std::int64_t value)
{
    const Row& row = RowOf(key);
    if (value < row.least) {
        // Mirrors WithinRange: where a read would fall back to the default, the write is refused
        // and the stored value stays; where a read takes the nearest end, that end is stored.
        if (row.below == Beyond::Default)
            return false;
        value = row.least;
    } else if (value > row.most) {
        if (row.above == Beyond::Default)
            return false;
        value = row.most;
    }
    if (row.kind == Kind::CodePage && !platform::IsAsciiCompatibleCodePage(static_cast<unsigned>(value)))
        return false;
    return SetNumber(row.name, static_cast<std::int32_t>(value));
}

// Writes the seeded rows without looking at what is stored, so a later call would put the defaults
// back over names changed since.
bool SeedFolderNames()
{
    return Write(u"", [](CHiveWriter& hive) {
        for (const Row& row : kRows)
            if (row.seeded)
                hive.Set(u"", row.name, row.text);
    });
}

unsigned DefaultBuildThreads()
{
    const auto most = static_cast<unsigned>(RowOf(Key::BuildThreads).most);
    // The lower bound covers a processor count of 0. std::clamp needs its bounds in order, so the
    // row's upper end must not fall below 1.
    return std::clamp(platform::UsableProcessorCount(), 1u, most);
}

unsigned GetBuildThreads()
{
    const unsigned choice = Get<Key::BuildThreads>();
    // A choice other than 0 needs no clamping here, since ReadNumber has already brought it within
    // the row's range.
    return choice == 0 ? DefaultBuildThreads() : choice;
}

std::u16string DefaultHelpBaseUrl()
{
    const fs::path help = (ProgramFolder() / ".." / "share" / "crateloom" / "help").lexically_normal();
    return u"file://" + PercentEncodePath(help.string());
}

std::optional<UnreadableSettingsFile> FindUnreadableSettingsFile()
{
    const Environment& environment = CurrentEnvironment();
    for (const fs::path& file : {environment.registryFile, environment.localSettingsFile}) {
        platform::CIniFile ini;
        errno = 0;
        {
            // The lock covers the load alone. Load tells only whether it worked, so after a
            // failure the file is opened once more below to learn the reason.
            std::lock_guard lock(g_storeMutex);
            if (ini.Load(file))
                continue;
        }
        // Opened, and still not read: it is over the bounds.
        const int fd = platform::OpenRegularFileForReading(file);
        // A failed open that left errno at 0 is given as EIO, because an error of 0 tells the
        // caller that the file did open.
        const int error = fd < 0 ? (errno != 0 ? errno : EIO) : 0;
        if (fd >= 0)
            ::close(fd);
        return UnreadableSettingsFile{file, error};
    }
    return std::nullopt;
}

} // namespace settings
