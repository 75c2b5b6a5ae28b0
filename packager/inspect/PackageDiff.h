#pragma once
// What differs between two packages, by what they carry for the device: the
// information fields of the header, the files (added, removed, changed by
// content or by copy rules and flags, moved), and the lines of the scripts.
//
// A rebuild of the same project always changes some things that say nothing
// about what the package installs: the counters ("wrapver", "buildver"), the
// stored times of replace-if-older files (those of the sources at build
// time), and how the package is stored (compression, scrambling, size width,
// its size on disk). These are reported but not counted: two packages that
// differ only in them carry the same content.

#include "packager/inspect/PackageFiles.h"

#include "packager/format/PackageFormat.h"
#include "platform/Fingerprint.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace packager::inspect {

// One file as a package carries it.
struct PackageFile {
    FileItem item;
    std::vector<platform::ContentFingerprint> pieces; // of each chunk's bytes
    std::string bytes;                                // the whole file, kept for scripts only
    bool tooLong = false;                             // a script too long to keep for its lines
};

// The longest script whose lines are compared; a longer one is compared by
// content alone, as any file is.
inline constexpr std::size_t kMaxComparedScript = 4 * 1024 * 1024;

struct PackageContents {
    packager::pcg::PREFIX prefix;
    packager::CPropRecord properties;
    std::uint64_t packageSize = 0;
    std::vector<PackageFile> files;
};

// "File%d-Time", the stored time of a replace-if-older file.
bool IsStoredTimeKey(std::u16string_view key);

// Reads the header and every chunk. False with `fault` (the first fault and
// where it is) when the package cannot be read or its layout is damaged.
bool ReadContents(const std::string& path, std::uint8_t scrambleKey, PackageContents& contents, std::string& fault);

// A value on either side; nothing where the side has none.
struct Change {
    std::string what;
    std::optional<std::string> before;
    std::optional<std::string> after;
};

struct FileChange {
    std::string path;
    bool content = false;
    std::uint64_t sizeBefore = 0;
    std::uint64_t sizeAfter = 0;
    std::uint16_t flagsBefore = 0;
    std::uint16_t flagsAfter = 0;
};

struct ScriptChange {
    std::string path;
    std::string unifiedDiff;
};

struct PackageDifference {
    // Counted.
    std::vector<Change> information;
    std::vector<const PackageFile*> added;
    std::vector<const PackageFile*> removed;
    std::vector<FileChange> changed;
    bool orderChanged = false;
    std::vector<ScriptChange> scripts; // the line changes of scripts among the files above
    // Reported, not counted.
    std::vector<Change> counters;
    std::vector<Change> storedTimes;
    std::vector<Change> storage;

    // The counted differences; 0 when the packages carry the same content.
    std::size_t Count() const;
};

// `before` and `after` name the packages in the scripts' diffs.
PackageDifference Compare(const PackageContents& a, const PackageContents& b, const std::string& before,
                          const std::string& after);

void WriteDifferenceText(const PackageDifference& difference, std::ostream& out);
void WriteDifferenceJson(const PackageDifference& difference, const std::string& a, const std::string& b,
                         std::ostream& out);

// The diff command: exit status 0 when the packages carry the same content,
// 1 when they differ, 2 when one cannot be read.
int RunDiff(const std::string& a, const std::string& b, std::uint8_t scrambleKey, bool json, std::ostream& out,
            std::ostream& err);

} // namespace packager::inspect
