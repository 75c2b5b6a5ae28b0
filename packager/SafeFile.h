#pragma once
// One open stream file that logs every failure with the operating system's
// error code (errno) and the file's path, leaves errno at the code that caused
// the failure, and can stamp a last-write time and attributes when it closes.
//
// Writes are checked: a failed write, and a failed flush or close of a file
// that was written (a full disk often shows only there), is logged and
// reported, and the object remembers that the file is incomplete.

#include "platform/FileFailure.h"
#include "platform/FileSystem.h"
#include "platform/FileTransfer.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace packager {

class CSafeFile final {
public:
    enum Origin { SEEK_FROM_START = SEEK_SET, SEEK_FROM_CURRENT = SEEK_CUR, SEEK_FROM_END = SEEK_END };
    // Attribute bits as the package's consumers know them; only read-only has
    // a meaning here (the owner's write permission).
    static constexpr std::uint32_t ATTR_READONLY = 0x01;
    static constexpr std::uint32_t ATTR_NORMAL = 0x80;
    static constexpr std::size_t kMaxPath = 260;

    CSafeFile() = default;
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;
    ~CSafeFile();

    // mode: "rb" to read, "wb" to write (any fopen mode). Closes a file still open.
    bool Open(std::u16string_view path, const char* mode);
    // Takes over `fd`, opened elsewhere with the access `mode` describes (an
    // fdopen mode), as the file `path` (for messages). On failure the
    // descriptor is closed too.
    bool Adopt(int fd, std::u16string_view path, const char* mode = "wb");
    // The stream's descriptor, or -1 when closed.
    int Descriptor() const;
    // Sets the stream's buffer size; only right after opening.
    void SetBufferSize(std::size_t bytes);
    // Appends `count` bytes of `source` from `offset` (the kernel copies them
    // where it can, platform::CopyFileRange). A failure on either side is
    // logged with that file's name; afterwards only Close and Size are of use.
    platform::CopyResult CopyFrom(const CSafeFile& source, std::uint64_t offset, std::uint64_t count);
    bool IsOpen() const { return m_stream != nullptr; }
    // Bytes read (0 at the end), or -1 when closed or on a read error.
    std::int64_t Read(void* buffer, std::size_t n);
    // All n bytes or false (logged).
    bool Write(const void* buffer, std::size_t n);
    // Pushes buffered bytes to the file; false (logged) when that fails.
    bool Flush();
    bool Seek(std::uint32_t offset, Origin origin);
    bool Seek64(std::int64_t offset, Origin origin);
    // Current position, or -1.
    std::int64_t Tell() const;
    // Size of the open file, or -1.
    std::int64_t Size() const;
    // Applies the attributes and time set while open (to the open file
    // itself, not to whatever its path names by now) and closes the stream.
    // Returns false only when the file was written and its last bytes could not
    // be stored (flush or close failed, or an earlier write failed).
    bool Close();

    void SetAttributes(std::uint32_t attributes) { m_attributes = attributes; }
    void SetLastWriteTime(platform::FileTime time) { m_lastWriteTime = time; }
    const std::u16string& Path() const { return m_path; }
    // True once a write, flush or close of this file has failed.
    bool WriteFailed() const { return m_writeFailed; }
    // The first operation on this file that failed since it was opened (or
    // the open itself), with the system's error number; none when all went well.
    const std::optional<platform::FileFailure>& Failure() const { return m_failure; }

private:
    void Take(std::FILE* stream, std::u16string_view path, const char* mode);
    // Logs "<operation>: Error (<error>) <doing> file \"<path>\"" and keeps the failure.
    void LogFailure(const char* operation, const char* doing, int error) const;

    std::FILE* m_stream = nullptr;
    std::unique_ptr<char[]> m_buffer; // set by SetBufferSize
    std::u16string m_path;            // as remembered for messages: at most 260 characters
    std::uint32_t m_attributes = 0;
    platform::FileTime m_lastWriteTime = 0;
    bool m_writing = false;
    bool m_writeFailed = false;
    mutable std::optional<platform::FileFailure> m_failure; // set by the failure's log
};

} // namespace packager
