#include "packager/build/EntryPacker.h"

#include "packager/build/SourceFile.h"
#include "packager/cache/BuildRecord.h"
#include "packager/format/PackageFormat.h"
#include "platform/FileSystem.h"
#include "platform/Fingerprint.h"
#include "platform/Path.h"
#include "res/StringTable.h"

#include <algorithm>
#include <cerrno>

namespace packager {

namespace {

bool AskedToStop(const PROGRESSPROC& callback, unsigned code, std::u16string_view text)
{
    return callback && callback(code, text) == 1;
}

} // namespace

CEntryPacker::CEntryPacker(model::CProject& project, CDataAreaWriter& writer, CChunkEncodePool& pool,
                           CScriptGenerator& scripts, CPropRecord& properties, const PROGRESSPROC& callback,
                           std::uint64_t chunkCount)
    : m_project(project), m_writer(writer), m_pool(pool), m_scripts(scripts), m_properties(properties),
      m_callback(callback), m_chunkCount(chunkCount)
{}

int CEntryPacker::PackAll()
{
    if (m_packed)
        m_pool.KeepFingerprints();
    int position = 0;
    for (const model::FILELIST& entry : m_project.Files) {
        const bool recorded = m_recorded && m_recorded->Has(static_cast<std::size_t>(position));
        if (const int result = recorded ? PackRecorded(entry, position) : PackEntry(entry, position); result != PKG_OK)
            return result;
        ++position;
    }
    return RetireAll();
}

// What is in flight goes first; then the entry's chunks are appended as the
// record stored them, with the reports, sizes and time reading would give.
int CEntryPacker::PackRecorded(const model::FILELIST& entry, int position)
{
    if (const int result = RetireAll(); result != PKG_OK)
        return result;
    if (AskedToStop(m_callback, PROGRESS_ENTRY, entry.Src))
        return PKG_E_STOPPED;
    m_scripts.AddEntry(entry);
    const auto at = static_cast<std::size_t>(position);
    if (m_packed) {
        const std::span<const platform::ContentFingerprint> pieces = m_recorded->PiecesOf(at);
        m_packed->chunks.push_back(static_cast<std::uint32_t>(pieces.size()));
        m_packed->bytes.push_back(m_recorded->BytesOf(at));
        m_packed->pieces.insert(m_packed->pieces.end(), pieces.begin(), pieces.end());
    }
    bool first = true;
    for (const pcg::CHUNK& chunk : m_recorded->ChunksOf(at)) {
        const std::span<const std::uint8_t> stored = m_recorded->Read(chunk);
        if (++m_chunksRead > m_chunkCount || stored.size() != chunk.PackedSize)
            return PKG_E_READ;
        m_project.TotalFileSize += chunk.OrigSize;
        const std::u16string name =
            first ? pcg::FirstChunkName(entry.DestDir, entry.FileName) : std::u16string(model::NO_DEST);
        const auto flags = static_cast<std::uint16_t>(entry.Flags & 0xFFFF);
        if (const int result = m_writer.Append(stored, chunk.OrigSize, name, flags); result != PKG_OK)
            return result;
        if (m_progress)
            m_progress->Add(chunk.OrigSize);
        if (const std::optional<std::int64_t> time = m_recorded->TimeOf(at); first && time)
            m_properties.SetInt64(pcg::FileTimeKey(position), *time);
        if (AskedToStop(m_callback, PROGRESS_CHUNK, entry.Src))
            return PKG_E_STOPPED;
        first = false;
    }
    return PKG_OK;
}

int CEntryPacker::PackEntry(const model::FILELIST& entry, int position)
{
    m_pending.push_back(PENDING{&entry, position, true, false, std::nullopt});
    if (const int result = RetireReady(); result != PKG_OK)
        return result;
    const auto source = std::make_shared<CSourceFile>();
    if (!source->Open(platform::ResolveAgainst(m_sourceFolder, entry.Src)))
        return FailAfterPending(PKG_E_SOURCE_OPEN, position, *source);
    if (m_packed) {
        m_packed->chunks.push_back(0);
        m_packed->bytes.push_back(0);
    }
    if (source->SizeWhenOpened() < pcg::PIECE_SIZE)
        return ReadPieces(entry, position, *source);
    return HandOutPieces(entry, position, source);
}

int CEntryPacker::MakeRoom()
{
    while (m_pool.Full()) {
        if (const int result = RetireOldest(); result != PKG_OK)
            return result;
    }
    return PKG_OK;
}

// The pieces of the size the source had when it was opened, each read by
// whoever encodes it: the same pieces a read from start to end gives. A
// source that has become shorter since fails at its first piece past the end.
int CEntryPacker::HandOutPieces(const model::FILELIST& entry, int position,
                                const std::shared_ptr<const CSourceFile>& source)
{
    const std::uint64_t size = source->SizeWhenOpened();
    for (std::uint64_t offset = 0; offset < size; offset += pcg::PIECE_SIZE) {
        if (const int result = MakeRoom(); result != PKG_OK)
            return result;
        if (++m_chunksRead > m_chunkCount)
            return FailAfterPending(PKG_E_READ, position, *source,
                                    std::u16string(res::LoadString(res::IDS_SOURCE_GREW)));
        const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(pcg::PIECE_SIZE, size - offset));
        if (m_packed)
            NotePacked(bytes);
        std::optional<platform::FileTime> time;
        if (offset == 0 && (entry.Flags & model::FL_REPLACE_IF_OLDER) != 0)
            time = source->LastWriteTime();
        m_pending.push_back(PENDING{&entry, position, false, offset == 0, time});
        m_pool.NextPiece();
        m_pool.SubmitRead(bytes, source, offset);
        if (const int result = RetireReady(); result != PKG_OK)
            return result;
    }
    return PKG_OK;
}

// The first read of a source is always packed, even when it returns nothing
// (an empty source gives one empty chunk); a later empty read ends the file.
int CEntryPacker::ReadPieces(const model::FILELIST& entry, int position, CSourceFile& source)
{
    for (bool first = true;; first = false) {
        if (const int result = MakeRoom(); result != PKG_OK)
            return result;
        std::uint8_t* const piece = m_pool.NextPiece();
        const std::int64_t got = source.Read(piece, pcg::PIECE_SIZE);
        if (got < 0)
            return FailAfterPending(PKG_E_READ, position, source);
        if (got == 0 && !first)
            return PKG_OK;
        // "numpacks" promised the readers an upper bound: a source that grew
        // since the pre-scan would break it.
        if (++m_chunksRead > m_chunkCount)
            return FailAfterPending(PKG_E_READ, position, source,
                                    std::u16string(res::LoadString(res::IDS_SOURCE_GREW)));
        if (m_packed)
            NotePacked(static_cast<std::size_t>(got));
        // The time of the file as it is read, from the open file.
        std::optional<platform::FileTime> time;
        if (first && (entry.Flags & model::FL_REPLACE_IF_OLDER) != 0)
            time = source.LastWriteTime();
        m_pending.push_back(PENDING{&entry, position, false, first, time});
        m_pool.Submit(static_cast<std::size_t>(got));
        if (const int result = RetireReady(); result != PKG_OK)
            return result;
        if (got < static_cast<std::int64_t>(pcg::PIECE_SIZE))
            return PKG_OK;
    }
}

// What the record keeps of a piece: what was read, not what the status said
// before (the source may have changed since). Its fingerprint is taken where
// it is read, and added as its chunk is appended.
void CEntryPacker::NotePacked(std::size_t size)
{
    ++m_packed->chunks.back();
    m_packed->bytes.back() += size;
}

int CEntryPacker::Retire(const PENDING& pending)
{
    if (!pending.entryStart)
        return RetireChunk(pending);
    const model::FILELIST& entry = *pending.entry;
    if (AskedToStop(m_callback, PROGRESS_ENTRY, entry.Src))
        return PKG_E_STOPPED;
    m_scripts.AddEntry(entry);
    return PKG_OK;
}

int CEntryPacker::RetireChunk(const PENDING& pending)
{
    const model::FILELIST& entry = *pending.entry;
    const ENCODEDPIECE piece = m_pool.WaitOldest();
    m_project.TotalFileSize += static_cast<std::uint32_t>(piece.size);
    if (piece.result != PKG_OK)
        return piece.readError != 0 ? FailedRead(pending, piece.readError) : piece.result;
    if (m_packed)
        m_packed->pieces.push_back(piece.fingerprint);
    const std::u16string name =
        pending.firstChunk ? pcg::FirstChunkName(entry.DestDir, entry.FileName) : std::u16string(model::NO_DEST);
    const auto flags = static_cast<std::uint16_t>(entry.Flags & 0xFFFF);
    if (const int result = m_writer.Append(piece.stored, static_cast<std::uint16_t>(piece.size), name, flags);
        result != PKG_OK)
        return result;
    if (m_progress)
        m_progress->Add(piece.size);
    m_pool.ReleaseOldest();
    if (pending.firstChunk && pending.time)
        m_properties.SetInt64(pcg::FileTimeKey(pending.position), static_cast<std::int64_t>(*pending.time));
    if (AskedToStop(m_callback, PROGRESS_CHUNK, entry.Src))
        return PKG_E_STOPPED;
    return PKG_OK;
}

int CEntryPacker::RetireOldest()
{
    const PENDING oldest = m_pending.front();
    m_pending.pop_front();
    return Retire(oldest);
}

int CEntryPacker::RetireReady()
{
    while (!m_pending.empty() && (m_pending.front().entryStart || m_pool.OldestReady())) {
        if (const int result = RetireOldest(); result != PKG_OK)
            return result;
    }
    return PKG_OK;
}

int CEntryPacker::RetireAll()
{
    while (!m_pending.empty()) {
        if (const int result = RetireOldest(); result != PKG_OK)
            return result;
    }
    return PKG_OK;
}

// A piece the pool could not read: the file ended before it (it became
// shorter since it was opened) or the system refused the read.
int CEntryPacker::FailedRead(const PENDING& pending, int error)
{
    m_failure.code = PKG_E_READ;
    m_failure.entry = pending.position;
    m_failure.path = platform::ResolveAgainst(m_sourceFolder, pending.entry->Src);
    if (error == ENODATA)
        m_failure.detail = res::LoadString(res::IDS_SOURCE_SHRANK);
    else
        m_failure.systemError = error;
    return PKG_E_READ;
}

int CEntryPacker::FailAfterPending(int failure, int position, const CSourceFile& source, std::u16string detail)
{
    if (const int result = RetireAll(); result != PKG_OK)
        return result;
    m_failure.code = failure;
    m_failure.entry = position;
    m_failure.NoteFile(source.Failure());
    // A source replaced since the pre-scan by something that is no file.
    if (detail.empty() && !m_failure.path.empty())
        detail = NotAFileReasonAt(m_failure.path);
    if (!detail.empty()) {
        if (m_failure.path.empty())
            m_failure.path = source.Path();
        m_failure.detail = std::move(detail);
    }
    return failure;
}

} // namespace packager
