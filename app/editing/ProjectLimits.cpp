#include "app/editing/ProjectLimits.h"

#include "platform/Text.h"
#include "res/StringTable.h"

#include <charconv>

namespace app {

std::u16string PromptTimeoutRangeMessage()
{
    return res::FormatString(res::IDS_TIMEOUT_RANGE, kMinPromptTimeout, kMaxPromptTimeout);
}

std::optional<double> ParseExtraSpaceKb(std::u16string_view text)
{
    std::string ascii;
    bool digits = false;
    bool mark = false;
    for (const char16_t c : platform::TrimBlanks(text)) {
        if (c >= u'0' && c <= u'9') {
            digits = true;
            ascii += static_cast<char>(c);
        } else if ((c == u'.' || c == u',') && !mark) {
            mark = true;
            ascii += '.';
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size())
        return std::nullopt;
    // Its bytes, fraction dropped, must fit ExtraSize.
    if (value >= kMaxExtraSpaceKb + 1.0)
        return std::nullopt;
    return value;
}

std::u16string ExtraSpaceMessage()
{
    return res::FormatString(res::IDS_EXTRA_SPACE_FORM, static_cast<unsigned>(kMaxExtraSpaceKb));
}

} // namespace app
