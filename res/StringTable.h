/*
 * Texts are looked up by number and, where they contain printf conversions, filled in by way of
 * UTF-8. FormatString fetches the text with LoadString and hands it to Format, which converts the
 * format and its text arguments, holds them in a tuple and gives detail::FormatUtf8 a callback
 * around snprintf; the result comes back as UTF-16. Texts and arguments meet only at run time, so
 * an edited text must keep the type and order of its conversions.
 */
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

// Menu and toolbar texts are keyed by their command numbers; a tab separates
// the accelerator shown with an item.
enum StringId : unsigned {
    // The numbers are written out, so an entry's position in the list has no effect. Two names
    // with the same number compile without complaint and would fetch the same text, so a new entry
    // needs a value found nowhere else in the list.
    IDS_COMPILE_ERROR = 104,
    IDS_INVALID_PROJECT = 106,
    IDS_DEPLOY_HINT = 108,
    IDS_DOCUMENT_STRING = 110, // the project template's seven parts, see DocumentStringPart
    IDS_DEFAULT_PROJECT_FOLDER = 118,
    IDS_EXEC_UPGRADE = 119,
    IDS_EXEC_EXM = 120,
    IDS_BAD_PLATFORM = 124,
    IDS_BAD_PROCESSOR = 125,
    IDS_SELECT_PROCESSOR = 126,
    IDS_FILE_ERROR = 137,
    IDS_ERROR_CREATING_DIRECTORY = 139,
    IDS_INVALID_MIN_OS_VERSION = 191,
    IDS_INVALID_MAX_OS_VERSION = 192,
    IDS_MIN_OS_ABOVE_MAX = 193,
    IDS_SCRIPT_PRE_INSTALL = 10016,
    IDS_SCRIPT_POST_INSTALL = 10017,
    IDS_SCRIPT_PRE_UNINSTALL = 10018,
    IDS_SCRIPT_POST_UNINSTALL = 10019,
    IDS_OPTIONS_CAPTION = 10022,
    IDS_ERROR_SAVING_VIEW_PREFERENCES = 10025,
    IDS_DISK_WRITE_ERROR = 10029,
    IDS_FILTER_SCRIPTS = 10037,
    IDS_SELECT_SCRIPT = 10038,
    IDS_ERROR_SAVING_PROJECT = 10042,
    IDS_ERROR_OPENING_FILE = 10043,
    IDS_FILTER_ALL_FILES = 10044,
    IDS_SCRIPT_HEADER = 10046,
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
    IDS_EXEC_PROGRAM = 10133,
    IDS_EXEC_CAB = 10134,
    IDS_EXEC_REGISTRY = 10135,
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
    IDS_DEFAULT_PROMPT_MESSAGE = 10164,
    IDS_TIMEOUT_RANGE = 10167,
    // A menu text is found by the number its command carries, so a value changed here has to
    // change with the command; otherwise the lookup finds nothing or another entry's text.
    IDS_MENU_OPTIONS = 32771,
    IDS_MENU_DELETE = 32772,
    IDS_MENU_STOP_BUILD = 32773,
    IDS_SELECT_PLATFORM = 32775,
    IDS_MENU_CHANGE_THEME_2000 = 32779,
    IDS_MENU_CHANGE_THEME_2003 = 32780,
    IDS_MENU_CHANGE_THEME_XP = 32781,
    IDS_MENU_ADD_SCRIPT = 32783,
    IDS_MENU_ADD_FILES = 32784,
    IDS_MENU_ADD_FOLDER = 32785,
    IDS_MENU_VIEW_PROPERTIES_PANE = 32789,
    IDS_MENU_PROJECT_PROPERTIES = 32790,
    IDS_MENU_CHECK_PACKAGE = 32798,
    IDS_MENU_BUILD_PACKAGE = 32806,
    IDS_MENU_EDIT_SCRIPT = 32812,
    IDS_MENU_FILE_PROPERTIES = 32813,
    IDS_MENU_VIEW_PROJECT_PANE = 32819,
    IDS_MENU_VIEW_OUTPUT_PANE = 32820,
    IDS_MENU_ADD_ANDROID = 32823,
    IDS_FILTER_ANDROID = 32824,
    IDS_MENU_WINDOWS_LIST = 35000,
    IDS_MENU_CUSTOMIZE = 35001,

    // Texts of this program beyond the original tables.
    IDS_PROJECT_BUSY = 40001,
    IDS_SAVE_CHANGES = 40002,
    // Project tree and output pane.
    IDS_TREE_NAME = 40200,
    IDS_TREE_FILES_FOLDER = 40201,
    IDS_TREE_SCRIPTS_FOLDER = 40202,
    IDS_OUTPUT_TAB = 40203,
    IDS_OUTPUT_TEXT_NAME = 40204,
    IDS_OUTPUT_COPY = 40205,
    // File attribute dialogs.
    IDS_ATTR_CAPTION = 40210,
    IDS_APK_ATTR_CAPTION = 40211,
    IDS_ATTR_FILE_LABEL = 40212,
    IDS_ATTR_DESCRIPTION = 40213,
    IDS_APK_ATTR_DESCRIPTION = 40214,
    IDS_ATTR_DESTINATION = 40215,
    IDS_ATTR_COPY_RULE = 40216,
    IDS_ATTR_ALWAYS_COPY = 40217,
    IDS_ATTR_REPLACE_OLDER = 40218,
    IDS_ATTR_COPY_IF_MISSING = 40219,
    IDS_ATTR_NO_UNINSTALL = 40220,
    IDS_ATTR_AUTO_EXECUTE = 40221,
    IDS_APK_NO_USER_UNINSTALL = 40222,
    IDS_APK_KEEP_ON_PROFILE_DELETE = 40223,
    // Add Script dialog.
    IDS_SCRIPT_DIALOG_CAPTION = 40230,
    IDS_SCRIPT_TYPE_LABEL = 40231,
    IDS_SCRIPT_FILE_LABEL = 40232,
    IDS_SCRIPT_BROWSE = 40233,
    // Properties grid, entry editors and Options sheet.
    IDS_PROP_PACKAGE_FILE = 40300,
    IDS_PROP_PACKAGE_FILE_HELP = 40301,
    IDS_PROP_BUILD_DIR = 40302,
    IDS_PROP_BUILD_DIR_HELP = 40303,
    IDS_PROP_PROCESSOR = 40304,
    IDS_PROP_PROCESSOR_HELP = 40305,
    IDS_PROP_PLATFORM = 40306,
    IDS_PROP_PLATFORM_HELP = 40307,
    IDS_PROP_OS_VERSIONS = 40308,
    IDS_PROP_OS_VERSIONS_HELP = 40309,
    IDS_PROP_MIN_VERSION = 40310,
    IDS_PROP_MIN_VERSION_HELP = 40311,
    IDS_PROP_MAX_VERSION = 40312,
    IDS_PROP_MAX_VERSION_HELP = 40313,
    IDS_PROP_VERSION_STRING = 40314,
    IDS_PROP_VERSION_STRING_HELP = 40315,
    IDS_PROP_COMMENT = 40316,
    IDS_PROP_COMMENT_HELP = 40317,
    IDS_PROP_VENDOR = 40318,
    IDS_PROP_VENDOR_HELP = 40319,
    IDS_PROP_CHECK_MEMORY = 40320,
    IDS_PROP_CHECK_MEMORY_HELP = 40321,
    IDS_PROP_EXTRA_SPACE = 40322,
    IDS_PROP_EXTRA_SPACE_HELP = 40323,
    IDS_PROP_PROMPT = 40324,
    IDS_PROP_PROMPT_HELP = 40325,
    IDS_PROP_MESSAGE = 40326,
    IDS_PROP_MESSAGE_HELP = 40327,
    IDS_PROP_TIMEOUT = 40328,
    IDS_PROP_TIMEOUT_HELP = 40329,
    IDS_TRUE = 40330,
    IDS_FALSE = 40331,
    IDS_INVALID_VERSION_NUMBER = 40332,
    IDS_CHOOSE_BUILD_DIR = 40333,
    IDS_BROWSE = 40334,
    IDS_GRID_PROPERTY = 40335,
    IDS_GRID_VALUE = 40336,
    IDS_GRID_NAME = 40337,
    IDS_FILE_NAME = 40340,
    IDS_SOURCE_PATH = 40341,
    IDS_DESTINATION_ON_DEVICE = 40342,
    IDS_AUTO_EXECUTE_GROUP = 40348,
    IDS_WAIT_FOR_PROGRAM = 40349,
    IDS_FORMAT = 40350,
    IDS_PREVIEW = 40351,
    IDS_UNINSTALL = 40352,
    IDS_BUTTON_SAVE = 40353,
    IDS_BUTTON_HELP = 40354,
    IDS_BUTTON_EDIT = 40355,
    IDS_BUTTON_RESET = 40356,
    IDS_BUTTON_REFRESH = 40357,
    IDS_INVALID_AUTOEXEC = 40358,
    IDS_FILE_DOES_NOT_EXIST = 40359,
    IDS_DESTINATION_TOO_LONG = 40360,
    IDS_FILE_NAME_TOO_LONG = 40361,
    IDS_OPEN_WITH = 40366,
    IDS_ERROR_OPENING_SCRIPT = 40370,
    IDS_CANNOT_OPEN_FILE = 40371,
    IDS_SCRIPT_TOO_LARGE = 40372,
    IDS_SCRIPT_NOT_TEXT = 40373,
    IDS_SCRIPT_INVALID_TEXT = 40374,
    IDS_SCRIPT_UNREADABLE = 40375,
    IDS_SCRIPT_WRITE_FAILED = 40376,
    IDS_FILE_SETTING = 40380,
    IDS_AUTO_EXECUTE_FILE = 40381,
    // Details of a refused build, shown after the result's own text.
    IDS_HEADER_TOO_LARGE = 40501,
    IDS_BUILD_SCRIPT_TOO_LARGE = 40502,
    IDS_NO_DEVICE_FILE_NAME = 40503,
    IDS_DEVICE_PATH_TOO_LONG = 40504,
    // The numbering steps back here, from 40504 to 40100, so the end of a block does not show the
    // next free number. This run fills 40100 to 40145 without gaps.
    IDS_POPUP_FILE = 40100,
    IDS_POPUP_VIEW = 40101,
    IDS_POPUP_TOOLBARS = 40102,
    IDS_POPUP_VIEWS = 40103,
    IDS_POPUP_THEME = 40104,
    IDS_POPUP_PROJECT = 40105,
    IDS_POPUP_TOOLS = 40106,
    IDS_POPUP_WINDOW = 40107,
    IDS_POPUP_HELP = 40108,
    IDS_MAIN_MENU = 40109,
    IDS_TOOLBAR_MAIN = 40110,
    IDS_TOOLBAR_BUILD = 40111,
    IDS_PANE_PROJECT = 40112,
    IDS_PANE_OUTPUT = 40113,
    IDS_PANE_OUTPUT_TAB = 40114,
    IDS_PANE_PROPERTIES = 40115,
    IDS_INDICATOR_CAPS = 40116,
    IDS_INDICATOR_NUM = 40117,
    IDS_INDICATOR_SCROLL = 40118,
    IDS_STATUS_READY = 40119,
    IDS_CUSTOMIZE_CATEGORIES = 40120,
    IDS_CUSTOMIZE_COMMANDS = 40121,
    IDS_CUSTOMIZE_TOOLBAR = 40122,
    IDS_CUSTOMIZE_TOOLBAR_COMMANDS = 40123,
    IDS_CUSTOMIZE_ALL_COMMANDS = 40124,
    IDS_CUSTOMIZE_BUILTIN_MENUS = 40125,
    IDS_CUSTOMIZE_NEW_MENU = 40126,
    IDS_CUSTOMIZE_ADD = 40127,
    IDS_CUSTOMIZE_REMOVE = 40128,
    IDS_CUSTOMIZE_RESET = 40129,
    IDS_CUSTOMIZE_UP = 40130,
    IDS_CUSTOMIZE_DOWN = 40131,
    IDS_CUSTOMIZE_SEPARATOR = 40132,
    IDS_CLOSE = 40133,
    IDS_ABOUT_TITLE = 40134,
    IDS_ABOUT_TEXT = 40135,
    IDS_WINDOWS_TITLE = 40136,
    IDS_WINDOWS_LIST_LABEL = 40137,
    IDS_WINDOWS_ACTIVATE = 40138,
    IDS_WINDOWS_CLOSE_WINDOW = 40139,
    IDS_OPEN_PROJECT_TITLE = 40140,
    IDS_FILTER_ALL = 40141,
    IDS_HELP_NOT_OPENED = 40142,
    IDS_OUTPUT_TEXT = 40143,
    IDS_WORKSPACE = 40144,
    IDS_LOGO = 40145,
    // The framework's commands, keyed like the others by their command numbers.
    IDS_MENU_FILE_NEW = 57600,
    IDS_MENU_FILE_OPEN = 57601,
    IDS_MENU_FILE_CLOSE = 57602,
    IDS_MENU_FILE_SAVE = 57603,
    IDS_MENU_FILE_PRINT = 57607,
    IDS_MENU_RECENT_PROJECTS = 57616,
    IDS_MENU_EDIT_COPY = 57634,
    IDS_MENU_EDIT_CUT = 57635,
    IDS_MENU_EDIT_PASTE = 57637,
    IDS_MENU_WINDOW_CASCADE = 57650,
    IDS_MENU_ABOUT = 57664,
    IDS_MENU_EXIT = 57665,
    IDS_MENU_HELP = 57670,
    IDS_MENU_VIEW_TOOLBAR = 59392,
    IDS_MENU_VIEW_STATUS_BAR = 59393,
};

// The parts of the document string (110), separated there by line feeds.
enum DocumentStringIndex : unsigned {
    // Values are zero-based positions in the joined text and must follow the order of its parts:
    // with A, B and C split by line feeds, index 2 yields C. A part inserted in the middle shifts
    // the later ones.
    DOC_WINDOW_TITLE = 0,   // "Veltrac - Crateloom"
    DOC_TYPE_NAME = 1,      // "VTPkg"
    DOC_NEW_FILE_NAME = 2,  // "Project"
    DOC_FILTER_NAME = 3,    // "Veltrac - Crateloom Project (*.vtp)"
    DOC_EXTENSION = 4,      // ".vtp"
    DOC_FILE_TYPE_ID = 5,   // "Crateloom.Project"
    DOC_FILE_TYPE_NAME = 6, // "Veltrac - Crateloom Project"
};

// One part of the document string; empty past the last part.
std::u16string_view DocumentStringPart(DocumentStringIndex index);

// The text of a string id; empty for an unknown id.
std::u16string_view LoadString(unsigned id);

namespace detail {
// First of two steps for an argument: text becomes an owned UTF-8 string, since %s reads char and
// not char16_t. These overloads also limit what Format accepts; a char string or an enumerator
// matches none of them and fails to compile.
inline std::string ToFormatArgument(std::u16string_view text) { return platform::ToUtf8(text); }
inline std::string ToFormatArgument(const std::u16string& text) { return platform::ToUtf8(text); }
// String literals arrive here. Without this overload a literal would convert equally well to a
// view and to a std::u16string, making the call ambiguous.
inline std::string ToFormatArgument(const char16_t* text) { return platform::ToUtf8(text); }
// Numbers keep their type, so the conversion in the text has to fit it: a long long needs %lld,
// while short and bool are promoted to int, and float to double, on reaching snprintf.
template <typename T>
    requires std::is_arithmetic_v<T>
T ToFormatArgument(T value) { return value; }

// Second step, done in the snprintf call itself: a std::string cannot go to %s, so its character
// pointer does. The string must outlive the call, which holds for the ones in Format's tuple.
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
    // Kept as a named string because snprintf needs a terminated format, which a view does not
    // promise, and because the callback below refers to it on each run.
    const std::string utf8Format = platform::ToUtf8(format);
    // The tuple stores the converted arguments by value, so the UTF-8 strings live until Format
    // returns. For u"a.txt" and 7 it holds a std::string and an int.
    const auto values = std::make_tuple(detail::ToFormatArgument(args)...);
    return std::apply(
        [&](const auto&... value) {
            // The callback changes nothing it captures, so it can run again with a larger buffer
            // and print the same text. Its captures are references to locals, so it must not be
            // kept after Format returns.
            return detail::FormatUtf8([&](char* buffer, std::size_t size) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
                // snprintf returns the full text's length without the terminator, even when size
                // is too small, which tells the callee how much room is needed. For "%s: %d" with
                // u"a.txt" and 7 it returns 8, so 9 bytes are required. A missing or mistyped
                // argument is undefined behaviour, and the compiler cannot check a format that is
                // not a literal. Field widths count UTF-8 bytes.
                return std::snprintf(buffer, size, utf8Format.c_str(), detail::Pass(value)...);
#pragma GCC diagnostic pop
            });
        },
        values);
}

// An unknown id gives an empty format, for which snprintf writes nothing and ignores the
// arguments. A literal percent sign must be written %% even in a text without arguments, since it
// passes through snprintf all the same.
template <typename... Args>
std::u16string FormatString(unsigned id, const Args&... args)
{
    return Format(LoadString(id), args...);
}

} // namespace res
