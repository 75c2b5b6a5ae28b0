#include "packager/read/PackageReader.h"

#include "packager/read/ChunkStream.h"
#include "packager/read/PackageLayout.h"

#include "model/Catalogue.h"
#include "model/Project.h"
#include "platform/ConfinedFolder.h"
#include "platform/FileFailure.h"
#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Processors.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "settings/Log.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <span>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>

namespace packager {

namespace fs = std::filesystem;

namespace {

// Names tried for a file's temporary twin before giving up.
constexpr unsigned kTemporaryNameTries = 100;

std::string Utf8(const fs::path& path)
{
    return path.string();
}

// Capacities of the information record's texts, NUL included.
constexpr std::size_t kNameCapacity = 130;
constexpr std::size_t kCommentCapacity = 260;
constexpr std::size_t kProcessorCapacity = 32;
constexpr std::size_t kPlatformCapacity = 260;
constexpr std::size_t kOsVersionsCapacity = 16;

// A text property that must fit `capacity` characters including the NUL;
// an absent or too long value leaves the text empty and gives false.
bool GetText(const CPropRecord& properties, std::u16string_view key, std::size_t capacity, std::u16string& text)
{
    if (!properties.GetString(key, text) || text.size() >= capacity) {
        text.clear();
        return false;
    }
    return true;
}

std::size_t CountSeparators(std::u16string_view path)
{
    return static_cast<std::size_t>(std::count_if(path.begin(), path.end(), platform::IsSeparator));
}

// Deeper items first; among equally deep ones the greater path first.
bool ComesBefore(std::u16string_view a, std::u16string_view b)
{
    const std::size_t depthA = CountSeparators(a);
    const std::size_t depthB = CountSeparators(b);
    if (depthA != depthB)
        return depthA > depthB;
    return a > b;
}

// A path as the reader's messages show it: its bytes read as UTF-8.
std::u16string Shown(const fs::path& path)
{
    return platform::FromUtf8(Utf8(path));
}

// "Error <doing> \"path\": <the system's reason>", `failed` saying which.
std::u16string FailureText(res::StringId failed, const fs::path& path, int error)
{
    return res::FormatString(res::RuntimeId(failed), Shown(path), platform::FromUtf8(platform::SystemReason(error)));
}

// Why a package cannot be opened, in words: the reader takes only regular
// files, so a pipe, a device or a folder is named as what it is.
std::u16string OpenErrorText(int error, std::u16string_view path)
{
    if (error == EISDIR || error == EINVAL)
        return res::FormatString(res::IDS_READER_PACKAGE_NOT_REGULAR, path);
    return FailureText(res::IDS_READER_OPEN_PACKAGE_FAILED, platform::ToFsPath(path), error);
}

// A file the extractor could not open, make or write: the file, the system's
// reason and the text.
PackagerError FileError(res::StringId failed, const fs::path& path, int error)
{
    return PackagerError{0, platform::FromFsPath(path), error, FailureText(failed, path, error), -1};
}

// A package that cannot be opened: the file, the system's reason and the text.
PackagerError OpenError(int error, std::u16string_view path)
{
    return PackagerError{PKG_E_OPEN, std::u16string(path), error, OpenErrorText(error, path), -1};
}

PackagerError HeaderError(int code)
{
    return PackagerError{code, {}, 0, ReadResultText(code), -1};
}

// File times a package may carry: after 1601 and well within what a
// nanosecond clock can represent (it ends in 2262). Anything else counts as
// no time at all rather than being stamped as some wrapped-around date.
constexpr std::int64_t kLatestFileTime = 200000000000000000LL; // about the year 2234

platform::FileTime UsableTime(std::int64_t stored)
{
    if (stored <= 0 || stored > kLatestFileTime)
        return 0;
    return static_cast<platform::FileTime>(stored);
}

// Creates every missing folder of `folder`, from its start, and lists each
// one it created (with a trailing separator).
void CreateFolders(const fs::path& folder, ExtractList* list)
{
    fs::path walked;
    for (const auto& part : folder) {
        walked /= part;
        if (part.empty() || walked == walked.root_path())
            continue;
        std::error_code error;
        if (fs::exists(walked, error))
            continue;
        if (!fs::create_directory(walked, error))
            return; // opening the file will report it
        if (list != nullptr)
            AddExtractedItem(*list, platform::WithTrailingSeparator(platform::FromFsPath(walked)), 0);
    }
}

} // namespace

// ---- package information -----------------------------------------------------

int FillPackageInfo(const CPropRecord& properties, PACKAGEINFO& info)
{
    GetText(properties, pcg::KEY_PACKNAME, kNameCapacity, info.Name);
    GetText(properties, pcg::KEY_VERSTR, kNameCapacity, info.VersionStr);
    if (info.VersionStr.empty())
        return PKG_E_NO_VERSION;
    properties.GetUInt(pcg::KEY_WRAPVER, info.WrapVersion);
    properties.GetUInt(pcg::KEY_BUILDVER, info.BuildVersion);
    GetText(properties, pcg::KEY_COMMENT, kCommentCapacity, info.Comment);

    // "cpuname" as it is, even empty; "processor" only when it is absent or too long.
    if (!GetText(properties, pcg::KEY_CPUNAME, kProcessorCapacity, info.Processor))
        GetText(properties, pcg::KEY_PROCESSOR, kProcessorCapacity, info.Processor);

    std::int32_t platformCode = 0;
    if (properties.GetInt(pcg::KEY_PLATFNAME, platformCode)) {
        const bool inRange = platformCode >= 0 && platformCode <= 0xFFFF;
        info.Platform = inRange ? model::PlatformDisplayName(static_cast<std::uint16_t>(platformCode)) : u"";
        if (info.Platform.size() >= kPlatformCapacity)
            info.Platform.clear();
    } else {
        GetText(properties, pcg::KEY_PLATFORM, kPlatformCapacity, info.Platform);
    }

    GetText(properties, pcg::KEY_OSVER, kOsVersionsCapacity, info.OsVersions);
    GetText(properties, pcg::KEY_VENDORNAME, kNameCapacity, info.Vendor);
    properties.GetInt16(pcg::KEY_TYPE, info.Type);
    properties.GetUInt(pcg::KEY_FILESIZE, info.FileSize);
    properties.GetUInt(pcg::KEY_EXTRASIZE, info.ExtraSize);
    properties.GetInt(pcg::KEY_PROMPT, info.Prompt);
    GetText(properties, pcg::KEY_PROMPTMSG, kNameCapacity, info.PromptMsg);
    properties.GetUInt(pcg::KEY_PROMPTTIMEOUT, info.PromptTimeout);
    properties.GetInt16(pcg::KEY_PROCESSORTYPE, info.ProcessorType);
    properties.GetInt16(pcg::KEY_PLATFORMTYPE, info.PlatformType);
    return PKG_OK;
}

// ---- extraction list ---------------------------------------------------------

void AddExtractedItem(ExtractList& list, std::u16string_view path, std::uint16_t flags)
{
    const auto place =
        std::lower_bound(list.begin(), list.end(), path,
                         [](const EXTRACTEDITEM& item, std::u16string_view p) { return ComesBefore(item.Path, p); });
    if (place != list.end() && place->Path == path)
        return;
    list.insert(place, EXTRACTEDITEM{std::u16string(path), flags});
}

// ---- reader ------------------------------------------------------------------

CPackageReader::CPackageReader(std::uint8_t scrambleKey) : m_scrambleKey(scrambleKey) {}

int CPackageReader::Open(std::u16string_view path)
{
    Close();
    m_error = PackagerError{};
    m_prefix = pcg::PREFIX{};
    m_header.Reset();
    m_properties.Clear();
    m_indexStart = 0;
    m_fileSize = 0;
    if (!m_file.Open(path, "rb")) {
        m_error = OpenError(errno, path);
        return PKG_E_OPEN;
    }
    const int result = pcg::ReadHeader(m_file, m_prefix, m_header, m_properties);
    if (result != PKG_OK) {
        m_error = HeaderError(result);
        Close();
        return result;
    }
    m_indexStart = m_header.ReadPosition();
    const std::int64_t size = m_file.Size();
    m_fileSize = size < 0 ? 0 : static_cast<std::uint64_t>(size);
    return PKG_OK;
}

void CPackageReader::Close()
{
    m_file.Close();
}

std::uint64_t CPackageReader::DataAreaSize() const
{
    const std::uint64_t start = m_prefix.DataStart();
    return m_fileSize > start ? m_fileSize - start : 0;
}

int CPackageReader::ReadIndex(std::vector<pcg::INDEXENTRY>& entries, std::size_t* bytesLeft)
{
    m_header.SetReadPosition(m_indexStart);
    const int result = pcg::ReadIndex(m_header, m_properties, entries);
    if (result == PKG_E_NO_NUMPACKS)
        m_error = HeaderError(result);
    if (bytesLeft != nullptr)
        *bytesLeft = static_cast<std::size_t>(std::max(m_header.Remaining(), 0));
    return result;
}

int CPackageReader::ReadChunk(std::size_t number, const pcg::CHUNK& chunk, std::vector<std::uint8_t>& piece)
{
    piece.clear();
    m_error = PackagerError{};
    if (!m_file.IsOpen()) {
        m_error.detail = res::LoadString(res::IDS_READER_NO_PACKAGE);
        m_error.code = PKG_E_READ;
        return PKG_E_READ;
    }
    if (!pcg::ChunkInDataArea(chunk, DataAreaSize())) {
        m_error.detail = ChunkPastDataAreaText(number, chunk, DataAreaSize());
        m_error.code = PKG_E_READ;
        return PKG_E_READ;
    }
    m_stored.resize(chunk.PackedSize);
    errno = 0;
    if (!m_file.Seek64(static_cast<std::int64_t>(m_prefix.DataStart() + chunk.Offset), CSafeFile::SEEK_FROM_START) ||
        m_file.Read(m_stored.data(), m_stored.size()) != static_cast<std::int64_t>(m_stored.size())) {
        m_error.detail = ChunkReadFailureText(errno);
        m_error.NoteFile(m_file.Failure());
        m_error.code = PKG_E_READ;
        return PKG_E_READ;
    }
    if (m_decoder == nullptr)
        m_decoder = std::make_unique<CChunkDecoder>();
    piece.resize(pcg::PIECE_SIZE);
    std::size_t produced = 0;
    const CChunkDecoder::Outcome outcome =
        m_decoder->Decode(m_stored.data(), m_stored.size(), m_prefix.Options, m_scrambleKey, piece.data(),
                          std::min<std::size_t>(chunk.OrigSize, pcg::PIECE_SIZE), produced);
    if (outcome == CChunkDecoder::Outcome::Damaged) {
        piece.clear();
        m_error.detail = ChunkDamagedText(number);
        m_error.code = PKG_E_ZLIB;
        return PKG_E_ZLIB;
    }
    if (outcome == CChunkDecoder::Outcome::Oversized || produced != chunk.OrigSize) {
        piece.clear();
        m_error.detail = ChunkSizeText(number, produced, chunk);
        m_error.code = PKG_E_ZLIB;
        return PKG_E_ZLIB;
    }
    piece.resize(produced);
    return PKG_OK;
}

// ---- device paths ------------------------------------------------------------

bool DevicePathParts(std::u16string_view devicePath, std::vector<fs::path>& parts)
{
    if (devicePath.empty() || platform::IsSeparator(devicePath.back()))
        return false;
    std::vector<fs::path> found;
    std::size_t start = 0;
    while (start <= devicePath.size()) {
        std::size_t end = start;
        while (end < devicePath.size() && !platform::IsSeparator(devicePath[end]))
            ++end;
        const std::u16string_view part = devicePath.substr(start, end - start);
        const bool last = end >= devicePath.size();
        if (part == u"..")
            return false;
        if (part.find(u':') != std::u16string_view::npos)
            return false; // a drive ("C:") or a stream name
        if (last && (part.empty() || part == u"."))
            return false;
        if (!part.empty() && part != u".")
            found.push_back(platform::ToFsPath(part));
        start = end + 1;
    }
    parts = std::move(found);
    return true;
}

bool MapDevicePath(const fs::path& base, std::u16string_view devicePath, fs::path& result)
{
    std::vector<fs::path> parts;
    if (!DevicePathParts(devicePath, parts))
        return false;
    fs::path mapped = base;
    for (const fs::path& part : parts)
        mapped /= part;
    result = std::move(mapped);
    return true;
}

// ---- extractor ---------------------------------------------------------------

CPackageExtractor::CPackageExtractor(std::uint8_t scrambleKey)
    : m_reader(scrambleKey), m_threads(platform::UsableProcessorCount())
{}

int CPackageExtractor::Extract(std::u16string_view package, std::u16string_view targetFolder,
                               std::u16string_view folderFilter, std::u16string_view nameFilter, ExtractList* list)
{
    m_error = PackagerError{};
    m_current = CurrentFile{};
    m_trail = Trail{};
    m_bases.clear();
    int result = m_reader.Open(package);
    if (result != PKG_OK) {
        m_error = m_reader.Error();
        return result;
    }
    result = ExtractAll(targetFolder, folderFilter, nameFilter, list);
    if (result == PKG_OK)
        result = CommitOutput();
    if (result != PKG_OK)
        AbandonOutput();
    m_reader.Close();
    m_error.code = result;
    m_current = CurrentFile{};
    m_trail = Trail{};
    m_bases.clear();
    return result;
}

bool CPackageExtractor::Chosen(int entryNumber) const
{
    return !m_entryFilter || m_entryFilter(entryNumber);
}

int CPackageExtractor::ExtractAll(std::u16string_view targetFolder, std::u16string_view folderFilter,
                                  std::u16string_view nameFilter, ExtractList* list)
{
    std::vector<pcg::INDEXENTRY> entries;
    std::size_t bytesLeft = 0;
    if (const int result = m_reader.ReadIndex(entries, &bytesLeft); result != PKG_OK) {
        m_error = m_reader.Error();
        return result;
    }
    // The whole layout first: a package whose chunks overlap or whose index
    // says more than its data area holds writes nothing at all.
    if (const std::optional<LayoutFault> fault = CheckLayout(m_reader, entries, bytesLeft)) {
        m_error.detail = res::FormatString(res::IDS_READER_PACKAGE_DAMAGED, platform::FromUtf8(fault->message));
        return fault->code;
    }
    std::error_code error;
    const fs::path currentDir = m_baseFolder.empty() ? fs::current_path(error) : m_baseFolder;
    if (error) {
        m_error.detail =
            res::FormatString(res::IDS_READER_CURRENT_FOLDER_UNREADABLE, platform::FromUtf8(error.message()));
        return PKG_E_CREATE;
    }
    // The filters go by name alone, so the chunks of the files they keep are
    // known before the first is written, and decoded ahead. (Only that is
    // kept: where each file goes is worked out again when it is written, so
    // memory does not grow by a path per file.)
    std::vector<bool> wanted(entries.size(), false);
    bool kept = false;
    int named = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!pcg::IsContinuation(entries[i].Name))
            kept = Chosen(++named) && Place(entries[i].Name, folderFilter, nameFilter).has_value();
        wanted[i] = kept;
    }
    CChunkStream stream(m_reader, entries, std::move(wanted), m_threads);
    int entryNumber = -1; // the writer's entry position: one per named chunk
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const pcg::INDEXENTRY& entry = entries[i];
        int result = PKG_OK;
        if (!pcg::IsContinuation(entry.Name)) {
            if (result = CommitOutput(); result != PKG_OK)
                return result;
            ++entryNumber;
            m_current = CurrentFile{};
            if (const std::optional<Placement> placement = Place(entry.Name, folderFilter, nameFilter);
                placement && Chosen(entryNumber))
                result = StartFile(entryNumber, *placement, entry.Chunk, currentDir, targetFolder, list);
        }
        // The layout check saw to it that a continuation finds its file open.
        if (result == PKG_OK && m_current.extracting)
            result = WriteChunk(stream, i);
        if (result != PKG_OK)
            return result;
    }
    return PKG_OK;
}

std::optional<CPackageExtractor::Placement>
CPackageExtractor::Place(std::u16string name, std::u16string_view folderFilter, std::u16string_view nameFilter)
{
    for (std::size_t at = name.find(STABLE_STORE_VARIABLE); at != std::u16string::npos;
         at = name.find(STABLE_STORE_VARIABLE, at))
        name.erase(at, STABLE_STORE_VARIABLE.size());

    const bool isScript = platform::StartsWith(name, model::SCRIPT_DEST);
    if (isScript && folderFilter != model::SCRIPT_DEST)
        return std::nullopt;

    const bool noDest = platform::StartsWith(name, model::NO_DEST);
    const std::size_t lastBackslash = name.rfind(u'\\');
    const std::u16string_view whole(name);
    const std::u16string_view filePart =
        lastBackslash == std::u16string::npos ? whole : whole.substr(lastBackslash + 1);
    std::u16string_view folderPart =
        lastBackslash == std::u16string::npos ? std::u16string_view{} : whole.substr(0, lastBackslash + 1);
    if (noDest && name.size() > model::NO_DEST.size())
        folderPart = {};

    if ((!folderFilter.empty() && folderFilter != folderPart) || (!nameFilter.empty() && nameFilter != filePart))
        return std::nullopt;

    Placement placement;
    placement.toTarget = noDest || folderPart == model::SCRIPT_DEST;
    placement.relative =
        placement.toTarget ? std::u16string(filePart) : std::u16string(folderPart) + std::u16string(filePart);
    placement.name = std::move(name);
    return placement;
}

int CPackageExtractor::StartFile(int entryNumber, const Placement& placement, const pcg::CHUNK& chunk,
                                 const fs::path& currentDir, std::u16string_view targetFolder, ExtractList* list)
{
    const std::u16string& name = placement.name;
    const bool targetIsCurrent = targetFolder.empty() || targetFolder == u"\\";
    const fs::path base = !placement.toTarget || targetIsCurrent ? currentDir : platform::ToFsPath(targetFolder);
    std::vector<fs::path> parts;
    if (!DevicePathParts(placement.relative, parts))
        return Refuse(name, res::LoadString(res::IDS_READER_NAME_OUTSIDE_FOLDER));

    // Below the folder extracted into, nothing is followed: a symbolic link
    // already there must not lead the file out of it or into the link's
    // target. A walk fails only at a name that exists, so a refused name
    // leaves nothing behind.
    const BaseFolder* baseFolder = OpenBase(base, list);
    if (baseFolder == nullptr)
        return PKG_E_CREATE;
    int result = PKG_OK;
    const platform::CConfinedFolder* folder = WalkBeneath(name, *baseFolder, parts, list, result);
    if (folder == nullptr)
        return result;
    const fs::path& leaf = parts.back();
    const fs::path path = folder->Path() / leaf;
    const platform::CConfinedFolder::Kind kind = folder->KindOf(leaf);
    switch (kind) {
    case platform::CConfinedFolder::Kind::Link: return RefuseLink(name, path);
    case platform::CConfinedFolder::Kind::Folder:
    case platform::CConfinedFolder::Kind::Other:
        // A folder, pipe or device of that name is neither replaced nor written into.
        m_error.detail = res::FormatString(res::IDS_READER_OUTPUT_NOT_REGULAR, Shown(path));
        return PKG_E_CREATE;
    default: break;
    }

    platform::FileTime storedTime = 0;
    if ((chunk.Flags & model::FL_REPLACE_IF_OLDER) != 0) {
        std::int64_t stored = 0;
        m_reader.Properties().GetInt64(pcg::FileTimeKey(entryNumber), stored);
        storedTime = UsableTime(stored);
    }
    const bool extract = Decide(*folder, kind, leaf, path, chunk.Flags, storedTime);
    if (m_trace)
        m_trace(extract, platform::FromFsPath(path));
    if (!extract)
        return PKG_OK;

    if (list != nullptr)
        AddExtractedItem(*list, platform::FromFsPath(path), chunk.Flags);
    // A read-only file is replaced all the same: the new one is renamed onto it.
    m_current.extracting = true;
    m_current.path = path;
    m_current.leaf = leaf;
    m_current.folder = folder;
    m_current.stamp = storedTime;
    return OpenOutput(kind == platform::CConfinedFolder::Kind::Missing);
}

const CPackageExtractor::BaseFolder* CPackageExtractor::OpenBase(const fs::path& base, ExtractList* list)
{
    for (const std::unique_ptr<BaseFolder>& known : m_bases)
        if (known->path == base)
            return known.get();
    CreateFolders(base, list);
    auto opened = std::make_unique<BaseFolder>();
    opened->path = base;
    if (!opened->folder.Open(base)) {
        m_error = FileError(res::IDS_READER_OPEN_FOLDER_FAILED, base, errno);
        return nullptr;
    }
    m_bases.push_back(std::move(opened));
    return m_bases.back().get();
}

const platform::CConfinedFolder* CPackageExtractor::WalkBeneath(std::u16string_view name, const BaseFolder& base,
                                                                const std::vector<fs::path>& parts, ExtractList* list,
                                                                int& result)
{
    if (m_trail.base != &base)
        m_trail = Trail{&base, {}, {}};
    // The folders this file shares with the last one are open already.
    const std::size_t folders = parts.size() - 1;
    std::size_t shared = 0;
    while (shared < folders && shared < m_trail.names.size() &&
           m_trail.names[shared].native() == parts[shared].native())
        ++shared;
    m_trail.names.resize(shared);
    m_trail.levels.resize(shared);
    for (std::size_t i = shared; i < folders; ++i) {
        const platform::CConfinedFolder& above = i == 0 ? base.folder : m_trail.levels.back();
        platform::CConfinedFolder below;
        bool created = false;
        switch (above.OpenChild(parts[i], true, below, &created)) {
        case platform::CConfinedFolder::Step::Done: break;
        case platform::CConfinedFolder::Step::ThroughLink:
            result = RefuseLink(name, above.Path() / parts[i]);
            return nullptr;
        case platform::CConfinedFolder::Step::Missing:
        case platform::CConfinedFolder::Step::NotAFolder:
        case platform::CConfinedFolder::Step::Failed: {
            const int error = errno;
            m_error = FileError(res::IDS_READER_CREATE_FOLDER_FAILED, above.Path() / parts[i], error);
            result = PKG_E_CREATE;
            return nullptr;
        }
        }
        if (created && list != nullptr)
            AddExtractedItem(*list, platform::WithTrailingSeparator(platform::FromFsPath(below.Path())), 0);
        m_trail.names.push_back(parts[i]);
        m_trail.levels.push_back(std::move(below));
    }
    return folders == 0 ? &base.folder : &m_trail.levels.back();
}

bool CPackageExtractor::Decide(const platform::CConfinedFolder& folder, platform::CConfinedFolder::Kind kind,
                               const fs::path& leaf, const fs::path& path, std::uint16_t flags,
                               platform::FileTime storedTime) const
{
    if (kind == platform::CConfinedFolder::Kind::Missing)
        return true;
    if ((flags & model::FL_COPY_IF_NOT_EXIST) != 0)
        return false;
    if (storedTime == 0)
        return true;
    const platform::CUniqueFd existing(folder.OpenFile(leaf, O_RDONLY));
    if (!existing.IsOpen()) {
        settings::LogError("Failed to open file \"%s\"", Utf8(path).c_str());
        return true;
    }
    const auto existingTime = platform::GetModificationTime(existing.Get());
    return !existingTime || *existingTime < storedTime;
}

// A file that replaces another is written under a name of its own beside it
// and renamed onto it only when complete, so a full disk or a damaged chunk
// never harms the file it would have replaced. A new file is written under
// its own name, which it is created with (so it is ours), and removed again
// when it cannot be completed: neither leaves a short file that looks real.
int CPackageExtractor::OpenOutput(bool targetMissing)
{
    const platform::CConfinedFolder& folder = *m_current.folder;
    int fd = -1;
    if (targetMissing) {
        fd = folder.CreateFile(m_current.leaf);
        m_current.direct = fd >= 0;
    }
    // Made in between, or there from the start: replaced through a temporary.
    if (fd < 0 && (!targetMissing || errno == EEXIST)) {
        for (unsigned attempt = 0; fd < 0 && attempt < kTemporaryNameTries; ++attempt) {
            m_current.temporary = platform::StringPrintf(".%s.%ld-%u.part", Utf8(m_current.leaf).c_str(),
                                                         static_cast<long>(::getpid()), m_temporaryCount++);
            fd = folder.CreateFile(m_current.temporary);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0) {
        const int error = errno;
        m_current.temporary.clear();
        m_error = FileError(res::IDS_READER_OPEN_FILE_FAILED, m_current.path, error);
        return PKG_E_CREATE;
    }
    m_output.Reset(fd);
    return PKG_OK;
}

int CPackageExtractor::WriteChunk(CChunkStream& stream, std::size_t number)
{
    std::span<const std::uint8_t> piece;
    if (const int result = stream.Take(number, piece); result != PKG_OK) {
        m_error.detail = stream.LastError();
        m_error.code = result;
        return result;
    }
    if (!platform::WriteAll(m_output.Get(), piece.data(), piece.size())) {
        m_error = FileError(res::IDS_READER_WRITE_FILE_FAILED, m_current.path, errno);
        return PKG_E_WRITE;
    }
    return PKG_OK;
}

int CPackageExtractor::CommitOutput()
{
    if (!m_output.IsOpen())
        return PKG_OK;
    // Stamped through the open file; a time that cannot be set leaves the
    // file as it is.
    if (m_current.stamp != 0)
        platform::SetModificationTime(m_output.Get(), m_current.stamp);
    // A full disk may show only when the file is closed.
    if (::close(m_output.Release()) != 0 && errno != EINTR) {
        m_error = FileError(res::IDS_READER_WRITE_FILE_FAILED, m_current.path, errno);
        return PKG_E_WRITE;
    }
    if (m_current.direct) {
        m_current.direct = false;
        return PKG_OK;
    }
    const int folder = m_current.folder->Fd();
    if (::renameat(folder, m_current.temporary.c_str(), folder, m_current.leaf.c_str()) != 0) {
        m_error = FileError(res::IDS_READER_REPLACE_FILE_FAILED, m_current.path, errno);
        return PKG_E_WRITE;
    }
    m_current.temporary.clear();
    return PKG_OK;
}

void CPackageExtractor::AbandonOutput()
{
    m_output.Reset();
    if (m_current.folder == nullptr)
        return;
    if (m_current.direct)
        ::unlinkat(m_current.folder->Fd(), m_current.leaf.c_str(), 0);
    else if (!m_current.temporary.empty())
        ::unlinkat(m_current.folder->Fd(), m_current.temporary.c_str(), 0);
    m_current.direct = false;
    m_current.temporary.clear();
}

int CPackageExtractor::Refuse(std::u16string_view name, std::u16string_view why)
{
    m_error.detail = res::FormatString(res::IDS_READER_REFUSED, name, why);
    return PKG_E_CREATE;
}

int CPackageExtractor::RefuseLink(std::u16string_view name, const fs::path& link)
{
    return Refuse(name, res::FormatString(res::IDS_READER_THROUGH_LINK, Shown(link)));
}

// ---- the packager's reader side ---------------------------------------------

int CPackager::ReadInfo(std::u16string_view path, PACKAGEINFO& info)
{
    // The reader is the one way into a package; the packager keeps what it read.
    CPackageReader reader(m_scrambleKey);
    const int opened = reader.Open(path);
    m_error = reader.Error();
    if (opened != PKG_OK)
        return opened;
    m_prefix = reader.Prefix();
    m_properties = reader.Properties();
    const int result = FillPackageInfo(m_properties, info);
    if (result == PKG_E_NO_VERSION) {
        // Fields after the version string, the package size among them, stay as they were.
        m_error = HeaderError(result);
        return result;
    }
    info.PackageSize = static_cast<std::uint32_t>(reader.FileSize());
    return result;
}

int CPackager::Extract(std::u16string_view packagePath, std::u16string_view targetFolder,
                       std::u16string_view folderFilter, std::u16string_view nameFilter, ExtractList* extracted)
{
    CPackageExtractor extractor(m_scrambleKey);
    const int result = extractor.Extract(packagePath, targetFolder, folderFilter, nameFilter, extracted);
    m_error = extractor.Error();
    if (result != PKG_E_OPEN) {
        m_prefix = extractor.Prefix();
        m_properties = extractor.Properties();
    }
    return result;
}

} // namespace packager
