/*
 * Fills a message in two stages: the conversions of the format are parsed and compared with the
 * arguments by number and kind, and just a full match goes on to fmt, as UTF-8 and back. A
 * mismatch, or a format error fmt throws, goes to the fault reporter, and the caller gets the raw
 * format behind a marker instead of an exception. The reporter is the one piece of state calls
 * share; it is atomic, so it can be swapped while other threads format.
 */
#include "MessageFormat.h"

#include "res/StringTable.h"

#include <fmt/args.h>
#include <fmt/printf.h>

#include <atomic>
#include <cassert>
#include <cstdio>
#include <optional>

namespace res {

namespace {

void ReportToStandardError(std::u16string_view format, std::string_view reason)
{
    std::fprintf(stderr, "The message \"%s\" could not be filled in: %.*s\n", platform::ToUtf8(format).c_str(),
                 static_cast<int>(reason.size()), reason.data());
    // With NDEBUG this line vanishes, and Unfilled goes on to return the marked format.
    assert(!"a message was formatted with arguments that do not fit it");
}

std::atomic<FormatFaultReporter> g_reporter{nullptr};

const char* KindName(ArgumentKind kind)
{
    switch (kind) {
    case ArgumentKind::Text: return "a text";
    case ArgumentKind::Integer: return "an integer";
    case ArgumentKind::Floating: return "a floating-point number";
    }
    return "?";
}

ArgumentKind KindOf(const detail::FormatArgument& argument)
{
    if (std::holds_alternative<std::string>(argument))
        return ArgumentKind::Text;
    if (std::holds_alternative<double>(argument))
        return ArgumentKind::Floating;
    // The four integer types count as one kind, so width and sign are not compared: a long long
    // passes for "%d".
    return ArgumentKind::Integer;
}

// What does not fit between the conversions of `format` and `arguments`;
// nothing when all fit.
std::optional<std::string> Mismatch(std::u16string_view format, std::span<const detail::FormatArgument> arguments)
{
    const Conversions wanted = ParseConversions(format);
    // Must come before the count is compared: parsing stops at the first bad conversion, so for
    // "%s %c" the count is just 1.
    if (!wanted.wellFormed)
        return "the format holds a conversion that is not filled in";
    if (wanted.count != arguments.size())
        return "it takes " + std::to_string(wanted.count) + " arguments, given " + std::to_string(arguments.size());
    for (std::size_t i = 0; i < wanted.count; ++i) {
        // Positions are told from 1: "%s: %d" given two texts yields "argument 2 is a text where
        // an integer belongs".
        if (KindOf(arguments[i]) != wanted.kinds[i])
            return "argument " + std::to_string(i + 1) + " is " + KindName(KindOf(arguments[i])) + " where " +
                   KindName(wanted.kinds[i]) + " belongs";
    }
    return std::nullopt;
}

// The format as it stands, marked, once the fault is reported.
std::u16string Unfilled(std::u16string_view format, std::string_view reason)
{
    // Loaded once, so that the null test and the call see the same pointer even if another thread
    // swaps the reporter in between.
    const FormatFaultReporter reporter = g_reporter.load();
    (reporter != nullptr ? reporter : ReportToStandardError)(format, reason);
    return std::u16string(LoadString(IDS_MESSAGE_NOT_FILLED_IN)) + std::u16string(format);
}

} // namespace

FormatFaultReporter SetFormatFaultReporter(FormatFaultReporter reporter)
{
    return g_reporter.exchange(reporter);
}

namespace detail {

std::u16string FormatArguments(std::u16string_view format, std::span<const FormatArgument> arguments)
{
    if (const std::optional<std::string> mismatch = Mismatch(format, arguments))
        return Unfilled(format, *mismatch);
    fmt::dynamic_format_arg_store<fmt::printf_context> store;
    for (const FormatArgument& argument : arguments)
        std::visit([&store](const auto& value) { store.push_back(value); }, argument);
    try {
        return platform::FromUtf8(fmt::vsprintf(platform::ToUtf8(format), store));
    } catch (const fmt::format_error& error) {
        // The check above is meant to leave the formatter nothing to refuse.
        return Unfilled(format, error.what());
    }
}

} // namespace detail

} // namespace res
