#include "packager/cache/RecordFile.h"

#include "platform/ByteOrder.h"
#include "platform/FileIo.h"
#include "platform/FileTransfer.h"
#include "platform/UniqueFd.h"

#include <xxhash.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace packager {

namespace {

namespace fs = std::filesystem;
using namespace recordfile;

static_assert(kFooterSize == kChecksumAt + 8 && kChecksumAt == kRecordSizeAt + 8 && kRecordSizeAt == kKeyLowAt + 8 &&
              kKeyLowAt == kKeyHighAt + 8 && kKeyHighAt == kLayoutAt + 4 && kLayoutAt == kMagic.size());

std::array<std::uint8_t, kFooterSize> MakeFooter(const CHUNKKEY& key, const std::vector<std::uint8_t>& record)
{
    std::array<std::uint8_t, kFooterSize> footer{};
    std::copy(kMagic.begin(), kMagic.end(), footer.begin());
    platform::StoreLe32(footer.data() + kLayoutAt, kLayout);
    platform::StoreLe64(footer.data() + kKeyHighAt, key.high);
    platform::StoreLe64(footer.data() + kKeyLowAt, key.low);
    platform::StoreLe64(footer.data() + kRecordSizeAt, record.size());
    platform::StoreLe64(footer.data() + kChecksumAt, XXH3_64bits(record.data(), record.size()));
    return footer;
}

bool ReadAt(int fd, std::uint8_t* bytes, std::size_t size, std::uint64_t offset)
{
    return platform::ReadAt(fd, bytes, size, offset) == size;
}

// Writes `bytes` at `offset`, and nothing after them stays.
bool WriteEnd(int fd, const std::vector<std::uint8_t>& bytes, std::uint64_t offset)
{
    return platform::WriteAt(fd, bytes.data(), bytes.size(), offset) &&
           ::ftruncate(fd, static_cast<off_t>(offset + bytes.size())) == 0;
}

// Gives an open file without a name (made with O_TMPFILE) the name `path`;
// fails for a file on another file system, or one that had a name.
bool NameOpenFile(int fd, const fs::path& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool CopyRecordInto(int fd, int dataArea, std::uint64_t dataSize, const std::vector<std::uint8_t>& tail)
{
    return platform::CopyFileRange(dataArea, 0, fd, dataSize) == platform::CopyResult::COPY_OK &&
           WriteEnd(fd, tail, dataSize);
}

// The copy is made in a file without a name where the file system has such
// files, and named `path` only once it is whole: a build killed while it
// copies tens of megabytes leaves nothing behind. Elsewhere it is written
// under `path`, which the next build removes once this process is gone.
bool CopyRecord(int dataArea, std::uint64_t dataSize, const std::vector<std::uint8_t>& tail, const fs::path& path)
{
#ifdef O_TMPFILE
    if (platform::CUniqueFd file(::open(path.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        file.IsOpen()) {
        const bool copied = CopyRecordInto(file.Get(), dataArea, dataSize, tail);
        const bool named = copied && NameOpenFile(file.Get(), path);
        if (file.Close() && named)
            return true;
        ::unlink(path.c_str());
        if (!copied)
            return false;
        // Copied but not named (no /proc to name it through): once more, named.
    }
#endif
    platform::CUniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.IsOpen())
        return false;
    const bool copied = CopyRecordInto(file.Get(), dataArea, dataSize, tail);
    return file.Close() && copied;
}

} // namespace

std::vector<std::uint8_t> RecordTail(const CHUNKKEY& key, const BUILDRECORD& record)
{
    std::vector<std::uint8_t> tail = record.Serialize();
    const std::array<std::uint8_t, kFooterSize> footer = MakeFooter(key, tail);
    tail.insert(tail.end(), footer.begin(), footer.end());
    return tail;
}

bool WriteRecordFile(int dataArea, std::uint64_t dataSize, const std::vector<std::uint8_t>& tail, const fs::path& path,
                     bool mayCopy)
{
    // The data area's own file, when it can take a name here: nothing copied.
    if (WriteEnd(dataArea, tail, dataSize) && NameOpenFile(dataArea, path))
        return true;
    return mayCopy && CopyRecord(dataArea, dataSize, tail, path);
}

std::optional<BUILDRECORD> ReadRecordFile(int fd, const CHUNKKEY& key)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < static_cast<off_t>(kFooterSize))
        return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    std::array<std::uint8_t, kFooterSize> footer{};
    if (!ReadAt(fd, footer.data(), footer.size(), fileSize - kFooterSize) ||
        !std::equal(kMagic.begin(), kMagic.end(), footer.begin()) ||
        platform::LoadLe32(footer.data() + kLayoutAt) != kLayout ||
        platform::LoadLe64(footer.data() + kKeyHighAt) != key.high ||
        platform::LoadLe64(footer.data() + kKeyLowAt) != key.low)
        return std::nullopt;
    const std::uint64_t recordSize = platform::LoadLe64(footer.data() + kRecordSizeAt);
    if (recordSize > fileSize - kFooterSize)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(recordSize));
    const std::uint64_t recordStart = fileSize - kFooterSize - recordSize;
    if (!ReadAt(fd, bytes.data(), bytes.size(), recordStart) ||
        XXH3_64bits(bytes.data(), bytes.size()) != platform::LoadLe64(footer.data() + kChecksumAt))
        return std::nullopt;
    std::optional<BUILDRECORD> record = BUILDRECORD::Parse(bytes);
    if (!record || record->dataSize != recordStart)
        return std::nullopt;
    return record;
}

bool RecordDataSound(int fd, const BUILDRECORD& record)
{
    XXH3_state_t* state = XXH3_createState();
    if (state == nullptr)
        return false;
    XXH3_64bits_reset(state);
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    std::uint64_t done = 0;
    bool sound = true;
    while (sound && done < record.dataSize) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), record.dataSize - done));
        sound = ReadAt(fd, buffer.data(), want, done);
        if (sound)
            XXH3_64bits_update(state, buffer.data(), want);
        done += want;
    }
    sound = sound && XXH3_64bits_digest(state) == record.dataChecksum;
    XXH3_freeState(state);
    return sound;
}

} // namespace packager
