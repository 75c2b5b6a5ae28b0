#include "packager/build/Packager.h"

#include "model/ProjectFile.h"
#include "packager/build/ChunkEncodePool.h"
#include "packager/build/DataAreaWriter.h"
#include "packager/build/EntryChecks.h"
#include "packager/build/EntryPacker.h"
#include "packager/build/OutputFile.h"
#include "packager/cache/ChunkCache.h"
#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include "platform/FileTransfer.h"
#include "platform/SignalCleanup.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "settings/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace packager {

using model::CProject;
using model::FILELIST;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWrapCopyPiece = 65535;
// The data area goes into the package in ranges of this many bytes, each
// copied once its pieces are reported: a few large copies instead of one
// system call per piece. One thread copies: threads writing one file take
// turns on its lock (ext4), which costs processor time and gains nothing.
constexpr std::uint64_t kCopyRange = std::uint64_t{16} << 20;

// Copies `size` bytes of `source` from `start` onto the end of `target`,
// calling `nextPiece` before each piece of `pieceSize` bytes (once for an
// empty data area); false from it stops the copy (PKG_E_STOPPED).
int CopyDataArea(CSafeFile& target, const CSafeFile& source, std::uint64_t start, std::uint64_t size,
                 std::uint64_t pieceSize, const std::function<bool()>& nextPiece)
{
    const std::uint64_t pieces = std::max<std::uint64_t>(1, (size + pieceSize - 1) / pieceSize);
    std::uint64_t copied = 0;
    std::uint64_t reported = 0;
    for (std::uint64_t piece = 0; piece < pieces; ++piece) {
        if (!nextPiece())
            return PKG_E_STOPPED;
        reported += std::min<std::uint64_t>(pieceSize, size - reported);
        if (reported == copied || (reported - copied < kCopyRange && piece + 1 < pieces))
            continue;
        switch (target.CopyFrom(source, start + copied, reported - copied)) {
        case platform::CopyResult::COPY_READ_FAILED: return PKG_E_READ;
        case platform::CopyResult::COPY_WRITE_FAILED: return PKG_E_WRITE;
        case platform::CopyResult::COPY_OK: break;
        }
        copied = reported;
    }
    return PKG_OK;
}
// Stream buffer of the temporary data area: fewer, larger writes.
constexpr std::size_t kDataAreaBuffer = 256 * 1024;

// The build's temporary data area, in the user's temporary folder. It has no
// name from the start (or loses it the moment it is open), so it goes with
// its last descriptor: a build that is killed outright leaves nothing behind.
class CTemporaryFile final {
public:
    CTemporaryFile() = default;
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;

    bool Create()
    {
        const fs::path folder = platform::TempDirectory();
        int fd = -1;
#ifdef O_TMPFILE
        fd = platform::OpenRetrying(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
        if (fd < 0) {
            // A file system without unnamed files: name one and unlink it.
            const auto created = platform::CreateUniqueFile(folder / "tmp", "", true, 0600);
            if (!created) {
                m_failure = platform::FileFailure{folder, errno};
                return false;
            }
            fd = created->first;
            std::error_code ec;
            fs::remove(created->second, ec);
        }
        if (!m_file.Adopt(fd, platform::FromFsPath(folder / "tmp"), "w+b"))
            return false;
        m_file.SetBufferSize(kDataAreaBuffer);
        return true;
    }
    CSafeFile& File()
    {
        return m_file;
    }
    std::optional<platform::FileFailure> Failure() const
    {
        return m_failure ? m_failure : m_file.Failure();
    }

private:
    CSafeFile m_file;
    std::optional<platform::FileFailure> m_failure;
};

// A folder (host path) and a file name; the folder gets a separator when it
// has none, so "out" and "out/" name the same package.
std::u16string InFolder(std::u16string_view folder, std::u16string_view file)
{
    if (folder.empty())
        return std::u16string(file);
    return platform::WithTrailingSeparator(folder) + std::u16string(file);
}

int Report(const PROGRESSPROC& callback, unsigned code, std::u16string_view text)
{
    return callback ? callback(code, text) : 0;
}

bool AskedToStop(const PROGRESSPROC& callback, unsigned code, std::u16string_view text)
{
    return Report(callback, code, text) == 1;
}

// The size of a source, which must be a regular file that can be read. One
// status call: a file whose permissions let everybody read it is taken as
// readable (the common case); any other is opened once to make sure. A pipe
// is never opened, so it cannot hold the build up. On failure `failure` says
// why: the system's error, and what the source is when it is no file.
bool SourceSize(std::u16string_view source, std::uint64_t& size, struct stat& status, PackagerError& failure)
{
    const fs::path path = platform::ToFsPath(source);
    failure.path = std::u16string(source);
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        settings::LogError("SF::Open: Error (%d) opening file \"%s\"", error, path.string().c_str());
        failure.systemError = error;
        failure.detail = NotAFileReasonAt(source);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        settings::LogError("SF::Read: Error (%d) reading file \"%s\"", error, path.string().c_str());
        failure.systemError = error;
        failure.detail = NotAFileReason(static_cast<int>(status.st_mode));
        return false;
    }
    if ((status.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) != (S_IRUSR | S_IRGRP | S_IROTH)) {
        const int fd = platform::OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            const int error = errno;
            settings::LogError("SF::Open: Error (%d) opening file \"%s\"", error, path.string().c_str());
            failure.systemError = error;
            return false;
        }
        ::close(fd);
    }
    size = static_cast<std::uint64_t>(status.st_size);
    failure.path.clear();
    return true;
}

void FillHeaderProperties(CPropRecord& p, const CProject& project, std::uint32_t buildver, std::int32_t numpacks)
{
    using namespace pcg;
    p.Clear();
    p.SetString(KEY_PACKNAME, project.Name, true);
    p.SetUInt(KEY_WRAPVER, project.Wrap);
    p.SetUInt(KEY_BUILDVER, buildver);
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

// The most bytes the header's "filesize" (and the project's TotalFileSize)
// can count: the package's files, its scripts included.
constexpr std::uint64_t kMaxFileBytes = std::numeric_limits<std::uint32_t>::max();

std::u16string SourcesTooLarge(std::uint64_t bytes)
{
    return res::FormatString(res::IDS_SOURCES_TOO_LARGE, static_cast<unsigned long long>(bytes),
                             static_cast<unsigned long long>(kMaxFileBytes));
}

} // namespace

CPackager::CPackager(std::uint8_t scrambleKey) : m_scrambleKey(scrambleKey) {}

// The package a new one replaced is closed after the build: freeing a large
// file's blocks takes the file system a while that the build need not wait.
void CPackager::CloseReplacedLater(COutputFile& package)
{
    if (const int fd = package.TakeReplaced(); fd >= 0)
        m_afterBuild.Run([fd] { ::close(fd); });
}

// Every source must be a readable file, and every entry must name a file on
// the device that fits what a reader keeps, before anything is written.
// Counts the pieces "numpacks" promises from the sizes: a source of S bytes
// is read in S / 64000 + 1 reads, the one that meets its end included.
int CPackager::PreScan(const CProject& project, const PROGRESSPROC& callback, std::vector<std::uint64_t>& pieces,
                       std::vector<SOURCEIDENTITY>* identities)
{
    pieces.clear();
    pieces.reserve(project.Files.size());
    const std::vector<SOURCESTATUS> statuses = StatSources(project);
    if (m_sourcesCheck && !m_sourcesCheck(statuses))
        return PKG_E_STOPPED;
    std::uint64_t total = 0;
    std::uint64_t sourceBytes = 0;
    int number = 0;
    CDevicePaths devicePaths;
    for (const FILELIST& entry : project.Files) {
        const SOURCESTATUS& known = statuses[static_cast<std::size_t>(number)];
        ++number;
        if (auto refusal = RefuseDevicePath(entry, number, devicePaths)) {
            // The error names the entry before the report, so that whoever is
            // told can tell a refusal of the entry from a source that failed.
            const bool reported =
                refusal->fault == DevicePathFault::Quote || refusal->fault == DevicePathFault::TooLong;
            Refuse(number - 1, std::move(refusal->text));
            if (reported)
                Report(callback, PROGRESS_PRESCAN_FAILED, entry.Src);
            return PKG_E_PRESCAN;
        }
        // A source that looked unusable is looked at again, in order, to be
        // reported and logged as such.
        SOURCEIDENTITY identity = known.identity;
        struct stat status {};
        if (!known.usable) {
            PackagerError failure;
            if (!SourceSize(Resolved(entry.Src), identity.size, status, failure)) {
                // Kept before the report, so that whoever is told can say why.
                failure.code = PKG_E_PRESCAN;
                failure.entry = number - 1;
                m_error = std::move(failure);
                Report(callback, PROGRESS_PRESCAN_FAILED, entry.Src);
                return PKG_E_PRESCAN;
            }
            identity = SOURCEIDENTITY::Of(status);
        }
        const std::uint64_t size = identity.size;
        if (identities)
            identities->push_back(identity);
        pieces.push_back(pcg::PiecesFor(size));
        total += pieces.back();
        sourceBytes += size;
    }
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max() - 2))
        return PKG_E_PRESCAN;
    if (sourceBytes > kMaxFileBytes) {
        m_error.detail = SourcesTooLarge(sourceBytes);
        return PKG_E_PRESCAN;
    }
    if (m_progress)
        m_progress->Begin(sourceBytes);
    return PKG_OK;
}

// The status of each entry's source, looked up on two threads for a project of
// many files: those lookups are most of its pre-scan. Usable is a regular file
// that everybody may read (what SourceSize takes without opening it).
std::vector<SOURCESTATUS> CPackager::StatSources(const CProject& project) const
{
    std::vector<SOURCESTATUS> statuses(project.Files.size());
    const auto lookUp = [this, &statuses](CProject::EntryList::const_iterator entry, std::size_t begin,
                                          std::size_t end) {
        for (std::size_t i = begin; i < end; ++i, ++entry) {
            struct stat status {};
            const fs::path path = platform::ToFsPath(Resolved(entry->Src));
            if (::stat(path.c_str(), &status) != 0)
                continue;
            statuses[i].found = true;
            statuses[i].identity = SOURCEIDENTITY::Of(status);
            statuses[i].usable = IsUsableSourceMode(status.st_mode);
        }
    };
    constexpr std::size_t kWorthAThread = 256;
    const std::size_t half = statuses.size() / 2;
    std::thread other;
    if (statuses.size() >= kWorthAThread) {
        try {
            other = std::thread(lookUp, std::next(project.Files.begin(), static_cast<std::ptrdiff_t>(half)), half,
                                statuses.size());
        } catch (const std::system_error&) {
            // No thread to spare: one does it all.
        }
    }
    lookUp(project.Files.begin(), 0, other.joinable() ? half : statuses.size());
    if (other.joinable())
        other.join();
    return statuses;
}

std::u16string CPackager::Resolved(std::u16string_view path) const
{
    return platform::ResolveAgainst(m_projectFolder, path);
}

int CPackager::Refuse(int entry, std::u16string sentence)
{
    m_error.entry = entry;
    m_error.detail = std::move(sentence);
    return PKG_E_PRESCAN;
}

int CPackager::Failed(int code, const std::optional<platform::FileFailure>& failure)
{
    m_error.NoteFile(failure);
    return code;
}

int CPackager::RefuseHeader(std::uint64_t headerLength, int code)
{
    m_error.detail = res::FormatString(res::IDS_HEADER_TOO_LARGE, static_cast<unsigned long long>(headerLength),
                                       static_cast<unsigned long long>(pcg::MAX_HEADER_LENGTH));
    return code;
}

// A reader refuses a header above 10 MiB, so a package with a larger one could
// never be read or wrapped. The header's length is known before any chunk is
// written: the property text (its "File%d-Time" values at their longest) and
// an index entry per piece counted, and room for what the wrap adds.
int CPackager::CheckHeaderFits(const CProject& project, const std::vector<std::uint64_t>& pieces, HeaderBounds& bounds)
{
    std::uint64_t textChars = m_properties.Text().size();
    std::size_t properties = static_cast<std::size_t>(m_properties.Count()) + 2; // and the wrap's two
    std::uint64_t index = 0;
    int position = 0;
    auto count = pieces.begin();
    for (const FILELIST& entry : project.Files) {
        const std::uint64_t entryPieces = *count++;
        index += pcg::IndexEntryBytes(pcg::FirstChunkName(entry.DestDir, entry.FileName).size(), true);
        index += (entryPieces - 1) * pcg::IndexEntryBytes(model::NO_DEST.size(), false);
        if ((entry.Flags & model::FL_REPLACE_IF_OLDER) != 0) {
            textChars += 1 + pcg::FileTimeKey(position).size() + 1 + 20; // ";File<n>-Time=" and an int64
            ++properties;
        }
        ++position;
    }
    index += pcg::IndexEntryBytes(pcg::ScriptChunkName(pcg::MAIN_SCRIPT).size(), true);
    index += pcg::IndexEntryBytes(pcg::ScriptChunkName(pcg::UNINSTALL_SCRIPT).size(), true);
    // The wrap appends "filesize" and "extrasize"; "wrapver" may gain a digit.
    textChars += (1 + pcg::KEY_FILESIZE.size() + 1 + 10) + (1 + pcg::KEY_EXTRASIZE.size() + 1 + 10) + 1;
    bounds = HeaderBounds{index, textChars, properties};
    const std::uint64_t header = pcg::WideStringBytes(textChars) + index;
    if (header > pcg::MAX_HEADER_LENGTH)
        return RefuseHeader(header, PKG_E_PRESCAN);
    return PKG_OK;
}

// The generated scripts are the last chunks. One that does not fit a chunk is
// refused rather than cut: a cut script would drop commands.
int CPackager::WriteScripts(const CScriptGenerator& scripts, CProject& project, CDataAreaWriter& writer)
{
    const std::optional<std::string> mainScript = scripts.MainScript();
    const std::optional<std::string> uninstallScript = scripts.UninstallScript();
    const auto refuse = [this, &scripts](std::u16string_view name, const std::u16string& text) {
        const std::uint64_t bytes = platform::ToAnsi(text).size() + 1;
        if (!scripts.Fault().empty()) {
            m_error.detail = scripts.Fault();
            m_error.entry = scripts.FaultEntry();
        } else if (bytes > CScriptGenerator::kMaxGeneratedScriptBytes)
            m_error.detail =
                res::FormatString(res::IDS_BUILD_SCRIPT_TOO_LARGE, name, static_cast<unsigned long long>(bytes),
                                  static_cast<unsigned long long>(CScriptGenerator::kMaxGeneratedScriptBytes));
        return PKG_E_PRESCAN;
    };
    if (!mainScript)
        return refuse(CScriptGenerator::kMainScriptName, scripts.MainText());
    if (!uninstallScript)
        return refuse(CScriptGenerator::kUninstallScriptName, scripts.UninstallText());
    if (const std::uint64_t bytes = std::uint64_t{project.TotalFileSize} + mainScript->size() + uninstallScript->size();
        bytes > kMaxFileBytes) {
        m_error.detail = SourcesTooLarge(bytes);
        return PKG_E_PRESCAN;
    }
    m_packedMainScript = *mainScript;
    m_packedUninstallScript = *uninstallScript;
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
int CPackager::PackDataArea(CProject& project, CDataAreaWriter& writer, CChunkCache& cache, CRecordedEntries* recorded,
                            BUILDRECORD* packed, std::uint64_t chunkCount, const PROGRESSPROC& callback)
{
    CScriptGenerator scripts = MakeScriptGenerator();
    if (const int result = PackEntries(project, writer, cache, recorded, packed, scripts, chunkCount, callback);
        result != PKG_OK)
        return result;
    return WriteScripts(scripts, project, writer);
}

int CPackager::PackEntries(CProject& project, CDataAreaWriter& writer, CChunkCache& cache, CRecordedEntries* recorded,
                           BUILDRECORD* packed, CScriptGenerator& scripts, std::uint64_t chunkCount,
                           const PROGRESSPROC& callback)
{
    int result = PKG_OK;
    {
        // One thread means the build thread encodes itself, with no worker at all.
        const unsigned threads = std::min(m_buildThreads, MAX_BUILD_THREADS);
        CChunkEncodePool pool(threads > 1 ? threads : 0, m_prefix.Options, m_scrambleKey, m_compressor,
                              cache.Enabled() ? &cache : nullptr);
        CEntryPacker entries(project, writer, pool, scripts, m_properties, callback, chunkCount);
        entries.SetSourceFolder(m_projectFolder);
        entries.SetProgress(m_progress);
        entries.SetRecorded(recorded);
        entries.SetPacked(packed);
        result = entries.PackAll();
        if (result != PKG_OK && entries.Failure().code == result)
            m_error = entries.Failure(); // a source failed: which, and why
    }
    m_cacheHits = cache.Hits();
    return result;
}

// Prefix and header, then the data area from the temporary file, reported in
// pieces of 64000 bytes: the copy ends with the piece that reaches the end.
int CPackager::WritePackage(const CProject& project, std::span<const std::uint8_t> index, CSafeFile& dataArea,
                            std::uint64_t dataSize, const PROGRESSPROC& callback)
{
    const std::size_t indexSize = index.size();
    if (const std::uint64_t length = pcg::ComposedHeaderLength(m_properties, indexSize);
        length > pcg::MAX_HEADER_LENGTH)
        return RefuseHeader(length, PKG_E_PRESCAN);
    CMemBuf start;
    if (const int result =
            pcg::StoreComposedHeader(m_properties, index.data(), indexSize, m_prefix.Options, start, m_prefix);
        result != PKG_OK)
        return result;
    if (m_prefix.StoredHeaderLength > pcg::MAX_HEADER_LENGTH)
        return RefuseHeader(m_prefix.StoredHeaderLength, PKG_E_PRESCAN);
    if (!dataArea.Flush())
        return Failed(PKG_E_WRITE, dataArea.Failure());

    COutputFile package;
    if (!model::IsBareFileName(project.File) || !package.Open(Resolved(InFolder(project.BuildDir, project.File))))
        return Failed(PKG_E_CREATE, package.Failure());
    if (!package.File().Write(start.Data(), static_cast<std::size_t>(start.Length())))
        return Failed(PKG_E_WRITE, package.Failure());
    if (const int result = CopyDataArea(package.File(), dataArea, 0, dataSize, pcg::PIECE_SIZE,
                                        [&callback] { return !AskedToStop(callback, PROGRESS_COPY, u""); });
        result != PKG_OK)
        return Failed(result, result == PKG_E_READ ? dataArea.Failure() : package.Failure());
    const int committed = package.Commit();
    CloseReplacedLater(package);
    return Failed(committed, package.Failure());
}

// Build then Wrap, with the package written once: the finished package takes
// the data area straight from the temporary file, behind the one header it
// needs, the wrapped one. The check package is never written, yet its name is
// claimed and let go again, so a check folder that cannot take it fails the
// build as it always did; the reports are those of the two steps in turn.
int CPackager::WrapDataArea(CProject& project, std::span<const std::uint8_t> index, CSafeFile& dataArea,
                            std::uint64_t dataSize, const PROGRESSPROC& callback)
{
    const std::size_t indexSize = index.size();
    if (const std::uint64_t length = pcg::ComposedHeaderLength(m_properties, indexSize);
        length > pcg::MAX_HEADER_LENGTH)
        return RefuseHeader(length, PKG_E_PRESCAN);
    if (!dataArea.Flush())
        return Failed(PKG_E_WRITE, dataArea.Failure());
    if (COutputFile check;
        !model::IsBareFileName(project.File) || !check.Open(Resolved(InFolder(project.BuildDir, project.File))))
        return Failed(PKG_E_CREATE, check.Failure());
    const std::uint64_t pieces = std::max<std::uint64_t>(1, (dataSize + pcg::PIECE_SIZE - 1) / pcg::PIECE_SIZE);
    for (std::uint64_t piece = 0; piece < pieces; ++piece) {
        if (AskedToStop(callback, PROGRESS_COPY, u""))
            return PKG_E_STOPPED;
    }
    const std::int32_t builtWrap = project.Wrap;
    const std::int32_t builtBuild = project.Build;
    const int result = FinishWrap(project, index, m_prefix.Options, dataArea, 0, dataSize, callback);
    if (result == PKG_OK)
        return PKG_OK;
    // A wrap that fails keeps the built package in the check folder, as Build
    // then Wrap do: it is written now, with the header Build gives it. What
    // this write says is not the build's outcome: the wrap's failure is.
    const std::int32_t wrappedWrap = project.Wrap;
    const std::int32_t wrappedBuild = project.Build;
    project.Wrap = builtWrap;
    project.Build = builtBuild;
    RestoreBuiltProperties(project);
    const PackagerError wrapFailure = m_error;
    WritePackage(project, index, dataArea, dataSize, nullptr);
    m_error = wrapFailure;
    project.Wrap = wrappedWrap;
    project.Build = wrappedBuild;
    return result;
}

// The properties Build wrote, from those the wrap made of them: the wrap set
// some of Build's own keys again (each set moves its key to the end) and
// added two. Build's keys come first, in their order; the file times follow.
void CPackager::RestoreBuiltProperties(const CProject& project)
{
    const CPropRecord wrapped = std::move(m_properties);
    std::int32_t numpacks = 0;
    wrapped.GetInt(pcg::KEY_NUMPACKS, numpacks);
    m_properties = CPropRecord();
    FillHeaderProperties(m_properties, project, static_cast<std::uint32_t>(project.Build), numpacks);
    std::u16string key;
    std::u16string value;
    for (int i = 0; i < wrapped.Count(); ++i) {
        wrapped.GetEntry(i, key, value);
        if (m_properties.Find(key) < 0 && key != pcg::KEY_FILESIZE && key != pcg::KEY_EXTRASIZE)
            m_properties.SetString(key, value, wrapped.IsQuoted(i));
    }
}

int CPackager::Build(CProject& project, const PROGRESSPROC& callback)
{
    return BuildPackage(project, callback, false);
}

int CPackager::BuildAndWrap(CProject& project, const PROGRESSPROC& callback)
{
    return BuildPackage(project, callback, true);
}

int CPackager::BuildPackage(CProject& project, const PROGRESSPROC& callback, bool wrap)
{
    m_error = PackagerError{};
    const int result = PackAndWrite(project, callback, wrap);
    m_error.code = result;
    return result;
}

int CPackager::PackAndWrite(CProject& project, const PROGRESSPROC& callback, bool wrap)
{
    m_chunkCount = 0;
    m_cacheHits = 0;
    m_reusedDataArea = false;
    m_reusedEntries = 0;
    std::vector<std::uint8_t>().swap(m_builtIndex);
    // A file-size limit must fail a write (EFBIG), not kill the process, and
    // temporary files must go when the process is told to end.
    platform::PrepareSignalCleanup();
    // Taken before any source is looked at: what changes after it is never
    // taken for unchanged by a later build.
    const std::int64_t started = platform::WallClockNs();
    project.TotalFileSize = 0;
    const bool compressed = (project.Options & pcg::OPT_COMPRESS) != 0;
    const std::uint64_t cacheLimit = compressed ? m_cacheLimit : 0;
    std::vector<SOURCEIDENTITY> identities;
    std::vector<std::uint64_t> pieces;
    if (const int result = PreScan(project, callback, pieces, cacheLimit != 0 ? &identities : nullptr);
        result != PKG_OK)
        return result;
    // Only now: a build the pre-scan refuses makes not even the cache's folder.
    // Shared with the trim that may still run once the build has returned.
    const auto sharedCache = std::make_shared<CChunkCache>(m_cacheFolder, cacheLimit, m_compressor);
    CChunkCache& cache = *sharedCache;
    const std::uint64_t chunkCount = std::accumulate(pieces.begin(), pieces.end(), std::uint64_t{0});
    if (AskedToStop(callback, PROGRESS_PRESCANNED, u""))
        return PKG_E_STOPPED;
    if (project.Name == project.File)
        return PKG_E_NAME_IS_FILE;

    m_prefix = pcg::PREFIX{};
    m_prefix.Options = project.Options & (pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE);
    FillHeaderProperties(m_properties, project, project.Build + 1, static_cast<std::int32_t>(chunkCount + 2));
    HeaderBounds bounds;
    if (const int result = CheckHeaderFits(project, pieces, bounds); result != PKG_OK)
        return result;
    // The file times and what the wrap adds, room made at once (as for the index below).
    m_properties.Reserve(static_cast<std::size_t>(bounds.textChars), bounds.properties);

    const CHUNKKEY recordKey = cache.Enabled() ? cache.KeyOfRecord(RecordDescription(project)) : CHUNKKEY{};
    BUILDRECORD record;
    CSafeFile recorded;
    std::optional<CRecordedEntries> reusable;
    if (UseRecord(project, cache, recordKey, identities, record, recorded, reusable) == RecordUse::WHOLE) {
        ++project.Build;
        if (const int result = ReplayDataArea(project, record, callback); result != PKG_OK)
            return result;
        return FinishPackage(project, record.index, recorded, record.dataSize, callback, wrap);
    }

    CTemporaryFile temporary;
    if (!temporary.Create())
        return Failed(PKG_E_TEMP, temporary.Failure());
    ++project.Build;

    CDataAreaWriter writer(temporary.File(), m_prefix.Options, m_scrambleKey, m_compressor);
    // Room for the whole index at once: growing it in steps would hold the old
    // and the new block at once, and leave up to half of the last one unused.
    if (!writer.ReserveIndex(bounds.indexBytes))
        return PKG_E_MEMORY;
    if (cache.Enabled())
        writer.KeepChecksum();
    // The cache is trimmed once this build is done with it, whatever the
    // outcome: the chunks it gained are sound either way. Counting and
    // sorting every file of a full cache takes time the package does not
    // wait for: it is done after the build, on a thread of its own.
    const struct TrimAtEnd {
        CAfterBuild& after;
        std::shared_ptr<CChunkCache> cache;
        unsigned threads;
        ~TrimAtEnd()
        {
            std::function<void()> job;
            try {
                job = [cache = cache, threads = threads] { cache->Finish(threads); };
            } catch (const std::bad_alloc&) {
                cache->Finish(1); // no memory for the job: trimmed here
                return;
            }
            after.Run(std::move(job));
        }
    } trim{m_afterBuild, sharedCache, std::max(1u, std::min(m_buildThreads, MAX_BUILD_THREADS))};
    // What each source gave as it was read, for the record this build keeps.
    BUILDRECORD packed;
    if (const int result = PackDataArea(project, writer, cache, reusable ? &*reusable : nullptr,
                                        cache.Enabled() ? &packed : nullptr, chunkCount, callback);
        result != PKG_OK)
        return Failed(result, temporary.File().Failure());
    m_chunkCount = writer.ChunkCount();
    const std::span index(writer.Index().Data(), static_cast<std::size_t>(writer.Index().Length()));
    if (const int result = FinishPackage(project, index, temporary.File(), writer.DataSize(), callback, wrap);
        result != PKG_OK)
        return result;
    if (cache.Enabled() && writer.Checksum()) {
        // A rebuild pays for a copy of the data area when its file cannot
        // simply be named in the cache; a first build does not.
        cache.StoreRecord(recordKey, temporary.File().Descriptor(),
                          RecordOf(project, started, std::move(identities), std::move(packed), writer),
                          m_cacheHits > 0 || reusable.has_value());
    }
    return PKG_OK;
}

// The last build's record, when there is a sound one that adds up: its whole
// data area again when no source changed (and the scripts are the same), else
// the chunks of the entries whose sources did not change (`reusable`).
CPackager::RecordUse CPackager::UseRecord(const CProject& project, CChunkCache& cache, const CHUNKKEY& key,
                                          const std::vector<SOURCEIDENTITY>& identities, BUILDRECORD& record,
                                          CSafeFile& recorded, std::optional<CRecordedEntries>& reusable)
{
    const int fd = cache.Enabled() ? cache.OpenRecord(key, record) : -1;
    if (fd < 0 || !recorded.Adopt(fd, platform::FromFsPath(cache.RecordFileOf(key)), "rb"))
        return RecordUse::NONE;
    reusable.emplace(record, fd, project);
    if (!reusable->AddsUp()) {
        reusable.reset();
        return RecordUse::NONE;
    }
    std::vector<bool> reuse = ReusableSources(project, record, identities);
    const bool dataSound = m_trustFileStatus ? std::find(reuse.begin(), reuse.end(), true) != reuse.end() &&
                                                   CChunkCache::RecordDataSound(fd, record)
                                             : KeepSameContents(project, *reusable, reuse, fd, record);
    const auto reused = static_cast<std::size_t>(std::count(reuse.begin(), reuse.end(), true));
    if (reused == 0 || !dataSound) {
        reusable.reset();
        return RecordUse::NONE;
    }
    if (reused == reuse.size() && ScriptsAsRecorded(project, record)) {
        reusable.reset();
        return RecordUse::WHOLE;
    }
    m_reusedEntries = reused;
    reusable->Reuse(std::move(reuse));
    return RecordUse::SOME_ENTRIES;
}

// Of the sources `reuse` takes from the record, keeps only those whose bytes
// are still those recorded: each is read and its pieces hashed, on the build's
// threads when it has several. The record's own data area is checked among
// them (its checksum, as RecordDataSound); true when it is sound, false also
// when no source is left to take from it.
bool CPackager::KeepSameContents(const CProject& project, const CRecordedEntries& recorded, std::vector<bool>& reuse,
                                 int dataArea, const BUILDRECORD& record) const
{
    std::vector<std::size_t> positions;
    std::vector<fs::path> paths;
    std::size_t position = 0;
    for (const FILELIST& entry : project.Files) {
        if (reuse[position]) {
            positions.push_back(position);
            paths.push_back(platform::ToFsPath(Resolved(entry.Src)));
        }
        ++position;
    }
    if (positions.empty())
        return false;
    // The work, largest first, so that no thread is left with a large source
    // while the others have ended: item `positions.size()` is the data area.
    const std::size_t dataItem = positions.size();
    const auto bytesOf = [&](std::size_t item) {
        return item == dataItem ? record.dataSize : recorded.BytesOf(positions[item]);
    };
    std::vector<std::size_t> order(positions.size() + 1);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return bytesOf(a) > bytesOf(b); });
    // One flag per item, written by one thread each (a vector<bool> shares bytes).
    std::vector<std::uint8_t> same(order.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto check = [&] {
        std::vector<std::uint8_t> buffer;
        for (std::size_t at = next++; at < order.size(); at = next++) {
            const std::size_t i = order[at];
            same[i] = i == dataItem ? CChunkCache::RecordDataSound(dataArea, record)
                                    : ContentAsRecorded(paths[i], recorded.BytesOf(positions[i]),
                                                        recorded.PiecesOf(positions[i]), buffer);
        }
    };
    // A thread per so many bytes to read: the sources are mostly small files,
    // and threads that open and close files at once take turns on the
    // process's table of descriptors, spending processor time and gaining none.
    constexpr std::uint64_t kCheckBytesPerThread = std::uint64_t{8} << 20;
    std::uint64_t bytes = 0;
    for (std::size_t item = 0; item < order.size(); ++item)
        bytes += bytesOf(item);
    const auto byBytes = static_cast<unsigned>(std::min<std::uint64_t>(bytes / kCheckBytesPerThread + 1, 1u << 16));
    const unsigned threads = std::max(1u, std::min({m_buildThreads, MAX_BUILD_THREADS, byBytes}));
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads && i < order.size(); ++i) {
        try {
            helpers.emplace_back(check);
        } catch (const std::system_error&) {
            break; // no thread to spare: those started do the rest
        }
    }
    check();
    for (std::thread& helper : helpers)
        helper.join();
    for (std::size_t i = 0; i < positions.size(); ++i)
        reuse[positions[i]] = same[i] != 0;
    return same[dataItem] != 0;
}

int CPackager::FinishPackage(CProject& project, std::span<const std::uint8_t> index, CSafeFile& dataArea,
                             std::uint64_t dataSize, const PROGRESSPROC& callback, bool wrap)
{
    if (wrap)
        return WrapDataArea(project, index, dataArea, dataSize, callback);
    if (const int result = WritePackage(project, index, dataArea, dataSize, callback); result != PKG_OK)
        return result;
    KeepBuiltIndex(project, index);
    return PKG_OK;
}

// Everything the data area is made of but the sources' bytes: the entries as
// they resolve, the options and the scramble key (the encoder is in the
// cache's own key).
std::u16string CPackager::RecordDescription(const CProject& project) const
{
    std::u16string description;
    const auto add = [&description](std::u16string_view text) {
        description.append(text);
        description.push_back(u'\0');
    };
    add(platform::ToU16Unsigned(m_prefix.Options));
    add(platform::ToU16Unsigned(m_scrambleKey));
    for (const FILELIST& entry : project.Files) {
        add(platform::ToU16Unsigned(entry.Type));
        add(Resolved(entry.Src));
        add(entry.DestDir.view());
        add(entry.FileName.view());
        add(entry.Params.view());
        add(entry.Uninst.view());
        add(platform::ToU16Unsigned(entry.Flags));
    }
    return description;
}

CScriptGenerator CPackager::MakeScriptGenerator() const
{
    return CScriptGenerator([this](const FILELIST& entry) {
        FILELIST resolved = entry;
        resolved.Src = Resolved(entry.Src);
        return m_cabIdentity ? m_cabIdentity(resolved) : std::nullopt;
    });
}

// For each entry, whether the record's chunks stand for its source: the same
// file, unchanged and trusted, on a file system whose status can be trusted.
std::vector<bool> CPackager::ReusableSources(const CProject& project, const BUILDRECORD& record,
                                             const std::vector<SOURCEIDENTITY>& identities) const
{
    std::vector<bool> reuse(identities.size(), false);
    if (record.sources.size() != identities.size())
        return reuse;
    std::map<std::uint64_t, bool> trustedDevice;
    std::size_t position = 0;
    for (const FILELIST& entry : project.Files) {
        const SOURCEIDENTITY& source = identities[position];
        const auto [known, added] = trustedDevice.try_emplace(source.device, false);
        if (added)
            known->second = StatusFollowsContents(platform::ToFsPath(Resolved(entry.Src)).c_str());
        reuse[position] =
            known->second && SourceUnchanged(record, position, source) && record.bytes[position] == source.size;
        ++position;
    }
    return reuse;
}

// The scripts as this program makes them now are those the record packed.
bool CPackager::ScriptsAsRecorded(const CProject& project, const BUILDRECORD& record) const
{
    CScriptGenerator scripts = MakeScriptGenerator();
    for (const FILELIST& entry : project.Files)
        scripts.AddEntry(entry);
    return scripts.MainScript() == record.mainScript && scripts.UninstallScript() == record.uninstallScript;
}

// What packing the entries reports and leaves, from the record: the same
// reports in the same order, the same file times, the same sizes.
int CPackager::ReplayDataArea(CProject& project, const BUILDRECORD& record, const PROGRESSPROC& callback)
{
    std::size_t nextTime = 0;
    std::int32_t position = 0;
    for (const FILELIST& entry : project.Files) {
        if (AskedToStop(callback, PROGRESS_ENTRY, entry.Src))
            return PKG_E_STOPPED;
        const std::uint32_t chunks = record.chunks[static_cast<std::size_t>(position)];
        for (std::uint32_t chunk = 0; chunk < chunks; ++chunk) {
            if (chunk == 0 && nextTime < record.fileTimes.size() && record.fileTimes[nextTime].first == position)
                m_properties.SetInt64(pcg::FileTimeKey(position), record.fileTimes[nextTime++].second);
            if (AskedToStop(callback, PROGRESS_CHUNK, entry.Src))
                return PKG_E_STOPPED;
        }
        if (m_progress)
            m_progress->Add(record.bytes[static_cast<std::size_t>(position)]);
        ++position;
    }
    project.TotalFileSize = record.totalFileSize;
    m_chunkCount = record.chunkCount;
    m_cacheHits = record.chunkCount;
    m_reusedDataArea = true;
    m_reusedEntries = project.Files.size();
    return PKG_OK;
}

BUILDRECORD CPackager::RecordOf(const CProject& project, std::int64_t started, std::vector<SOURCEIDENTITY> identities,
                                BUILDRECORD packed, const CDataAreaWriter& writer) const
{
    BUILDRECORD record = std::move(packed);
    record.startedNs = started;
    record.sources = std::move(identities);
    const auto entries = static_cast<std::int32_t>(project.Files.size());
    for (std::int32_t position = 0; position < entries; ++position) {
        std::int64_t time = 0;
        if (m_properties.GetInt64(pcg::FileTimeKey(position), time))
            record.fileTimes.emplace_back(position, time);
    }
    record.mainScript = m_packedMainScript;
    record.uninstallScript = m_packedUninstallScript;
    record.totalFileSize = project.TotalFileSize;
    record.chunkCount = writer.ChunkCount();
    record.index.assign(writer.Index().Data(), writer.Index().Data() + writer.Index().Length());
    record.dataSize = writer.DataSize();
    record.dataChecksum = *writer.Checksum();
    return record;
}

// Without room for the copy, or without the file's identity, the wrap
// reads the header back as for a package built elsewhere.
void CPackager::KeepBuiltIndex(const CProject& project, std::span<const std::uint8_t> index)
{
    CSafeFile package;
    if (!package.Open(Resolved(InFolder(project.BuildDir, project.File)), "rb"))
        return;
    const std::optional<platform::FileStatus> identity = platform::StatusOf(package.Descriptor());
    if (!identity)
        return;
    try {
        m_builtIndex.assign(index.begin(), index.end());
        m_builtFile = *identity;
    } catch (const std::bad_alloc&) {
        m_builtIndex.clear();
    }
}

// True when `package` is the very file the last Build here wrote, unchanged
// since; its index is then m_builtIndex.
bool CPackager::BuiltHere(CSafeFile& package, pcg::PREFIX& built) const
{
    if (m_builtIndex.empty() || platform::StatusOf(package.Descriptor()) != m_builtFile)
        return false;
    return pcg::ReadPrefix(package, built) == PKG_OK && built == m_prefix;
}

int CPackager::Wrap(CProject& project, const PROGRESSPROC& callback)
{
    m_error = PackagerError{};
    const int result = WrapPackage(project, callback);
    m_error.code = result;
    return result;
}

int CPackager::WrapPackage(CProject& project, const PROGRESSPROC& callback)
{
    platform::PrepareSignalCleanup();
    const std::u16string sourcePath = InFolder(project.BuildDir, project.File);
    const std::u16string targetPath = InFolder(project.WrapDir, project.File);

    CSafeFile source;
    if (!model::IsBareFileName(project.File) || !source.Open(Resolved(sourcePath), "rb"))
        return Failed(PKG_E_OPEN, source.Failure());
    pcg::PREFIX built;
    CMemBuf oldHeader;
    std::u16string oldPropertyText;
    // Everything after the property text is the chunk index, kept byte for
    // byte: chunk offsets count from the data area, not from the file's start.
    const std::uint8_t* index = m_builtIndex.data();
    std::size_t indexSize = m_builtIndex.size();
    if (!BuiltHere(source, built)) {
        if (const int result = pcg::ReadHeaderText(source, built, oldHeader, oldPropertyText); result != PKG_OK)
            return result;
        index = oldHeader.ReadPointer();
        indexSize = static_cast<std::size_t>(oldHeader.Remaining());
    }
    const std::int64_t sourceSize = source.Size();
    if (sourceSize < 0 || static_cast<std::uint64_t>(sourceSize) < built.DataStart())
        return PKG_E_READ;
    const std::uint64_t dataSize = static_cast<std::uint64_t>(sourceSize) - built.DataStart();
    // The properties come from the build that ran on this packager; a packager
    // that did not build takes them from the package itself (parsed only
    // then: a package of many files has a long property text).
    if (m_properties.Count() == 0)
        m_properties.Parse(oldPropertyText);
    std::u16string().swap(oldPropertyText);
    return FinishWrap(project, std::span(index, indexSize), built.Options, source, built.DataStart(), dataSize,
                      callback);
}

// From here on the wrap is the same whether its data area is the check
// package's or still the build's temporary file (BuildAndWrap).
int CPackager::FinishWrap(CProject& project, std::span<const std::uint8_t> index, std::uint8_t options,
                          CSafeFile& source, std::uint64_t dataStart, std::uint64_t dataSize,
                          const PROGRESSPROC& callback)
{
    const std::size_t indexSize = index.size();
    const std::u16string sourcePath = InFolder(project.BuildDir, project.File);
    const std::u16string targetPath = InFolder(project.WrapDir, project.File);

    ++project.Wrap;
    project.Build = 0;
    m_properties.SetUInt(pcg::KEY_WRAPVER, project.Wrap);
    m_properties.SetUInt(pcg::KEY_BUILDVER, 0);
    m_properties.SetString(pcg::KEY_VERSTR, project.VersionStr, true);
    m_properties.SetString(pcg::KEY_COMMENT, project.CommentStr, true);
    m_properties.SetUInt(pcg::KEY_FILESIZE, project.TotalFileSize);
    m_properties.SetUInt(pcg::KEY_EXTRASIZE, project.ExtraSize);
    if (const std::uint64_t length = pcg::ComposedHeaderLength(m_properties, indexSize);
        length > pcg::MAX_HEADER_LENGTH)
        return RefuseHeader(length, PKG_E_CORRUPT);
    Report(callback, PROGRESS_WRAP_HEADER, u"");

    COutputFile target;
    if (!target.Open(Resolved(targetPath)))
        return Failed(PKG_E_CREATE, target.Failure());
    CMemBuf start;
    pcg::PREFIX wrapped;
    if (const int result = pcg::StoreComposedHeader(m_properties, index.data(), indexSize, options, start, wrapped);
        result != PKG_OK)
        return result;
    if (wrapped.StoredHeaderLength > pcg::MAX_HEADER_LENGTH)
        return RefuseHeader(wrapped.StoredHeaderLength, PKG_E_CORRUPT);
    if (!target.File().Write(start.Data(), static_cast<std::size_t>(start.Length())))
        return Failed(PKG_E_WRITE, target.Failure());

    // The data area in pieces of 65535 bytes, ending with the piece that
    // reaches the end of the source.
    if (const int result = CopyDataArea(target.File(), source, dataStart, dataSize, kWrapCopyPiece,
                                        [&callback] {
                                            Report(callback, PROGRESS_WRAP_COPY, u"");
                                            return true;
                                        });
        result != PKG_OK)
        return Failed(result, result == PKG_E_READ ? source.Failure() : target.Failure());
    const std::uint64_t packageSize = static_cast<std::uint64_t>(start.Length()) + dataSize;
    if (const int result = target.Commit(); result != PKG_OK)
        return Failed(result, target.Failure());
    CloseReplacedLater(target);
    project.TotalPackageSize = static_cast<std::uint32_t>(packageSize);
    m_prefix = wrapped;
    Report(callback, PROGRESS_WRAP_CLOSED, u"");

    // With the same folder for both, the check copy is the finished package now.
    std::error_code ec;
    const auto sourceFs = platform::ToFsPath(Resolved(sourcePath));
    if (!fs::equivalent(sourceFs, platform::ToFsPath(Resolved(targetPath)), ec))
        fs::remove(sourceFs, ec);
    Report(callback, PROGRESS_WRAP_DONE, targetPath);
    return PKG_OK;
}

} // namespace packager
