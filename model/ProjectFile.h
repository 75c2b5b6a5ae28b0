#pragma once
// The ".vtp" project file: an INI file with the sections "Fileoptions",
// "Info" and "Files" (six keys File<n>Src/Path/Flags/Type/Params/Uninst per
// entry, numbered from 1 in list order).

#include "model/Project.h"
#include "platform/Fingerprint.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace model {

inline constexpr std::u16string_view PROJECT_SECTION_OPTIONS = u"Fileoptions";
inline constexpr std::u16string_view PROJECT_SECTION_INFO = u"Info";
inline constexpr std::u16string_view PROJECT_SECTION_FILES = u"Files";

// Reads the file into `project`, which should be a default record. A missing
// or unreadable file leaves the defaults (the record is then not complete;
// callers check IsComplete). Returns false only when the file exists but
// could not be read, so that the caller may log it. `fingerprint`, when
// given, gets that of the bytes read (nothing when none were).
bool ReadProjectFile(const std::filesystem::path& path, CProject& project,
                     std::optional<platform::ContentFingerprint>* fingerprint = nullptr);

// Stores the project: every key of "Fileoptions" and "Info" is set (keys this
// program does not know are kept), the "Files" section is written afresh, and
// the file is replaced in one atomic save. False when the file could not be
// read or written (errno says why); the existing file is then left as it was.
// `written`, when given, gets the fingerprint of the bytes the file holds
// after a save that succeeded.
bool WriteProjectFile(const std::filesystem::path& path, const CProject& project,
                      platform::ContentFingerprint* written = nullptr);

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
