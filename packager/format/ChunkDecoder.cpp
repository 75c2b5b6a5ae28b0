/*
 * Decode checks the stored size, unscrambles if asked, then either copies the bytes or passes them
 * to Inflate, which maps libdeflate's result to an Outcome. A stream too long for the caller's
 * buffer is inflated again into m_whole to learn its size. Both passes share one decompressor.
 */
#include "packager/format/ChunkDecoder.h"

#include "packager/format/PackageFormat.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <new>

namespace packager {

CChunkDecoder::CChunkDecoder()
    : m_decompressor(libdeflate_alloc_decompressor()), m_whole(new (std::nothrow) std::uint8_t[pcg::PIECE_SIZE])
{
    // The destructor does not run when a constructor throws, so the decompressor is freed here;
    // freeing null does nothing.
    if (m_decompressor == nullptr || m_whole == nullptr) {
        libdeflate_free_decompressor(m_decompressor);
        throw std::bad_alloc();
    }
}

CChunkDecoder::~CChunkDecoder()
{
    libdeflate_free_decompressor(m_decompressor);
}

CChunkDecoder::Outcome CChunkDecoder::Decode(std::uint8_t* stored, std::size_t size, std::uint8_t options,
                                             std::uint8_t key, std::uint8_t* out, std::size_t capacity,
                                             std::size_t& produced)
{
    produced = 0;
    if (size > pcg::MAX_STORED_CHUNK || (size > 0 && stored == nullptr))
        return Outcome::Damaged;
    // Done once for both inflate passes, since it changes the caller's buffer.
    if ((options & pcg::OPT_SCRAMBLE) != 0)
        pcg::Scramble(stored, size, key);
    if ((options & pcg::OPT_COMPRESS) == 0) {
        if (size > pcg::PIECE_SIZE)
            return Outcome::Damaged;
        // Set before the capacity test so that Oversized reports the real size: 500 bytes for a
        // capacity of 300 give 500, with nothing copied.
        produced = size;
        if (size > capacity)
            return Outcome::Oversized;
        if (size > 0)
            std::memcpy(out, stored, size);
        return Outcome::Decoded;
    }
    const Outcome outcome = Inflate(stored, size, out, capacity, produced);
    // A buffer that holds a whole piece needs no second pass: a stream too long for it is Damaged.
    if (outcome != Outcome::Oversized || capacity >= pcg::PIECE_SIZE)
        return outcome == Outcome::Oversized ? Outcome::Damaged : outcome;
    // Longer than the caller expected: its real size, for the message, from
    // a second pass into a whole piece.
    return Inflate(stored, size, m_whole.get(), pcg::PIECE_SIZE, produced) == Outcome::Decoded ? Outcome::Oversized
                                                                                               : Outcome::Damaged;
}

CChunkDecoder::Outcome CChunkDecoder::Inflate(const std::uint8_t* stored, std::size_t size, std::uint8_t* out,
                                              std::size_t capacity, std::size_t& produced)
{
    produced = 0;
    // Even an empty piece has a zlib header and checksum, so no bytes is no stream.
    if (size == 0)
        return Outcome::Damaged;
    // Bytes after the end of the stream are left alone, as zlib's uncompress
    // leaves them.
    std::size_t consumed = 0;
    std::size_t written = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(m_decompressor, stored, size, out, capacity, &consumed, &written);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
        return Outcome::Oversized;
    if (result != LIBDEFLATE_SUCCESS)
        return Outcome::Damaged;
    produced = written;
    return Outcome::Decoded;
}

} // namespace packager
