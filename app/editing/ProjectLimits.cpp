/*
 * Words the timeout message from the limits declared in the header.
 */
#include "app/editing/ProjectLimits.h"

#include "res/StringTable.h"

namespace app {

std::u16string PromptTimeoutRangeMessage()
{
    return res::FormatString(res::IDS_TIMEOUT_RANGE, kMinPromptTimeout, kMaxPromptTimeout);
}

} // namespace app
