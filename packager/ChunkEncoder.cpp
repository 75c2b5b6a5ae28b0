#include "packager/ChunkEncoder.h"

#include "platform/Text.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>

namespace packager {

namespace {

constexpr std::size_t kStoredBlockMax = 65535;

// zlib's compress2 at level 9, with the stream kept between pieces:
// deflateReset gives the same bytes as a fresh deflateInit, without the
// allocation and clearing of the state for every piece.
class CZlib9Encoder final : public IChunkEncoder {
public:
    CZlib9Encoder()
    {
        m_ready = deflateInit(&m_stream, 9) == Z_OK;
    }
    ~CZlib9Encoder() override
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    CZlib9Encoder(const CZlib9Encoder&) = delete;
    CZlib9Encoder& operator=(const CZlib9Encoder&) = delete;

    bool Ready() const { return m_ready; }

    bool Encode(const std::uint8_t* piece, std::size_t size, std::size_t limit,
                std::vector<std::uint8_t>& out) override
    {
        static const std::uint8_t kNothing = 0;
        if (m_ready && deflateReset(&m_stream) == Z_OK) {
            out.resize(limit);
            m_stream.next_in = const_cast<Bytef*>(size > 0 ? piece : &kNothing);
            m_stream.avail_in = static_cast<uInt>(size);
            m_stream.next_out = out.data();
            m_stream.avail_out = static_cast<uInt>(limit);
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
    explicit CDeflateEncoder(int level) : m_compressor(libdeflate_alloc_compressor(level)) {}
    ~CDeflateEncoder() override
    {
        if (m_compressor != nullptr)
            libdeflate_free_compressor(m_compressor);
    }
    CDeflateEncoder(const CDeflateEncoder&) = delete;
    CDeflateEncoder& operator=(const CDeflateEncoder&) = delete;

    bool Ready() const { return m_compressor != nullptr; }

    bool Encode(const std::uint8_t* piece, std::size_t size, std::size_t limit,
                std::vector<std::uint8_t>& out) override
    {
        out.resize(limit);
        // libdeflate gives 0 when the stream would not fit in `limit` bytes.
        const std::size_t length = libdeflate_zlib_compress(m_compressor, piece, size, out.data(), limit);
        if (length > 0) {
            out.resize(length);
            return true;
        }
        return StoreAsZlib(piece, size, limit, out);
    }

private:
    libdeflate_compressor* m_compressor;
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
    case ChunkCompressor::CHUNK_SMALLEST:
        return u"smallest";
    case ChunkCompressor::CHUNK_ZLIB9:
        return u"zlib9";
    case ChunkCompressor::CHUNK_DEFAULT:
        break;
    }
    return u"default";
}

std::unique_ptr<IChunkEncoder> MakeChunkEncoder(ChunkCompressor compressor)
{
    switch (compressor) {
    case ChunkCompressor::CHUNK_ZLIB9:
        return MakeReady<CZlib9Encoder>();
    case ChunkCompressor::CHUNK_SMALLEST:
        return MakeReady<CDeflateEncoder>(kSmallestDeflateLevel);
    case ChunkCompressor::CHUNK_DEFAULT:
        break;
    }
    return MakeReady<CDeflateEncoder>(kDefaultDeflateLevel);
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
    const uLong check = adler32(adler32(0, nullptr, 0), size > 0 ? piece : nullptr, static_cast<uInt>(size));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((check >> shift) & 0xFF));
    return true;
}

} // namespace packager
