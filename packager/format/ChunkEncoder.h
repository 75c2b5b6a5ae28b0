#pragma once
// The deflate encoder that turns one piece of a package (at most 64000 bytes)
// into the zlib stream (RFC 1950) of its chunk.
//
// Nothing on the device depends on which encoder wrote a chunk: every chunk is
// a complete zlib stream of its own that a standard inflate reads back. Only
// the bytes, and so the package's size and the time a build takes, differ:
//
//   CHUNK_DEFAULT   libdeflate at the fastest level whose packages are no
//                   larger than zlib level 9's on the benchmark corpus
//                   (level 6; bench/README.md has the figures); a piece of
//                   at most 4 KiB goes to CSmallDeflate (SmallDeflate.h),
//                   which costs less for it and writes no more
//   CHUNK_SMALLEST  libdeflate at its highest level (12): the smallest packages
//   CHUNK_ZLIB9     zlib's compress2 at level 9, the encoder of the package
//                   format's first version: its packages, byte for byte
//
// For a given encoder and library version the bytes depend on nothing else:
// not on the thread that encodes, nor on what it encoded before.
//
// Every encoder keeps within the limit it is given (a chunk's stored size is a
// 16-bit field): when its compressed form does not fit, the piece is written
// as a zlib stream of stored deflate blocks instead, which any inflate reads.
//
// The two libdeflate encoders first look whether a piece can shrink at all
// (already compressed media, archives): one whose bytes are spread evenly over
// every value and that repeats nothing goes out in stored blocks at once,
// without spending their effort on it. Deflate cannot make such a piece
// smaller than its stored form, so the package does not grow by it.
//
// An encoder holds working memory of its own and serves one thread at a time;
// each encoding thread makes its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packager {

enum class ChunkCompressor : std::uint8_t {
    CHUNK_DEFAULT,
    CHUNK_SMALLEST,
    CHUNK_ZLIB9,
};

// The "Compressor" setting: "default" (or empty), "smallest" or "zlib9",
// without regard to case or surrounding blanks. nullopt for anything else.
std::optional<ChunkCompressor> ParseChunkCompressor(std::u16string_view text);
// The setting's text for a compressor: "default", "smallest" or "zlib9".
std::u16string_view ChunkCompressorName(ChunkCompressor compressor);

class IChunkEncoder {
public:
    virtual ~IChunkEncoder() = default;

    // One zlib stream of the `size` bytes at `piece` into `out` (resized to
    // the stream's length), at most `limit` bytes long. False only when not
    // even the stored form fits `limit` (it needs size + 11 bytes for a piece
    // of at most 65535 bytes), `out` then empty.
    bool Encode(const std::uint8_t* piece, std::size_t size, std::size_t limit, std::vector<std::uint8_t>& out);

    // True when this encoder writes the piece in stored blocks without trying
    // to compress it.
    virtual bool StoresAsIs(const std::uint8_t* piece, std::size_t size) const = 0;
    // The compressed stream, for a piece StoresAsIs declined; same contract
    // as Encode.
    virtual bool Compress(const std::uint8_t* piece, std::size_t size, std::size_t limit,
                          std::vector<std::uint8_t>& out) = 0;
};

// A new encoder; nullptr only when its library cannot allocate its state.
std::unique_ptr<IChunkEncoder> MakeChunkEncoder(ChunkCompressor compressor);

// What the bytes of an encoder's chunks depend on besides the piece: the
// encoder, its level, its library's version and the way this program uses it.
// Two encoders with the same identity write the same bytes for every piece.
std::string ChunkEncoderIdentity(ChunkCompressor compressor);

// True when deflate cannot store the piece in fewer bytes than its stored
// form: its bytes are spread evenly over all 256 values in every part of it,
// and no string of five bytes or more comes back within deflate's window. A
// cheap look (a small fraction of compressing it); it errs towards false.
bool LooksIncompressible(const std::uint8_t* piece, std::size_t size);

// The fallback of every encoder: a zlib stream of stored deflate blocks.
// False, with `out` empty, when it would be longer than `limit`.
bool StoreAsZlib(const std::uint8_t* piece, std::size_t size, std::size_t limit, std::vector<std::uint8_t>& out);

// libdeflate levels of the two libdeflate encoders.
inline constexpr int kDefaultDeflateLevel = 6;
inline constexpr int kSmallestDeflateLevel = 12;

} // namespace packager
