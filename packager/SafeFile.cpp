/*
 * Wraps one stdio stream so that failed opens, reads, writes and seeks are logged, remembered and
 * left in errno. Open and Adopt both end in Take, which sets up the state for the new file; the
 * other operations then work on that stream until Close flushes, stamps and releases it. A failed
 * write is remembered until the next successful open and makes Close return false even when the
 * closing itself succeeds. The failure record and the write flag outlive Close, so a caller can
 * still ask for them afterwards.
 */
#include "packager/SafeFile.h"

#include "platform/Path.h"
#include "platform/Text.h"
#include "settings/Log.h"

#include <unistd.h>

#include <cerrno>
#include <sys/stat.h>

namespace packager {

CSafeFile::~CSafeFile()
{
    // The result is lost here, so a caller that must know whether the written bytes were stored
    // has to call Close itself first.
    Close();
}

void CSafeFile::LogFailure(const char* operation, const char* doing, int error) const
{
    settings::LogError("%s: Error (%d) %s file \"%s\"", operation, error, doing, platform::ToUtf8(m_path).c_str());
    // Later failures are logged but do not replace the first. The member is mutable so that
    // CopyFrom can record a read failure on its const source.
    if (!m_failure)
        m_failure = platform::FileFailure{platform::ToFsPath(m_path), error};
    errno = error; // the log may have touched errno; the caller sees the cause
}

bool CSafeFile::Open(std::u16string_view path, const char* mode)
{
    // Closing comes before the reset: a failure while closing the previous file lands in m_failure
    // and must not be taken for one of the new file.
    Close();
    m_failure.reset();
    errno = 0;
    const std::string_view modeText(mode);
    std::FILE* stream = nullptr;
    // "rb" holds none of these characters and takes the guarded way; "wb", "ab" and "r+b" go to
    // fopen.
    if (modeText.find_first_of("wa+") == std::string_view::npos) {
        // Only regular files are read: a pipe or a device would block the
        // open or never end.
        const int fd = platform::OpenRegularFileForReading(platform::ToFsPath(path));
        stream = fd < 0 ? nullptr : ::fdopen(fd, mode);
        if (fd >= 0 && stream == nullptr) {
            // A failed fdopen leaves the descriptor with the caller, so it is closed here. The
            // close may change errno, hence the copy.
            const int error = errno;
            ::close(fd);
            errno = error;
        }
    } else {
        stream = std::fopen(platform::ToFsPath(path).c_str(), mode);
    }
    if (stream == nullptr) {
        const int error = errno;
        settings::LogError(error == EISDIR || error == EINVAL
                               ? "SF::Open: Error (%d) opening file \"%s\": not a regular file"
                               : "SF::Open: Error (%d) opening file \"%s\"",
                           error, platform::ToUtf8(path).c_str());
        // LogFailure cannot be used here: it names the file by m_path, which stays empty until
        // Take sets it.
        m_failure = platform::FileFailure{platform::ToFsPath(path), error};
        errno = error;
        return false;
    }
    Take(stream, path, mode);
    return true;
}

bool CSafeFile::Adopt(int fd, std::u16string_view path, const char* mode)
{
    Close();
    m_failure.reset();
    // A negative descriptor is neither logged nor recorded, so Failure() stays empty in this case.
    if (fd < 0)
        return false;
    errno = 0;
    std::FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        settings::LogError("SF::Open: Error (%d) opening file \"%s\"", error, platform::ToUtf8(path).c_str());
        m_failure = platform::FileFailure{platform::ToFsPath(path), error};
        errno = error;
        return false;
    }
    Take(stream, path, mode);
    return true;
}

void CSafeFile::Take(std::FILE* stream, std::u16string_view path, const char* mode)
{
    m_stream = stream;
    m_path = platform::Truncate(path, kMaxPath);
    const std::string_view modeText(mode);
    // Close relies on this flag: only a file opened for writing is flushed there and can make it
    // return false.
    m_writing = modeText.find_first_of("wa+") != std::string_view::npos;
    m_writeFailed = false;
}

int CSafeFile::Descriptor() const
{
    return m_stream == nullptr ? -1 : ::fileno(m_stream);
}

void CSafeFile::SetBufferSize(std::size_t bytes)
{
    if (m_stream == nullptr || bytes == 0)
        return;
    auto buffer = std::make_unique<char[]>(bytes);
    // stdio goes on using the buffer until fclose, so the object has to keep it. A refused buffer
    // is freed on return and the stream keeps the one it had.
    if (std::setvbuf(m_stream, buffer.get(), _IOFBF, bytes) == 0)
        m_buffer = std::move(buffer);
}

platform::CopyResult CSafeFile::CopyFrom(const CSafeFile& source, std::uint64_t offset, std::uint64_t count)
{
    if (m_stream == nullptr || source.m_stream == nullptr) {
        errno = EBADF;
        return platform::CopyResult::COPY_READ_FAILED;
    }
    // What the stream still buffers goes first, so the bytes stay in order.
    if (!Flush())
        return platform::CopyResult::COPY_WRITE_FAILED;
    errno = 0;
    const platform::CopyResult result =
        platform::CopyFileRange(::fileno(source.m_stream), offset, ::fileno(m_stream), count);
    const int error = errno;
    if (result == platform::CopyResult::COPY_READ_FAILED) {
        // The failure is recorded on the source, so that its Failure() names the file that could
        // not be read; the write flag of this object stays as it was.
        source.LogFailure("SF::Read", "reading", error);
    } else if (result == platform::CopyResult::COPY_WRITE_FAILED) {
        m_writeFailed = true;
        LogFailure("SF::Write", "writing", error);
    }
    return result;
}

std::int64_t CSafeFile::Read(void* buffer, std::size_t n)
{
    if (m_stream == nullptr)
        return -1;
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, n, m_stream);
    // A short count without the error flag is the end of the file, not a failure: asking for 100
    // bytes with 30 left returns 30, and the next call returns 0.
    if (std::ferror(m_stream)) {
        const int error = errno;
        LogFailure("SF::Read", "reading", error);
        // The flag would otherwise stay set and make the next Read fail even if it got its bytes.
        std::clearerr(m_stream);
        return -1;
    }
    return static_cast<std::int64_t>(got);
}

bool CSafeFile::Write(const void* buffer, std::size_t n)
{
    if (m_stream == nullptr)
        return false;
    errno = 0;
    // Zero bytes never reach fwrite. The stream's error flag is not cleared here, so once it is
    // set, later calls fail too, even those with n 0.
    const std::size_t put = n == 0 ? 0 : std::fwrite(buffer, 1, n, m_stream);
    if (put != n || std::ferror(m_stream)) {
        m_writeFailed = true;
        LogFailure("SF::Write", "writing", errno);
        return false;
    }
    return true;
}

bool CSafeFile::Flush()
{
    if (m_stream == nullptr)
        return false;
    errno = 0;
    if (std::fflush(m_stream) != 0) {
        m_writeFailed = true;
        LogFailure("SF::Write", "writing", errno);
        return false;
    }
    return true;
}

bool CSafeFile::Seek(std::uint32_t offset, Origin origin)
{
    // The offset is unsigned, so 0xFFFFFFFF means 4294967295 and not -1; moving backwards needs
    // Seek64.
    return Seek64(static_cast<std::int64_t>(offset), origin);
}

bool CSafeFile::Seek64(std::int64_t offset, Origin origin)
{
    if (m_stream == nullptr)
        return false;
    errno = 0;
    if (::fseeko(m_stream, static_cast<off_t>(offset), origin) != 0 || std::ferror(m_stream)) {
        LogFailure("SF::Seek", "seeking", errno);
        return false;
    }
    return true;
}

std::int64_t CSafeFile::Tell() const
{
    if (m_stream == nullptr)
        return -1;
    return static_cast<std::int64_t>(::ftello(m_stream));
}

std::int64_t CSafeFile::Size() const
{
    if (m_stream == nullptr)
        return -1;
    const off_t here = ::ftello(m_stream);
    // The size is found by moving to the end, so the old position is kept and restored below.
    // fseeko writes out buffered bytes first, which is why they are counted.
    if (here < 0 || ::fseeko(m_stream, 0, SEEK_END) != 0)
        return -1;
    const off_t size = ::ftello(m_stream);
    ::fseeko(m_stream, here, SEEK_SET);
    return static_cast<std::int64_t>(size);
}

bool CSafeFile::Close()
{
    if (m_stream == nullptr)
        return true;
    errno = 0;
    const bool flushed = !m_writing || std::fflush(m_stream) == 0;
    const int flushError = errno;
    // Stamped through the open file: nothing is written after the flush, and
    // the path may name something else by now.
    const int fd = ::fileno(m_stream);
    bool stamped = true;
    // Attributes of 0 leave the permissions alone. ATTR_NORMAL (0x80) passes this test but lacks
    // bit 0x01, so it asks for read-only to be off.
    if (m_attributes != 0)
        platform::SetReadOnly(fd, (m_attributes & ATTR_READONLY) != 0);
    if (m_lastWriteTime != 0)
        stamped = platform::SetModificationTime(fd, m_lastWriteTime);
    const int stampError = errno;
    errno = 0;
    const bool closed = std::fclose(m_stream) == 0;
    const int closeError = errno;
    // fclose ends the stream even when it reports a failure, so the pointer must not be used or
    // closed again in either case.
    m_stream = nullptr;
    if (m_writing && (!flushed || !closed)) {
        m_writeFailed = true;
        LogFailure("SF::Write", "writing", !flushed ? flushError : closeError);
    }
    // An earlier failed write counts as well, because its bytes are missing however well the flush
    // and the close went.
    const bool stored = !(m_writing && m_writeFailed);
    // A stamping failure is not logged; it only leaves its code.
    if (!stamped && errno == 0)
        errno = stampError != 0 ? stampError : EIO;
    m_path.clear();
    m_attributes = 0;
    m_lastWriteTime = 0;
    m_writing = false;
    return stored;
}

} // namespace packager
