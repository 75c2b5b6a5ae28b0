/*
 * Keeps a project's properties and its list of file entries, and works out the form in which
 * folders, sources and entries are stored. MakeFileEntry and MakeScriptEntry build an entry;
 * AddEntry then passes it through StoredForm, which ends the destination with a backslash and may
 * shorten the source, and appends it. Duplicates are a separate question, put to IsNewEntry or
 * CEntryKeys, since AddEntry does not look for them. Text fields cut what is too long without a
 * word, so code that adds a separator makes room or checks the length first.
 */
#include "model/Project.h"

#include "model/FileKinds.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

namespace model {

namespace {

// Device paths take a backslash whatever the host's own separator is.
constexpr char16_t kDeviceSeparator = u'\\';

// The check folder is "<project folder>checked<separator>"; either separator
// is accepted so that a project written on another host still works.
constexpr std::u16string_view kCheckedWithBackslash = u"checked\\";
// Must stay as long as the backslash form: ProjectFolderOfCheckFolder erases that length whichever
// of the two it found.
constexpr std::u16string_view kCheckedWithSlash = u"checked/";

// A last folder that cannot be renamed to "checked" without leaving its
// place: the root, ".", "..", a drive.
bool StaysInPlace(std::u16string_view name)
{
    // An empty name is what is left of a root such as "/" once its trailing separators are
    // stripped.
    return name.empty() || name == u"." || name == u".." || name.back() == u':';
}

// The project folder the check folder lives in: the check folder with its
// first "checked" component removed, or empty when it has none. An
// occurrence at the very start does not count.
std::u16string ProjectFolderOfCheckFolder(std::u16string_view buildDir)
{
    // npos is the largest value, so min keeps the earlier of two hits and stays npos when neither
    // marker occurs.
    std::size_t found = std::u16string_view::npos;
    for (const std::u16string_view marker : {kCheckedWithBackslash, kCheckedWithSlash})
        found = std::min(found, buildDir.find(marker, 1));
    if (found == std::u16string_view::npos)
        return {};
    std::u16string base(buildDir);
    // "/work/box/checked/" has its marker at 10 and leaves "/work/box/", with the separator at the
    // end.
    base.erase(found, kCheckedWithBackslash.size());
    return base;
}

} // namespace

CProject::CProject(const CProject& other)
{
    CopyFrom(other);
}

CProject& CProject::operator=(const CProject& other)
{
    // Without this test, assigning a project to itself would reset its RelativeSources.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CProject::CopyFrom(const CProject& other)
{
    // A copy (the build's private one) never rewrites sources.
    RelativeSources = 0;
    CopyPropertiesFrom(other);
    // Positions taken from the other project point into its list, not into this copy.
    Files = other.Files;
}

// Leaves Files and RelativeSources alone. The list is written by hand, so a new property must be
// added here or copies will miss it.
void CProject::CopyPropertiesFrom(const CProject& other)
{
    File = other.File;
    Name = other.Name;
    BuildDir = other.BuildDir;
    WrapDir = other.WrapDir;
    VersionStr = other.VersionStr;
    CommentStr = other.CommentStr;
    VendorName = other.VendorName;
    Type = other.Type;
    Processor = other.Processor;
    Platform = other.Platform;
    Osver = other.Osver;
    Oem = other.Oem;
    Method = other.Method;
    Wrap = other.Wrap;
    Build = other.Build;
    TotalFileSize = other.TotalFileSize;
    ExtraSize = other.ExtraSize;
    TotalPackageSize = other.TotalPackageSize;
    Format = other.Format;
    Options = other.Options;
    Prompt = other.Prompt;
    PromptMsg = other.PromptMsg;
    PromptTimeout = other.PromptTimeout;
    ProcessorType = other.ProcessorType;
    PlatformType = other.PlatformType;
}

// Tests that the fields are filled, not that the folders exist or the OS range makes sense.
bool CProject::IsComplete() const
{
    return !Name.empty() && !BuildDir.empty() && !WrapDir.empty() && !File.empty() && !Osver.empty() &&
           !Platform.empty() && !Processor.empty();
}

// Replaces the last folder with the check folder, beside where it stood: "/work/box/out/" gives
// "/work/box/checked/". A path that already ends in the check folder comes back unchanged, with or
// without its trailing separator.
std::optional<std::u16string> CheckFolderFor(std::u16string_view buildDir)
{
    std::u16string_view folder = buildDir;
    while (!folder.empty() && platform::IsSeparator(folder.back()))
        folder.remove_suffix(1);
    const std::size_t last = platform::LastSeparator(folder);
    const std::u16string_view name = last == std::u16string_view::npos ? folder : folder.substr(last + 1);
    if (name == kCheckFolderName)
        return std::u16string(buildDir);
    // Follows the style of the path itself: its last inner separator, else a leading one, which is
    // all that a root has, else the host's own.
    const char16_t separator = last != std::u16string_view::npos ? folder[last]
                               : !buildDir.empty() && platform::IsSeparator(buildDir.front())
                                   ? buildDir.front()
                                   : platform::kNativeSeparator;
    std::u16string checked;
    // "/" becomes "/checked/" and ".." gets the folder below it. A lone name such as "out" meets
    // neither branch and gives just the check folder, relative as before.
    if (StaysInPlace(name))
        checked = std::u16string(buildDir.substr(0, folder.size())) + separator;
    else if (last != std::u16string_view::npos)
        checked = std::u16string(folder.substr(0, last + 1));
    checked += kCheckFolderName;
    checked += separator;
    // Assigning a longer text to BuildDir would cut it to another folder's name, so the caller is
    // told instead.
    if (checked.size() > decltype(CProject::BuildDir)::kMaxLength)
        return std::nullopt;
    return checked;
}

std::uint32_t SizeWithExtraSpace(std::uint32_t fileSize, std::uint32_t extraSize)
{
    // Summed in 64 bits and held at the 32-bit maximum: 4294967295 plus 1 stays 4294967295 and
    // does not wrap to 0.
    const std::uint64_t sum = std::uint64_t{fileSize} + extraSize;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

FILELIST CProject::StoredForm(FILELIST entry, std::u16string_view projectFolder) const
{
    // back() gives NUL for an empty field, so an empty destination becomes a single backslash.
    if (entry.DestDir.back() != kDeviceSeparator) {
        // A full field cannot take the backslash: its last character makes room.
        std::u16string destDir = entry.DestDir.str();
        if (destDir.size() == entry.DestDir.kMaxLength)
            destDir.pop_back();
        entry.DestDir = destDir + kDeviceSeparator;
    }
    if (RelativeSources != 0)
        MakeSourceRelative(entry, projectFolder);
    return entry;
}

CProject::Position CProject::AddEntry(FILELIST entry, std::u16string_view projectFolder)
{
    return Files.insert(Files.end(), StoredForm(std::move(entry), projectFolder));
}

// With the check folder at "/work/box/checked/", the source "/work/box/bin/a.cab" becomes
// "bin/a.cab". A source outside the project folder stays as it is, and so do all sources when the
// build folder has no check folder in it.
void CProject::MakeSourceRelative(FILELIST& entry, std::u16string_view projectFolder) const
{
    // "./checked/" is the project folder's "checked/".
    std::u16string_view buildDir = BuildDir;
    while (buildDir.size() >= 2 && buildDir[0] == u'.' && platform::IsSeparator(buildDir[1]))
        buildDir.remove_prefix(2);
    const std::u16string base = ProjectFolderOfCheckFolder(platform::ResolveAgainst(projectFolder, buildDir));
    if (base.empty())
        return;
    // The project folder itself would become an empty source, which the
    // project file reads as the end of the list; leave such a source alone.
    const std::u16string_view src = entry.Src;
    if (src.size() > base.size() && platform::StartsWith(src, base))
        entry.Src = src.substr(base.size());
}

// Does not look for a script of the same kind already listed; ScriptPresenceMask tells which kinds
// are there.
CProject::Position CProject::AddScript(std::u16string_view path, std::uint8_t kind, std::u16string_view projectFolder)
{
    return AddEntry(MakeScriptEntry(path, kind), projectFolder);
}

// Returns the position after the removed entry, which is the end for the last one; the position
// passed in is no longer valid.
CProject::Position CProject::RemoveEntry(Position position)
{
    return Files.erase(position);
}

void CProject::ClearEntries()
{
    Files.clear();
}

std::uint8_t CProject::ScriptPresenceMask() const
{
    std::uint8_t mask = 0;
    // Entries that are not optional scripts add 0. Pre-Install and Post-Uninstall together give 1
    // | 8 = 9.
    for (const FILELIST& entry : Files)
        mask |= ScriptPresenceBit(entry.Type);
    return mask;
}

MadeFileEntry MakeFileEntry(std::u16string_view sourcePath, std::u16string_view destDir, std::uint32_t flags,
                            std::optional<std::u16string_view> fileName)
{
    MadeFileEntry made;
    FILELIST& entry = made.entry;
    entry.Flags = flags;
    entry.Src = sourcePath;
    entry.DestDir = destDir;
    // Only a destination with room left gets its backslash here; AddEntry
    // deals with the empty and the full ones.
    if (!entry.DestDir.empty() && entry.DestDir.size() < entry.DestDir.kMaxLength &&
        entry.DestDir.back() != kDeviceSeparator)
        entry.DestDir.Append(std::u16string_view(&kDeviceSeparator, 1));

    // A name that is given wins even when it is empty; only nullopt falls back to the source's
    // name.
    if (fileName)
        entry.FileName = *fileName;
    else
        entry.FileName = platform::FileNameOf(sourcePath);

    // Judged by the name on the device, so a source "a.dat" sent as "setup.exe" counts as an exe.
    entry.Type = KindOfFileName(entry.FileName);
    if (entry.Type == KIND_OTHER)
        entry.Flags &= ~std::uint32_t{FL_AUTO_EXECUTE};
    else if (entry.Type == KIND_APK)
        entry.DestDir = destDir; // Android entries get their backslash from AddEntry

    std::error_code error;
    const std::filesystem::path path = platform::ToFsPath(sourcePath);
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A missing source is no failure: the entry comes back filled in but for its size, and found
    // is left unset.
    if (error || !std::filesystem::exists(status))
        return made;
    made.found = true;
    // A folder counts as found but gets no size.
    if (std::filesystem::is_regular_file(status)) {
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error)
            entry.Size = static_cast<std::uint32_t>(size);
    }
    return made;
}

FILELIST MakeScriptEntry(std::u16string_view path, std::uint8_t kind)
{
    FILELIST entry;
    entry.Type = kind;
    entry.Flags = FL_SCRIPT;
    entry.DestDir = SCRIPT_DEST;
    entry.Src = path;
    // The device name depends on the kind alone, whatever the source file is called.
    entry.FileName = ScriptFileName(kind);
    return entry;
}

// Compares the fields as they stand, so the entry should be in stored form: "\Temp" looks new
// beside a stored "\Temp\". One source sent to two folders makes two entries.
bool IsNewEntry(const CProject& project, const FILELIST& entry)
{
    for (const FILELIST& existing : project.Files)
        if (platform::EqualsNoCase(existing.Src, entry.Src) && platform::EqualsNoCase(existing.DestDir, entry.DestDir))
            return false;
    return true;
}

// Takes the keys once, to spare a walk through the list for each candidate. Later changes to the
// project are not followed; entries added since must go through Insert.
CEntryKeys::CEntryKeys(const CProject& project)
{
    m_keys.reserve(project.Files.size());
    for (const FILELIST& entry : project.Files)
        m_keys.insert(KeyOf(entry));
}

bool CEntryKeys::Insert(const FILELIST& entry)
{
    // Also records the key, so a repeat within the same batch is caught before the project holds
    // either entry.
    return m_keys.insert(KeyOf(entry)).second;
}

std::u16string CEntryKeys::KeyOf(const FILELIST& entry)
{
    // The source's length first keeps "ab" + "c" apart from "a" + "bc".
    const std::u16string_view src = entry.Src;
    // Those two pairs give 2 "abc" and 1 "abc". Lower case in both parts follows IsNewEntry, which
    // ignores case too.
    std::u16string key(1, static_cast<char16_t>(src.size()));
    key += platform::ToLower(src);
    key += platform::ToLower(entry.DestDir);
    return key;
}

bool IsBareFileName(std::u16string_view file)
{
    // The colon is refused as well, since "C:a.cab" names a drive without any slash.
    return !file.empty() && file != u"." && file != u".." && file.find_first_of(u"/\\:") == std::u16string_view::npos;
}

} // namespace model
