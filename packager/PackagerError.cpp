/*
 * Turns result codes and file failures into the text a person reads. One constant table pairs a
 * code with its build text and, for some codes, a reader's text; the build and read lookups both
 * search it, and each has its own fallback when the table has nothing to offer. The other
 * functions deal with the file behind a failure: they keep the first one noted and word its reason
 * from a detail, a system error number or the file's mode.
 */
#include "packager/PackagerError.h"

#include "packager/format/PackageFormat.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <cerrno>
#include <sys/stat.h>

namespace packager {

namespace {

struct ResultRow {
    int code;
    unsigned buildText; // what the output says when a build or wrap ends so
    unsigned readText;  // what a reader says when a package's header cannot be read; 0: none of its own
};

// The one table of result codes and their texts.
constexpr ResultRow kResultRows[] = {
    {PKG_E_OPEN, res::IDS_STREAM_ERROR, 0},
    {PKG_E_CREATE, res::IDS_CREATE_DESTINATION_ERROR, 0},
    {PKG_E_WRITE, res::IDS_WRITE_DESTINATION_ERROR, 0},
    {PKG_E_READ, res::IDS_READ_SOURCE_ERROR, res::IDS_READ_TRUNCATED},
    {PKG_E_SOURCE_OPEN, res::IDS_FILE_NOT_FOUND, 0},
    {PKG_E_CORRUPT, res::IDS_CORRUPT_FILE, res::IDS_READ_HEADER_DAMAGED},
    {PKG_E_ZLIB, res::IDS_COMPRESS_ERROR, res::IDS_READ_HEADER_NOT_INFLATED},
    {PKG_E_NAME_IS_FILE, res::IDS_FILE_REPEATED, 0},
    {PKG_E_NO_NUMPACKS, res::IDS_KEY_NOT_FOUND, res::IDS_READ_NO_NUMPACKS},
    {PKG_E_TEMP, res::IDS_CREATE_TEMP_ERROR, 0},
    {PKG_E_BAD_FORMAT, res::IDS_BAD_PACKAGE_FORMAT, res::IDS_READ_NOT_A_PACKAGE},
    {PKG_E_STOPPED, res::IDS_TERMINATED, 0},
    {PKG_E_PRESCAN, res::IDS_COMPILE_ERROR, 0},
    {PKG_E_NO_VERSION, res::IDS_NO_VERSION_STRING, res::IDS_READ_NO_VERSION},
    {PKG_E_MEMORY, res::IDS_OUT_OF_MEMORY, res::IDS_READ_HEADER_NO_MEMORY},
};

const ResultRow* RowOf(int code)
{
    // The first matching row wins, so a second row for the same code would never be used. Callers
    // must handle null, which means that the code has no row.
    for (const ResultRow& row : kResultRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

} // namespace

void PackagerError::NoteFile(const std::optional<platform::FileFailure>& failure)
{
    // A path that is already set blocks both assignments, so a later failure cannot pair its error
    // number with the earlier path.
    if (!failure || !path.empty())
        return;
    path = platform::FromFsPath(failure->path);
    systemError = failure->error;
}

std::u16string BuildResultText(int code)
{
    if (const ResultRow* row = RowOf(code))
        return std::u16string(res::LoadString(row->buildText));
    // For example, -99 without a row gives the compile error text followed by " (-99)", while 0 or
    // a positive code without a row falls through to the empty text.
    if (code < 0) // a failure without a row of its own must still read as one
        return std::u16string(res::LoadString(res::IDS_COMPILE_ERROR)) + u" (" + platform::ToU16(code) + u")";
    return {};
}

std::u16string ReadResultText(int code)
{
    // A row whose readText is 0, such as the one for PKG_E_OPEN, is treated like a missing row:
    // the fallback shows the number, not the build text.
    if (const ResultRow* row = RowOf(code); row != nullptr && row->readText != 0)
        return std::u16string(res::LoadString(row->readText));
    return res::FormatString(res::IDS_READ_HEADER_FAILED, code);
}

std::u16string FileReason(const PackagerError& error)
{
    // The detail wins even when a system error number is present as well.
    if (!error.detail.empty())
        return error.detail;
    return platform::FromUtf8(platform::SystemReason(error.systemError));
}

std::u16string NotAFileReason(int statMode)
{
    const auto mode = static_cast<mode_t>(statMode);
    if (S_ISREG(mode))
        return {};
    // The general text is the default, so a mode that matches none of the tests below still gets a
    // reason.
    unsigned id = res::IDS_SOURCE_IS_NOT_A_FILE;
    if (S_ISDIR(mode))
        id = res::IDS_SOURCE_IS_FOLDER;
    else if (S_ISFIFO(mode))
        id = res::IDS_SOURCE_IS_PIPE;
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        id = res::IDS_SOURCE_IS_DEVICE;
    else if (S_ISSOCK(mode))
        id = res::IDS_SOURCE_IS_SOCKET;
    return std::u16string(res::LoadString(id));
}

std::u16string NotAFileReasonAt(std::u16string_view path)
{
    struct stat status {};
    // stat follows symbolic links, so a link to a folder is reported as a folder. Failures other
    // than ELOOP give an empty text, so an empty result does not prove that a regular file is
    // there.
    if (::stat(platform::ToFsPath(path).c_str(), &status) == 0)
        return NotAFileReason(static_cast<int>(status.st_mode));
    if (errno == ELOOP)
        return std::u16string(res::LoadString(res::IDS_SOURCE_IS_LINK_LOOP));
    return {};
}

} // namespace packager
