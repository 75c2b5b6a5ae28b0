#include "platform/FileFailure.h"
#include "platform/Path.h"

#include <mutex>
#include <system_error>

namespace platform {

namespace {

std::mutex g_mutex;
std::optional<FileFailure> g_first;

} // namespace

void NoteFileFailure(const std::filesystem::path& path, int error)
{
    std::lock_guard lock(g_mutex);
    if (!g_first)
        g_first = FileFailure{path, error};
}

std::optional<FileFailure> TakeFileFailure()
{
    std::lock_guard lock(g_mutex);
    std::optional<FileFailure> first;
    first.swap(g_first);
    return first;
}

std::string SystemReason(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

std::string Describe(const FileFailure& failure)
{
    return ShownPath(failure.path) + ": " + SystemReason(failure.error);
}

} // namespace platform
