#pragma once
// The ".vtp" project file: an INI file with the sections "Fileoptions",
// "Info" and "Files" (six keys File<n>Src/Path/Flags/Type/Params/Uninst per
// entry, numbered from 1 in list order).

#include "model/Project.h"
#include "platform/Fingerprint.h"
#include "platform/IniFile.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model {

inline constexpr std::u16string_view PROJECT_SECTION_OPTIONS = u"Fileoptions";
inline constexpr std::u16string_view PROJECT_SECTION_INFO = u"Info";
inline constexpr std::u16string_view PROJECT_SECTION_FILES = u"Files";

// What a project file may hold. Each entry takes six lines, so the line bound
// holds some 2,796,000 entries, and 1 Gi characters leave an average of over
// 1,000 characters an entry at 1,000,000 entries, room for long paths. The
// bounds stand against a hostile file, which is refused before it is held.
inline constexpr platform::IniBounds kProjectFileBounds{1024u * 1024u * 1024u, 16u * 1024u * 1024u};

// A value of a project file longer than the field it goes into. Nothing is
// ever cut on the way in: a project that holds one is refused.
struct LongValue {
    enum class Field { Property, Source, DevicePath, DeviceFileName, Command, UninstallCommand };
    Field field = Field::Property;
    std::u16string key;     // "VersionStr"; an entry's key as the file writes it ("File3Path")
    std::size_t entry = 0;  // the entry's number in the file; 0 for a property
    std::u16string source;  // the entry's source as the file gives it, when it has one
    std::size_t length = 0; // characters of the value
    std::size_t limit = 0;  // characters the field holds
};

// Entry numbers [first, last] that the file holds no entry under (no source).
struct EntryNumberRange {
    std::size_t first = 0;
    std::size_t last = 0;
    bool operator==(const EntryNumberRange&) const = default;
};

// What a read found besides the values, for the caller to refuse the
// project or to tell the user.
struct ProjectReadReport {
    // The system's error number when the file exists but could not be read.
    int error = 0;
    // Set when the file holds more lines or characters than a project file may.
    bool tooManyLines = false;
    bool tooManyCharacters = false;
    // The first value longer than its field, and how many there are.
    std::optional<LongValue> firstLongValue;
    std::size_t longValues = 0;
    // Numbers below the last entry's that name no entry. The entries after a
    // gap are read all the same, in number order; a save numbers them afresh.
    std::vector<EntryNumberRange> missingEntries;

    // Whether the record read is the file's content, whole and uncut.
    bool IsWhole() const { return error == 0 && !tooManyLines && !tooManyCharacters && longValues == 0; }
};

// Reads the file into `project`, which should be a default record. A missing
// or unreadable file leaves the defaults (the record is then not complete;
// callers check IsComplete). Returns false only when the file exists but
// could not be read, so that the caller may log it. `fingerprint`, when
// given, gets that of the bytes read (nothing when none were); `report`,
// when given, what the read found (see ProjectReadReport). A file past
// `bounds` is refused (kProjectFileBounds but for tests of the refusal).
bool ReadProjectFile(const std::filesystem::path& path, CProject& project,
                     std::optional<platform::ContentFingerprint>* fingerprint = nullptr,
                     ProjectReadReport* report = nullptr, const platform::IniBounds& bounds = kProjectFileBounds);

// Stores the project: every key of "Fileoptions" and "Info" is set (keys this
// program does not know are kept), the "Files" section is written afresh, and
// the file is replaced in one atomic save. False when the file could not be
// read or written (errno says why); the existing file is then left as it was.
// `written`, when given, gets the fingerprint of the bytes the file holds
// after a save that succeeded. A project whose file would pass `bounds` is
// not saved (errno EFBIG).
bool WriteProjectFile(const std::filesystem::path& path, const CProject& project,
                      platform::ContentFingerprint* written = nullptr,
                      const platform::IniBounds& bounds = kProjectFileBounds);

// Why `value` would not be read back from a project file as it was written:
// a line break or a NUL would end it, blanks at its ends would be trimmed,
// a pair of quotes around it taken off. None when it would.
enum class UnheldText { None, LineBreak, Nul, EdgeBlank, Quotes };
UnheldText WhyProjectFileCannotHold(std::u16string_view value);

// Splits a stored device path at its last '\\' or '/': the folder with its
// separator, and the file name.
void SplitDevicePath(std::u16string_view path, FILELIST& entry);
// A device folder as a path is built on: with a closing backslash (an empty
// folder gives the root).
std::u16string WithDeviceSeparator(std::u16string_view folder);
// The folder with its closing backslash, then the file name.
std::u16string JoinDevicePath(std::u16string_view folder, std::u16string_view fileName);
// The device path stored for an entry: JoinDevicePath of DestDir and FileName.
std::u16string DevicePathOf(const FILELIST& entry);
// The same appended to `out`, for callers that reuse one buffer.
void AppendDevicePath(std::u16string& out, const FILELIST& entry);

} // namespace model
