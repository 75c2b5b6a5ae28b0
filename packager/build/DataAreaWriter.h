#pragma once
// Appends the stored chunks of a package's data area, in index order, and
// collects their index entries. Encoding a piece (compress, scramble) is a
// separate step, pcg::EncodeChunk, so that pieces can be encoded on other
// threads while one writer appends the results in order.
//
// The index grows geometrically: a package of many small files appends its
// entries in time proportional to their number.

#include "packager/SafeFile.h"
#include "packager/format/ChunkEncoder.h"
#include "packager/format/MemBuf.h"
#include "packager/format/PackageFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>
#include <xxhash.h>

namespace packager {

class CDataAreaWriter final {
public:
    CDataAreaWriter(CSafeFile& dataArea, std::uint8_t options, std::uint8_t scrambleKey,
                    ChunkCompressor compressor = ChunkCompressor::CHUNK_DEFAULT);

    // Encodes one piece (at most 64000 bytes) and appends it.
    // Room for an index of `bytes` in one block (it still grows past it).
    bool ReserveIndex(std::uint64_t bytes);
    int Write(const std::uint8_t* piece, std::size_t size, std::u16string_view name, std::uint16_t flags);
    // Appends a chunk already encoded with this writer's options and key.
    // PKG_E_WRITE when the file refuses the bytes or the data area would pass
    // the 4 GiB its 32-bit offsets can address.
    int Append(std::span<const std::uint8_t> stored, std::uint16_t origSize, std::u16string_view name,
               std::uint16_t flags);

    // Keeps a checksum (XXH3-64) of the bytes appended from now on.
    void KeepChecksum();
    std::optional<std::uint64_t> Checksum() const;

    const CMemBuf& Index() const { return m_index; }
    std::uint32_t DataSize() const { return m_offset; }
    std::uint32_t ChunkCount() const { return m_chunks; }

private:
    bool MakeIndexRoom(std::size_t nameLength);

    CSafeFile& m_dataArea;
    std::uint8_t m_options;
    std::uint8_t m_scrambleKey;
    ChunkCompressor m_compressor;
    std::unique_ptr<IChunkEncoder> m_encoder; // made for the first Write
    CMemBuf m_index;
    std::vector<std::uint8_t> m_stored;
    std::uint32_t m_offset = 0;
    std::uint32_t m_chunks = 0;
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> m_checksum{nullptr, XXH3_freeState};
};

} // namespace packager
