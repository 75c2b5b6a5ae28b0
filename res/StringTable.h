#pragma once
// The program's own texts (messages, captions, labels), keyed by their
// numbers, and a printf-style formatter for the ones with arguments.

#include "platform/Text.h"

#include <cstdio>
#include <functional>
#include <tuple>
#include <string>
#include <string_view>
#include <type_traits>

namespace res {

enum StringId : unsigned {
    IDS_COMPILE_ERROR = 104,
    IDS_INVALID_PROJECT = 106,
    IDS_DEPLOY_HINT = 108,
    IDS_DEFAULT_PROJECT_FOLDER = 118,
    IDS_BAD_PLATFORM = 124,
    IDS_BAD_PROCESSOR = 125,
    IDS_FILE_ERROR = 137,
    IDS_ERROR_CREATING_DIRECTORY = 139,
    IDS_DISK_WRITE_ERROR = 10029,
    IDS_ERROR_SAVING_PROJECT = 10042,
    IDS_ERROR_OPENING_FILE = 10043,
    IDS_FILTER_ALL_FILES = 10044,
    IDS_SELECT_FILES = 10047,
    IDS_COMPILATION_SUCCESSFUL = 10053,
    IDS_ADDING_FILE = 10054,
    IDS_DELETING_TEMP_FILES = 10056,
    IDS_PACKAGE_CREATED = 10057,
    IDS_CREATE_TEMP_ERROR = 10066,
    IDS_INVALID_OS_VERSION = 10067,
    IDS_INVALID_PLATFORM = 10068,
    IDS_INVALID_PROCESSOR = 10069,
    IDS_KEY_NOT_FOUND = 10070,
    IDS_FILE_REPEATED = 10071,
    IDS_COMPRESS_ERROR = 10072,
    IDS_CORRUPT_FILE = 10073,
    IDS_FILE_NOT_FOUND = 10074,
    IDS_READ_SOURCE_ERROR = 10075,
    IDS_WRITE_DESTINATION_ERROR = 10076,
    IDS_CREATE_DESTINATION_ERROR = 10077,
    IDS_STREAM_ERROR = 10078,
    IDS_UPDATING_HEADER = 10079,
    IDS_WRAP_PROGRESS = 10080,
    IDS_DELETING_BUILD_FILE = 10081,
    IDS_PACKAGE_BUILT = 10082,
    IDS_TERMINATED = 10136,
    IDS_PRINTING_NOT_SUPPORTED = 10142,
    IDS_NAME_TOO_LONG = 10147,
    IDS_FILE_TOO_LONG = 10148,
    IDS_BUILD_DIR_TOO_LONG = 10149,
    IDS_WRAP_DIR_TOO_LONG = 10150,
    IDS_COMMENT_TOO_LONG = 10151,
    IDS_VENDOR_TOO_LONG = 10152,
    IDS_VERSION_TOO_LONG = 10153,
    IDS_OSVER_TOO_LONG = 10154,
    IDS_PLATFORM_TOO_LONG = 10155,
    IDS_PROCESSOR_TOO_LONG = 10156,
    IDS_BUILD_SUMMARY = 10159,
    // Details of a refused build, shown after the result's own text.
    IDS_HEADER_TOO_LARGE = 10220,
    IDS_SCRIPT_TOO_LARGE = 10221,
    IDS_NO_DEVICE_FILE_NAME = 10222,
    IDS_DEVICE_PATH_TOO_LONG = 10223,
    IDS_FILTER_ANDROID = 32824,
};

// The text of a string id; empty for an unknown id.
std::u16string_view LoadString(unsigned id);

namespace detail {
inline std::string ToFormatArgument(std::u16string_view text) { return platform::ToUtf8(text); }
inline std::string ToFormatArgument(const std::u16string& text) { return platform::ToUtf8(text); }
inline std::string ToFormatArgument(const char16_t* text) { return platform::ToUtf8(text); }
template <typename T>
    requires std::is_arithmetic_v<T>
T ToFormatArgument(T value) { return value; }

inline const char* Pass(const std::string& text) { return text.c_str(); }
template <typename T>
    requires std::is_arithmetic_v<T>
T Pass(T value) { return value; }

// Runs `print` (an snprintf into the given buffer) with a buffer large enough
// and returns the result as UTF-16.
std::u16string FormatUtf8(const std::function<int(char*, std::size_t)>& print);
} // namespace detail

// printf-style formatting of a UTF-16 format with UTF-16 text and numeric
// arguments ("%s", "%d", "%u", "%2.2f", "%%").
template <typename... Args>
std::u16string Format(std::u16string_view format, const Args&... args)
{
    const std::string utf8Format = platform::ToUtf8(format);
    const auto values = std::make_tuple(detail::ToFormatArgument(args)...);
    return std::apply(
        [&](const auto&... value) {
            return detail::FormatUtf8([&](char* buffer, std::size_t size) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
                return std::snprintf(buffer, size, utf8Format.c_str(), detail::Pass(value)...);
#pragma GCC diagnostic pop
            });
        },
        values);
}

template <typename... Args>
std::u16string FormatString(unsigned id, const Args&... args)
{
    return Format(LoadString(id), args...);
}

} // namespace res
