#pragma once
// The printf-style conversions of a message text, read at compile time as
// well as at run time: what kind of argument each one takes, and whether the
// text holds only conversions that res::Format fills in.

#include <array>
#include <cstddef>
#include <string_view>

namespace res {

// What a conversion takes: "%s" a text, "%d" "%i" "%u" "%x" "%X" an integer
// (with "l" or "ll" before it, a long one), "%f" a floating-point number.
enum class ArgumentKind : unsigned char { Text, Integer, Floating };

// The most conversions one message holds.
inline constexpr std::size_t kMaxConversions = 16;

struct Conversions {
    // False when the text holds a '%' that starts none of the conversions
    // above and is no "%%" (a lone '%' at the end, "%c", "%*d", "%1$s", ...).
    bool wellFormed = true;
    std::size_t count = 0;
    std::array<ArgumentKind, kMaxConversions> kinds{};
};

namespace detail {

constexpr bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

constexpr bool IsFlag(char16_t c)
{
    return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0';
}

// The position after the digits starting at `at`.
constexpr std::size_t SkipDigits(std::u16string_view text, std::size_t at)
{
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return at;
}

} // namespace detail

// Reads the conversions of `format` in order.
constexpr Conversions ParseConversions(std::u16string_view format)
{
    Conversions result;
    std::size_t at = 0;
    while ((at = format.find(u'%', at)) != std::u16string_view::npos) {
        ++at;
        if (at < format.size() && format[at] == u'%') {
            ++at;
            continue;
        }
        while (at < format.size() && detail::IsFlag(format[at]))
            ++at;
        at = detail::SkipDigits(format, at);
        if (at < format.size() && format[at] == u'.')
            at = detail::SkipDigits(format, at + 1);
        std::size_t longs = 0;
        while (at < format.size() && format[at] == u'l' && longs < 2) {
            ++at;
            ++longs;
        }
        if (at == format.size() || result.count == kMaxConversions) {
            result.wellFormed = false;
            return result;
        }
        const char16_t type = format[at++];
        ArgumentKind kind = ArgumentKind::Integer;
        if (type == u's' && longs == 0)
            kind = ArgumentKind::Text;
        else if (type == u'f' && longs == 0)
            kind = ArgumentKind::Floating;
        else if (type != u'd' && type != u'i' && type != u'u' && type != u'x' && type != u'X') {
            result.wellFormed = false;
            return result;
        }
        result.kinds[result.count++] = kind;
    }
    return result;
}

} // namespace res
