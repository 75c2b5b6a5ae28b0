#pragma once
// The chunks of an open package, decoded ahead on worker threads and handed
// out strictly in index order. Every chunk is a stream of its own, so any
// thread may decode any of them; what the caller gets does not depend on how
// many threads there are.
//
// The data area is read in order, in windows of consecutive chunks (one
// read for each), never a seek per chunk. A few windows are in flight at
// once: the caller uses one while the workers decode the next. Memory stays
// bounded by the window sizes whatever the size of the package.
//
// A chunk that cannot be read or decoded gives, when the caller takes it, the
// same code and text as CPackageReader::ReadChunk; the chunks before it are
// handed out as usual, so the caller sees the first fault in order.

#include "packager/format/ChunkDecoder.h"
#include "packager/format/PackageFormat.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace packager {

class CPackageReader;

// What went wrong with chunk `number`, in the reader's words.
std::u16string ChunkPastDataAreaText(std::size_t number, const pcg::CHUNK& chunk, std::uint64_t dataAreaSize);
// `error` is the system's error number, 0 when the file ended early.
std::u16string ChunkReadFailureText(int error);
std::u16string ChunkDamagedText(std::size_t number);
std::u16string ChunkSizeText(std::size_t number, std::size_t produced, const pcg::CHUNK& chunk);

class CChunkStream final {
public:
    // Stored bytes read at once, and decoded bytes of one window.
    static constexpr std::size_t kWindowBytes = 4 << 20;
    static constexpr std::size_t kWindowChunks = 2048;
    // Windows read and being decoded or used at once.
    static constexpr std::size_t kWindows = 3;
    // Decoded bytes a thread takes on at a time: many tiny chunks share one
    // hand-over, a whole piece goes alone.
    static constexpr std::size_t kGroupBytes = 32 * 1024;

    // `reader` holds the package open and outlives the stream; `wanted[i]`
    // tells whether chunk i of `index` will be taken. `threads` decode in
    // all, the caller's own included (0 or 1: only the caller's).
    CChunkStream(const CPackageReader& reader, const std::vector<pcg::INDEXENTRY>& index, std::vector<bool> wanted,
                 unsigned threads);
    ~CChunkStream();
    CChunkStream(const CChunkStream&) = delete;
    CChunkStream& operator=(const CChunkStream&) = delete;

    // Chunk `number`, a wanted one after every chunk taken before (wanted
    // chunks may be passed over). PKG_OK with `piece` valid until the next
    // call; else PKG_E_READ or PKG_E_ZLIB and LastError says which.
    int Take(std::size_t number, std::span<const std::uint8_t>& piece);
    const std::u16string& LastError() const { return m_lastError; }

private:
    enum class State : std::uint8_t { Pending, Decoded, PastDataArea, ReadFailed, Damaged, WrongSize };
    struct Slot final {
        std::size_t number = 0;
        std::size_t storedAt = 0; // in the window's stored bytes
        std::size_t plainAt = 0;  // in its decoded bytes
        std::size_t produced = 0;
        int readError = 0;
        State state = State::Pending;
    };
    struct Window final {
        std::unique_ptr<std::uint8_t[]> stored;
        std::size_t storedCapacity = 0;
        std::unique_ptr<std::uint8_t[]> plain;
        std::size_t plainCapacity = 0;
        std::vector<Slot> slots;
        std::vector<std::size_t> groupEnds; // slot ends of the groups
        // Guarded by the mutex once the window is live.
        std::size_t nextGroup = 0;
        std::size_t groupsDone = 0;
        bool Done() const { return groupsDone == groupEnds.size(); }
    };

    // Fills free windows with the next wanted chunks and reads them.
    void Launch();
    void Fill(Window& window);
    void Read(Window& window) const;
    void DecodeGroup(Window& window, std::size_t group, CChunkDecoder& decoder) const;
    // Waits until the oldest live window is decoded, decoding on this thread meanwhile.
    void FinishOldest();
    Window* FindWork();
    void Work();
    int Fault(const Slot& slot);

    const CPackageReader& m_reader;
    const std::vector<pcg::INDEXENTRY>& m_index;
    const std::vector<bool> m_wanted;
    std::size_t m_nextToFill = 0; // index position from where the next window is filled
    std::vector<Window> m_ring;
    std::size_t m_oldest = 0; // ring position of the oldest live window
    std::size_t m_live = 0;
    std::size_t m_slot = 0; // in the oldest window: the next slot to look at
    CChunkDecoder m_ownDecoder;
    std::u16string m_lastError;

    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_groupDone;
    bool m_stopping = false;
    std::vector<std::thread> m_workers; // last: started once everything else exists
};

} // namespace packager
