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
    {IDS_DEFAULT_PROJECT_FOLDER, u"Veltrac Packages"},
    {IDS_BAD_PLATFORM, u"Selected platform name is incorrect."},
    {IDS_BAD_PROCESSOR, u"Selected processor name is incorrect."},
    {IDS_FILE_ERROR, u"\r\nFile error (file not found or corrupted): %s"},
    {IDS_ERROR_CREATING_DIRECTORY, u"Error creating directory\n%s"},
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
    {IDS_HEADER_TOO_LARGE, u"\r\nThe package header would hold %llu bytes, more than the limit of %llu bytes (10 MiB) "
                           u"that a package reader accepts. Split the project into smaller packages."},
    {IDS_SCRIPT_TOO_LARGE, u"\r\nThe generated script %s would hold %llu bytes with its terminating NUL, more than "
                           u"the limit of %llu bytes of one chunk. Let fewer entries run after copying."},
    {IDS_NO_DEVICE_FILE_NAME, u"\r\nEntry %d (%s) has no device file name: its device path \"%s\" names no file."},
    {IDS_DEVICE_PATH_TOO_LONG, u"\r\nThe device path of entry %d (%s) has %llu characters, more than the limit of "
                               u"%llu characters that a package reader keeps."},
    {IDS_FILTER_ANDROID, u"Android Applications (*.apk)|*.apk||"},
};

static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }),
              "the string table must stay sorted by id");

} // namespace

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
