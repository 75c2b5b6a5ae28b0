/*
 * Writes the files of a package into an empty or new folder and, on request, a project file meant
 * to build the package again. RunUnpack verifies the package, groups its chunks into files, sets
 * the generated scripts apart and plans a host path for each file that is left; only then does it
 * create anything on disk. WriteProject works from the written files: it fills a project from the
 * header, recovers the kinds and commands of the entries from the package's scripts and saves the
 * result. What a project cannot carry or had to be chosen is gathered as notes and printed at the
 * end.
 */
#include "packager/inspect/ProjectUnpack.h"

#include "packager/inspect/CommandRecovery.h"
#include "packager/inspect/HostPlacement.h"
#include "packager/inspect/PackageDiff.h"
#include "packager/inspect/PackageFiles.h"
#include "packager/inspect/Printable.h"

#include "model/FileKinds.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "packager/read/PackageReader.h"
#include "platform/FileFailure.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Path.h"
#include "platform/Processors.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace packager::inspect {

using model::FILELIST;
namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
// Covers a package that cannot be used as well as a file or project that cannot be written; the
// status below is kept for a target folder that is refused before the package is opened.
constexpr int kExitFault = 1;
constexpr int kExitFolder = 2;

// Device files and scripts go into separate trees, so a script and a device file of the same name
// cannot meet.
const fs::path kFilesFolder = "files";
const fs::path kScriptsFolder = platform::ToFsPath(model::kScriptsFolderName);
// The project's check and output folders, below its own folder.
constexpr std::u16string_view kCheckFolder = u"checked/";
constexpr std::u16string_view kOutputFolder = u"built/";

using Notes = std::vector<std::string>;

// One file of the package on its way to the host.
struct Unpacked {
    // Points into the file list of RunUnpack, which must stay unchanged as long as the plan is in
    // use.
    const FileItem* item = nullptr;
    FILELIST entry;             // device folder, file name, flags, kind; Src the place below FOLDER
    fs::path place;             // relative to FOLDER
    bool noDestination = false; // the package names it without a device folder
};

bool IsScriptName(std::u16string_view name)
{
    return name.starts_with(pcg::SCRIPT_DEST);
}

// The names of install scripts count only in the script folder, where the first kind with exactly
// this file name is taken. A file of the same name elsewhere, or another script, gets the kind its
// file name gives.
std::uint8_t KindOf(const FILELIST& entry)
{
    if (entry.DestDir.str() == pcg::SCRIPT_DEST)
        for (std::uint8_t kind = model::KIND_PRE_INSTALL; kind <= model::KIND_POST_UNINSTALL; ++kind)
            if (model::ScriptFileName(kind) == entry.FileName.str())
                return kind;
    return model::KindOfFileName(entry.FileName.str());
}

// The entry the project reader makes of the package's name for the file.
FILELIST EntryFor(const FileItem& item, bool& noDestination)
{
    FILELIST entry;
    noDestination = item.name.starts_with(pcg::NO_DEST);
    if (noDestination)
        entry.FileName = std::u16string_view(item.name).substr(pcg::NO_DEST.size());
    else
        model::SplitDevicePath(item.name, entry);
    entry.Flags = item.flags;
    // KindOf reads the folder and the file name, so both must be filled in before this.
    entry.Type = KindOf(entry);
    return entry;
}

// Converts first, as Printable looks for control characters in UTF-8 bytes.
std::string Shown(std::u16string_view text)
{
    return Printable(platform::ToUtf8(text));
}

// Closes the file when WriteFile leaves early; on success WriteFile closes it itself to see the
// result.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the file's chunks to `path`, which must not exist yet.
bool WriteFile(CPackageReader& reader, const std::vector<pcg::INDEXENTRY>& index, const FileItem& item,
               const fs::path& path, std::string& fault)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    // The "x" makes fopen fail on a file that already exists, so nothing is overwritten. When the
    // folder could not be made, fopen is not tried, and the message takes its reason from `error`
    // instead of errno.
    std::unique_ptr<std::FILE, FileCloser> file(error ? nullptr : std::fopen(path.c_str(), "wbx"));
    if (!file) {
        fault = path.string() + ": cannot create (" + (error ? error.message() : platform::SystemReason(errno)) + ")";
        return false;
    }
    std::vector<std::uint8_t> piece;
    for (std::size_t i = item.firstChunk; i < item.firstChunk + item.chunkCount; ++i) {
        if (reader.ReadChunk(i, index[i].Chunk, piece) != PKG_OK) {
            fault = platform::ToUtf8(reader.LastError());
            return false;
        }
        // An empty chunk has nothing to write, and its data() may be null. An empty file is still
        // created, by the fopen above.
        if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
            fault = path.string() + ": cannot write (" + platform::SystemReason(errno) + ")";
            return false;
        }
    }
    // Buffered bytes may reach the disk only now, so the result of closing decides too. release()
    // keeps the deleter from closing the file a second time. The close also has to come before the
    // time is set, as a later write would change it again.
    if (std::fclose(file.release()) != 0) {
        fault = path.string() + ": cannot write (" + platform::SystemReason(errno) + ")";
        return false;
    }
    // A replace-if-older file keeps its stored time, which its next build
    // stores again.
    if (item.storedTime && *item.storedTime >= 0)
        platform::SetModificationTime(path, static_cast<platform::FileTime>(*item.storedTime));
    return true;
}

// A null `item` gives an empty string; that is how a package without an uninstall script reaches
// RecoverCommands.
std::string ReadWhole(CPackageReader& reader, const std::vector<pcg::INDEXENTRY>& index, const FileItem* item)
{
    std::string bytes;
    std::vector<std::uint8_t> piece;
    for (std::size_t i = item ? item->firstChunk : 0; item && i < item->firstChunk + item->chunkCount; ++i)
        if (reader.ReadChunk(i, index[i].Chunk, piece) == PKG_OK)
            bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return bytes;
}

std::u16string Text(const CPropRecord& properties, std::u16string_view key)
{
    std::u16string value;
    properties.GetString(key, value);
    return value;
}

template <std::size_t Capacity>
void SetText(model::FixedText<Capacity>& field, const std::u16string& value, const char* what, Notes& notes)
{
    field = value;
    // Looks at `value` because the field no longer shows what was cut from it. A value of exactly
    // the greatest length gets no note.
    if (value.size() > field.kMaxLength)
        notes.push_back(std::string(what) + ": cut to " + std::to_string(field.kMaxLength) +
                        " characters, the most a project holds");
}

// Keys the build and the wrap write; a project carries all of them.
bool IsProjectKey(std::u16string_view key)
{
    static constexpr std::u16string_view kKeys[] = {
        pcg::KEY_PACKNAME,      pcg::KEY_WRAPVER,       pcg::KEY_BUILDVER,     pcg::KEY_NUMPACKS, pcg::KEY_VERSTR,
        pcg::KEY_COMMENT,       pcg::KEY_PROCESSOR,     pcg::KEY_PLATFORM,     pcg::KEY_OSVER,    pcg::KEY_OEM,
        pcg::KEY_METHOD,        pcg::KEY_VENDORNAME,    pcg::KEY_TYPE,         pcg::KEY_PROMPT,   pcg::KEY_PROMPTMSG,
        pcg::KEY_PROMPTTIMEOUT, pcg::KEY_PROCESSORTYPE, pcg::KEY_PLATFORMTYPE, pcg::KEY_FILESIZE, pcg::KEY_EXTRASIZE,
    };
    // "oem" and "method" are in the list although a project does not store them: DescribePackage
    // gives them a note of their own, and without them here each would get a second one.
    for (const std::u16string_view known : kKeys)
        if (platform::EqualsNoCase(key, known))
            return true;
    // Stored times go to the next build through the modification times WriteFile sets, so they are
    // not reported as lost either.
    return IsStoredTimeKey(key);
}

// The package's identity and settings as a project states them.
void DescribePackage(const CPropRecord& properties, const pcg::PREFIX& prefix, std::uint64_t packageSize,
                     const std::u16string& file, model::CProject& project, Notes& notes)
{
    SetText(project.Name, Text(properties, pcg::KEY_PACKNAME), "name", notes);
    SetText(project.VersionStr, Text(properties, pcg::KEY_VERSTR), "version", notes);
    SetText(project.CommentStr, Text(properties, pcg::KEY_COMMENT), "comment", notes);
    SetText(project.VendorName, Text(properties, pcg::KEY_VENDORNAME), "vendor", notes);
    SetText(project.Processor, Text(properties, pcg::KEY_PROCESSOR), "processor", notes);
    SetText(project.Platform, Text(properties, pcg::KEY_PLATFORM), "platform", notes);
    SetText(project.Osver, Text(properties, pcg::KEY_OSVER), "OS versions", notes);
    SetText(project.PromptMsg, Text(properties, pcg::KEY_PROMPTMSG), "prompt message", notes);
    properties.GetInt16(pcg::KEY_TYPE, project.Type);
    std::int32_t prompt = 0;
    properties.GetInt(pcg::KEY_PROMPT, prompt);
    // Any number other than 0 turns the prompt on.
    project.Prompt = prompt != 0;
    properties.GetUInt(pcg::KEY_PROMPTTIMEOUT, project.PromptTimeout);
    properties.GetInt16(pcg::KEY_PROCESSORTYPE, project.ProcessorType);
    properties.GetInt16(pcg::KEY_PLATFORMTYPE, project.PlatformType);
    // Takes over just the two bits that say how the package is stored; other bits of the prefix do
    // not reach the project.
    project.Options = prefix.Options & (model::OPTION_COMPRESS | model::OPTION_SCRAMBLE);
    project.File = file;
    project.BuildDir = kCheckFolder;
    project.WrapDir = kOutputFolder;

    std::uint32_t wrap = 0;
    std::uint32_t build = 0;
    properties.GetUInt(pcg::KEY_WRAPVER, wrap);
    properties.GetUInt(pcg::KEY_BUILDVER, build);
    // Only a wrap stores the sizes.
    const bool wrapped = properties.Find(pcg::KEY_FILESIZE) >= 0;
    if (wrapped) {
        // One less than the package's number, because wrapping the project raises it again: 5
        // becomes 4. A stored 0 stays 0, as the unsigned subtraction would wrap around to the
        // largest number.
        project.Wrap = wrap > 0 ? wrap - 1 : 0;
        project.Build = 0;
        properties.GetUInt(pcg::KEY_EXTRASIZE, project.ExtraSize);
        properties.GetUInt(pcg::KEY_FILESIZE, project.TotalFileSize);
        project.TotalPackageSize = static_cast<std::uint32_t>(packageSize);
        notes.push_back("counters: Wrap " + std::to_string(project.Wrap) +
                        ", Build 0, so that building and wrapping the project gives the package's version pair (wrap " +
                        std::to_string(wrap) + ", build " + std::to_string(build) + ")");
    } else {
        project.Wrap = wrap;
        // Here the build is the step that raises a number, so Build is lowered and Wrap is kept:
        // wrap 2 and build 7 give Wrap 2 and Build 6.
        project.Build = build > 0 ? build - 1 : 0;
        project.TotalPackageSize = 0;
        notes.push_back("counters: Wrap " + std::to_string(project.Wrap) + ", Build " + std::to_string(project.Build) +
                        ", so that a build without a wrap gives the package's version pair (wrap " +
                        std::to_string(wrap) + ", build " + std::to_string(build) + ")");
        notes.push_back("extra space: 0, as the package was never wrapped and only a wrap stores it");
    }

    std::u16string oem;
    std::uint32_t method = 0;
    // One note speaks for both keys, so "method" is read only when "oem" is missing or empty.
    if ((properties.GetString(pcg::KEY_OEM, oem) && !oem.empty()) ||
        (properties.GetUInt(pcg::KEY_METHOD, method) && method != 0))
        notes.push_back("\"oem\" and \"method\": a project does not store them; its build writes them empty and 0");
    std::u16string key;
    std::u16string value;
    // Gives one note for each property that would be lost on the way through a project.
    for (int i = 0; i < properties.Count(); ++i)
        if (properties.GetEntry(i, key, value) && !IsProjectKey(key))
            notes.push_back("property \"" + Shown(key) + "\": a project does not carry it");
    // Compares the name as the project now holds it, that is after SetText may have cut it.
    if (project.File.str() == project.Name.str())
        notes.push_back("the package's file name equals its name; a build refuses that, rename one in the project");
}

// The scripts the build generated: the last one or two files.
struct GeneratedScripts {
    // Null when the package does not end the way FindGeneratedScripts expects; RunUnpack then
    // refuses to make a project.
    const FileItem* main = nullptr;
    const FileItem* uninstall = nullptr;
    std::size_t entries = 0; // the files before them
};

// Looks at the end of the list only, for the main script alone or followed by the uninstall
// script. Of five files ending in both, files[4] is the uninstall script, files[3] the main one,
// and `entries` is 3. With any other ending both pointers stay null and `entries` covers all
// files, so scripts with these names are then unpacked like the rest.
GeneratedScripts FindGeneratedScripts(const std::vector<FileItem>& files)
{
    GeneratedScripts scripts;
    scripts.entries = files.size();
    const std::u16string mainName = pcg::ScriptChunkName(pcg::MAIN_SCRIPT);
    const std::u16string uninstallName = pcg::ScriptChunkName(pcg::UNINSTALL_SCRIPT);
    std::size_t n = files.size();
    if (n >= 2 && files[n - 1].name == uninstallName && files[n - 2].name == mainName) {
        scripts.uninstall = &files[n - 1];
        --n;
    }
    if (n >= 1 && files[n - 1].name == mainName) {
        scripts.main = &files[n - 1];
        scripts.entries = n - 1;
    } else {
        scripts.uninstall = nullptr;
    }
    return scripts;
}

// Leaves out the generated scripts, as `count` is the number of files before them. The files are
// sorted into two lists, each list is placed as a whole, and a second walk hands the places back.
std::vector<Unpacked> Plan(const std::vector<FileItem>& files, std::size_t count)
{
    std::vector<Unpacked> unpacked(count);
    std::vector<DeviceFile> deviceFiles;
    std::vector<DeviceFile> deviceScripts;
    for (std::size_t i = 0; i < count; ++i) {
        Unpacked& u = unpacked[i];
        u.item = &files[i];
        u.entry = EntryFor(files[i], u.noDestination);
        // Scripts all lie in the script folder: their names alone tell them apart.
        if (IsScriptName(files[i].name))
            deviceScripts.push_back(DeviceFile{{}, u.entry.FileName.str()});
        else
            deviceFiles.push_back(DeviceFile{u.entry.DestDir.str(), u.entry.FileName.str()});
    }
    // The walk below relies on one place for each file, in the order of the list passed in.
    const std::vector<fs::path> filePlaces = PlaceFiles(deviceFiles);
    const std::vector<fs::path> scriptPlaces = PlaceFiles(deviceScripts);
    // The second walk must use the same test and order as the first, or files would get each
    // other's places. For a script, a file and a script it takes script place 0, file place 0 and
    // script place 1.
    std::size_t nextFile = 0;
    std::size_t nextScript = 0;
    for (Unpacked& u : unpacked)
        u.place = IsScriptName(u.item->name) ? kScriptsFolder / scriptPlaces[nextScript++]
                                             : kFilesFolder / filePlaces[nextFile++];
    return unpacked;
}

// Whether the project reader gives back the package's name for the entry.
bool NameSurvives(const Unpacked& u)
{
    // Joins the parts of the entry again and compares the result with the stored name. A name that
    // was cut to fit the entry, or that does not join back the way it was split, fails.
    const std::u16string name = u.noDestination ? std::u16string(pcg::NO_DEST) + u.entry.FileName.str()
                                                : pcg::FirstChunkName(u.entry.DestDir.str(), u.entry.FileName.str());
    return name == u.item->name;
}

// Gives every entry the kind and commands that give the package's scripts.
void RecoverCommands(CPackageReader& reader, const std::vector<pcg::INDEXENTRY>& index, const GeneratedScripts& scripts,
                     std::vector<Unpacked>& unpacked, const fs::path& folder, Notes& notes)
{
    // Both scripts are passed as the bytes the package holds, without conversion.
    CCommandRecovery recovery(ReadWhole(reader, index, scripts.main), ReadWhole(reader, index, scripts.uninstall));
    std::vector<FILELIST> onDisk; // with the sources as written, for the cabinets' identities
    for (Unpacked& u : unpacked) {
        FILELIST entry = u.entry;
        // Absolute while the commands are recovered, so that the path leads to the file RunUnpack
        // has already written whatever form the folder was given in; the loop at the end puts the
        // relative place back.
        entry.Src = platform::FromFsPath(fs::absolute(folder / u.place));
        // Kept because Recover may change the kind; a kind other than the file name's is told in a
        // note.
        const std::uint8_t nameKind = entry.Type;
        if (!recovery.Recover(entry))
            notes.push_back(Shown(u.item->name) +
                            ": no kind and command give its lines of the main script; kept without a command");
        else if (entry.Type != nameKind)
            notes.push_back(Shown(u.item->name) + ": kind " + std::to_string(entry.Type) +
                            ", not that of its file name, gives its lines of the main script");
        // Added even when no command was found: the last loop pairs this list with `unpacked` by
        // position.
        onDisk.push_back(entry);
    }
    // Works on the whole list once each entry has been matched with the main script. The two
    // checks after it judge the finished result, so they must not come earlier.
    const bool uninstallTold = recovery.RecoverUninstall(onDisk);
    if (!uninstallTold || !recovery.AllLinesUsed() || !recovery.Reproduces(onDisk))
        notes.push_back("scripts: the project's entries do not give the package's main and uninstall scripts "
                        "exactly; 'pcgtool diff' shows the lines");
    for (std::size_t i = 0; i < unpacked.size(); ++i) {
        Unpacked& u = unpacked[i];
        const std::u16string source = platform::FromFsPath(u.place.generic_string());
        u.entry = onDisk[i];
        // Has to follow the line above, which brings the absolute path along. With the relative
        // place, written with forward slashes, the folder can be moved together with its project.
        u.entry.Src = source;
        if ((u.entry.Flags & model::FL_REPLACE_IF_OLDER) && !u.item->storedTime)
            notes.push_back(Shown(u.item->name) +
                            ": replace if older without a stored time; a build stores that of the file written here");
        if (!NameSurvives(u))
            notes.push_back(Shown(u.item->name) + ": a project cannot name it exactly");
    }
}

// Writes the project file. The project writer gives every entry a device
// folder; the reader takes a path without one as the package names it, so
// those paths are written again as the bare file name.
bool SaveProject(const fs::path& path, const model::CProject& project, const std::vector<Unpacked>& unpacked)
{
    if (!model::WriteProjectFile(path, project))
        return false;
    // Without such a file the project is complete as written, and the second pass over it is
    // skipped.
    if (std::none_of(unpacked.begin(), unpacked.end(), [](const Unpacked& u) { return u.noDestination; }))
        return true;
    // Loads the file just written, so that only the paths in question are replaced.
    platform::CIniFile file(model::kProjectFileBounds);
    if (!file.Load(path))
        return false;
    // The keys count from 1: the first entry is "File1Path". This holds only while the project's
    // files are in the order of `unpacked`, as WriteProject adds them.
    for (std::size_t i = 0; i < unpacked.size(); ++i)
        if (unpacked[i].noDestination)
            file.Set(model::PROJECT_SECTION_FILES,
                     u"File" + platform::ToU16(static_cast<std::int64_t>(i + 1)) + u"Path",
                     unpacked[i].entry.FileName.str());
    return file.Save(path);
}

int WriteProject(CPackageReader& reader, const std::vector<pcg::INDEXENTRY>& index, const GeneratedScripts& scripts,
                 const std::u16string& packageFile, std::vector<Unpacked>& unpacked, const fs::path& folder,
                 const fs::path& projectPath, std::ostream& out, std::ostream& err)
{
    Notes notes;
    notes.push_back("sources: the package keeps none; the project names the files written below " +
                    kFilesFolder.string() + "/ and " + kScriptsFolder.string() + "/ here, relative to itself");
    model::CProject project;
    DescribePackage(reader.Properties(), reader.Prefix(), reader.FileSize(), packageFile, project, notes);
    // Changes the entries in `unpacked`, so it must run before they are copied into the project
    // below.
    RecoverCommands(reader, index, scripts, unpacked, folder, notes);
    for (const Unpacked& u : unpacked)
        project.Files.push_back(u.entry);
    // Cleared so that an error left by an earlier call is not given as the reason; a failure that
    // sets none is reported as EIO.
    errno = 0;
    if (!SaveProject(projectPath, project, unpacked)) {
        err << "pcgtool: " << Printable(projectPath.string()) << ": cannot write the project ("
            << platform::SystemReason(errno != 0 ? errno : EIO) << ")\n";
        return kExitFault;
    }
    out << "Project " << Printable(projectPath.string()) << '\n';
    out << "What the package cannot tell, chosen so that a build gives it again:\n";
    // Printed as they are, since names from the package went through Shown when the notes were
    // made.
    for (const std::string& note : notes)
        out << "  " << note << '\n';
    return kExitOk;
}

} // namespace

fs::path UnpackedProjectName(const std::string& package)
{
    // Takes off the last extension only: "a/tool.1.2.bin" gives "tool.1.2" and then
    // "tool.1.2.vtp". The ending is appended because replace_extension would also cut the ".2". A
    // path that ends in a slash has no stem and gets "package.vtp".
    fs::path projectName = platform::ToFsPath(platform::FromUtf8(package)).stem();
    if (projectName.empty())
        projectName = "package";
    projectName += ".vtp";
    return projectName;
}

int RunUnpack(const std::string& package, const std::string& folderName, bool project, std::uint8_t scrambleKey,
              std::ostream& out, std::ostream& err)
{
    const fs::path folder = platform::ToFsPath(platform::FromUtf8(folderName));
    std::error_code error;
    // Looks at the link itself and not at its target, so a symbolic link is refused even when it
    // leads to an empty folder. A folder that cannot be listed is refused too.
    if (fs::exists(fs::symlink_status(folder, error)) &&
        (!fs::is_directory(fs::symlink_status(folder, error)) || !fs::is_empty(folder, error) || error)) {
        err << "pcgtool: " << Printable(folderName)
            << ": not an empty folder; unpack writes only into an empty or a new one\n";
        return kExitFolder;
    }
    const std::u16string packagePath = platform::FromUtf8(package);
    const Verification verification = Verify(packagePath, scrambleKey, platform::UsableProcessorCount());
    if (verification.fault) {
        err << "pcgtool: " << Printable(package) << ": " << Printable(verification.fault->message) << " (file offset "
            << verification.fault->fileOffset
            << (verification.fault->chunk ? ", chunk " + std::to_string(*verification.fault->chunk) : std::string())
            << ")\n";
        return kExitFault;
    }
    // Verify used a reader of its own, so the package is opened again for the reading below.
    CPackageReader reader(scrambleKey);
    std::vector<pcg::INDEXENTRY> index;
    if (reader.Open(packagePath) != PKG_OK || reader.ReadIndex(index) != PKG_OK) {
        err << "pcgtool: " << Printable(package) << ": " << Shown(reader.LastError()) << '\n';
        return kExitFault;
    }
    // `scripts` and `unpacked` keep pointers into this list, so it must not change until the end.
    const std::vector<FileItem> files = GroupFiles(index, reader.Properties());
    const GeneratedScripts scripts = FindGeneratedScripts(files);
    // Verify has found a main script somewhere, so what fails here is its position. Without a
    // project the package is still unpacked, with its scripts among the files.
    if (project && !scripts.main) {
        err << "pcgtool: " << Printable(package)
            << ": the generated main script is not the package's last file; no project builds this package\n";
        return kExitFault;
    }
    std::vector<Unpacked> unpacked = Plan(files, scripts.entries);
    for (const Unpacked& u : unpacked) {
        // Checked for all files before the first is written. The entry's source field would cut a
        // longer path, and the project would then name a file that does not exist. The length is
        // that of the UTF-16 text, which is what the field holds.
        if (project && platform::FromFsPath(u.place.generic_string()).size() > model::FILELIST{}.Src.kMaxLength) {
            err << "pcgtool: " << Shown(u.item->name) << ": its place below the folder, "
                << Printable(u.place.generic_string()) << ", is too long for a project\n";
            return kExitFault;
        }
    }

    fs::create_directories(folder, error);
    if (error) {
        err << "pcgtool: " << Printable(folderName) << ": cannot create (" << error.message() << ")\n";
        return kExitFault;
    }
    // Ends at the first file that cannot be written, and no project is made then.
    for (const Unpacked& u : unpacked) {
        std::string fault;
        if (!WriteFile(reader, index, *u.item, folder / u.place, fault)) {
            err << "pcgtool: " << Printable(fault) << '\n';
            return kExitFault;
        }
        out << "Write " << Printable(u.place.generic_string()) << "  (" << Shown(u.item->name) << ")\n";
    }
    if (scripts.main)
        out << "The generated install and uninstall scripts are not written: every build makes them again "
               "('pcgtool extract --scripts' writes them)\n";
    if (!project)
        return kExitOk;
    // Comes last because recovering the commands works on the files written above.
    return WriteProject(reader, index, scripts, platform::FromFsPath(platform::ToFsPath(packagePath).filename()),
                        unpacked, folder, folder / UnpackedProjectName(package), out, err);
}

} // namespace packager::inspect
