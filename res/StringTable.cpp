#include "StringTable.h"

#include <algorithm>
#include <array>
#include <vector>

namespace res {

namespace {

struct Entry {
    unsigned id;
    std::u16string_view text;
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {IDS_COMPILE_ERROR, u"\r\nError compiling project!"},
    {IDS_INVALID_PROJECT, u"The selected file is not a valid Veltrac Crateloom project file."},
    {IDS_DEPLOY_HINT, u"\r\nTo deploy the package you have just built, you need to create a profile using the "
                      u"Veltrac web console."},
    {IDS_DOCUMENT_STRING, u"Veltrac - Crateloom\nVTPkg\nProject\nVeltrac - Crateloom Project (*.vtp)\n.vtp\n"
                          u"Crateloom.Project\nVeltrac - Crateloom Project"},
    {IDS_DEFAULT_PROJECT_FOLDER, u"Veltrac Packages"},
    {IDS_EXEC_UPGRADE, u"Execute this upgrade file"},
    {IDS_EXEC_EXM, u"Automatically Install Configuration File"},
    {IDS_BAD_PLATFORM, u"Selected platform name is incorrect."},
    {IDS_BAD_PROCESSOR, u"Selected processor name is incorrect."},
    {IDS_SELECT_PROCESSOR, u"Please select a processor name"},
    {IDS_FILE_ERROR, u"\r\nFile error (file not found or corrupted): %s"},
    {IDS_ERROR_CREATING_DIRECTORY, u"Error creating directory\n%s"},
    {IDS_INVALID_MIN_OS_VERSION, u"\"Please enter valid minimum OS version for this project\""},
    {IDS_INVALID_MAX_OS_VERSION, u"\"Please enter valid maximum OS version for this project\""},
    {IDS_MIN_OS_ABOVE_MAX, u"\"Minimum OS version can't be greater than maximum OS version\""},
    {IDS_SCRIPT_PRE_INSTALL, u"Pre-Install"},
    {IDS_SCRIPT_POST_INSTALL, u"Post-Install"},
    {IDS_SCRIPT_PRE_UNINSTALL, u"Pre-UnInstall"},
    {IDS_SCRIPT_POST_UNINSTALL, u"Post-Uninstall"},
    {IDS_DISK_WRITE_ERROR, u"There was an error writing to disk. Please contact your system administrator."},
    {IDS_ERROR_SAVING_PROJECT, u"Error saving project file %s."},
    {IDS_ERROR_OPENING_FILE, u"Error opening file %s."},
    {IDS_FILTER_ALL_FILES, u"All Files (*.*)|*.*||"},
    {IDS_SELECT_FILES, u"Select and add files ..."},
    {IDS_COMPILATION_SUCCESSFUL, u"\r\nCompilation successful!"},
    {IDS_ADDING_FILE, u"\r\nAdding file %s"},
    {IDS_DELETING_TEMP_FILES, u"\r\nDeleting temporary files"},
    {IDS_PACKAGE_CREATED, u"\r\nPackage created successfully!"},
    {IDS_CREATE_TEMP_ERROR, u"\r\nError creating temporary file."},
    {IDS_INVALID_OS_VERSION, u"\r\nInvalid OS version."},
    {IDS_INVALID_PLATFORM, u"\r\nInvalid platform."},
    {IDS_INVALID_PROCESSOR, u"\r\nInvalid processor type."},
    {IDS_KEY_NOT_FOUND, u"\r\nKey not found."},
    {IDS_FILE_REPEATED, u"\r\nA file was repeated in the project."},
    {IDS_COMPRESS_ERROR, u"\r\nError compressing files."},
    {IDS_CORRUPT_FILE, u"\r\nA corrupt file was found."},
    {IDS_FILE_NOT_FOUND, u"\r\nFile not found."},
    {IDS_READ_SOURCE_ERROR, u"\r\nError reading source file."},
    {IDS_WRITE_DESTINATION_ERROR, u"\r\nError writing to destination."},
    {IDS_CREATE_DESTINATION_ERROR, u"\r\nError creating destination."},
    {IDS_STREAM_ERROR, u"\r\nStream error."},
    {IDS_UPDATING_HEADER, u"\r\nUpdating header..."},
    {IDS_WRAP_PROGRESS, u"."},
    {IDS_DELETING_BUILD_FILE, u"\r\nDeleting build file ..."},
    {IDS_PACKAGE_BUILT, u"\r\nPackage built successfully!\r\nPackage saved at: %s"},
    {IDS_EXEC_PROGRAM, u"Execute this file"},
    {IDS_EXEC_CAB, u"Execute CAB file"},
    {IDS_EXEC_REGISTRY, u"Execute this registry file"},
    {IDS_TERMINATED, u"\r\nTerminated by user."},
    {IDS_PRINTING_NOT_SUPPORTED, u"Printing is not supported."},
    {IDS_NAME_TOO_LONG, u"Project name is too long"},
    {IDS_FILE_TOO_LONG, u"Package file name is too long"},
    {IDS_BUILD_DIR_TOO_LONG, u"Build directory is too long"},
    {IDS_WRAP_DIR_TOO_LONG, u"Wrap directory is too long"},
    {IDS_COMMENT_TOO_LONG, u"Comment string is too long"},
    {IDS_VENDOR_TOO_LONG, u"Vendor name string is too long"},
    {IDS_VERSION_TOO_LONG, u"Version string is too long"},
    {IDS_OSVER_TOO_LONG, u"OS version string is too long"},
    {IDS_PLATFORM_TOO_LONG, u"Platform string is too long"},
    {IDS_PROCESSOR_TOO_LONG, u"Processor string is too long"},
    {IDS_BUILD_SUMMARY, u"Source File(s) = %dKB, Output Package File = %dKB, Compression Ratio = %2.2f%%"},
    {IDS_MENU_OPTIONS, u"Options ..."},
    {IDS_MENU_DELETE, u"Delete"},
    {IDS_MENU_STOP_BUILD, u"Stop Build\tEsc"},
    {IDS_SELECT_PLATFORM, u"Please select a platform name"},
    {IDS_MENU_CHANGE_THEME_2000, u"Office 2000"},
    {IDS_MENU_CHANGE_THEME_2003, u"Office 2003"},
    {IDS_MENU_CHANGE_THEME_XP, u"Office XP"},
    {IDS_MENU_ADD_SCRIPT, u"Add Script ..."},
    {IDS_MENU_ADD_FILES, u"Add Files ..."},
    {IDS_MENU_ADD_FOLDER, u"Add Folder ..."},
    {IDS_MENU_VIEW_PROPERTIES_PANE, u"&Project Properties"},
    {IDS_MENU_PROJECT_PROPERTIES, u"Project Properties"},
    {IDS_MENU_CHECK_PACKAGE, u"Check Package"},
    {IDS_MENU_BUILD_PACKAGE, u"Build Package\t F7"},
    {IDS_MENU_EDIT_SCRIPT, u"Edit Script ..."},
    {IDS_MENU_FILE_PROPERTIES, u"File Properties ..."},
    {IDS_MENU_VIEW_PROJECT_PANE, u"&Project"},
    {IDS_MENU_VIEW_OUTPUT_PANE, u"&Output"},
    {IDS_MENU_ADD_ANDROID, u"Add Android Apk ..."},
    {IDS_FILTER_ANDROID, u"Android Applications (*.apk)|*.apk||"},
    {IDS_MENU_WINDOWS_LIST, u"Windows list"},
    {IDS_MENU_CUSTOMIZE, u"Customize"},
    {IDS_PROJECT_BUSY, u"\r\nThe project %s is being built by another program. Try again when that build has ended."},
    {IDS_SAVE_CHANGES, u"Save changes to %s?"},
    {IDS_POPUP_FILE, u"&File"},
    {IDS_POPUP_VIEW, u"&View"},
    {IDS_POPUP_TOOLBARS, u"&Toolbars"},
    {IDS_POPUP_VIEWS, u"&Views"},
    {IDS_POPUP_THEME, u"T&heme"},
    {IDS_POPUP_PROJECT, u"&Project"},
    {IDS_POPUP_TOOLS, u"&Tools"},
    {IDS_POPUP_WINDOW, u"&Window"},
    {IDS_POPUP_HELP, u"&Help"},
    {IDS_MAIN_MENU, u"Main menu"},
    {IDS_TOOLBAR_MAIN, u"Main toolbar"},
    {IDS_TOOLBAR_BUILD, u"Build Manager"},
    {IDS_PANE_PROJECT, u"Project"},
    {IDS_PANE_OUTPUT, u"Output Window"},
    {IDS_PANE_OUTPUT_TAB, u"Output"},
    {IDS_PANE_PROPERTIES, u"Project Properties"},
    {IDS_INDICATOR_CAPS, u"CAP"},
    {IDS_INDICATOR_NUM, u"NUM"},
    {IDS_INDICATOR_SCROLL, u"SCRL"},
    {IDS_STATUS_READY, u"Ready"},
    {IDS_CUSTOMIZE_CATEGORIES, u"Cate&gories:"},
    {IDS_CUSTOMIZE_COMMANDS, u"Comm&ands:"},
    {IDS_CUSTOMIZE_TOOLBAR, u"&Toolbar:"},
    {IDS_CUSTOMIZE_TOOLBAR_COMMANDS, u"Commands on the &toolbar:"},
    {IDS_CUSTOMIZE_ALL_COMMANDS, u"All Commands"},
    {IDS_CUSTOMIZE_BUILTIN_MENUS, u"Built-in Menus"},
    {IDS_CUSTOMIZE_NEW_MENU, u"New Menu"},
    {IDS_CUSTOMIZE_ADD, u"A&dd >>"},
    {IDS_CUSTOMIZE_REMOVE, u"<< &Remove"},
    {IDS_CUSTOMIZE_RESET, u"R&eset"},
    {IDS_CUSTOMIZE_UP, u"Move &Up"},
    {IDS_CUSTOMIZE_DOWN, u"Move Do&wn"},
    {IDS_CUSTOMIZE_SEPARATOR, u"Separator"},
    {IDS_CLOSE, u"Close"},
    {IDS_ABOUT_TITLE, u"About Veltrac Crateloom"},
    {IDS_ABOUT_TEXT, u"Veltrac Crateloom\nVersion %s\nBuild %s"},
    {IDS_WINDOWS_TITLE, u"Windows"},
    {IDS_WINDOWS_LIST_LABEL, u"&Open windows:"},
    {IDS_WINDOWS_ACTIVATE, u"&Activate"},
    {IDS_WINDOWS_CLOSE_WINDOW, u"&Close Window"},
    {IDS_OPEN_PROJECT_TITLE, u"Open Existing Package Project"},
    {IDS_FILTER_ALL, u"All Files (*)"},
    {IDS_HELP_NOT_OPENED, u"The help page could not be opened:\n%s"},
    {IDS_OUTPUT_TEXT, u"Build output"},
    {IDS_WORKSPACE, u"Editor windows"},
    {IDS_LOGO, u"Crateloom"},
    {IDS_MENU_FILE_NEW, u"Create &New Package Project ...\tCtrl+N"},
    {IDS_MENU_FILE_OPEN, u"&Open Existing Package Project\tCtrl+O"},
    {IDS_MENU_FILE_CLOSE, u"&Close Package Project"},
    {IDS_MENU_FILE_SAVE, u"&Save Package Project\tCtrl+S"},
    {IDS_MENU_FILE_PRINT, u"&Print..."},
    {IDS_MENU_RECENT_PROJECTS, u"Recent Package Projects"},
    {IDS_MENU_EDIT_COPY, u"&Copy"},
    {IDS_MENU_EDIT_CUT, u"Cu&t"},
    {IDS_MENU_EDIT_PASTE, u"&Paste"},
    {IDS_MENU_WINDOW_CASCADE, u"&Cascade"},
    {IDS_MENU_ABOUT, u"&About Veltrac Crateloom ..."},
    {IDS_MENU_EXIT, u"E&xit"},
    {IDS_MENU_HELP, u"Help"},
    {IDS_MENU_VIEW_TOOLBAR, u"&Toolbar"},
    {IDS_MENU_VIEW_STATUS_BAR, u"&Status Bar"},
};

static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }),
              "the string table must stay sorted by id");

} // namespace

std::u16string_view DocumentStringPart(DocumentStringIndex index)
{
    std::u16string_view rest = LoadString(IDS_DOCUMENT_STRING);
    for (unsigned part = 0; part < index; ++part) {
        const std::size_t feed = rest.find(u'\n');
        if (feed == std::u16string_view::npos)
            return {};
        rest.remove_prefix(feed + 1);
    }
    return rest.substr(0, rest.find(u'\n'));
}

std::u16string_view LoadString(unsigned id)
{
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const Entry& entry, unsigned value) { return entry.id < value; });
    return (it != std::end(kStrings) && it->id == id) ? it->text : std::u16string_view();
}

namespace detail {

std::u16string FormatUtf8(const std::function<int(char*, std::size_t)>& print)
{
    std::vector<char> buffer(256);
    int needed = print(buffer.data(), buffer.size());
    if (needed < 0)
        return {};
    if (static_cast<std::size_t>(needed) >= buffer.size()) {
        buffer.resize(static_cast<std::size_t>(needed) + 1);
        needed = print(buffer.data(), buffer.size());
        if (needed < 0)
            return {};
    }
    return platform::FromUtf8(std::string_view(buffer.data(), static_cast<std::size_t>(needed)));
}

} // namespace detail

} // namespace res
