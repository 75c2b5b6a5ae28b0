/*
 * Walks a package's index once and tests it against the sizes of the header and data area, without
 * reading any chunk's bytes. One object carries the running state: where the next chunk must start
 * and whether a file is open to continue. The calls therefore run in a fixed order: index, chunks
 * in sequence, then end, with an empty optional meaning no fault so far.
 */
#include "packager/read/PackageLayout.h"

#include "platform/Text.h"

#include <cinttypes>

namespace packager {

using platform::StringPrintf;

// Only a reference is kept, so the reader must outlive this object.
CLayoutCheck::CLayoutCheck(const CPackageReader& reader) : m_reader(reader) {}

std::optional<LayoutFault> CLayoutCheck::CheckIndex(std::size_t entries, std::size_t bytesLeft) const
{
    if (bytesLeft == 0)
        return std::nullopt;
    // Both faults report this one file offset; the exact spot is given only in the message, as a
    // header byte.
    const std::uint64_t at = m_reader.Prefix().Size();
    // Where index reading stopped: a 500-byte header with 20 bytes left gives byte 480.
    const auto headerByte = static_cast<std::size_t>(m_reader.Header().Length()) - bytesLeft;
    std::int32_t numpacks = 0;
    m_reader.Properties().GetInt(pcg::KEY_NUMPACKS, numpacks);
    // The sign is tested first because a negative count would become huge in the cast. With
    // "numpacks" 3, three entries read means surplus bytes follow; two means the third could not
    // be read.
    if (numpacks >= 0 && entries >= static_cast<std::size_t>(numpacks))
        return LayoutFault{
            PKG_E_CORRUPT,
            StringPrintf("\"numpacks\" is %d but more index entries follow at header byte %zu", numpacks, headerByte),
            at, std::nullopt};
    return LayoutFault{PKG_E_CORRUPT,
                       StringPrintf("index entry %zu at header byte %zu cannot be read (%zu bytes left)", entries,
                                    headerByte, bytesLeft),
                       at, std::nullopt};
}

std::optional<LayoutFault> CLayoutCheck::CheckChunk(std::size_t number, const pcg::INDEXENTRY& entry)
{
    const pcg::CHUNK& chunk = entry.Chunk;
    const std::uint64_t fileOffset = m_reader.Prefix().DataStart() + chunk.Offset;
    if (pcg::IsContinuation(entry.Name)) {
        if (!m_inFile)
            return LayoutFault{PKG_E_CORRUPT, StringPrintf("chunk %zu continues no file", number), fileOffset, number};
        if (m_previousWasLast)
            return LayoutFault{
                PKG_E_CORRUPT,
                StringPrintf("chunk %zu continues a file whose previous chunk was short, so already complete", number),
                fileOffset, number};
    } else {
        m_inFile = true;
        ++m_files;
    }
    // Equality rules out gaps as well as overlaps: after chunks of 100 and 50 bytes, the next must
    // start at 150.
    if (chunk.Offset != m_expectedOffset)
        return LayoutFault{PKG_E_CORRUPT,
                           StringPrintf("chunk %zu starts at data offset %" PRIu32
                                        " where the chunk before it ends at %" PRIu64,
                                        number, chunk.Offset, m_expectedOffset),
                           fileOffset, number};
    if (!pcg::ChunkInDataArea(chunk, m_reader.DataAreaSize()))
        return LayoutFault{PKG_E_READ,
                           StringPrintf("Chunk %zu (offset %" PRIu32
                                        ", %u bytes) runs past the end of the data area (%" PRIu64 " bytes)",
                                        number, chunk.Offset, unsigned{chunk.PackedSize}, m_reader.DataAreaSize()),
                           fileOffset, number};
    // Reached only by a chunk that passed every test; the 64-bit sum cannot wrap as a 32-bit
    // offset would.
    m_expectedOffset += chunk.PackedSize;
    // A full piece leaves the file open but does not require a continuation.
    m_previousWasLast = chunk.OrigSize < pcg::PIECE_SIZE;
    return std::nullopt;
}

std::optional<LayoutFault> CLayoutCheck::CheckEnd() const
{
    const std::uint64_t dataArea = m_reader.DataAreaSize();
    // With no chunks the expected offset is still 0, so the data area must be empty.
    if (m_expectedOffset == dataArea)
        return std::nullopt;
    return LayoutFault{PKG_E_CORRUPT,
                       StringPrintf("the data area holds %" PRIu64 " bytes but its chunks end after %" PRIu64, dataArea,
                                    m_expectedOffset),
                       m_reader.Prefix().DataStart() + m_expectedOffset, std::nullopt};
}

std::optional<LayoutFault> CheckLayout(const CPackageReader& reader, const std::vector<pcg::INDEXENTRY>& index,
                                       std::size_t bytesLeft)
{
    CLayoutCheck check(reader);
    if (std::optional<LayoutFault> fault = check.CheckIndex(index.size(), bytesLeft))
        return fault;
    for (std::size_t i = 0; i < index.size(); ++i)
        if (std::optional<LayoutFault> fault = check.CheckChunk(i, index[i]))
            return fault;
    return check.CheckEnd();
}

} // namespace packager
