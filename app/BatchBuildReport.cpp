#include "BatchBuildReport.h"

#include "platform/FileFailure.h"
#include "platform/FileSystem.h"
#include "platform/JsonWriter.h"
#include "platform/Text.h"

#include <cerrno>
#include <sstream>

namespace app {

namespace {

void Text(platform::JsonWriter& json, std::string_view key, std::u16string_view text)
{
    json.Key(key).String(platform::ToUtf8(text));
}

void CountOrNull(platform::JsonWriter& json, std::string_view key, bool present, std::uint64_t value)
{
    json.Key(key);
    present ? json.Unsigned(value) : json.Null();
}

} // namespace

std::string ReportJson(const BatchSummary& summary)
{
    const bool built = summary.packageBuilt;
    std::ostringstream text;
    platform::JsonWriter json(text);
    json.BeginObject();
    json.Key("result");
    summary.result ? json.Number(*summary.result) : json.Null();
    Text(json, "message", summary.message);
    json.Key("cause");
    summary.cause.empty() ? json.Null() : json.String(summary.cause);
    // The package's name as its bytes: a name that is not UTF-8 comes through
    // whole, as the writer's \udcXX escapes.
    json.Key("package");
    built ? json.String(summary.package.native()) : json.Null();
    CountOrNull(json, "packageBytes", built, summary.packageBytes);
    CountOrNull(json, "sourceBytes", built, summary.sourceBytes);
    json.Key("entries").Unsigned(summary.entries);
    CountOrNull(json, "chunks", built, summary.chunks);
    Text(json, "encoder", summary.encoder);
    json.Key("seconds").Fixed(summary.seconds, 3);
    json.Key("build").Unsigned(summary.build);
    json.Key("wrap").Unsigned(summary.wrap);
    json.Key("projectSaved").Bool(summary.projectSaved);
    json.Key("exitCode").Number(summary.exitCode);
    json.EndObject();
    json.Finish();
    return text.str();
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
