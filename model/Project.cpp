#include "model/Project.h"

#include "model/FileKinds.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace model {

namespace {

constexpr char16_t kDeviceSeparator = u'\\';

// The check folder is "<project folder>checked<separator>"; either separator
// is accepted so that a project written on another host still works.
constexpr std::u16string_view kCheckedWithBackslash = u"checked\\";
constexpr std::u16string_view kCheckedWithSlash = u"checked/";

// The project folder the check folder lives in: the check folder with its
// first "checked" component removed, or empty when it has none. An
// occurrence at the very start does not count.
std::u16string ProjectFolderOfCheckFolder(std::u16string_view buildDir)
{
    std::size_t found = std::u16string_view::npos;
    for (const std::u16string_view marker : {kCheckedWithBackslash, kCheckedWithSlash})
        found = std::min(found, buildDir.find(marker, 1));
    if (found == std::u16string_view::npos)
        return {};
    std::u16string base(buildDir);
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
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CProject::CopyFrom(const CProject& other)
{
    // A copy (the build's private one) never rewrites sources.
    RelativeSources = 0;
    CopyPropertiesFrom(other);
    Files = other.Files;
    Cursor = Files.end();
}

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

bool CProject::IsComplete() const
{
    return !Name.empty() && !BuildDir.empty() && !WrapDir.empty() && !File.empty() && !Osver.empty() &&
           !Platform.empty() && !Processor.empty();
}

FILELIST CProject::StoredForm(FILELIST entry) const
{
    if (entry.DestDir.back() != kDeviceSeparator) {
        // A full field cannot take the backslash: its last character makes room.
        std::u16string destDir = entry.DestDir.str();
        if (destDir.size() == entry.DestDir.kMaxLength)
            destDir.pop_back();
        entry.DestDir = destDir + kDeviceSeparator;
    }
    if (RelativeSources != 0)
        MakeSourceRelative(entry);
    return entry;
}

CProject::Position CProject::AddEntry(FILELIST entry)
{
    return Files.insert(Files.end(), StoredForm(std::move(entry)));
}

void CProject::MakeSourceRelative(FILELIST& entry) const
{
    const std::u16string base = ProjectFolderOfCheckFolder(BuildDir);
    if (base.empty())
        return;
    // The project folder itself would become an empty source, which the
    // project file reads as the end of the list; leave such a source alone.
    const std::u16string_view src = entry.Src;
    if (src.size() > base.size() && platform::StartsWith(src, base))
        entry.Src = src.substr(base.size());
}

CProject::Position CProject::AddScript(std::u16string_view path, std::uint8_t kind)
{
    return AddEntry(MakeScriptEntry(path, kind));
}

CProject::Position CProject::RemoveEntry(Position position)
{
    if (position == Cursor)
        Cursor = Files.end();
    return Files.erase(position);
}

void CProject::ClearEntries()
{
    Files.clear();
    Cursor = Files.end();
}

std::uint8_t CProject::ScriptPresenceMask() const
{
    std::uint8_t mask = 0;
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

    if (fileName)
        entry.FileName = *fileName;
    else
        entry.FileName = platform::FileNameOf(sourcePath);

    entry.Type = KindOfFileName(entry.FileName);
    if (entry.Type == KIND_OTHER)
        entry.Flags &= ~std::uint32_t{FL_AUTO_EXECUTE};
    else if (entry.Type == KIND_APK)
        entry.DestDir = destDir; // Android entries get their backslash from AddEntry

    std::error_code error;
    const std::filesystem::path path = platform::ToFsPath(sourcePath);
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return made;
    made.found = true;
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
    entry.FileName = ScriptFileName(kind);
    return entry;
}

bool IsNewEntry(const CProject& project, const FILELIST& entry)
{
    for (const FILELIST& existing : project.Files)
        if (platform::EqualsNoCase(existing.Src, entry.Src) && platform::EqualsNoCase(existing.DestDir, entry.DestDir))
            return false;
    return true;
}

bool IsBareFileName(std::u16string_view file)
{
    return !file.empty() && file != u"." && file != u".." && file.find_first_of(u"/\\:") == std::u16string_view::npos;
}

} // namespace model
