#include "packager/build/EntryChecks.h"

#include "model/ProjectFile.h"
#include "packager/PackagerError.h"
#include "packager/format/PackageFormat.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace packager {

std::optional<std::pair<int, std::u16string_view>> CDevicePaths::Add(std::u16string_view path, int number,
                                                                     std::u16string_view source)
{
    const auto [place, added] = m_seen.try_emplace(platform::ToUtf8(platform::ToLower(path)), number, source);
    if (added)
        return std::nullopt;
    return place->second;
}

std::optional<DevicePathRefusal> RefuseDevicePath(const model::FILELIST& entry, int number, CDevicePaths& seen)
{
    // An entry with no file name would give a first chunk named exactly
    // NO_DEST (or a folder): a continuation of the file before it.
    if (entry.FileName.empty())
        return DevicePathRefusal{
            DevicePathFault::NoFileName,
            res::FormatString(res::IDS_NO_DEVICE_FILE_NAME, number, entry.Src.view(), entry.DestDir.view())};
    // The generated scripts quote device paths; a quote inside one would
    // end the quoted path early and run something else.
    const std::u16string devicePath = model::DevicePathOf(entry);
    if (devicePath.find(u'"') != std::u16string::npos)
        return DevicePathRefusal{DevicePathFault::Quote, res::FormatString(res::IDS_QUOTE_IN_DEVICE_PATH, number,
                                                                           entry.Src.view(), devicePath)};
    // A control character would break the scripts' lines as in a command.
    if (const auto control =
            std::find_if(devicePath.begin(), devicePath.end(), [](char16_t c) { return model::IsScriptControl(c); });
        control != devicePath.end()) {
        return DevicePathRefusal{
            DevicePathFault::ControlCharacter,
            res::FormatString(res::IDS_CONTROL_CHARACTER_IN_DEVICE_PATH, number, entry.Src.view(), unsigned{*control})};
    }
    // The second of two entries with one device path would replace the
    // first on the device.
    if (const auto earlier = seen.Add(devicePath, number, entry.Src.view())) {
        return DevicePathRefusal{DevicePathFault::SamePath,
                                 res::FormatString(res::IDS_SAME_DEVICE_PATH, earlier->first, earlier->second, number,
                                                   entry.Src.view(), devicePath)};
    }
    const std::size_t nameChars = pcg::FirstChunkName(entry.DestDir, entry.FileName).size();
    if (nameChars > pcg::MAX_NAME_CHARS) {
        return DevicePathRefusal{DevicePathFault::TooLong,
                                 res::FormatString(res::IDS_DEVICE_PATH_TOO_LONG, number, entry.Src.view(),
                                                   static_cast<unsigned long long>(nameChars),
                                                   static_cast<unsigned long long>(pcg::MAX_NAME_CHARS))};
    }
    return std::nullopt;
}

bool IsUsableSourceMode(mode_t mode)
{
    constexpr mode_t kEverybodyReads = S_IRUSR | S_IRGRP | S_IROTH;
    return S_ISREG(mode) && (mode & kEverybodyReads) == kEverybodyReads;
}

std::optional<SourceRefusal> RefuseSource(std::u16string_view resolvedPath)
{
    const std::string path = platform::ToFsPath(resolvedPath).string();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return SourceRefusal{SourceFault::Missing, {}};
    if (!S_ISREG(status.st_mode))
        return SourceRefusal{SourceFault::NotAFile, NotAFileReason(static_cast<int>(status.st_mode))};
    if (IsUsableSourceMode(status.st_mode))
        return std::nullopt;
    const int fd = platform::OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return SourceRefusal{SourceFault::Unreadable, {}};
    ::close(fd);
    return std::nullopt;
}

} // namespace packager
