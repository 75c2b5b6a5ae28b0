#include "packager/format/ChunkEncoder.h"

#include "packager/format/SmallDeflate.h"
#include "platform/ByteOrder.h"
#include "platform/Text.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace packager {

namespace {

constexpr std::size_t kStoredBlockMax = 65535;
// The default encoder gives pieces up to this size to the small-piece encoder:
// below it libdeflate's fixed price per stream outweighs its speed per byte.
constexpr std::size_t kSmallPiece = 4096;

// Below this a piece is compressed without a look: the look would not pay.
constexpr std::size_t kProbeMinSize = 4096;
// The quick first look: this many spans of kSampleSpan bytes spread over the
// piece. Text and program code fail it at once.
constexpr std::size_t kSampleSpans = 16;
constexpr std::size_t kSampleSpan = 256;
// The closer look covers the piece in parts of about this size, close to
// what deflate puts in one block, so that a part with fewer distinct values
// than the whole is seen.
constexpr std::size_t kProbePart = 16000;
// Collision entropy (bits per byte) a part must reach. Uniform random bytes
// give 8; a Huffman code can save something only with fewer than about 254
// values in use, which is below this. The sample's figure is lower because a
// small sample sees its own chance repetitions.
constexpr double kPartMinEntropy = 7.98;
constexpr double kSampleMinEntropy = 7.8;
// A repeat of this many bytes or more is worth a match in deflate; random
// bytes almost never hold one, so a few of them already mean "compress".
constexpr std::size_t kMinRepeat = 5;
constexpr std::size_t kMaxRepeatedBytes = 32;
constexpr std::size_t kWindow = 32768;

// The collision entropy -log2(sum p^2) of the bytes, from counts corrected for
// the sample's size (sum c(c-1) / n(n-1) estimates sum p^2 without bias).
// Lower than the Shannon entropy, so a part that passes it passes that too.
double CollisionEntropy(const std::array<std::uint32_t, 256>& counts, std::size_t n)
{
    double pairs = 0;
    for (const std::uint32_t count : counts)
        pairs += static_cast<double>(count) * (static_cast<double>(count) - 1);
    if (pairs <= 0)
        return 8.0;
    return -std::log2(pairs / (static_cast<double>(n) * (static_cast<double>(n) - 1)));
}

void CountBytes(const std::uint8_t* bytes, std::size_t size, std::array<std::uint32_t, 256>& counts)
{
    for (std::size_t i = 0; i < size; ++i)
        ++counts[bytes[i]];
}

bool SampleLooksEven(const std::uint8_t* piece, std::size_t size)
{
    std::array<std::uint32_t, 256> counts{};
    const std::size_t stride = size / kSampleSpans;
    for (std::size_t span = 0; span < kSampleSpans; ++span)
        CountBytes(piece + span * stride, std::min(kSampleSpan, stride), counts);
    return CollisionEntropy(counts, kSampleSpans * std::min(kSampleSpan, stride)) >= kSampleMinEntropy;
}

bool EveryPartLooksEven(const std::uint8_t* piece, std::size_t size)
{
    const std::size_t parts = std::max<std::size_t>(1, size / kProbePart);
    const std::size_t partSize = size / parts;
    for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t begin = part * partSize;
        const std::size_t length = part + 1 == parts ? size - begin : partSize;
        std::array<std::uint32_t, 256> counts{};
        CountBytes(piece + begin, length, counts);
        if (CollisionEntropy(counts, length) < kPartMinEntropy)
            return false;
    }
    return true;
}

// Looks for strings that come back within the window, the way a fast deflate
// match finder does, at a quarter of its cost: every fourth position is kept
// for the hash of its four bytes, and every position looks for an earlier
// one. Every repeat of seven bytes or more is found this way (one of its
// first four positions was kept), most shorter ones too. An empty slot points
// at position 0, which only ever counts when its bytes really come back.
bool HasRepeats(const std::uint8_t* piece, std::size_t size)
{
    constexpr unsigned kHashBits = 14;
    constexpr std::size_t kKeepEvery = 4;
    std::array<std::uint16_t, std::size_t{1} << kHashBits> kept{};
    std::size_t repeated = 0;
    for (std::size_t i = 0; i + 4 <= size; ++i) {
        const std::uint32_t value = platform::LoadNative32(piece + i);
        const std::uint32_t hash = (value * 2654435761u) >> (32 - kHashBits);
        const std::size_t before = kept[hash];
        if (i % kKeepEvery == 0)
            kept[hash] = static_cast<std::uint16_t>(i);
        if (platform::LoadNative32(piece + before) != value || before >= i || i - before > kWindow)
            continue;
        std::size_t length = 4;
        while (i + length < size && length < 258 && piece[before + length] == piece[i + length])
            ++length;
        if (length < kMinRepeat)
            continue;
        repeated += length;
        if (repeated > kMaxRepeatedBytes)
            return true;
        i += length - 1;
    }
    return false;
}

// zlib's compress2 at level 9, with the stream kept between pieces:
// deflateReset gives the same bytes as a fresh deflateInit, without the
// allocation and clearing of the state for every piece.
class CZlib9Encoder final : public IChunkEncoder {
public:
    CZlib9Encoder() { m_ready = deflateInit(&m_stream, 9) == Z_OK; }
    ~CZlib9Encoder() override
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    CZlib9Encoder(const CZlib9Encoder&) = delete;
    CZlib9Encoder& operator=(const CZlib9Encoder&) = delete;

    bool Ready() const { return m_ready; }

    // zlib9 keeps the bytes of earlier versions: it always tries.
    bool StoresAsIs(const std::uint8_t*, std::size_t) const override { return false; }

    bool Compress(const std::uint8_t* piece, std::size_t size, std::size_t limit,
                  std::vector<std::uint8_t>& out) override
    {
        static const std::uint8_t kNothing = 0;
        if (m_ready && deflateReset(&m_stream) == Z_OK) {
            // Room for the worst case only, as below.
            const std::size_t room = std::min<std::size_t>(limit, deflateBound(&m_stream, static_cast<uLong>(size)));
            out.resize(room);
            m_stream.next_in = const_cast<Bytef*>(size > 0 ? piece : &kNothing);
            m_stream.avail_in = static_cast<uInt>(size);
            m_stream.next_out = out.data();
            m_stream.avail_out = static_cast<uInt>(room);
            if (deflate(&m_stream, Z_FINISH) == Z_STREAM_END) {
                out.resize(m_stream.total_out);
                return true;
            }
        }
        // Out of room (incompressible data near the limit): stored blocks.
        return StoreAsZlib(piece, size, limit, out);
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

class CDeflateEncoder final : public IChunkEncoder {
public:
    // `smallPieces`: a piece of up to kSmallPiece bytes goes to the small-piece
    // encoder, which costs less for it and writes no more.
    CDeflateEncoder(int level, bool smallPieces)
        : m_compressor(libdeflate_alloc_compressor(level)),
          m_small(smallPieces ? std::make_unique<CSmallDeflate>() : nullptr)
    {}
    ~CDeflateEncoder() override
    {
        if (m_compressor != nullptr)
            libdeflate_free_compressor(m_compressor);
    }
    CDeflateEncoder(const CDeflateEncoder&) = delete;
    CDeflateEncoder& operator=(const CDeflateEncoder&) = delete;

    bool Ready() const { return m_compressor != nullptr; }

    bool StoresAsIs(const std::uint8_t* piece, std::size_t size) const override
    {
        return LooksIncompressible(piece, size);
    }

    bool Compress(const std::uint8_t* piece, std::size_t size, std::size_t limit,
                  std::vector<std::uint8_t>& out) override
    {
        if (m_small && size <= kSmallPiece && m_small->Compress(piece, size, out) && out.size() <= limit)
            return true;
        // Room for the worst case only: making room clears it, and a small
        // piece would otherwise clear the whole limit each time.
        const std::size_t room = std::min(limit, libdeflate_zlib_compress_bound(m_compressor, size));
        out.resize(room);
        // libdeflate gives 0 when the stream would not fit in `room` bytes.
        const std::size_t length = libdeflate_zlib_compress(m_compressor, piece, size, out.data(), room);
        if (length > 0) {
            out.resize(length);
            return true;
        }
        return StoreAsZlib(piece, size, limit, out);
    }

private:
    libdeflate_compressor* m_compressor;
    std::unique_ptr<CSmallDeflate> m_small;
};

template <typename Encoder, typename... Args>
std::unique_ptr<IChunkEncoder> MakeReady(Args... args)
{
    auto encoder = std::make_unique<Encoder>(args...);
    if (!encoder->Ready())
        return nullptr;
    return encoder;
}

} // namespace

bool IChunkEncoder::Encode(const std::uint8_t* piece, std::size_t size, std::size_t limit,
                           std::vector<std::uint8_t>& out)
{
    if (StoresAsIs(piece, size))
        return StoreAsZlib(piece, size, limit, out);
    return Compress(piece, size, limit, out);
}

bool LooksIncompressible(const std::uint8_t* piece, std::size_t size)
{
    if (size < kProbeMinSize || piece == nullptr)
        return false;
    return SampleLooksEven(piece, size) && EveryPartLooksEven(piece, size) && !HasRepeats(piece, size);
}

std::string ChunkEncoderIdentity(ChunkCompressor compressor)
{
    // The last number counts changes to how this program drives the library
    // (such as the look for incompressible pieces). The library's name and
    // its version are joined only here: the two side by side in the program
    // file read like zlib's own banner to tools that look for copies of zlib.
    const std::string libdeflate = std::string("libdeflate") + " " LIBDEFLATE_VERSION_STRING;
    switch (compressor) {
    case ChunkCompressor::CHUNK_ZLIB9: return std::string("zlib9 zlib ") + zlibVersion() + " level 9 1";
    case ChunkCompressor::CHUNK_SMALLEST:
        return "smallest " + libdeflate + " level " + std::to_string(kSmallestDeflateLevel) + " 1";
    case ChunkCompressor::CHUNK_DEFAULT: break;
    }
    return "default " + libdeflate + " level " + std::to_string(kDefaultDeflateLevel) + ", own encoder up to " +
           std::to_string(kSmallPiece) + " bytes 2";
}

std::optional<ChunkCompressor> ParseChunkCompressor(std::u16string_view text)
{
    const std::u16string_view trimmed = platform::TrimBlanks(text);
    for (const ChunkCompressor compressor :
         {ChunkCompressor::CHUNK_DEFAULT, ChunkCompressor::CHUNK_SMALLEST, ChunkCompressor::CHUNK_ZLIB9}) {
        if (platform::EqualsNoCase(trimmed, ChunkCompressorName(compressor)))
            return compressor;
    }
    if (trimmed.empty())
        return ChunkCompressor::CHUNK_DEFAULT;
    return std::nullopt;
}

std::u16string_view ChunkCompressorName(ChunkCompressor compressor)
{
    switch (compressor) {
    case ChunkCompressor::CHUNK_SMALLEST: return u"smallest";
    case ChunkCompressor::CHUNK_ZLIB9: return u"zlib9";
    case ChunkCompressor::CHUNK_DEFAULT: break;
    }
    return u"default";
}

std::unique_ptr<IChunkEncoder> MakeChunkEncoder(ChunkCompressor compressor)
{
    switch (compressor) {
    case ChunkCompressor::CHUNK_ZLIB9: return MakeReady<CZlib9Encoder>();
    case ChunkCompressor::CHUNK_SMALLEST: return MakeReady<CDeflateEncoder>(kSmallestDeflateLevel, false);
    case ChunkCompressor::CHUNK_DEFAULT: break;
    }
    return MakeReady<CDeflateEncoder>(kDefaultDeflateLevel, true);
}

bool StoreAsZlib(const std::uint8_t* piece, std::size_t size, std::size_t limit, std::vector<std::uint8_t>& out)
{
    const std::size_t blocks = std::max<std::size_t>(1, (size + kStoredBlockMax - 1) / kStoredBlockMax);
    const std::size_t length = 2 + blocks * 5 + size + 4;
    out.clear();
    if (length > limit || (size > 0 && piece == nullptr))
        return false;
    out.reserve(length);
    // CMF 0x78: deflate with a 32 KiB window; FLG 0x01: no dictionary, the
    // fastest level, and the check bits that make 0x7801 a multiple of 31.
    out.push_back(0x78);
    out.push_back(0x01);
    std::size_t done = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t count = std::min(kStoredBlockMax, size - done);
        const bool last = block + 1 == blocks;
        out.push_back(last ? 0x01 : 0x00); // BFINAL, BTYPE 00 (stored)
        out.push_back(static_cast<std::uint8_t>(count & 0xFF));
        out.push_back(static_cast<std::uint8_t>(count >> 8));
        out.push_back(static_cast<std::uint8_t>(~count & 0xFF));
        out.push_back(static_cast<std::uint8_t>((~count >> 8) & 0xFF));
        out.insert(out.end(), piece + done, piece + done + count);
        done += count;
    }
    // libdeflate's checksum is zlib's, computed several times faster.
    const std::uint32_t check = libdeflate_adler32(1, size > 0 ? piece : nullptr, size);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((check >> shift) & 0xFF));
    return true;
}

} // namespace packager
