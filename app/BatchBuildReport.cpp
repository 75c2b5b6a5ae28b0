#include "BatchBuildReport.h"

#include "platform/FileFailure.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdio>

namespace app {

namespace {

std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string Quoted(std::u16string_view text)
{
    return Quoted(platform::ToUtf8(text));
}

class CObjectWriter {
public:
    void Field(std::string_view name, const std::string& json)
    {
        m_text += m_text.empty() ? "{\n" : ",\n";
        m_text += "  " + Quoted(name) + ": " + json;
    }
    std::string Close() { return m_text + "\n}\n"; }

private:
    std::string m_text;
};

template <typename Number>
std::string NumberOrNull(bool present, Number value)
{
    return present ? std::to_string(value) : "null";
}

} // namespace

std::string ReportJson(const BatchSummary& summary)
{
    const bool built = summary.packageBuilt;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", summary.seconds);
    CObjectWriter object;
    object.Field("result", NumberOrNull(summary.result.has_value(), summary.result.value_or(0)));
    object.Field("message", Quoted(summary.message));
    object.Field("cause", summary.cause.empty() ? "null" : Quoted(summary.cause));
    object.Field("package", built ? Quoted(platform::ShownPath(summary.package)) : "null");
    object.Field("packageBytes", NumberOrNull(built, summary.packageBytes));
    object.Field("sourceBytes", NumberOrNull(built, summary.sourceBytes));
    object.Field("entries", std::to_string(summary.entries));
    object.Field("chunks", NumberOrNull(built, summary.chunks));
    object.Field("encoder", Quoted(summary.encoder));
    object.Field("seconds", seconds);
    object.Field("build", std::to_string(summary.build));
    object.Field("wrap", std::to_string(summary.wrap));
    object.Field("projectSaved", summary.projectSaved ? "true" : "false");
    object.Field("exitCode", std::to_string(summary.exitCode));
    return object.Close();
}

std::optional<std::string> WriteReport(const std::filesystem::path& file, const BatchSummary& summary)
{
    // A file is never half-written: a temporary file beside it, renamed onto
    // it; a device or a FIFO is written in place.
    if (platform::WriteFileOrDevice(file, ReportJson(summary)))
        return std::nullopt;
    return platform::Describe({file, errno != 0 ? errno : EIO});
}

} // namespace app
