#pragma once
// What a build made of its sources, kept in the chunk cache beside the data
// area it wrote, so that building the same project again with none of its
// sources changed writes that data area again without reading them.
//
// "None changed" is decided from each source's status, as version control
// tools do: the same device, inode, size, modification and change time. The
// change time cannot be set by any program, and a source whose last change
// came less than a second before the recorded build began is not trusted
// (a write in the same tick of the file system's clock would not show), so
// such a source is read again. Sources on file systems whose status may lag
// behind their contents (network and user-space file systems) are never
// trusted either.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace packager {

struct SOURCEIDENTITY final {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const SOURCEIDENTITY&) const = default;

    static SOURCEIDENTITY Of(const struct stat& status);
};

struct BUILDRECORD final {
    std::int64_t startedNs = 0;                                   // when the recorded build began, before its pre-scan
    std::vector<SOURCEIDENTITY> sources;                          // of each entry, in order
    std::vector<std::uint32_t> chunks;                            // chunks each entry gave
    std::vector<std::pair<std::int32_t, std::int64_t>> fileTimes; // "File<n>-Time" properties, in order
    std::string mainScript;                                       // the generated scripts, as packed
    std::string uninstallScript;
    std::uint32_t totalFileSize = 0;
    std::uint32_t chunkCount = 0;
    std::vector<std::uint8_t> index; // the chunk index
    std::uint64_t dataSize = 0;      // of the data area, at the start of the file
    std::uint64_t dataChecksum = 0;  // XXH3-64 of the data area

    // The bytes kept after the data area, and back; nullopt for bytes that
    // are not a sound record.
    std::vector<std::uint8_t> Serialize() const;
    static std::optional<BUILDRECORD> Parse(std::span<const std::uint8_t> bytes);
};

// True when `now` (each entry's source as it is) allows the recorded data
// area to be used: every source unchanged and trusted.
bool SourcesUnchanged(const BUILDRECORD& record, const std::vector<SOURCEIDENTITY>& now);

// False for file systems whose status may not follow their contents at once.
bool StatusFollowsContents(const char* path);

// The current time of the clock file times are taken from, in nanoseconds.
std::int64_t WallClockNs();

} // namespace packager
