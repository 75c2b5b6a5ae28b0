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
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

void AppendUtf16Le(std::string& bytes, std::u16string_view text)
{
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
}

bool CanRead(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return file.is_open();
}

} // namespace

std::string NewScriptFileContent(std::uint8_t kind, std::u16string_view date)
{
    std::string bytes("\xFF\xFE", 2);
    AppendUtf16Le(bytes, res::FormatString(res::IDS_SCRIPT_HEADER, model::ScriptDisplayName(kind).text, date));
    return bytes;
}

ScriptFileResult CreateScriptFile(std::u16string_view path, std::uint8_t kind, std::u16string_view date)
{
    if (path.empty())
        return ScriptFileResult::Failed;
    const fs::path file = platform::ToFsPath(path);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (fs::exists(status))
        return fs::is_regular_file(status) && CanRead(file) ? ScriptFileResult::Existing : ScriptFileResult::Failed;
    if (!platform::WriteFileAtomically(file, NewScriptFileContent(kind, date))) {
        settings::LogError("WFIO::CreateFile: Error (%d) opening file %s", errno, platform::ToUtf8(path).c_str());
        return ScriptFileResult::Failed;
    }
    return ScriptFileResult::Created;
}

} // namespace app
