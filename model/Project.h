#pragma once
// The in-memory package project: one CProject record with the package's
// identity and install settings, and the ordered list of FILELIST entries
// (files and scripts) that make up the package.
//
// Source paths (Src, BuildDir, WrapDir) are host paths: both '/' and '\\'
// count as folder separators. Device paths (DestDir, FileName, SCRIPT_DEST,
// NO_DEST) are Windows paths with backslashes on every host.

#include "model/FixedText.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace model {

// File kinds (FILELIST::Type). Code 1 is not used.
enum : std::uint8_t {
    KIND_OTHER = 0,
    KIND_CAB = 2,
    KIND_CMD = 3,
    KIND_REG = 4,
    KIND_EXE = 5,
    KIND_DEVICE_CONFIG = 6,
    KIND_EXM = 7,
    KIND_UPGRADE = 8,
    KIND_XML = 9,
    KIND_PRE_INSTALL = 10,
    KIND_MAIN = 11,
    KIND_POST_INSTALL = 12,
    KIND_PRE_UNINSTALL = 13,
    KIND_UNINSTALL = 14,
    KIND_POST_UNINSTALL = 15,
    KIND_LNK = 16,
    KIND_APK = 17,
};

// Entry flags (FILELIST::Flags). The three copy rules are exclusive in practice.
enum : std::uint32_t {
    FL_FORCE_COPY = 0x01,
    FL_COPY_IF_NOT_EXIST = 0x02,
    FL_NO_UNINSTALL = 0x04,
    FL_AUTO_EXECUTE = 0x08,
    FL_WAIT = 0x10,
    FL_REPLACE_IF_OLDER = 0x20,
    FL_RESERVED_40 = 0x40, // no meaning; dropped when an Android project is read
    FL_USER_UNINSTALL = 0x80,
    FL_SCRIPT = 0x100,
};

// CProject::Options bits.
enum : std::uint8_t {
    OPTION_COMPRESS = 0x01,
    OPTION_SCRAMBLE = 0x02,
};

// CProject::Type bit: the device does NOT check for free storage first.
inline constexpr std::uint16_t PACKAGE_TYPE_NO_MEMORY_CHECK = 0x8000;

// A code read from a project file that names nothing in the catalogue.
inline constexpr std::uint16_t CODE_NOT_IN_CATALOGUE = 0xFFFF;

// Folder marker of script entries: vertical bar and backslash.
inline constexpr std::u16string_view SCRIPT_DEST = u"|\\";
// Chunk-name marker of a package: a chunk continuing the last named file, or
// (followed by a file name) a file without a destination folder.
inline constexpr std::u16string_view NO_DEST = u"*\\";

// A character that neither a device path nor a command of the generated
// scripts may hold: it would end a script's line or steer the device's
// reader. Every C0 control (tab included) and DEL.
constexpr bool IsScriptControl(char32_t c)
{
    return c < 0x20 || c == 0x7F;
}

// One entry of a project: a file or a script. Despite its name the record is
// not a list; CProject::Files is the list of them.
struct FILELIST {
    std::uint8_t Type = KIND_OTHER;
    FixedText<260> Src;      // host path, absolute or relative to the project folder
    FixedText<260> DestDir;  // device folder, ends with '\\' once in a project
    FixedText<130> FileName; // device file name
    FixedText<260> Params;   // auto-execute command format, may hold "%file%"
    FixedText<260> Uninst;   // uninstall command
    std::uint32_t Flags = 0;
    std::uint32_t Size = 0; // low 32 bits of the source size when made

    bool operator==(const FILELIST&) const = default;
};

class CProject final {
public:
    using EntryList = std::list<FILELIST>;
    // Stays valid until its entry is removed or the list is cleared.
    using Position = EntryList::iterator;
    using ConstPosition = EntryList::const_iterator;

    CProject() = default;
    // Copies every field but RelativeSources (the copy has 0).
    CProject(const CProject& other);
    CProject& operator=(const CProject& other);
    ~CProject() = default;

    // Copies every package property of `other` (counters and sizes too) but
    // neither its entries nor RelativeSources.
    void CopyPropertiesFrom(const CProject& other);

    // Name, BuildDir, WrapDir, File, Osver, Platform and Processor all set.
    bool IsComplete() const;

    // Makes DestDir end with a backslash, turns a source below the project
    // folder into a relative one when RelativeSources is set, and appends.
    // The project folder is where the check folder lives; `projectFolder`
    // (the project file's folder) places a relative check folder.
    Position AddEntry(FILELIST entry, std::u16string_view projectFolder = {});
    // The entry as AddEntry would store it (duplicate checks compare this form).
    FILELIST StoredForm(FILELIST entry, std::u16string_view projectFolder = {}) const;
    // Appends a script entry for `path` of `kind`; no duplicate check.
    Position AddScript(std::u16string_view path, std::uint8_t kind, std::u16string_view projectFolder = {});
    // Removes the entry; returns the position after it.
    Position RemoveEntry(Position position);
    void ClearEntries();

    // One bit per optional script present in Files (see ScriptPresenceBit).
    std::uint8_t ScriptPresenceMask() const;

    std::uint32_t RelativeSources = 0;
    FixedText<130> File;
    FixedText<130> Name;
    FixedText<260> BuildDir;
    FixedText<260> WrapDir;
    FixedText<130> VersionStr;
    FixedText<260> CommentStr;
    FixedText<130> VendorName;
    std::uint16_t Type = 0;
    FixedText<32> Processor;
    FixedText<260> Platform;
    FixedText<16> Osver;
    FixedText<130> Oem;
    std::uint32_t Method = 0;
    std::uint32_t Wrap = 0;
    std::uint32_t Build = 0;
    std::uint32_t TotalFileSize = 0;
    std::uint32_t ExtraSize = 0;
    std::uint32_t TotalPackageSize = 0;
    std::uint8_t Format = 1;
    std::uint8_t Options = OPTION_COMPRESS | OPTION_SCRAMBLE;
    bool Prompt = false;
    FixedText<130> PromptMsg;
    std::uint32_t PromptTimeout = 0;
    std::uint16_t ProcessorType = 0;
    std::uint16_t PlatformType = 0;
    EntryList Files;

private:
    void CopyFrom(const CProject& other);
    void MakeSourceRelative(FILELIST& entry, std::u16string_view projectFolder) const;
};

// The result of MakeFileEntry: the entry is filled either way; found is false
// when the source file's attributes could not be read (Size is then 0).
struct MadeFileEntry {
    FILELIST entry;
    bool found = false;
};

// Builds an entry for a file on disk. Without `fileName` the device name is
// the source path's last component.
MadeFileEntry MakeFileEntry(std::u16string_view sourcePath, std::u16string_view destDir, std::uint32_t flags,
                            std::optional<std::u16string_view> fileName = std::nullopt);

// The name of the folder a package is checked in, below the build directory.
inline constexpr std::u16string_view kCheckFolderName = u"checked";
// The name of the project's own folder of script files, below the project
// folder: where new scripts are proposed and the only place whose script
// files a project deletes with their entries.
inline constexpr std::u16string_view kScriptsFolderName = u"scripts";

// The check folder a build writes into for `buildDir`: its last folder is
// always named "checked". An ordinary last folder is replaced ("out/" gives
// "checked/"); a root, "." or ".." gets "checked" below it, so "./" becomes
// "./checked/" and never the project folder itself. nullopt when the result
// would not fit the field.
std::optional<std::u16string> CheckFolderFor(std::u16string_view buildDir);

// Extra space on the device added to the files' size: the package size that
// the project states before a wrap measures the real one. Saturates rather
// than wraps round to a size smaller than the files.
std::uint32_t SizeWithExtraSpace(std::uint32_t fileSize, std::uint32_t extraSize);

// A script entry: kind, FL_SCRIPT, SCRIPT_DEST and the kind's script file name.
FILELIST MakeScriptEntry(std::u16string_view path, std::uint8_t kind);

// False when the project already holds an entry with the same source and
// destination folder, both compared without regard to letter case.
bool IsNewEntry(const CProject& project, const FILELIST& entry);

// The (source, device folder) pairs of a project's entries, compared without
// case as IsNewEntry compares them, so that a batch of additions looks each
// one up once instead of scanning every entry.
class CEntryKeys final {
public:
    explicit CEntryKeys(const CProject& project);
    // True, and the pair remembered, when no entry so far has the entry's
    // source and device folder.
    bool Insert(const FILELIST& entry);

private:
    static std::u16string KeyOf(const FILELIST& entry);
    std::unordered_set<std::u16string> m_keys;
};

// The package's File is a bare file name: one that names a folder or a
// drive, or climbs into another folder, would put the package somewhere else
// than the check or output folder.
bool IsBareFileName(std::u16string_view file);

} // namespace model
