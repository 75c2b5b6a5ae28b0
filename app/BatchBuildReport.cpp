#include "BatchBuildReport.h"

#include "platform/FileFailure.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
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
    object.Field("package", built ? Quoted(summary.package.string()) : "null");
    object.Field("packageBytes", NumberOrNull(built, summary.packageBytes));
    object.Field("sourceBytes", NumberOrNull(built, summary.sourceBytes));
    object.Field("entries", std::to_string(summary.entries));
    object.Field("chunks", NumberOrNull(built, summary.chunks));
    object.Field("encoder", Quoted(summary.encoder));
    object.Field("seconds", seconds);
    object.Field("build", std::to_string(summary.build));
    object.Field("wrap", std::to_string(summary.wrap));
    object.Field("exitCode", std::to_string(summary.exitCode));
    return object.Close();
}

std::optional<std::string> WriteReport(const std::filesystem::path& file, const BatchSummary& summary)
{
    std::filesystem::path temporary = file;
    temporary += ".XXXXXX";
    std::string pattern = temporary.string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return platform::Describe({file, errno});
    int error = WriteAll(fd, ReportJson(summary)) ? 0 : (errno != 0 ? errno : EIO);
    // mkstemp makes the file private; a report is an ordinary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(pattern.c_str(), file.c_str()) == 0)
        return std::nullopt;
    if (error == 0)
        error = errno;
    ::unlink(pattern.c_str());
    return platform::Describe({file, error != 0 ? error : EIO});
}

} // namespace app
