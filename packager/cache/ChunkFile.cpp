#include "packager/cache/ChunkFile.h"

#include "platform/ByteOrder.h"
#include "platform/FileIo.h"

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <string>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

namespace packager {

namespace {

namespace fs = std::filesystem;
using namespace chunkfile;

static_assert(kHeaderSize == kChecksumAt + 8 && kChecksumAt == kLengthAt + 4 && kLengthAt == kKeyLowAt + 8 &&
              kKeyLowAt == kKeyHighAt + 8 && kKeyHighAt == kMagic.size());

std::array<std::uint8_t, kHeaderSize> MakeHeader(const CHUNKKEY& key, std::span<const std::uint8_t> stored)
{
    std::array<std::uint8_t, kHeaderSize> header{};
    std::copy(kMagic.begin(), kMagic.end(), header.begin());
    platform::StoreLe64(header.data() + kKeyHighAt, key.high);
    platform::StoreLe64(header.data() + kKeyLowAt, key.low);
    platform::StoreLe32(header.data() + kLengthAt, static_cast<std::uint32_t>(stored.size()));
    platform::StoreLe64(header.data() + kChecksumAt, XXH3_64bits(stored.data(), stored.size()));
    return header;
}

bool HeaderFits(const std::uint8_t* header, const CHUNKKEY& key, std::size_t length)
{
    return std::equal(kMagic.begin(), kMagic.end(), header) && platform::LoadLe64(header + kKeyHighAt) == key.high &&
           platform::LoadLe64(header + kKeyLowAt) == key.low && platform::LoadLe32(header + kLengthAt) == length;
}

} // namespace

bool WriteChunkFile(int fd, const CHUNKKEY& key, std::span<const std::uint8_t> stored)
{
    const std::array<std::uint8_t, kHeaderSize> header = MakeHeader(key, stored);
    return platform::WriteAll(fd, header, stored);
}

bool ReadChunkFile(int fd, const CHUNKKEY& key, std::size_t limit, std::vector<std::uint8_t>& stored)
{
    // One call reads the header and the bytes; one byte more than the limit
    // tells a file that is too long. The thread's buffer is made once: making
    // room in `stored` would clear it for every chunk.
    thread_local std::vector<std::uint8_t> buffer;
    if (buffer.size() < limit + 1)
        buffer.resize(limit + 1);
    std::array<std::uint8_t, kHeaderSize> header{};
    iovec parts[2] = {iovec{header.data(), header.size()}, iovec{buffer.data(), limit + 1}};
    const ssize_t got = platform::RetryInterrupted([&] { return ::readv(fd, parts, 2); });
    if (got < static_cast<ssize_t>(kHeaderSize))
        return false;
    const std::size_t length = static_cast<std::size_t>(got) - kHeaderSize;
    if (length > limit || !HeaderFits(header.data(), key, length) ||
        platform::LoadLe64(header.data() + kChecksumAt) != XXH3_64bits(buffer.data(), length))
        return false;
    stored.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    return true;
}

fs::path TemporaryBeside(const fs::path& target, std::uint64_t number)
{
    return target.string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(number);
}

bool LeftByEndedProcess(std::string_view name)
{
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos)
        return false;
    const std::string_view rest = name.substr(mark + kTemporaryMark.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc{} || pid <= 0 || end == rest.data() + rest.size() || *end != '-')
        return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void RemoveEndedTemporaries(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (LeftByEndedProcess(name))
            ::unlink(it->path().c_str());
    }
}

// The old file goes first: renamed over an existing file, ext4 writes the new
// one out to the disk at once (its guard for programs that do not flush),
// which costs a build milliseconds for a file that may be lost without harm.
// A build that looks in between finds no file, as for a chunk not kept yet.
bool ReplaceCacheFile(const fs::path& temporary, const fs::path& target)
{
    ::unlink(target.c_str());
    return ::rename(temporary.c_str(), target.c_str()) == 0;
}

} // namespace packager
