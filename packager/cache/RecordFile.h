#pragma once
// A build record's file in the chunk cache: the data area the build wrote,
// the record (BUILDRECORD::Serialize), then a footer: the magic, the layout's
// number, the key, the length of the record before it and the record's
// checksum (XXH3-64), all little-endian.

#include "packager/cache/BuildRecord.h"
#include "packager/cache/ChunkFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace packager {

namespace recordfile {

inline constexpr std::array<std::uint8_t, 4> kMagic = {'C', 'L', 'B', 'R'};
inline constexpr std::uint32_t kLayout = 2; // 2: chunks, bytes and piece fingerprints as packed
inline constexpr std::size_t kLayoutAt = 4; // u32
inline constexpr std::size_t kKeyHighAt = 8;
inline constexpr std::size_t kKeyLowAt = 16;
inline constexpr std::size_t kRecordSizeAt = 24;
inline constexpr std::size_t kChecksumAt = 32;
inline constexpr std::size_t kFooterSize = 40;

} // namespace recordfile

// What follows the data area in the file: the record and the footer.
std::vector<std::uint8_t> RecordTail(const CHUNKKEY& key, const BUILDRECORD& record);

// Makes `path` (a temporary name) the record file of the data area in
// `dataArea` (its first `dataSize` bytes) followed by `tail`. The data
// area's own file is named `path` when it can be (it is then changed: the
// tail is appended); otherwise, and only when `mayCopy`, its bytes are
// copied. False when there is no such file.
bool WriteRecordFile(int dataArea, std::uint64_t dataSize, const std::vector<std::uint8_t>& tail,
                     const std::filesystem::path& path, bool mayCopy);

// The sound record of `key` in the record file open in `fd`; nullopt for a
// damaged, cut or foreign file. The data area is not checked: see
// RecordDataSound.
std::optional<BUILDRECORD> ReadRecordFile(int fd, const CHUNKKEY& key);
// True when the data area in `fd` has the checksum the record says.
bool RecordDataSound(int fd, const BUILDRECORD& record);

} // namespace packager
