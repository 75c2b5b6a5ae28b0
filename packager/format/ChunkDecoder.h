#pragma once
// Turns one stored chunk back into its piece: unscramble, then inflate. The
// chunk is a zlib stream of its own, decoded with libdeflate, which reads
// the same streams as zlib (header, checksum and all) several times faster.
// One decoder per thread; it holds libdeflate's state between chunks and
// allocates nothing once made (making it throws std::bad_alloc when memory
// is short).

#include <cstddef>
#include <cstdint>
#include <memory>

struct libdeflate_decompressor;

namespace packager {

class CChunkDecoder final {
public:
    enum class Outcome {
        Decoded,   // `produced` bytes were written
        Damaged,   // not a stream that gives at most a whole piece
        Oversized, // a sound stream, but longer than `capacity`
    };

    CChunkDecoder();
    ~CChunkDecoder();
    CChunkDecoder(const CChunkDecoder&) = delete;
    CChunkDecoder& operator=(const CChunkDecoder&) = delete;

    // Decodes `size` stored bytes into `out`, which has room for `capacity`
    // bytes (at most a piece). The stored bytes are unscrambled in place when
    // options bit 1 is set. With Oversized, `produced` is the piece's real
    // size when it can be known (a stored piece, or a stream that fits a
    // whole piece); Damaged when even a whole piece would not hold it.
    Outcome Decode(std::uint8_t* stored, std::size_t size, std::uint8_t options, std::uint8_t key, std::uint8_t* out,
                   std::size_t capacity, std::size_t& produced);

private:
    Outcome Inflate(const std::uint8_t* stored, std::size_t size, std::uint8_t* out, std::size_t capacity,
                    std::size_t& produced);

    libdeflate_decompressor* m_decompressor;
    std::unique_ptr<std::uint8_t[]> m_whole; // room for a whole piece, to learn a long stream's size
};

} // namespace packager
