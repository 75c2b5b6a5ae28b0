#include "packager/DataAreaWriter.h"

#include <limits>

namespace packager {

CDataAreaWriter::CDataAreaWriter(CSafeFile& dataArea, std::uint8_t options, std::uint8_t scrambleKey)
    : m_dataArea(dataArea), m_options(options), m_scrambleKey(scrambleKey)
{
    m_index.Reserve(static_cast<std::int32_t>(pcg::PIECE_SIZE));
    m_stored.reserve(pcg::MAX_STORED_CHUNK);
}

int CDataAreaWriter::Write(const std::uint8_t* piece, std::size_t size, std::u16string_view name,
                           std::uint16_t flags)
{
    if (const int result = pcg::EncodeChunk(piece, size, m_options, m_scrambleKey, m_stored); result != PKG_OK)
        return result;
    return Append(m_stored, static_cast<std::uint16_t>(size), name, flags);
}

int CDataAreaWriter::Append(const std::vector<std::uint8_t>& stored, std::uint16_t origSize,
                            std::u16string_view name, std::uint16_t flags)
{
    if (stored.size() > pcg::MAX_STORED_CHUNK || origSize > pcg::PIECE_SIZE)
        return PKG_E_ZLIB;
    if (std::uint64_t{m_offset} + stored.size() > std::numeric_limits<std::uint32_t>::max())
        return PKG_E_WRITE;
    if (!m_dataArea.Write(stored.data(), stored.size()))
        return PKG_E_WRITE;
    const pcg::CHUNK chunk{m_offset, static_cast<std::uint16_t>(stored.size()), origSize, flags};
    if (!pcg::PushIndexEntry(m_index, chunk, name))
        return PKG_E_MEMORY;
    m_offset += static_cast<std::uint32_t>(stored.size());
    ++m_chunks;
    return PKG_OK;
}

} // namespace packager
