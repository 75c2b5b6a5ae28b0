#include "platform/FileFailure.h"

#include <system_error>

namespace platform {

std::string SystemReason(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

std::string Describe(const FileFailure& failure)
{
    return failure.path.string() + ": " + SystemReason(failure.error);
}

} // namespace platform
