#pragma once
// Where the files of a package go below a folder on the host.
//
// A file goes under its file name. Where several files share a name (letter
// case aside, as some host file systems fold it) each goes under its device
// folder instead, so "\Windows\a.dll" and "\Temp\a.dll" stay apart; a place
// that is still taken (the same device path twice, or a file where another
// needs a folder) gets a numbered folder in front ("2/Windows/a.dll").
// Every part of a place is a plain name: characters a host cannot hold in a
// name, or that would climb out of the folder, become '_'.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace packager::inspect {

struct DeviceFile {
    std::u16string folder; // device folder, may be empty
    std::u16string name;   // file name
};

// The places, relative to the folder, in the order of `files`.
std::vector<std::filesystem::path> PlaceFiles(const std::vector<DeviceFile>& files);

} // namespace packager::inspect
