#pragma once
// The rules one entry must keep before a package is built: a device path the
// generated scripts can carry and no other entry shares, and a source the
// build can read. The build's pre-scan refuses by them, and the problems list
// of the window and of batch mode reports by them, so the two cannot differ.

#include "model/Project.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <utility>

namespace packager {

// The device paths of the entries so far, as the device tells them apart:
// without letter case, and by the bytes they become, so two names that
// differ only in characters with no bytes of their own (a lone surrogate)
// count as one.
class CDevicePaths final {
public:
    // The entry (number, source) that already has this path, or nothing.
    // `source` must outlive this object.
    std::optional<std::pair<int, std::u16string_view>> Add(std::u16string_view path, int number,
                                                           std::u16string_view source);

private:
    std::unordered_map<std::string, std::pair<int, std::u16string_view>> m_seen;
};

enum class DevicePathFault { NoFileName, Quote, ControlCharacter, SamePath, TooLong };

struct DevicePathRefusal {
    DevicePathFault fault;
    std::u16string text; // for the output, with its leading line break, naming the entry
};

// Why the entry numbered `number` (from 1) cannot be built for its device
// path, or nothing; its path is added to `seen` when it gets that far.
std::optional<DevicePathRefusal> RefuseDevicePath(const model::FILELIST& entry, int number, CDevicePaths& seen);

// A source of this status mode is taken without opening it: a regular file
// that everybody may read.
bool IsUsableSourceMode(mode_t mode);

enum class SourceFault { Missing, NotAFile, Unreadable };

struct SourceRefusal {
    SourceFault fault;
    std::u16string reason; // what the path is instead, for NotAFile
};

// Why the source at `resolvedPath` cannot be read by a build, or nothing.
// Looks at the file system (and opens the file when its mode alone does not
// tell): not for the UI thread.
std::optional<SourceRefusal> RefuseSource(std::u16string_view resolvedPath);

} // namespace packager
