/*
 * Creates a script file that holds only a header with the kind's name and a date. A readable file
 * already at the path is kept and counts as success; otherwise the checks run before anything is
 * written, and each failure is logged with an errno value.
 */
#include "ScriptFile.h"

#include "model/FileKinds.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "settings/Log.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace app {

namespace fs = std::filesystem;

namespace {

// The byte order mark and the text, UTF-16 little-endian, no terminator.
std::string Utf16LeWithMark(std::u16string_view text)
{
    std::string bytes{'\xFF', '\xFE'};
    bytes.reserve(2 + text.size() * 2);
    for (const char16_t unit : text) {
        // Low byte first, whatever the machine's own order: 'A' (0x0041) becomes 41 00.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Returns false so that a caller can log and fail in one statement.
bool Refuse(std::u16string_view path, int error)
{
    settings::LogError("WFIO::CreateFile: Error (%d) opening file %s", error, platform::ToUtf8(path).c_str());
    return false;
}

} // namespace

std::u16string ScriptHeader(std::uint8_t kind, std::u16string_view date)
{
    return res::FormatString(res::IDS_SCRIPT_HEADER, model::ScriptDisplayName(kind).text, date);
}

bool CreateScriptFile(std::u16string_view path, std::uint8_t kind, std::u16string_view date)
{
    if (path.empty())
        return Refuse(path, ENOENT);
    const fs::path file = platform::ToFsPath(path);
    std::error_code ec;
    // Tested before the open below, since opening a folder for reading can succeed on some
    // systems.
    if (fs::is_directory(file, ec))
        return Refuse(path, EISDIR);
    if (std::ifstream(file, std::ios::binary).is_open())
        return true;
    // Something is there that cannot be read: it is not ours to replace.
    if (fs::exists(fs::symlink_status(file, ec)))
        return Refuse(path, EACCES);
    // Cleared so that an older error is not reported for this write; EIO stands in when the write
    // leaves none.
    errno = 0;
    if (!platform::WriteFileAtomically(file, Utf16LeWithMark(ScriptHeader(kind, date))))
        return Refuse(path, errno != 0 ? errno : EIO);
    return true;
}

} // namespace app
