#include "packager/build/DataAreaWriter.h"

#include <algorithm>
#include <limits>

namespace packager {

CDataAreaWriter::CDataAreaWriter(CSafeFile& dataArea, std::uint8_t options, std::uint8_t scrambleKey,
                                 ChunkCompressor compressor)
    : m_dataArea(dataArea), m_options(options), m_scrambleKey(scrambleKey), m_compressor(compressor)
{
    m_index.Reserve(static_cast<std::int32_t>(pcg::PIECE_SIZE));
    m_stored.reserve(pcg::MAX_STORED_CHUNK);
}

bool CDataAreaWriter::ReserveIndex(std::uint64_t bytes)
{
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    const auto free = static_cast<std::uint64_t>(m_index.Capacity() - m_index.Length());
    return bytes <= free || m_index.Reserve(static_cast<std::int32_t>(bytes));
}

void CDataAreaWriter::KeepChecksum()
{
    m_checksum.reset(XXH3_createState());
    if (m_checksum)
        XXH3_64bits_reset(m_checksum.get());
}

std::optional<std::uint64_t> CDataAreaWriter::Checksum() const
{
    if (!m_checksum)
        return std::nullopt;
    return XXH3_64bits_digest(m_checksum.get());
}

int CDataAreaWriter::Write(const std::uint8_t* piece, std::size_t size, std::u16string_view name, std::uint16_t flags)
{
    if ((m_options & pcg::OPT_COMPRESS) != 0 && !m_encoder) {
        m_encoder = MakeChunkEncoder(m_compressor);
        if (!m_encoder)
            return PKG_E_MEMORY;
    }
    if (const int result = pcg::EncodeChunk(m_encoder.get(), piece, size, m_options, m_scrambleKey, m_stored);
        result != PKG_OK)
        return result;
    return Append(m_stored, static_cast<std::uint16_t>(size), name, flags);
}

// The byte buffer grows by what is asked plus a fixed step (CMemBuf); asking
// for as much again as it holds makes the index grow geometrically instead.
bool CDataAreaWriter::MakeIndexRoom(std::size_t nameLength)
{
    const auto entry = static_cast<std::size_t>(pcg::IndexEntryBytes(nameLength, true));
    const std::size_t free = static_cast<std::size_t>(m_index.Capacity() - m_index.Length());
    if (entry <= free)
        return true;
    constexpr std::size_t kMaxStep = std::size_t{1} << 28;
    const std::size_t step = std::max(entry, std::min(static_cast<std::size_t>(m_index.Length()), kMaxStep));
    if (static_cast<std::size_t>(m_index.Length()) + step + 1024 >
        static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    return m_index.Reserve(static_cast<std::int32_t>(step));
}

int CDataAreaWriter::Append(std::span<const std::uint8_t> stored, std::uint16_t origSize, std::u16string_view name,
                            std::uint16_t flags)
{
    if (stored.size() > pcg::MAX_STORED_CHUNK || origSize > pcg::PIECE_SIZE)
        return PKG_E_ZLIB;
    if (std::uint64_t{m_offset} + stored.size() > std::numeric_limits<std::uint32_t>::max())
        return PKG_E_WRITE;
    if (!m_dataArea.Write(stored.data(), stored.size()))
        return PKG_E_WRITE;
    if (m_checksum)
        XXH3_64bits_update(m_checksum.get(), stored.data(), stored.size());
    const pcg::CHUNK chunk{m_offset, static_cast<std::uint16_t>(stored.size()), origSize, flags};
    if (!MakeIndexRoom(name.size()) || !pcg::PushIndexEntry(m_index, chunk, name))
        return PKG_E_MEMORY;
    m_offset += static_cast<std::uint32_t>(stored.size());
    ++m_chunks;
    return PKG_OK;
}

} // namespace packager
