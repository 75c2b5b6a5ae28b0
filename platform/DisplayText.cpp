/*
 * Turns UTF-16 text into a form that shows its hidden characters. VisibleText walks the units
 * once, joins surrogate pairs into code points and tests them against a table of ranges, then
 * copies or escapes them. DisplayName wraps that result in direction isolates.
 */
#include "DisplayText.h"

#include <cstdio>

namespace platform {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Controls and the format characters that draw nothing (Unicode category
// Cc and Cf), with the line and paragraph separators and the Hangul fillers,
// which look like blanks but are letters.
constexpr Range kInvisible[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD}, {0x070F, 0x070F},   {0x08E2, 0x08E2},   {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180E, 0x180E},
    {0x200B, 0x200F}, {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
    {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE007F},
};

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendEscaped(std::u16string& out, char32_t c)
{
    char buffer[16];
    // Pads to at least four hex digits: a tab gives U+0009 in angle brackets, a tag character
    // takes five.
    const int length = std::snprintf(buffer, sizeof buffer, "<U+%04X>", static_cast<unsigned>(c));
    for (int i = 0; i < length; ++i)
        out += static_cast<char16_t>(buffer[i]);
}

} // namespace

bool IsInvisibleOrControl(char32_t c)
{
    for (const Range& range : kInvisible)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

std::u16string VisibleText(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Units DB40 DC01 give 0x10000 + (0x340 << 10) + 1 = 0xE0001, a tag character, so the
            // pair is escaped.
            const char32_t c = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00);
            if (IsInvisibleOrControl(c))
                AppendEscaped(out, c);
            else
                out.append(text.substr(i, 2));
            // Steps over the low half, which the next round would otherwise replace as a lone
            // surrogate.
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            out += u'\uFFFD';
        } else if (IsInvisibleOrControl(unit)) {
            AppendEscaped(out, unit);
        } else {
            out += unit;
        }
    }
    return out;
}

std::u16string DisplayName(std::u16string_view name)
{
    // The marks are added after escaping because both lie in 0x2060 to 0x206F and would be written
    // out themselves. A closing mark inside the name is escaped, so it cannot end the isolate
    // early.
    return kFirstStrongIsolate + VisibleText(name) + kPopDirectionalIsolate;
}

} // namespace platform
