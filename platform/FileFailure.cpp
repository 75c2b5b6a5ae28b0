/*
 * Turns a failed operation's path and errno value into one readable line, worded by the standard
 * generic category.
 */
#include "platform/FileFailure.h"
#include "platform/Path.h"

#include <system_error>

namespace platform {

std::string SystemReason(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

std::string Describe(const FileFailure& failure)
{
    return ShownPath(failure.path) + ": " + SystemReason(failure.error);
}

} // namespace platform
