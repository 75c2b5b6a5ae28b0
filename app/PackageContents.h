#pragma once
// What the window shows of a package file, read with the packager's reader:
// its information, its files in package order and its two generated scripts,
// as far as the file can be read; the full check of its layout and data; and
// the extraction of some or all of its files into one folder. Nothing here
// shows anything: the package view runs these off the user-interface thread.

#include "packager/build/Packager.h"
#include "packager/format/PackageFormat.h"
#include "packager/inspect/PackageFiles.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// One file of a package: its first chunk and the continuations after it.
using PackageFile = packager::inspect::FileItem;

// Where a package stops making sense.
struct PackageFault {
    std::u16string message;
    std::uint64_t fileOffset = 0;
    std::optional<std::size_t> chunk;
};

// A script as far as it could be read.
struct PackageScript {
    bool present = false;
    bool truncated = false; // longer than kShownScriptBytes
    std::u16string text;
};

// Scripts are shown, not edited: a package that claims a huge one shows its start.
inline constexpr std::size_t kShownScriptBytes = 4u << 20;

struct PackageContents {
    bool headerRead = false; // prefix and properties (info) are valid
    packager::PACKAGEINFO info;
    packager::pcg::PREFIX prefix;
    std::vector<PackageFile> files;
    std::size_t chunks = 0;
    PackageScript installScript;
    PackageScript uninstallScript;
    std::optional<PackageFault> damage; // the first place the reading found damaged
};

PackageContents ReadPackageContents(const std::filesystem::path& package, std::uint8_t scrambleKey);

// Groups the index into files, in package order. Continuation chunks that
// follow no named chunk belong to no file.
std::vector<PackageFile> GroupPackageFiles(const std::vector<packager::pcg::INDEXENTRY>& index,
                                           const packager::CPropRecord& properties);

struct PackageVerification {
    std::optional<PackageFault> fault; // the first one found; none when the package is sound
    std::size_t chunks = 0;
    std::size_t files = 0;
    std::uint64_t dataArea = 0;
};

// The checks of pcgtool verify (packager::inspect::Verify), their fault in
// the window's text.
PackageVerification VerifyPackage(const std::filesystem::path& package, std::uint8_t scrambleKey);

struct PackageExtraction {
    std::filesystem::path package;
    std::filesystem::path folder; // everything lands below it
    // Entry numbers to extract (scripts among them included); empty: every
    // file but the scripts, as the extractor does without a filter.
    std::vector<int> entries;
};

struct ExtractionOutcome {
    int result = packager::PKG_OK;
    std::u16string error; // when result is not PKG_OK
    std::size_t extracted = 0;
    std::size_t skipped = 0; // left alone by their copy rule
};

ExtractionOutcome ExtractPackage(const PackageExtraction& request, std::uint8_t scrambleKey);

} // namespace app
