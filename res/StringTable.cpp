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
    {IDS_SOURCE, u"Source"},
    {IDS_DESTINATION, u"Destination"},
    {IDS_SCRIPT_PRE_INSTALL, u"Pre-Install"},
    {IDS_SCRIPT_POST_INSTALL, u"Post-Install"},
    {IDS_SCRIPT_PRE_UNINSTALL, u"Pre-UnInstall"},
    {IDS_SCRIPT_POST_UNINSTALL, u"Post-Uninstall"},
    {IDS_OPTIONS_CAPTION, u"Options"},
    {IDS_PACKAGE_WIZARD, u"Package Wizard"},
    {IDS_ERROR_SAVING_VIEW_PREFERENCES, u"Error saving view preferences"},
    {IDS_DISK_WRITE_ERROR, u"There was an error writing to disk. Please contact your system administrator."},
    {IDS_FILTER_SCRIPTS, u"Script Files (*%s)|*%s|All Files (*.*)|*.*||"},
    {IDS_SELECT_SCRIPT, u"Select a script File ..."},
    {IDS_ERROR_SAVING_PROJECT, u"Error saving project file %s."},
    {IDS_ERROR_OPENING_FILE, u"Error opening file %s."},
    {IDS_FILTER_ALL_FILES, u"All Files (*.*)|*.*||"},
    {IDS_SCRIPT_HEADER, u";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\r\n"
                        u";\r\n; %s Script File\r\n; Date Created: %s\r\n;\r\n"
                        u";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\r\n"},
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
    {IDS_DEFAULT_PROMPT_MESSAGE, u"Install package '%s' now?"},
    {IDS_TIMEOUT_RANGE, u"Timeout value must be between %d and %d."},
    {IDS_MENU_OPTIONS, u"Options ..."},
    {IDS_MENU_DELETE, u"Delete"},
    {IDS_MENU_STOP_BUILD, u"Stop Build\tEsc"},
    {IDS_SELECT_PLATFORM, u"Please select a platform name"},
    {IDS_MENU_THEME_SYSTEM, u"System"},
    {IDS_MENU_THEME_DARK, u"Dark"},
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
    {IDS_START_PAGE, u"Start page"},
    {IDS_START_RECENT, u"&Recent projects:"},
    {IDS_START_NO_RECENT, u"No project was opened yet. Create a new one or open an existing one."},
    {IDS_RECENT_PROJECT_MISSING, u"The project %s no longer exists. It has been removed from the list of recent "
                                 u"projects."},
    {IDS_TREE_NAME, u"Project tree"},
    {IDS_TREE_FILES_FOLDER, u"File Info"},
    {IDS_TREE_SCRIPTS_FOLDER, u"Scripts"},
    {IDS_OUTPUT_TAB, u"Build"},
    {IDS_OUTPUT_TEXT_NAME, u"Build output"},
    {IDS_OUTPUT_COPY, u"&Copy"},
    {IDS_ATTR_CAPTION, u"File Attributes"},
    {IDS_APK_ATTR_CAPTION, u"Android Application File Attributes"},
    {IDS_ATTR_FILE_LABEL, u"File:"},
    {IDS_ATTR_DESCRIPTION, u"Please specify the destination folder on the device that the file(s) are to be copied to\n"
                           u"and the rules for copying the file(s)."},
    {IDS_APK_ATTR_DESCRIPTION, u"Please specify the rules for installing the Android application(s).\n"
                               u"Android applications are always installed to the internal storage."},
    {IDS_ATTR_DESTINATION, u"&Destination\non Device"},
    {IDS_ATTR_COPY_RULE, u"Copy Rule"},
    {IDS_ATTR_ALWAYS_COPY, u"&Always copy the file to the device"},
    {IDS_ATTR_REPLACE_OLDER,
     u"&Replace the file on the device if it is older or if the file does not exist on the device"},
    {IDS_ATTR_COPY_IF_MISSING, u"C&opy the file to the device if it does not already exist"},
    {IDS_ATTR_NO_UNINSTALL, u"Do not &uninstall the file"},
    {IDS_ATTR_AUTO_EXECUTE, u"Automatically &Run Activity after Install"},
    {IDS_APK_NO_USER_UNINSTALL, u"Do not allow &user to uninstall"},
    {IDS_APK_KEEP_ON_PROFILE_DELETE, u"Do not uninstall the file when &profile is deleted"},
    {IDS_SCRIPT_DIALOG_CAPTION, u"Add Scripts"},
    {IDS_SCRIPT_TYPE_LABEL, u"Script &Type:"},
    {IDS_SCRIPT_FILE_LABEL, u"&File Name:"},
    {IDS_SCRIPT_BROWSE, u"Browse"},
    {IDS_PROP_PACKAGE_FILE, u"Package File Name"},
    {IDS_PROP_PACKAGE_FILE_HELP, u"Package file name."},
    {IDS_PROP_BUILD_DIR, u"Build Directory"},
    {IDS_PROP_BUILD_DIR_HELP, u"Directory used to place built package."},
    {IDS_PROP_PROCESSOR, u"Processor"},
    {IDS_PROP_PROCESSOR_HELP, u"The model of the processor the package is designed for."},
    {IDS_PROP_PLATFORM, u"Platform"},
    {IDS_PROP_PLATFORM_HELP, u"The platform this package is designed for."},
    {IDS_PROP_OS_VERSIONS, u"OS Versions"},
    {IDS_PROP_OS_VERSIONS_HELP, u"Range of operating system versions."},
    {IDS_PROP_MIN_VERSION, u"Minimum Version"},
    {IDS_PROP_MIN_VERSION_HELP, u"The minimal OS version required to install the package."},
    {IDS_PROP_MAX_VERSION, u"Maximum Version"},
    {IDS_PROP_MAX_VERSION_HELP, u"Maximal version supported by the package."},
    {IDS_PROP_VERSION_STRING, u"Version String"},
    {IDS_PROP_VERSION_STRING_HELP, u"Package version, i.e. \"1.0\"."},
    {IDS_PROP_COMMENT, u"Comment"},
    {IDS_PROP_COMMENT_HELP, u"The comment to be put in the package."},
    {IDS_PROP_VENDOR, u"Vendor"},
    {IDS_PROP_VENDOR_HELP, u"Vendor of the package"},
    {IDS_PROP_CHECK_MEMORY, u"Check Device Memory"},
    {IDS_PROP_CHECK_MEMORY_HELP,
     u"When this field is set to True, Veltrac will check the device for available space before "
     u"downloading the package to the device"},
    {IDS_PROP_EXTRA_SPACE, u"Extra Space"},
    {IDS_PROP_EXTRA_SPACE_HELP, u"Extra space (in KB) required on the device for package to be installed."},
    {IDS_PROP_PROMPT, u"Prompt for Installation"},
    {IDS_PROP_PROMPT_HELP, u"Prompt on device before installation of package"},
    {IDS_PROP_MESSAGE, u"Message"},
    {IDS_PROP_MESSAGE_HELP, u"Message string shown in the message box"},
    {IDS_PROP_TIMEOUT, u"Timeout"},
    {IDS_PROP_TIMEOUT_HELP, u"Timeout (in seconds) of message box"},
    {IDS_TRUE, u"True"},
    {IDS_FALSE, u"False"},
    {IDS_INVALID_VERSION_NUMBER, u"Invalid version number."},
    {IDS_CHOOSE_BUILD_DIR, u"Choose the build directory"},
    {IDS_BROWSE, u"Browse"},
    {IDS_GRID_PROPERTY, u"Property"},
    {IDS_GRID_VALUE, u"Value"},
    {IDS_GRID_NAME, u"Project Properties"},
    {IDS_VALUE_REQUIRED, u"%s cannot be left empty."},
    {IDS_PACKAGE_FILE_HAS_FOLDER, u"The package file name cannot contain a folder or a drive."},
    {IDS_FILE_NAME, u"File Name"},
    {IDS_SOURCE_PATH, u"Source Path"},
    {IDS_DESTINATION_ON_DEVICE, u"Destination on Device"},
    {IDS_AUTO_EXECUTE_GROUP, u"Auto Execute"},
    {IDS_WAIT_FOR_PROGRAM, u"Wait until the program finishes before continuing"},
    {IDS_FORMAT, u"Format"},
    {IDS_PREVIEW, u"Preview"},
    {IDS_UNINSTALL, u"Uninstall"},
    {IDS_BUTTON_SAVE, u"&Save"},
    {IDS_BUTTON_HELP, u"&Help"},
    {IDS_BUTTON_EDIT, u"&Edit..."},
    {IDS_BUTTON_RESET, u"&Reset"},
    {IDS_BUTTON_REFRESH, u"Re&fresh"},
    {IDS_INVALID_AUTOEXEC, u"Invalid autoexec command."},
    {IDS_FILE_DOES_NOT_EXIST, u"File %s does not exist"},
    {IDS_DESTINATION_TOO_LONG,
     u"The destination on the device is too long: at most %d characters fit, with its closing backslash."},
    {IDS_FILE_NAME_TOO_LONG, u"The file name %s is too long: at most %d characters fit."},
    {IDS_OPEN_WITH, u"Open %s with"},
    {IDS_ERROR_OPENING_SCRIPT, u"Error opening script file: %s \n%s"},
    {IDS_CANNOT_OPEN_FILE, u"can not open file"},
    {IDS_SCRIPT_TOO_LARGE, u"the file is too large to be edited here; it is shown read-only and left as it is"},
    {IDS_SCRIPT_NOT_TEXT, u"the file is not a text file; it is shown read-only and left as it is"},
    {IDS_SCRIPT_INVALID_TEXT,
     u"the file holds text that is not valid in its encoding; it is shown read-only and left as it is"},
    {IDS_SCRIPT_UNREADABLE, u"the file cannot be read; it is left as it is"},
    {IDS_SCRIPT_WRITE_FAILED,
     u"The script file %s could not be written. Its previous content is kept; your changes are still in the editor."},
    {IDS_PROJECT_SAVED_ENTRIES_NOT, u"The project file %s was saved, but the changes to %s were not."},
    {IDS_ENTRIES_NOT_SAVED_EITHER, u"The changes to %s were not saved either."},
    {IDS_FILE_SETTING, u"File Setting"},
    {IDS_AUTO_EXECUTE_FILE, u"Auto Execute File"},
    {IDS_INVALID_PROJECT_NAME, u"Invalid project name"},
    {IDS_ENTER_PROJECT_NAME, u"Please enter a name for this project."},
    {IDS_LOCATION_EMPTY, u"Package filename cannot be left empty."},
    {IDS_ENTER_VERSION, u"\"Please enter a version for this project\""},
    {IDS_INVALID_PROJECT_PATH, u"The provided path is invalid. Please try again."},
    {IDS_OVERWRITE_PROJECT, u"The provided path and project name already exist. Are you sure you want to over-write "
                            u"existing project?"},
    {IDS_INVALID_TIMEOUT, u"Invalid timeout value."},
    {IDS_WIZARD_INFO_CAPTION, u"New Package Wizard - Package Information"},
    {IDS_WIZARD_SCRIPTS_CAPTION, u"New Package Wizard - Add Scripts"},
    {IDS_WIZARD_FILES_CAPTION, u"New Package Wizard - Add Files or Folders"},
    {IDS_WIZARD_SIZE_CAPTION, u"New Package Wizard - Size Settings"},
    {IDS_WIZARD_STEP, u"Step %d of %d: %s"},
    {IDS_WIZARD_STEP_INFO, u"Package Information"},
    {IDS_WIZARD_STEP_SCRIPTS, u"Scripts"},
    {IDS_WIZARD_STEP_FILES, u"Files"},
    {IDS_WIZARD_STEP_SIZE, u"Size Settings"},
    {IDS_LABEL_PROJECT_NAME, u"Project Na&me:"},
    {IDS_LABEL_PROJECT_LOCATION, u"Project &Location:"},
    {IDS_BROWSE_BUTTON, u"..."},
    {IDS_BROWSE_LOCATION, u"Browse for the project location"},
    {IDS_LABEL_PROCESSOR, u"P&rocessor:"},
    {IDS_LABEL_PLATFORM, u"Pl&atform:"},
    {IDS_LABEL_OS_VERSIONS, u"OS versions"},
    {IDS_LABEL_OS_FROM, u"fr&om:"},
    {IDS_LABEL_OS_TO, u"&to:"},
    {IDS_LABEL_VERSION_STRING, u"&Version String:"},
    {IDS_LABEL_COMMENT, u"&Comment:"},
    {IDS_LABEL_VENDOR, u"V&endor:"},
    {IDS_SCRIPTS_INTRO, u"Select optional scripts to customize the installation process."},
    {IDS_SCRIPTS_GROUP, u"Scripts"},
    {IDS_LABEL_PRE_INSTALL, u"P&re-Install:"},
    {IDS_LABEL_POST_INSTALL, u"Po&st-Install:"},
    {IDS_LABEL_PRE_UNINSTALL, u"Pre-&Uninstall:"},
    {IDS_LABEL_POST_UNINSTALL, u"Post-Uninsta&ll:"},
    {IDS_BROWSE_SCRIPT, u"Browse for the %s script"},
    {IDS_FILES_GROUP, u"Files"},
    {IDS_ADD_BUTTON, u"&Add ..."},
    {IDS_REMOVE_BUTTON, u"&Remove"},
    {IDS_PROPERTIES_BUTTON, u"&Properties ..."},
    {IDS_FILES_INTRO, u"This page allows you to add software and/or data files to the package. The files that you "
                      u"add will be installed/copied onto the device when the package is deployed. Click on the Add "
                      u"button to add files or folders."},
    {IDS_WIZARD_ADD_FILES, u"Add &Files ..."},
    {IDS_WIZARD_ADD_FOLDER, u"Add F&older ..."},
    {IDS_WIZARD_ADD_APK, u"Add Android &Apk ..."},
    {IDS_SELECT_FOLDER, u"Select a folder"},
    {IDS_CHECK_DEVICE, u"When this field is checked, Veltrac will check the device for available storage space "
                       u"before downloading the package to the device."},
    {IDS_LABEL_ADDITIONAL_SPACE, u"&Additional Space Required (KB):"},
    {IDS_LABEL_TOTAL_FILE_SPACE, u"Total File Space Required (KB):"},
    {IDS_LABEL_TOTAL_SPACE, u"Total Space Required (KB):"},
    {IDS_PROMPT_CHECK, u"&Prompt on device before installation of package"},
    {IDS_LABEL_MESSAGE, u"&Message:"},
    {IDS_LABEL_TIMEOUT, u"&Timeout:"},
    {IDS_LABEL_SECONDS, u"seconds"},
    {IDS_SPACE_GROUP, u"Space requirements"},
    {IDS_SPACE_INTRO, u"If additional storage space is required on the mobile device to install this package please "
                      u"enter the amount of additional space required below:"},
    {IDS_CREATED_TITLE, u"Veltrac Crateloom"},
    {IDS_CREATED_MAIN_TEXT, u"A project for your package has been successfully created."},
    {IDS_CREATED_TEXT, u"You can create a deployable package file by clicking 'Build Package Now' or selecting "
                       u"'Build Package' from Project menu any time after."},
    {IDS_BUILD_PACKAGE_NOW, u"&Build Package Now"},
    {IDS_HEADER_TOO_LARGE, u"\r\nThe package header would hold %llu bytes, more than the limit of %llu bytes (10 MiB) "
                           u"that a package reader accepts. Split the project into smaller packages."},
    {IDS_BUILD_SCRIPT_TOO_LARGE, u"\r\nThe generated script %s would hold %llu bytes with its terminating NUL, more "
                                 u"than the limit of %llu bytes of one chunk. Let fewer entries run after copying."},
    {IDS_NO_DEVICE_FILE_NAME, u"\r\nEntry %d (%s) has no device file name: its device path \"%s\" names no file."},
    {IDS_DEVICE_PATH_TOO_LONG, u"\r\nThe device path of entry %d (%s) has %llu characters, more than the limit of "
                               u"%llu characters that a package reader keeps."},
    {IDS_QUOTE_IN_DEVICE_PATH, u"\r\nEntry %d (%s) has a double quote in its device path \"%s\", which would break "
                               u"the generated scripts. Remove it from the device folder or file name."},
    {IDS_CONTROL_CHARACTER_IN_COMMAND, u"\r\nThe command that entry %s adds to the generated script %s holds the "
                                       u"control character U+%04X, which would break the script's line."},
    {IDS_OUTPUT_OVERWRITES_INPUT, u"\r\nThe package %s would be written over %s. Choose another package file name or "
                                  u"folder."},
    {IDS_BAD_PACKAGE_FORMAT, u"\r\nThe file is not a package: its format is unknown."},
    {IDS_NO_VERSION_STRING, u"\r\nThe package has no version string."},
    {IDS_OUT_OF_MEMORY, u"\r\nNot enough memory for the package header."},
    {IDS_PROJECT_LOCK_FAILED, u"\r\nThe project %s cannot be built: its lock file %s cannot be made (%s)."},
    {IDS_HELP_WINDOW_TITLE, u"Veltrac Crateloom Help"},
    {IDS_HELP_BACK, u"&Back"},
    {IDS_HELP_FORWARD, u"&Forward"},
    {IDS_HELP_HOME, u"&Home"},
    {IDS_HELP_FIND, u"Find:"},
    {IDS_HELP_FIND_NEXT, u"&Next"},
    {IDS_HELP_FIND_PREVIOUS, u"&Previous"},
    {IDS_HELP_FIND_CLOSE, u"Close the find bar"},
    {IDS_HELP_FIND_NOT_FOUND, u"Not found"},
    {IDS_HELP_PAGE, u"Help page"},
    {IDS_WHATSTHIS_PROJECT_TREE,
     u"The project tree: the package at the top, below it the files and scripts it carries. Double-click an "
     u"entry to edit it; right-click for what can be done with it."},
    {IDS_WHATSTHIS_PROPERTIES_GRID,
     u"The package's properties. Select one to read what it means in the line below the grid; type or choose "
     u"its value in the right column."},
    {IDS_WHATSTHIS_OUTPUT,
     u"What the last check or build reported. Each message and what to do about it is explained in the help "
     u"(F1)."},
    {IDS_BUILD_SETTING, u"Build"},
    {IDS_LABEL_COMPRESSOR, u"&Compressor:"},
    {IDS_COMPRESSOR_DEFAULT, u"default: the fastest, and no larger than zlib9's package"},
    {IDS_COMPRESSOR_SMALLEST, u"smallest: a little smaller than zlib9's package, built more slowly"},
    {IDS_COMPRESSOR_ZLIB9, u"zlib9: the packages of earlier versions, byte for byte"},
    {IDS_LABEL_BUILD_THREADS, u"&Threads:"},
    {IDS_EVERY_PROCESSOR, u"Every processor (%u)"},
    {IDS_DROP_NOT_LOCAL, u"Only files and folders on this computer can be added. Left out:\n%s"},
    {IDS_DROP_ONE_PROJECT, u"Only one project is open at a time. Drop a single project file to open it."},
    {IDS_STATUS_BUILDING, u"Building %s"},
    {IDS_BUILD_PROGRESS, u"Build progress"},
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
    {IDS_PROJECT_NOT_OPENED, u"%s is not opened: %s"},
    {IDS_PROJECT_FILE_UNREADABLE, u"the file cannot be read (%s)."},
    {IDS_PROJECT_FILE_MISSING, u"there is no such file."},
    {IDS_PROJECT_TOO_MANY_LINES, u"the file has more than %s lines, the limit of a project file."},
    {IDS_PROJECT_TOO_MANY_CHARACTERS, u"the file has more than %s characters, the limit of a project file."},
    {IDS_PROJECT_LACKS_KEYS, u"the file gives no value for %s."},
    {IDS_PROPERTY_TOO_LONG, u"the value of %s has %llu characters, more than the limit of %llu characters of its "
                            u"field. The project file is left as it is."},
    {IDS_ENTRY_SOURCE_TOO_LONG, u"the source path of entry %llu has %llu characters, more than the limit of %llu "
                                u"characters that a project entry holds. The project file is left as it is."},
    {IDS_ENTRY_DEVICE_PATH_TOO_LONG, u"the device path of entry %llu (%s) has %llu characters, more than the limit of "
                                     u"%llu characters that a project entry holds. The project file is left as it is."},
    {IDS_ENTRY_FILE_NAME_TOO_LONG, u"the device file name of entry %llu (%s) has %llu characters, more than the limit "
                                   u"of %llu characters that a project entry holds. The project file is left as it "
                                   u"is."},
    {IDS_ENTRY_COMMAND_TOO_LONG, u"the command of entry %llu (%s) has %llu characters, more than the limit of %llu "
                                 u"characters that a project entry holds. The project file is left as it is."},
    {IDS_ENTRY_UNINSTALL_TOO_LONG, u"the uninstall command of entry %llu (%s) has %llu characters, more than the limit "
                                   u"of %llu characters that a project entry holds. The project file is left as it "
                                   u"is."},
    {IDS_MORE_VALUES_TOO_LONG, u" %llu values in all are too long."},
    {IDS_ENTRY_NUMBERS_MISSING, u"\r\nThe project file %s has no entry numbered %s. The entries after the gap are "
                                u"read in order and are numbered afresh when the project is saved."},
    {IDS_BUILD_FIELD_EMPTY, u"\r\nThe package cannot be built: its %s is empty, and a package reader refuses a "
                            u"package without it. Enter it in the package properties."},
    {IDS_BUILD_BAD_OS_VERSIONS, u"\r\nThe package cannot be built: its OS Versions \"%s\" are not two version "
                                u"numbers without blanks, such as \"4.20 - 5.10\"."},
    {IDS_CONTROL_CHARACTER_IN_DEVICE_PATH, u"\r\nEntry %d (%s) has the control character U+%04X in its device path, "
                                           u"which would break the generated scripts. Remove it from the device "
                                           u"folder or file name."},
    {IDS_SAME_DEVICE_PATH, u"\r\nEntries %d (%s) and %d (%s) have the same device path \"%s\": on the device "
                           u"the second would replace the first. Give one of them another device folder or file "
                           u"name."},
    {IDS_SOURCES_TOO_LARGE,
     u"\r\nThe package's files would hold %llu bytes, more than the limit of %llu bytes "
     u"(4 GiB less one byte) that the package header's file size holds. Split the project into smaller "
     u"packages."},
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
