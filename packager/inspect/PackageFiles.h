#pragma once
// What a package holds, as pcgtool and the package window show it, read
// with the packager's own reader: the files it carries (chunks grouped by
// their named first chunk) and the verification of its layout and data.

#include "packager/read/PackageReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace packager::inspect {

// One file of the package: its first chunk's name and everything that
// continues it.
struct FileItem {
    std::u16string name;    // device path as stored (script and NO_DEST markers included)
    std::uint64_t size = 0; // sum of its chunks' original sizes
    std::uint16_t flags = 0;
    int entryNumber = 0; // the writer's entry position ("File%d-Time")
    std::size_t firstChunk = 0;
    std::size_t chunkCount = 0;
    std::optional<std::int64_t> storedTime; // "File%d-Time" when present

    bool IsScript() const; // one of the scripts ("|\\" in front)
};

// Groups the index into files, in package order. Continuation chunks that
// follow no named chunk belong to no file.
std::vector<FileItem> GroupFiles(const std::vector<packager::pcg::INDEXENTRY>& index,
                                 const packager::CPropRecord& properties);

// Copy rule and flags in words, e.g. "force copy, auto execute, wait".
std::string FlagWords(std::uint16_t flags);
// A stored file time as "YYYY-MM-DD hh:mm:ss UTC", or the raw number when it
// is outside the calendar.
std::string FormatFileTime(std::int64_t fileTime);

// Where a fault of CPackageReader::Open (`code`) lies: the end of a file
// that ends too early, the stored header when it cannot be unpacked,
// otherwise the prefix.
std::uint64_t HeaderFaultOffset(int code, const packager::pcg::PREFIX& prefix, std::uint64_t fileSize);

struct Fault {
    std::string message; // UTF-8
    std::uint64_t fileOffset = 0;
    std::optional<std::size_t> chunk;
};

struct Verification {
    std::optional<Fault> fault; // the first one found; none when the package is sound
    std::size_t chunks = 0;
    std::size_t files = 0;
    std::uint64_t dataArea = 0;
};

// Checks, in file order: prefix and header; "numpacks" present and bounding
// the whole index; every chunk continuing a file; offsets back to back; every
// chunk inside the data area and decompressing to its original size; the data
// area ending at the end of the file; the generated main script present.
// The chunks are decoded on `threads` threads; the first fault is the same
// whatever their number.
Verification Verify(const std::u16string& package, std::uint8_t scrambleKey, unsigned threads);

} // namespace packager::inspect
