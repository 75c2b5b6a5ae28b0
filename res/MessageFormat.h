#pragma once
// printf-style formatting of the program's messages ("%s", "%d", "%u",
// "%llu", "%04X", "%2.2f", "%%"), type-safe: each argument is checked against
// its conversion before anything is written, and a message whose arguments
// do not fit comes out as its own text with a marker in front, told to the
// fault reporter - never undefined behaviour.

#include "platform/Text.h"
#include "res/Conversions.h"

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace res {

// Told of every message whose arguments do not fit its conversions: the
// format as it stands and what did not fit. It may be called from any thread.
using FormatFaultReporter = void (*)(std::u16string_view format, std::string_view reason);

// Installs `reporter` (nullptr: the default, which writes the fault to
// standard error and, in a build with assertions, aborts) and returns the
// one it replaces.
FormatFaultReporter SetFormatFaultReporter(FormatFaultReporter reporter);

namespace detail {

// An argument as the formatter takes it: integers keep the width and the
// signedness they have after the usual promotions, so "%d" and "%u" print
// what printf would; texts are UTF-8.
using FormatArgument = std::variant<int, unsigned, long long, unsigned long long, double, std::string>;

template <typename T>
concept TextArgument = std::convertible_to<const T&, std::u16string_view>;

template <typename T>
concept NumberArgument = std::is_arithmetic_v<T>;

template <TextArgument T>
FormatArgument MakeArgument(const T& text)
{
    return platform::ToUtf8(std::u16string_view(text));
}

template <NumberArgument T>
FormatArgument MakeArgument(T value)
{
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else {
        using Promoted = decltype(+value); // bool, char16_t, short: int, as printf gets them
        if constexpr (std::is_signed_v<Promoted>) {
            if constexpr (sizeof(Promoted) <= sizeof(int))
                return static_cast<int>(value);
            else
                return static_cast<long long>(value);
        } else {
            if constexpr (sizeof(Promoted) <= sizeof(unsigned))
                return static_cast<unsigned>(value);
            else
                return static_cast<unsigned long long>(value);
        }
    }
}

// Formats `format` with `arguments`, or reports the mismatch.
std::u16string FormatArguments(std::u16string_view format, std::span<const FormatArgument> arguments);

} // namespace detail

// A message argument: a UTF-16 text or a number.
template <typename T>
concept FormatArgumentType = detail::TextArgument<T> || detail::NumberArgument<T>;

template <FormatArgumentType... Args>
std::u16string Format(std::u16string_view format, const Args&... args)
{
    const detail::FormatArgument arguments[] = {detail::MakeArgument(args)..., detail::FormatArgument{}};
    return detail::FormatArguments(format, std::span(arguments, sizeof...(Args)));
}

} // namespace res
