#pragma once
// The settings store: string values under the key Software\Tarvik\Crateloom of
// the hive the environment chose, optionally in a subkey below it ("lists\x",
// "Preferences\View0"). Each hive is an INI file with one section per key
// path. The file is read for every call; nothing is cached.
//
// Reads take at most 174 characters: a longer value counts as absent. Every
// failure reaches the caller as absent or not written; failures to write are
// also logged.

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

// Remembered lists ("destinations"): item I lives in subkey lists\NAME\I as
// the value named I. Loading stops at the first item that cannot be read;
// saving replaces the whole list.
std::vector<std::u16string> LoadList(std::u16string_view name);
bool SaveList(std::u16string_view name, const std::vector<std::u16string>& items);

constexpr std::size_t kMaxDestinations = 20;
// Puts `folder` (given a trailing backslash) at the top of `list`, removing
// an earlier copy (letters compared without case), and keeps at most
// kMaxDestinations items. An empty folder changes nothing. Returns the folder
// as stored, for the caller to select.
std::u16string UpdateDestinations(std::vector<std::u16string>& list, std::u16string_view folder);
// Loads "destinations", updates it with `folder` and saves it.
bool RememberDestination(std::u16string_view folder);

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

// The auto-execute bit set per file kind.
constexpr std::uint32_t kDefaultAutoExecute = 255;
std::uint32_t GetAutoExecute();
bool SetAutoExecute(std::uint32_t bits);

// The default folder for new projects; empty when none is stored.
std::u16string GetProjectPath();
bool SetProjectPath(std::u16string_view folder);

// Seeds the folder names "BuildDirs", "WrapDirs" and "Scripts" on first start.
bool SeedFolderNames();

// The ANSI code page for 8-bit text; applied when the process starts.
constexpr unsigned kDefaultCodePage = 1252;
unsigned GetCodePage();
bool SetCodePage(unsigned codePage);

// The byte that scrambles package chunks; a stored value outside 0-255 gives
// the default.
constexpr std::uint8_t kDefaultScrambleKey = 165;
std::uint8_t GetScrambleKey();
bool SetScrambleKey(std::uint8_t key);

// Worker threads for a build: by default the processor count, at least 1 and
// at most kMaxBuildThreads.
constexpr unsigned kMaxBuildThreads = 256;
unsigned DefaultBuildThreads();
unsigned GetBuildThreads();
// The count as chosen: 0 when builds use every processor (the default).
unsigned GetBuildThreadsChoice();
// 0 chooses every processor.
bool SetBuildThreads(unsigned count);

// The chunk encoder of builds, as text: "default" (also when nothing is
// stored), "smallest" or "zlib9"; the packager's ParseChunkCompressor reads
// it. Stored as it is given.
std::u16string GetCompressor();
bool SetCompressor(std::u16string_view name);

// The size in MiB that the cache of compressed chunks is trimmed to; 0 turns
// the cache off. A missing, empty or negative value gives the default.
constexpr std::uint32_t kDefaultCacheSizeMiB = 2048;
std::uint32_t GetCacheSizeMiB();
bool SetCacheSizeMiB(std::uint32_t mebibytes);

// Whether a rebuild takes a source whose file status is as its build record
// has it for unchanged without reading it ("TrustFileStatus"). Only a stored
// 1 trusts the status; anything else, and nothing, gives the default: each
// such source's bytes are read and checked against the record.
bool GetTrustFileStatus();
bool SetTrustFileStatus(bool trust);

// The base address of the help site; by default the help pages installed with
// the program, as a file:// URL.
std::u16string DefaultHelpBaseUrl();
std::u16string GetHelpBaseUrl();
bool SetHelpBaseUrl(std::u16string_view url);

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
