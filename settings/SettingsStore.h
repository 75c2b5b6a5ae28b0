#pragma once
// The settings store: string values under the key Software\Tarvik\Crateloom of
// the hive the environment chose, optionally in a subkey below it ("lists\x",
// "Preferences\View0"). Each hive is an INI file with one section per key
// path. The file is read for every call; nothing is cached.
//
// Reads take at most 174 characters: a longer value counts as absent. Every
// failure reaches the caller as absent or not written; failures to write are
// also logged.

#include "settings/SettingsTable.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The hive file and the system's reason (errno) of the last write of the
// store on this thread that failed; an empty file when the last succeeded.
struct WriteFailure {
    std::u16string file;
    int error = 0;
};
WriteFailure LastWriteFailure();

std::optional<std::u16string> GetString(std::u16string_view name);
std::optional<std::u16string> GetString(std::u16string_view subkey, std::u16string_view name);
bool SetString(std::u16string_view name, std::u16string_view value);
bool SetString(std::u16string_view subkey, std::u16string_view name, std::u16string_view value);

// A value of the main key for this run only: every read of `name` (letters
// compared without case) gets `value` until the process ends, whatever the
// file holds, and nothing is written.
void OverrideForThisRun(std::u16string_view name, std::u16string_view value);
void ForgetRunOverrides(); // for tests

// Numbers are signed decimal text; a missing or empty value gives the default.
std::int32_t GetNumber(std::u16string_view name, std::int32_t defaultValue);
std::int32_t GetNumber(std::u16string_view subkey, std::u16string_view name, std::int32_t defaultValue);
bool SetNumber(std::u16string_view name, std::int32_t value);
bool SetNumber(std::u16string_view subkey, std::u16string_view name, std::int32_t value);

// Removes the subkey with every subkey below it.
bool DeleteSubkey(std::u16string_view subkey);

// Remembered lists (RememberedDestinations.h): item I lives in subkey
// lists\NAME\I as the value named I. Loading stops at the first item that
// cannot be read; saving replaces the whole list.
std::vector<std::u16string> LoadList(std::u16string_view name);
bool SaveList(std::u16string_view name, const std::vector<std::u16string>& items);

// The values of the main key, typed by their row in SettingsTable.h: a
// value that is missing, empty or beyond its range reads as its row says, and
// a write beyond the range is refused or stores the nearest end. Get<K>()
// gives the value, Set<K>(value) writes it.
template <Kind>
struct KindValue;
template <>
struct KindValue<Kind::Text> {
    using type = std::u16string;
    using argument = std::u16string_view;
};
template <>
struct KindValue<Kind::Number> {
    using type = unsigned;
    using argument = unsigned;
};
template <>
struct KindValue<Kind::Byte> {
    using type = std::uint8_t;
    using argument = std::uint8_t;
};
template <>
struct KindValue<Kind::Bits> {
    using type = std::uint32_t;
    using argument = std::uint32_t;
};
template <>
struct KindValue<Kind::Switch> {
    using type = bool;
    using argument = bool;
};
template <>
struct KindValue<Kind::CodePage> {
    using type = unsigned;
    using argument = unsigned;
};

template <Key K>
using ValueOf = typename KindValue<RowOf(K).kind>::type;
template <Key K>
using ArgumentOf = typename KindValue<RowOf(K).kind>::argument;

// What Get and Set reach; a number as its row reads it (a stored one beyond
// the range already replaced).
std::u16string ReadText(Key key);
std::int32_t ReadNumber(Key key);
bool WriteText(Key key, std::u16string_view value);
bool WriteNumber(Key key, std::int64_t value);

template <Key K>
ValueOf<K> Get()
{
    constexpr Kind kind = RowOf(K).kind;
    if constexpr (kind == Kind::Text)
        return ReadText(K);
    else if constexpr (kind == Kind::Switch)
        return ReadNumber(K) == 1;
    else
        return static_cast<ValueOf<K>>(ReadNumber(K));
}

template <Key K>
bool Set(ArgumentOf<K> value)
{
    constexpr Kind kind = RowOf(K).kind;
    if constexpr (kind == Kind::Text)
        return WriteText(K, value);
    else if constexpr (kind == Kind::Switch)
        return WriteNumber(K, value ? 1 : 0);
    else if constexpr (kind == Kind::Bits)
        return WriteNumber(K, static_cast<std::int32_t>(value));
    else
        return WriteNumber(K, value);
}

// A number's default, as Get gives it when nothing is stored.
template <Key K>
requires(RowOf(K).kind != Kind::Text) constexpr ValueOf<K> NumberDefault()
{
    return static_cast<ValueOf<K>>(RowOf(K).number);
}

// Writes the seeded rows' defaults ("BuildDirs", "WrapDirs" and "Scripts")
// on first start.
bool SeedFolderNames();

// The thread count builds use: the "BuildThreads" choice, or for 0 the
// processor count, at least 1 and at most the range's end.
unsigned DefaultBuildThreads();
unsigned GetBuildThreads();

// Colours are 0x00BBGGRR.
struct ViewSettings {
    std::uint32_t background = 0;
    std::uint32_t text = 0;
    std::u16string face;
    std::int32_t size = 0; // points; 0 = none
    bool operator==(const ViewSettings&) const = default;
};
constexpr std::uint32_t Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return red | (static_cast<std::uint32_t>(green) << 8) | (static_cast<std::uint32_t>(blue) << 16);
}
// View numbers: 0 file properties, 1 script editor, 2 project tree, 3 output.
ViewSettings DefaultViewSettings(int view);
ViewSettings GetViewSettings(int view);
bool SetViewSettings(int view, const ViewSettings& values);

// A settings file that is there but cannot be read: every setting in it
// then reads as absent, so the user must be told. `error` is the system's
// reason, 0 when the file opens but holds more than a settings file may
// (platform::CIniFile's bounds).
struct UnreadableSettingsFile {
    std::filesystem::path file;
    int error = 0;
};
// The settings store's file in use, else the local settings file, when it
// cannot be read; nothing when both can (a missing file reads as empty).
std::optional<UnreadableSettingsFile> FindUnreadableSettingsFile();

} // namespace settings
