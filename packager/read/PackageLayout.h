#pragma once
// The layout every reader of a package relies on: the index bounded by
// "numpacks" and read to the end of the header, every continuation chunk
// following a file that is still open, the chunks back to back from the start
// of the data area and inside it, and the data area ending with the last
// chunk. Verification reports the first rule a package breaks; extraction
// checks them all before it writes anything, so a damaged index can neither
// make it write the same bytes over and over nor glue files together.

#include "packager/format/PackageFormat.h"
#include "packager/read/PackageReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace packager {

struct LayoutFault final {
    int code = PKG_E_CORRUPT;     // PKG_E_READ when a chunk runs past the end of the file
    std::string message;          // UTF-8
    std::uint64_t fileOffset = 0; // where in the file the fault lies
    std::optional<std::size_t> chunk;
};

class CLayoutCheck final {
public:
    // `reader` holds the package open, its index read.
    explicit CLayoutCheck(const CPackageReader& reader);

    // The index as CPackageReader::ReadIndex gave it: `entries` read and the
    // header bytes left after them.
    std::optional<LayoutFault> CheckIndex(std::size_t entries, std::size_t bytesLeft) const;
    // Chunk `number`; call it for every chunk, in index order.
    std::optional<LayoutFault> CheckChunk(std::size_t number, const pcg::INDEXENTRY& entry);
    // After the last chunk.
    std::optional<LayoutFault> CheckEnd() const;

    // Named chunks seen so far: the files of the package.
    std::size_t Files() const { return m_files; }

private:
    const CPackageReader& m_reader;
    std::uint64_t m_expectedOffset = 0;
    bool m_inFile = false;
    bool m_previousWasLast = false;
    std::size_t m_files = 0;
};

// Every check above, in that order; the first fault found.
std::optional<LayoutFault> CheckLayout(const CPackageReader& reader, const std::vector<pcg::INDEXENTRY>& index,
                                       std::size_t bytesLeft);

} // namespace packager
