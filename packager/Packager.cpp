#include "packager/Packager.h"

#include "settings/SettingsStore.h"
#include "packager/ChunkEncodePool.h"
#include "packager/DataAreaWriter.h"
#include "packager/EntryPacker.h"
#include "packager/OutputFile.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

namespace packager {

using model::CProject;
using model::FILELIST;

namespace {

constexpr std::size_t kWrapCopyPiece = 65535;

// Deletes the build's temporary file on every way out of the build.
class CTemporaryFile final {
public:
    explicit CTemporaryFile(std::filesystem::path path) : m_path(std::move(path)) {}
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;
    ~CTemporaryFile()
    {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    std::u16string Path() const { return platform::FromFsPath(m_path); }

private:
    std::filesystem::path m_path;
};

// A folder (host path) and a file name; the folder gets a separator when it
// has none, so "out" and "out/" name the same package.
std::u16string InFolder(std::u16string_view folder, std::u16string_view file)
{
    if (folder.empty())
        return std::u16string(file);
    return platform::WithTrailingSeparator(folder) + std::u16string(file);
}

// The package's File is a bare file name: one that names a folder, or climbs
// into another one, would write the package somewhere else than the check or
// wrap folder.
bool IsBareFileName(std::u16string_view file)
{
    return !file.empty() && file != u"." && file != u".." &&
           file.find_first_of(u"/\\") == std::u16string_view::npos;
}

int Report(const PROGRESSPROC& callback, unsigned code, std::u16string_view text)
{
    return callback ? callback(code, text) : 0;
}

bool AskedToStop(const PROGRESSPROC& callback, unsigned code, std::u16string_view text)
{
    return Report(callback, code, text) == 1;
}

// Counts the reads of 64000 bytes a source takes, the one that meets its end
// included. False when the file cannot be opened or read.
bool CountPieces(std::u16string_view source, std::vector<std::uint8_t>& buffer, std::uint64_t& pieces)
{
    CSafeFile file;
    if (!file.Open(source, "rb"))
        return false;
    pieces = 0;
    for (;;) {
        const std::int64_t got = file.Read(buffer.data(), pcg::PIECE_SIZE);
        if (got < 0)
            return false;
        ++pieces;
        if (got < static_cast<std::int64_t>(pcg::PIECE_SIZE))
            return true;
    }
}

} // namespace

CPackager::CPackager(std::uint8_t scrambleKey) : m_scrambleKey(scrambleKey) {}

void CPackager::SetHeaderProperties(const CProject& project, std::int32_t numpacks)
{
    using namespace pcg;
    CPropRecord& p = m_properties;
    p.Clear();
    p.SetString(KEY_PACKNAME, project.Name, true);
    p.SetUInt(KEY_WRAPVER, project.Wrap);
    p.SetUInt(KEY_BUILDVER, project.Build);
    p.SetInt(KEY_NUMPACKS, numpacks);
    p.SetString(KEY_VERSTR, project.VersionStr, true);
    p.SetString(KEY_COMMENT, project.CommentStr, true);
    p.SetString(KEY_PROCESSOR, project.Processor, true);
    p.SetString(KEY_PLATFORM, project.Platform, true);
    p.SetString(KEY_OSVER, project.Osver, true);
    p.SetString(KEY_OEM, project.Oem, true);
    p.SetUInt(KEY_METHOD, project.Method);
    p.SetString(KEY_VENDORNAME, project.VendorName, true);
    p.SetUInt(KEY_TYPE, project.Type);
    p.SetInt(KEY_PROMPT, project.Prompt ? 1 : 0);
    p.SetString(KEY_PROMPTMSG, project.PromptMsg, true);
    p.SetUInt(KEY_PROMPTTIMEOUT, project.PromptTimeout);
    p.SetUInt(KEY_PROCESSORTYPE, project.ProcessorType);
    p.SetUInt(KEY_PLATFORMTYPE, project.PlatformType);
}

// Every source must be readable, and every chunk name must fit what a reader
// keeps, before anything is written. Counts the chunks "numpacks" promises.
int CPackager::PreScan(const CProject& project, const PROGRESSPROC& callback, std::vector<std::uint8_t>& piece,
                       std::uint64_t& chunkCount)
{
    chunkCount = 0;
    for (const FILELIST& entry : project.Files) {
        std::uint64_t pieces = 0;
        const bool nameFits = pcg::FirstChunkName(entry.DestDir, entry.FileName).size() <= pcg::MAX_NAME_CHARS;
        if (!nameFits || !CountPieces(entry.Src, piece, pieces)) {
            Report(callback, PROGRESS_PRESCAN_FAILED, entry.Src);
            return PKG_E_PRESCAN;
        }
        chunkCount += pieces;
    }
    if (chunkCount > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max() - 2))
        return PKG_E_PRESCAN;
    return PKG_OK;
}

// The generated scripts are the last chunks. One that does not fit a chunk is
// refused rather than cut: a cut script would drop commands.
int CPackager::WriteScripts(const CScriptGenerator& scripts, CProject& project, CDataAreaWriter& writer)
{
    const std::optional<std::string> mainScript = scripts.MainScript();
    const std::optional<std::string> uninstallScript = scripts.UninstallScript();
    if (!mainScript || !uninstallScript)
        return PKG_E_PRESCAN;
    const auto write = [&](const std::string& script, std::u16string_view fileName) {
        project.TotalFileSize += static_cast<std::uint32_t>(script.size());
        return writer.Write(reinterpret_cast<const std::uint8_t*>(script.data()), script.size(),
                            pcg::ScriptChunkName(fileName), pcg::SCRIPT_FLAGS);
    };
    if (const int result = write(*mainScript, CScriptGenerator::kMainScriptName); result != PKG_OK)
        return result;
    if (uninstallScript->empty())
        return PKG_OK;
    return write(*uninstallScript, CScriptGenerator::kUninstallScriptName);
}

// The entries' chunks, then the scripts. The encoding workers live only as
// long as this: stopped and joined on every way out, before the package is
// written.
int CPackager::PackDataArea(CProject& project, CDataAreaWriter& writer, std::uint64_t chunkCount,
                            const PROGRESSPROC& callback)
{
    // One thread means the build thread encodes itself, with no worker at all.
    const unsigned threads = std::min(m_buildThreads, settings::kMaxBuildThreads);
    CChunkEncodePool pool(threads > 1 ? threads : 0, m_prefix.Options, m_scrambleKey);
    CScriptGenerator scripts(m_cabIdentity);
    CEntryPacker entries(project, writer, pool, scripts, m_properties, callback, chunkCount);
    if (const int result = entries.PackAll(); result != PKG_OK)
        return result;
    return WriteScripts(scripts, project, writer);
}

// Prefix, header and then the data area copied from the temporary file.
int CPackager::WritePackage(const CProject& project, const CMemBuf& index, const std::u16string& dataAreaPath,
                            std::vector<std::uint8_t>& piece, const PROGRESSPROC& callback)
{
    COutputFile package;
    if (!IsBareFileName(project.File) || !package.Open(InFolder(project.BuildDir, project.File)))
        return PKG_E_CREATE;
    CMemBuf header;
    if (!pcg::ComposeHeader(m_properties, index.Data(), static_cast<std::size_t>(index.Length()), header))
        return PKG_E_MEMORY;
    CMemBuf start;
    if (const int result = pcg::StoreHeader(header, m_prefix.Options, start, m_prefix); result != PKG_OK)
        return result;
    if (!package.File().Write(start.Data(), static_cast<std::size_t>(start.Length())))
        return PKG_E_WRITE;

    CSafeFile dataArea;
    if (!dataArea.Open(dataAreaPath, "rb"))
        return PKG_E_OPEN;
    for (;;) {
        if (AskedToStop(callback, PROGRESS_COPY, u""))
            return PKG_E_STOPPED;
        const std::int64_t got = dataArea.Read(piece.data(), pcg::PIECE_SIZE);
        if (got < 0)
            return PKG_E_READ;
        if (got == 0)
            break;
        if (!package.File().Write(piece.data(), static_cast<std::size_t>(got)))
            return PKG_E_WRITE;
    }
    dataArea.Close();
    return package.Commit();
}

int CPackager::Build(CProject& project, const PROGRESSPROC& callback)
{
    project.TotalFileSize = 0;
    std::vector<std::uint8_t> piece(pcg::PIECE_SIZE);
    std::uint64_t chunkCount = 0;
    if (const int result = PreScan(project, callback, piece, chunkCount); result != PKG_OK)
        return result;
    if (AskedToStop(callback, PROGRESS_PRESCANNED, u""))
        return PKG_E_STOPPED;
    if (project.Name == project.File)
        return PKG_E_NAME_IS_FILE;

    const auto tempPath = platform::CreateTempFile(platform::TempDirectory(), "tmp");
    if (!tempPath)
        return PKG_E_TEMP;
    const CTemporaryFile temporary(*tempPath); // declared before the stream: closed first, then deleted
    CSafeFile dataArea;
    if (!dataArea.Open(temporary.Path(), "wb"))
        return PKG_E_TEMP;

    m_prefix = pcg::PREFIX{};
    m_prefix.Options = project.Options & (pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE);
    ++project.Build;
    SetHeaderProperties(project, static_cast<std::int32_t>(chunkCount + 2));

    CDataAreaWriter writer(dataArea, m_prefix.Options, m_scrambleKey);
    if (const int result = PackDataArea(project, writer, chunkCount, callback); result != PKG_OK)
        return result;
    if (!dataArea.Close())
        return PKG_E_WRITE;
    return WritePackage(project, writer.Index(), temporary.Path(), piece, callback);
}

int CPackager::Wrap(CProject& project, const PROGRESSPROC& callback)
{
    const std::u16string sourcePath = InFolder(project.BuildDir, project.File);
    const std::u16string targetPath = InFolder(project.WrapDir, project.File);

    CSafeFile source;
    if (!IsBareFileName(project.File) || !source.Open(sourcePath, "rb"))
        return PKG_E_OPEN;
    pcg::PREFIX built;
    CMemBuf oldHeader;
    CPropRecord oldProperties(u'"');
    if (const int result = pcg::ReadHeader(source, built, oldHeader, oldProperties); result != PKG_OK)
        return result;
    // Everything after the property text is the chunk index, kept byte for
    // byte: chunk offsets count from the data area, not from the file's start.
    const std::uint8_t* index = oldHeader.ReadPointer();
    const auto indexSize = static_cast<std::size_t>(oldHeader.Remaining());

    ++project.Wrap;
    project.Build = 0;
    // The properties come from the build that ran on this packager; a packager
    // that did not build takes them from the package itself.
    if (m_properties.Count() == 0)
        m_properties = oldProperties;
    m_properties.SetUInt(pcg::KEY_WRAPVER, project.Wrap);
    m_properties.SetUInt(pcg::KEY_BUILDVER, 0);
    m_properties.SetString(pcg::KEY_VERSTR, project.VersionStr, true);
    m_properties.SetString(pcg::KEY_COMMENT, project.CommentStr, true);
    m_properties.SetUInt(pcg::KEY_FILESIZE, project.TotalFileSize);
    m_properties.SetUInt(pcg::KEY_EXTRASIZE, project.ExtraSize);
    CMemBuf header;
    if (!pcg::ComposeHeader(m_properties, index, indexSize, header))
        return PKG_E_MEMORY;
    Report(callback, PROGRESS_WRAP_HEADER, u"");

    COutputFile target;
    if (!target.Open(targetPath))
        return PKG_E_CREATE;
    CMemBuf start;
    pcg::PREFIX wrapped;
    if (const int result = pcg::StoreHeader(header, built.Options, start, wrapped); result != PKG_OK)
        return result;
    if (!target.File().Write(start.Data(), static_cast<std::size_t>(start.Length())))
        return PKG_E_WRITE;

    if (built.DataStart() > std::numeric_limits<std::uint32_t>::max() ||
        !source.Seek(static_cast<std::uint32_t>(built.DataStart()), CSafeFile::SEEK_FROM_START))
        return PKG_E_READ;
    std::vector<std::uint8_t> piece(kWrapCopyPiece);
    for (;;) {
        Report(callback, PROGRESS_WRAP_COPY, u"");
        const std::int64_t got = source.Read(piece.data(), piece.size());
        if (got < 0)
            return PKG_E_READ;
        if (got > 0 && !target.File().Write(piece.data(), static_cast<std::size_t>(got)))
            return PKG_E_WRITE;
        if (got < static_cast<std::int64_t>(piece.size()))
            break;
    }
    source.Close();
    const std::int64_t packageSize = target.File().Tell();
    if (const int result = target.Commit(); result != PKG_OK)
        return result;
    project.TotalPackageSize = static_cast<std::uint32_t>(packageSize);
    m_prefix = wrapped;
    Report(callback, PROGRESS_WRAP_CLOSED, u"");

    // With the same folder for both, the check copy is the finished package now.
    std::error_code ec;
    const auto sourceFs = platform::ToFsPath(sourcePath);
    if (!std::filesystem::equivalent(sourceFs, platform::ToFsPath(targetPath), ec))
        std::filesystem::remove(sourceFs, ec);
    Report(callback, PROGRESS_WRAP_DONE, targetPath);
    return PKG_OK;
}

} // namespace packager
