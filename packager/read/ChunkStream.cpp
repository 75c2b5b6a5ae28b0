/*
 * Reads wanted chunks in windows, decodes them in groups and gives them back by number. Launch
 * fills free ring places through Fill and Read on the caller's thread, then makes each window live
 * by raising m_live. Workers and the caller claim groups through nextGroup and decode them outside
 * the mutex. Take walks forward through the oldest window, waits for it in FinishOldest, and
 * retires it before Launch reuses its place. The mutex guards the ring position, the live count
 * and the group counters; slots and buffers are written without it, because a window has one owner
 * before it is live and a group has one afterwards.
 */
#include "packager/read/ChunkStream.h"

#include "packager/read/PackageReader.h"
#include "platform/FileFailure.h"
#include "platform/FileIo.h"
#include "platform/Text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <exception>
#include <new>

namespace packager {

std::u16string ChunkPastDataAreaText(std::size_t number, const pcg::CHUNK& chunk, std::uint64_t dataAreaSize)
{
    return platform::FromUtf8(platform::StringPrintf(
        "Chunk %zu (offset %" PRIu32 ", %u bytes) runs past the end of the data area (%" PRIu64 " bytes)", number,
        chunk.Offset, unsigned{chunk.PackedSize}, dataAreaSize));
}

std::u16string ChunkReadFailureText(int error)
{
    // A read that meets the end early sets no error number.
    return error != 0 ? platform::FromUtf8("Error reading pcg file: " + platform::SystemReason(error))
                      : u"Error reading pcg file: it ends early";
}

std::u16string ChunkDamagedText(std::size_t number)
{
    return platform::FromUtf8(platform::StringPrintf(
        "Chunk %zu cannot be decompressed (damaged data, or scrambled with another key)", number));
}

std::u16string ChunkSizeText(std::size_t number, std::size_t produced, const pcg::CHUNK& chunk)
{
    return platform::FromUtf8(platform::StringPrintf("Chunk %zu holds %zu bytes where its index entry says %u", number,
                                                     produced, unsigned{chunk.OrigSize}));
}

namespace {

// The room a chunk's piece gets: what its index entry says, never more than
// a whole piece (a longer stream is damaged, whatever the entry says).
std::size_t PieceRoom(const pcg::CHUNK& chunk)
{
    return std::min<std::size_t>(chunk.OrigSize, pcg::PIECE_SIZE);
}

// Grows a buffer but doesn't shrink it, so a reused window seldom allocates. The old contents are
// dropped, not copied, so this must run before anything is read into the window.
void Reserve(std::unique_ptr<std::uint8_t[]>& buffer, std::size_t& capacity, std::size_t bytes)
{
    if (bytes <= capacity)
        return;
    // Not zero-filled: every byte handed out is written first.
    buffer.reset(new std::uint8_t[bytes]);
    capacity = bytes;
}

} // namespace

CChunkStream::CChunkStream(const CPackageReader& reader, const std::vector<pcg::INDEXENTRY>& index,
                           std::vector<bool> wanted, unsigned threads)
    : m_reader(reader), m_index(index), m_wanted(std::move(wanted)), m_ring(kWindows)
{
    // The first windows are read before any worker starts, so the count below can look at the ring
    // without the mutex.
    Launch();
    // A package that fits the first windows needs no more threads than it has groups.
    if (m_nextToFill >= m_index.size()) {
        std::size_t groups = 0;
        for (std::size_t k = 0; k < m_live; ++k)
            groups += m_ring[(m_oldest + k) % m_ring.size()].groupEnds.size();
        // The count includes the caller: 8 threads asked for and 3 groups found gives 3, and the
        // loop from 1 then starts 2 workers.
        threads = static_cast<unsigned>(std::min<std::size_t>(threads, groups));
    }
    try {
        for (unsigned i = 1; i < threads; ++i)
            m_workers.emplace_back([this] { Work(); });
    } catch (const std::exception&) {
        // Go on with the workers that started (none: the caller's thread decodes).
    }
}

CChunkStream::~CChunkStream()
{
    {
        // Set under the mutex so that a worker between testing its condition and going to sleep
        // can't miss the wake-up. A worker in the middle of a group finishes it before it sees the
        // flag.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workAvailable.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

int CChunkStream::Take(std::size_t number, std::span<const std::uint8_t>& piece)
{
    piece = {};
    while (m_live > 0) {
        // This thread alone changes m_oldest and m_live, so it may read them here without the
        // mutex.
        Window& window = m_ring[m_oldest];
        while (m_slot < window.slots.size() && window.slots[m_slot].number < number)
            ++m_slot;
        if (m_slot < window.slots.size())
            break;
        // Every chunk of the oldest window is behind: its room goes to the next ones.
        FinishOldest();
        {
            const std::lock_guard lock(m_mutex);
            m_oldest = (m_oldest + 1) % m_ring.size();
            --m_live;
        }
        m_slot = 0;
        Launch();
    }
    // Reached for a chunk that wasn't wanted or lies behind the current position. Asking again for
    // the chunk just taken works, since m_slot stays on it.
    if (m_live == 0 || m_ring[m_oldest].slots[m_slot].number != number) {
        m_lastError = u"The chunk was not read";
        return PKG_E_READ;
    }
    // Waits for the whole window, not only this chunk's group; later calls within the same window
    // then return at once.
    FinishOldest();
    const Window& window = m_ring[m_oldest];
    const Slot& slot = window.slots[m_slot];
    if (slot.state != State::Decoded)
        return Fault(slot);
    piece = {window.plain.get() + slot.plainAt, slot.produced};
    return PKG_OK;
}

int CChunkStream::Fault(const Slot& slot)
{
    const pcg::CHUNK& chunk = m_index[slot.number].Chunk;
    switch (slot.state) {
    case State::PastDataArea:
        m_lastError = ChunkPastDataAreaText(slot.number, chunk, m_reader.DataAreaSize());
        return PKG_E_READ;
    case State::ReadFailed: m_lastError = ChunkReadFailureText(slot.readError); return PKG_E_READ;
    case State::WrongSize: m_lastError = ChunkSizeText(slot.number, slot.produced, chunk); return PKG_E_ZLIB;
    default: m_lastError = ChunkDamagedText(slot.number); return PKG_E_ZLIB;
    }
}

void CChunkStream::Launch()
{
    // The ring place after the live windows is free: with 3 places, m_oldest 2 and m_live 1, it is
    // (2 + 1) % 3 = 0. No worker looks at it until m_live is raised, so filling and reading need
    // no lock.
    while (m_live < m_ring.size() && m_nextToFill < m_index.size()) {
        Window& window = m_ring[(m_oldest + m_live) % m_ring.size()];
        Fill(window);
        // Empty only when no wanted chunk is left; Fill has then moved m_nextToFill to the end,
        // which also ends this loop.
        if (window.slots.empty())
            continue;
        Read(window);
        {
            const std::lock_guard lock(m_mutex);
            ++m_live;
        }
        m_workAvailable.notify_all();
    }
}

// Consecutive wanted chunks that lie back to back, up to the window's limits.
void CChunkStream::Fill(Window& window)
{
    window.slots.clear();
    window.groupEnds.clear();
    window.nextGroup = 0;
    window.groupsDone = 0;
    const std::uint64_t dataArea = m_reader.DataAreaSize();
    std::size_t i = m_nextToFill;
    while (i < m_index.size() && !m_wanted[i])
        ++i;
    std::size_t storedBytes = 0;
    std::size_t plainBytes = 0;
    std::size_t groupBytes = 0;
    for (; i < m_index.size() && m_wanted[i] && window.slots.size() < kWindowChunks; ++i) {
        const pcg::CHUNK& chunk = m_index[i].Chunk;
        Slot slot;
        slot.number = i;
        if (!pcg::ChunkInDataArea(chunk, dataArea)) {
            // Never read; it ends the window, as it would end the caller's work.
            slot.state = State::PastDataArea;
            window.slots.push_back(slot);
            ++i;
            break;
        }
        // The first chunk skips these limits, so each window with a wanted chunk makes progress.
        // Later ones must continue the same stretch of the file, since one read fetches them all:
        // after offset 100 and 50 stored bytes, the next must start at 150. The sum is made in 64
        // bits so it can't wrap.
        if (!window.slots.empty()) {
            const pcg::CHUNK& before = m_index[window.slots.back().number].Chunk;
            const bool backToBack = std::uint64_t{before.Offset} + before.PackedSize == chunk.Offset;
            if (!backToBack || storedBytes + chunk.PackedSize > kWindowBytes ||
                plainBytes + PieceRoom(chunk) > kWindowBytes)
                break;
        }
        slot.storedAt = storedBytes;
        slot.plainAt = plainBytes;
        storedBytes += chunk.PackedSize;
        plainBytes += PieceRoom(chunk);
        window.slots.push_back(slot);
        // The extra 1 makes chunks that decode to nothing count too. With 100-byte chunks each
        // adds 101, and the 325th closes the group at 32825.
        groupBytes += PieceRoom(chunk) + 1;
        if (groupBytes >= kGroupBytes) {
            window.groupEnds.push_back(window.slots.size());
            groupBytes = 0;
        }
    }
    // Closes the last, partly filled group, which also covers a slot past the data area.
    if (window.groupEnds.empty() || window.groupEnds.back() != window.slots.size())
        window.groupEnds.push_back(window.slots.size());
    if (window.slots.empty())
        window.groupEnds.clear();
    m_nextToFill = i;
    Reserve(window.stored, window.storedCapacity, storedBytes);
    Reserve(window.plain, window.plainCapacity, plainBytes);
}

void CChunkStream::Read(Window& window) const
{
    const Slot& first = window.slots.front();
    if (first.state != State::Pending)
        return;
    // Only the last slot can lie past the data area, so the one before it is the last to read.
    const Slot& last =
        window.slots.back().state == State::Pending ? window.slots.back() : window.slots[window.slots.size() - 2];
    const std::size_t size = last.storedAt + m_index[last.number].Chunk.PackedSize;
    const std::uint64_t at = m_reader.Prefix().DataStart() + m_index[first.number].Chunk.Offset;
    int error = 0;
    const std::size_t got = platform::ReadAt(m_reader.Descriptor(), window.stored.get(), size, at, &error);
    if (got == size)
        return;
    // A short read spoils only the chunks it didn't complete. With stored sizes 100, 50 and 200
    // and 160 bytes read, the first two are still decoded and the third fails.
    for (Slot& slot : window.slots) {
        if (slot.state == State::Pending && slot.storedAt + m_index[slot.number].Chunk.PackedSize > got) {
            slot.state = State::ReadFailed;
            slot.readError = error;
        }
    }
}

void CChunkStream::DecodeGroup(Window& window, std::size_t group, CChunkDecoder& decoder) const
{
    // A group runs from the previous group's end up to its own: with ends 3 and 5, group 1 is
    // slots 3 and 4. Groups don't overlap, so threads can write their slots and output without a
    // lock.
    const std::size_t begin = group == 0 ? 0 : window.groupEnds[group - 1];
    const std::uint8_t options = m_reader.Prefix().Options;
    for (std::size_t s = begin; s < window.groupEnds[group]; ++s) {
        Slot& slot = window.slots[s];
        if (slot.state != State::Pending)
            continue;
        const pcg::CHUNK& chunk = m_index[slot.number].Chunk;
        switch (decoder.Decode(window.stored.get() + slot.storedAt, chunk.PackedSize, options, m_reader.ScrambleKey(),
                               window.plain.get() + slot.plainAt, PieceRoom(chunk), slot.produced)) {
        case CChunkDecoder::Outcome::Decoded:
            // A stream that decodes without error but to another length than its index entry is
            // still a fault.
            slot.state = slot.produced == chunk.OrigSize ? State::Decoded : State::WrongSize;
            break;
        case CChunkDecoder::Outcome::Oversized: slot.state = State::WrongSize; break;
        case CChunkDecoder::Outcome::Damaged: slot.state = State::Damaged; break;
        }
    }
}

void CChunkStream::FinishOldest()
{
    Window& window = m_ring[m_oldest];
    std::unique_lock lock(m_mutex);
    while (!window.Done()) {
        if (window.nextGroup < window.groupEnds.size()) {
            const std::size_t group = window.nextGroup++;
            lock.unlock();
            DecodeGroup(window, group, m_ownDecoder);
            lock.lock();
            ++window.groupsDone;
        } else {
            // Every group is claimed but a worker still holds at least one; the loop tests again
            // after each wake-up.
            m_groupDone.wait(lock);
        }
    }
}

// The caller must hold the mutex. The search starts at the oldest window because Take needs that
// one first.
CChunkStream::Window* CChunkStream::FindWork()
{
    for (std::size_t k = 0; k < m_live; ++k) {
        Window& window = m_ring[(m_oldest + k) % m_ring.size()];
        if (window.nextGroup < window.groupEnds.size())
            return &window;
    }
    return nullptr;
}

void CChunkStream::Work()
{
    std::unique_ptr<CChunkDecoder> made;
    try {
        made = std::make_unique<CChunkDecoder>();
    } catch (const std::bad_alloc&) {
        return; // the threads that have a decoder, the caller's among them, do the work
    }
    CChunkDecoder& decoder = *made;
    std::unique_lock lock(m_mutex);
    for (;;) {
        Window* window = nullptr;
        // Stopping is tested before looking for work, so unclaimed groups are left alone at
        // shutdown and window may then be null.
        m_workAvailable.wait(lock, [&] { return m_stopping || (window = FindWork()) != nullptr; });
        if (m_stopping)
            return;
        // Claimed under the mutex, so no other thread gets this group. The window can't be retired
        // during decoding, because it isn't done until this group is counted.
        const std::size_t group = window->nextGroup++;
        lock.unlock();
        DecodeGroup(*window, group, decoder);
        lock.lock();
        if (++window->groupsDone == window->groupEnds.size())
            m_groupDone.notify_all();
    }
}

} // namespace packager
