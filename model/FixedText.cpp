/*
 * Shortens UTF-16 text to a limit without leaving half a surrogate pair at its end.
 */
#include "model/FixedText.h"

namespace model {

std::u16string_view CutText(std::u16string_view text, std::size_t room) noexcept
{
    text = text.substr(0, room);
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
        text.remove_suffix(1);
    return text;
}

} // namespace model
