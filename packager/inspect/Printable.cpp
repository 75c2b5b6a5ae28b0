/*
 * Replaces control characters in UTF-8 text and leaves the bytes of other characters as they are.
 */
#include "packager/inspect/Printable.h"

namespace packager::inspect {

std::string Printable(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            shown += '?';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            shown += '?';
            // Skips the second byte, so a C1 character such as C2 9B becomes one '?'.
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

} // namespace packager::inspect
