#pragma once
// Packs the entries of a project into the data area: has the pool read and
// encode each source in pieces of 64000 bytes, and appends the chunks
// strictly in index order. A source of one piece is read on the build thread
// and closed before the next is opened, so that a ring full of small files
// holds no descriptors; the pieces of a larger source are read by the workers,
// each its own range of the one descriptor opened here.
//
// The callback sees the same reports whatever the number of threads: "entry"
// before an entry is processed and "chunk" once a chunk has been appended,
// in the order of the package. Reading runs ahead of the reports by at most
// the pool's ring, so the reports for earlier chunks are made (and may still
// stop the build) before a failure further on is returned; a build stopped
// at any report, or failing at any source, ends exactly like a one-thread
// build.

#include "model/Project.h"
#include "packager/PackagerError.h"
#include "packager/build/BuildProgress.h"
#include "packager/build/ChunkEncodePool.h"
#include "packager/build/DataAreaWriter.h"
#include "packager/build/Packager.h"
#include "packager/build/ScriptGenerator.h"
#include "packager/format/PropRecord.h"

#include "platform/FileSystem.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace packager {

class CRecordedEntries;
class CSourceFile;
struct BUILDRECORD;

class CEntryPacker final {
public:
    // `chunkCount`: the file chunks the pre-scan counted; a source that grew
    // since then is a read failure (the readers rely on "numpacks").
    CEntryPacker(model::CProject& project, CDataAreaWriter& writer, CChunkEncodePool& pool, CScriptGenerator& scripts,
                 CPropRecord& properties, const PROGRESSPROC& callback, std::uint64_t chunkCount);
    CEntryPacker(const CEntryPacker&) = delete;
    CEntryPacker& operator=(const CEntryPacker&) = delete;

    // Every entry of the project, in order, with every report made.
    // PKG_OK, or the code the build ends with.
    int PackAll();
    // Relative sources are opened from this folder (the project's).
    void SetSourceFolder(std::u16string_view folder) { m_sourceFolder = folder; }
    // Counts the bytes of every chunk once it is in the data area; may be null.
    void SetProgress(CBuildProgress* progress) { m_progress = progress; }
    // Entries whose chunks the last build's record holds (BuildRecord.h):
    // appended as they were stored, their sources not read here; may be null.
    void SetRecorded(CRecordedEntries* recorded) { m_recorded = recorded; }
    // Where the chunks, bytes and piece fingerprints each entry's source
    // actually gave are added, for this build's record; may be null.
    void SetPacked(BUILDRECORD* packed) { m_packed = packed; }
    // The source that failed when PackAll returned its failure: the entry, the
    // file and the system's reason.
    const PackagerError& Failure() const { return m_failure; }

private:
    // What is waiting to be reported, in package order: the start of an
    // entry, or a chunk in the pool (one per piece, in the same order).
    struct PENDING final {
        const model::FILELIST* entry;
        int position;                           // of the entry in project.Files
        bool entryStart;                        // else a chunk
        bool firstChunk;                        // the entry's first chunk: full name and flags
        std::optional<platform::FileTime> time; // first chunk of a replace-if-older entry: the source's time
    };

    int PackEntry(const model::FILELIST& entry, int position);
    int PackRecorded(const model::FILELIST& entry, int position);
    int ReadPieces(const model::FILELIST& entry, int position, CSourceFile& source);
    int HandOutPieces(const model::FILELIST& entry, int position, const std::shared_ptr<const CSourceFile>& source);
    // Room in the pool for another piece, reporting what it frees.
    int MakeRoom();
    void NotePacked(std::size_t size);
    int FailedRead(const PENDING& pending, int error);
    int Retire(const PENDING& pending);
    int RetireChunk(const PENDING& pending);
    // Reports the oldest pending item, waiting for the pool when it is a chunk.
    int RetireOldest();
    // Reports what is ready without waiting for the pool.
    int RetireReady();
    // Waits for and reports everything in flight.
    int RetireAll();
    // A failure at the reading side: what came before it is reported first.
    int FailAfterPending(int failure, int position, const CSourceFile& source, std::u16string detail = {});

    model::CProject& m_project;
    CDataAreaWriter& m_writer;
    CChunkEncodePool& m_pool;
    CScriptGenerator& m_scripts;
    CPropRecord& m_properties;
    const PROGRESSPROC& m_callback;
    const std::uint64_t m_chunkCount;
    std::u16string m_sourceFolder;
    CBuildProgress* m_progress = nullptr;
    CRecordedEntries* m_recorded = nullptr;
    BUILDRECORD* m_packed = nullptr;
    std::uint64_t m_chunksRead = 0;
    std::deque<PENDING> m_pending;
    PackagerError m_failure;
};

} // namespace packager
