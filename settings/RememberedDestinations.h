#pragma once
// The remembered destination folders that the file attributes dialog and the
// file properties view offer, most recently used first: the settings store's
// list "destinations". Both keep their box's entries in it, fixed folders
// included, and hold it near kDestinationsHeldNear entries: a folder put at
// the top of a fuller box pushes one entry off its end, so a box can keep a
// few more.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr std::u16string_view kDestinationsList = u"destinations";
inline constexpr std::size_t kDestinationsHeldNear = 20;
// The device's folder for passing files, offered whether remembered or not.
inline constexpr std::u16string_view kDeviceTempFolder = u"\\temp\\";

std::vector<std::u16string> LoadDestinations();
// Replaces the list; a list that cannot be written is logged by the store
// and costs only the proposals.
bool SaveDestinations(const std::vector<std::u16string>& folders);

// A folder offered whether remembered or not (kDeviceTempFolder, say):
// appended when no entry equals it (letters compared without case).
void AppendFixedDestination(std::vector<std::u16string>& folders, std::u16string_view folder);

// A folder an entry already has, shown at the top when no entry equals it:
// one entry leaves the end first when the list holds more than
// kDestinationsHeldNear.
void OfferDestination(std::vector<std::u16string>& folders, std::u16string_view folder);

// The folder the user confirmed moves (or goes) to the top, an entry equal
// to it removed; one entry leaves the end when the list then holds more than
// kDestinationsHeldNear. An empty folder changes nothing.
void ConfirmDestination(std::vector<std::u16string>& folders, std::u16string_view folder);

} // namespace settings
