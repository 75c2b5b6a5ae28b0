/*
 * Reads an application's name and provider out of a cabinet and builds an uninstall command line
 * from them. Control runs from AddCabUninstall through InspectCab to ExtractSetupMember, which has
 * libmspack unpack the member whose name ends in ".000" into a temporary file; the header of that
 * file is then parsed, and its names are checked before they may enter a command. The stages
 * return nullopt on failure, and only some failures are logged. Small owner classes close the
 * cabinet, destroy the decompressor and delete the temporary file on every way out.
 */
#include "packager/build/CabInspector.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "settings/Log.h"

#include <mspack.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace packager {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// A quiet file system for libmspack. The library's default one prints its
// warnings to standard error; cabinet inspection must stay silent, so its
// messages are dropped. Everything else is plain stdio.

struct QuietFile {
    // Never null: QuietOpen builds the object only after fopen has succeeded, and QuietClose
    // closes the stream and deletes the object together.
    std::FILE* stream;
};

mspack_file* QuietOpen(mspack_system*, const char* filename, int mode)
{
    const char* how = nullptr;
    switch (mode) {
    case MSPACK_SYS_OPEN_READ: how = "rb"; break;
    case MSPACK_SYS_OPEN_WRITE: how = "wb"; break;
    case MSPACK_SYS_OPEN_UPDATE: how = "r+b"; break;
    case MSPACK_SYS_OPEN_APPEND: how = "ab"; break;
    // A null result is how libmspack learns that an open failed, so an unknown mode is refused in
    // the same way.
    default: return nullptr;
    }
    std::FILE* stream = std::fopen(filename, how);
    if (!stream)
        return nullptr;
    // The library treats mspack_file as opaque and only hands the pointer back, so AsQuiet can
    // undo this cast. The object lives until QuietClose deletes it.
    return reinterpret_cast<mspack_file*>(new QuietFile{stream});
}

QuietFile* AsQuiet(mspack_file* file)
{
    return reinterpret_cast<QuietFile*>(file);
}

void QuietClose(mspack_file* file)
{
    if (QuietFile* quiet = AsQuiet(file)) {
        std::fclose(quiet->stream);
        delete quiet;
    }
}

int QuietRead(mspack_file* file, void* buffer, int bytes)
{
    if (bytes < 0)
        return -1;
    std::FILE* stream = AsQuiet(file)->stream;
    const std::size_t count = std::fread(buffer, 1, static_cast<std::size_t>(bytes), stream);
    // libmspack expects the number of bytes read, which may be short at the end of the file, and a
    // negative number on an error; ferror tells the two apart.
    return std::ferror(stream) ? -1 : static_cast<int>(count);
}

int QuietWrite(mspack_file* file, void* buffer, int bytes)
{
    if (bytes < 0)
        return -1;
    const std::size_t count = std::fwrite(buffer, 1, static_cast<std::size_t>(bytes), AsQuiet(file)->stream);
    // A partial write counts as a failure: 4096 bytes asked for and 1000 taken gives -1, not 1000.
    return count == static_cast<std::size_t>(bytes) ? bytes : -1;
}

int QuietSeek(mspack_file* file, off_t offset, int mode)
{
    int whence = SEEK_SET;
    switch (mode) {
    case MSPACK_SYS_SEEK_START: whence = SEEK_SET; break;
    case MSPACK_SYS_SEEK_CUR: whence = SEEK_CUR; break;
    case MSPACK_SYS_SEEK_END: whence = SEEK_END; break;
    default: return -1;
    }
    return ::fseeko(AsQuiet(file)->stream, offset, whence) == 0 ? 0 : -1;
}

off_t QuietTell(mspack_file* file)
{
    return ::ftello(AsQuiet(file)->stream);
}

void QuietMessage(mspack_file*, const char*, ...) {}

void* QuietAlloc(mspack_system*, std::size_t bytes)
{
    return std::malloc(bytes);
}

void QuietFree(void* pointer)
{
    std::free(pointer);
}

void QuietCopy(void* source, void* destination, std::size_t bytes)
{
    // The library passes the source first while memmove takes the destination first, so the
    // arguments are swapped here.
    std::memmove(destination, source, bytes);
}

// The functions stand in the order of the fields of mspack_system and must stay in it; libmspack
// requires the last field to be null. The decompressor keeps a pointer to this object, so it has
// to outlive every decompressor made with it.
mspack_system g_quietSystem = {QuietOpen,    QuietClose, QuietRead, QuietWrite, QuietSeek, QuietTell,
                               QuietMessage, QuietAlloc, QuietFree, QuietCopy,  nullptr};

// ---------------------------------------------------------------------------
// RAII owners of the decompressor and the opened cabinet.

struct DecompressorDeleter {
    void operator()(mscab_decompressor* decompressor) const { mspack_destroy_cab_decompressor(decompressor); }
};
using Decompressor = std::unique_ptr<mscab_decompressor, DecompressorDeleter>;

class OpenCabinet final {
public:
    // A cabinet that cannot be opened or parsed gives a null m_cabinet, but the object is still
    // built, so callers test Get() before use. The decompressor is borrowed and must outlive this
    // object, whose destructor calls it.
    OpenCabinet(mscab_decompressor* decompressor, const std::string& path)
        : m_decompressor(decompressor), m_cabinet(decompressor->open(decompressor, path.c_str()))
    {}
    ~OpenCabinet()
    {
        if (m_cabinet)
            m_decompressor->close(m_decompressor, m_cabinet);
    }
    OpenCabinet(const OpenCabinet&) = delete;
    OpenCabinet& operator=(const OpenCabinet&) = delete;

    mscabd_cabinet* Get() const { return m_cabinet; }

private:
    mscab_decompressor* m_decompressor;
    mscabd_cabinet* m_cabinet;
};

// Deletes a file when it goes out of scope, unless released.
class FileRemover final {
public:
    explicit FileRemover(fs::path path) : m_path(std::move(path)) {}
    ~FileRemover()
    {
        if (!m_path.empty()) {
            // The overload with an error code does not throw on a failed removal, which matters in
            // a destructor that may run while another exception is under way.
            std::error_code ignored;
            fs::remove(m_path, ignored);
        }
    }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    // An empty path marks the file as released, and the destructor then leaves it alone.
    void Release() { m_path.clear(); }

private:
    fs::path m_path;
};

// A setup member is a few kilobytes; anything far larger is not one, and
// extracting it could fill the temporary folder.
constexpr unsigned kMaxSetupMemberBytes = 16u * 1024 * 1024;

bool IsSetupMemberName(const char* name)
{
    const std::string_view text(name ? name : "");
    constexpr std::string_view kSuffix = ".000";
    // The size test comes first because the subtraction would wrap for a name shorter than the
    // suffix. "setup.000" passes, "000" does not.
    return text.size() >= kSuffix.size() && text.substr(text.size() - kSuffix.size()) == kSuffix;
}

// The last member whose name ends in ".000", or null.
mscabd_file* FindSetupMember(mscabd_cabinet* cabinet)
{
    mscabd_file* found = nullptr;
    // The walk does not stop at a match, so a later one replaces it: with a.000, b.001 and c.000
    // the result is c.000.
    for (mscabd_file* file = cabinet->files; file; file = file->next)
        if (IsSetupMemberName(file->filename))
            found = file;
    return found;
}

// ---------------------------------------------------------------------------
// The setup member's header: the first 91 bytes hold, in the low bytes of
// 16-bit fields, where the application name lies and how long the two names
// are (NUL included). The provider name follows the application name.

constexpr std::size_t kSetupHeaderBytes = 91;
// Each field is read as a single byte, so no offset or length exceeds 255. The highest position,
// 0x5A, is 90, the last of the 91 header bytes; a field placed beyond it would need a larger
// kSetupHeaderBytes.
constexpr std::size_t kApplicationOffsetField = 0x54;
constexpr std::size_t kApplicationLengthField = 0x56;
constexpr std::size_t kProviderLengthField = 0x5A;
constexpr std::size_t kMaxNameBytes = 260;

std::u16string NameFromAnsi(const std::vector<char>& bytes, std::size_t begin, std::size_t end)
{
    // The end is clamped before the beginning, which gives begin <= end <= size and keeps the
    // subtraction below from wrapping. With lengths 200 and 100 the buffer is capped at 260 bytes,
    // so the provider's range of 200 to 300 shrinks to 200 to 260 and its name is cut to at most
    // 60 bytes.
    end = std::min(end, bytes.size());
    begin = std::min(begin, end);
    const std::string_view range(bytes.data() + begin, end - begin);
    return platform::FromAnsi(range.substr(0, range.find('\0')));
}

std::optional<CabIdentity> ReadSetupHeader(const fs::path& member)
{
    std::ifstream in(member, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::array<char, kSetupHeaderBytes> header{};
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    // A member shorter than the header has no usable fields, so it yields no identity at all
    // instead of empty names.
    if (static_cast<std::size_t>(in.gcount()) < header.size())
        return std::nullopt;

    const auto byteAt = [&header](std::size_t offset) { return static_cast<unsigned char>(header[offset]); };
    const std::size_t nameOffset = byteAt(kApplicationOffsetField);
    const std::size_t applicationLength = byteAt(kApplicationLengthField);
    const std::size_t providerLength = byteAt(kProviderLengthField);

    // Bytes past the end of the member read as NUL, so a short member gives
    // shorter names, never stray memory.
    std::vector<char> names(std::min(applicationLength + providerLength, kMaxNameBytes), '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(nameOffset));
    if (in && !names.empty())
        in.read(names.data(), static_cast<std::streamsize>(names.size()));

    CabIdentity identity;
    // With lengths 10 and 8 the buffer holds 18 bytes: the first 10 belong to the application and
    // the next 8 to the provider. The lengths include the closing NUL, where NameFromAnsi stops.
    identity.application = NameFromAnsi(names, 0, applicationLength);
    identity.provider = NameFromAnsi(names, applicationLength, applicationLength + providerLength);
    return identity;
}

// The names end up inside double quotes on one line of a device script; a
// quote or a control character would let the cabinet write commands of its own.
bool IsSafeName(std::u16string_view name)
{
    // An empty name passes, and so do spaces and characters above 0x7F.
    return std::none_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20 || c == u'"' || c == 0x7F; });
}

} // namespace

std::optional<fs::path> ExtractSetupMember(const fs::path& cabinet, const fs::path& targetFolder)
{
    // The order of declaration matters: the cabinet declared below is destroyed first, while the
    // decompressor that has to close it still exists.
    Decompressor decompressor(mspack_create_cab_decompressor(&g_quietSystem));
    if (!decompressor)
        return std::nullopt;

    const std::string cabinetName = cabinet.string();
    OpenCabinet opened(decompressor.get(), cabinetName);
    if (!opened.Get()) {
        if (decompressor->last_error(decompressor.get()) == MSPACK_ERR_OPEN)
            settings::LogError("Unable to open '%s' for input", cabinetName.c_str());
        else
            settings::LogError("'%s' is not a cabinet", cabinetName.c_str());
        return std::nullopt;
    }

    mscabd_file* member = FindSetupMember(opened.Get());
    // Unlike a file that cannot be opened as a cabinet, a cabinet without a setup member is passed
    // over without a log entry.
    if (!member)
        return std::nullopt;
    // This is the unpacked size as the cabinet declares it, tested before the temporary file is
    // made. Exactly 16777216 bytes still pass; one more does not.
    if (member->length > kMaxSetupMemberBytes) {
        settings::LogError("The setup member of '%s' is too large (%u bytes)", cabinetName.c_str(), member->length);
        return std::nullopt;
    }

    const std::optional<fs::path> target = platform::CreateTempFile(targetFolder);
    if (!target)
        return std::nullopt;
    // From here on a failed extraction also deletes the target. It is released only on success,
    // when the caller takes over the duty to delete it.
    FileRemover remover(*target);
    if (decompressor->extract(decompressor.get(), member, target->c_str()) != MSPACK_ERR_OK)
        return std::nullopt;
    remover.Release();
    return target;
}

std::optional<CabIdentity> InspectCab(std::u16string_view cabinetPath)
{
    const std::optional<fs::path> member =
        ExtractSetupMember(platform::ToFsPath(cabinetPath), platform::TempDirectory());
    if (!member)
        return std::nullopt;
    // Takes over the extracted file, so it is deleted whether the header can be read, is too short
    // or holds a refused name.
    const FileRemover remover(*member);

    std::optional<CabIdentity> identity = ReadSetupHeader(*member);
    // One refused name discards the whole identity, since both names end up in the same command.
    if (identity && !(IsSafeName(identity->application) && IsSafeName(identity->provider))) {
        settings::LogError("The cabinet '%s' names its application or provider with a quote or a control character",
                           platform::ToUtf8(cabinetPath).c_str());
        return std::nullopt;
    }
    return identity;
}

std::u16string CabUninstallCommand(const CabIdentity& identity)
{
    // Provider P and application A give: uninstall /w "P A". The names go in without escaping, so
    // they must have passed IsSafeName, as those from InspectCab have.
    return u"uninstall /w \"" + identity.provider + u" " + identity.application + u"\"";
}

bool AddCabUninstall(std::u16string& text, std::u16string_view cabinetPath)
{
    // The cabinet is inspected before the text is touched, so a false result leaves the text as it
    // was.
    const std::optional<CabIdentity> identity = InspectCab(cabinetPath);
    if (!identity)
        return false;
    // The line break goes in front of a further command and not behind it, so the text never ends
    // with a break added here.
    if (!text.empty())
        text += u"\r\n";
    text += CabUninstallCommand(*identity);
    return true;
}

} // namespace packager
