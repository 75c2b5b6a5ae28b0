#pragma once
// Host paths (sources, build and wrap folders, project and script files).
// Both '/' and '\\' are accepted as separators when reading; the native
// separator is written. Device paths never pass through these helpers.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

constexpr char16_t kNativeSeparator = u'/';

bool IsSeparator(char16_t c);
bool EndsWithSeparator(std::u16string_view path);
// Position of the last '/' or '\\', or npos.
std::size_t LastSeparator(std::u16string_view path);
// Folder part including the separator ("" when there is none).
std::u16string FolderOf(std::u16string_view path);
// Part after the last separator.
std::u16string FileNameOf(std::u16string_view path);
// Appends a native separator unless the path already ends with one.
std::u16string WithTrailingSeparator(std::u16string_view path);
// Replaces every separator by the native one.
std::u16string ToNativeSeparators(std::u16string_view path);

// A path as the project sees it: a relative one is taken from `folder` (the
// project's folder), never from the process's current folder, which any part
// of the program may see differently. An absolute path, and any path when the
// folder is empty, is returned as it is.
std::u16string ResolveAgainst(std::u16string_view folder, std::u16string_view path);

// UTF-16 host path to a filesystem path (native separators) and back. The
// path's bytes survive the trip whatever they are (see FromHostBytes).
std::filesystem::path ToFsPath(std::u16string_view path);
std::u16string FromFsPath(const std::filesystem::path& path);
// The path as a person reads it: UTF-8, each byte that is not part of UTF-8
// shown as a replacement character.
std::string ShownPath(const std::filesystem::path& path);

// A mapped network drive is resolved to its UNC form on Windows; on POSIX the
// path is returned as it is.
std::u16string UniversalPath(std::u16string_view path);

} // namespace platform
