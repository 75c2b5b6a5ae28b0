#pragma once
// Writes small package files for reader tests directly with the format
// module, so that a test can shape every byte: chunk names, flags, stored
// times, options and scramble key, and damaged variants.

#include "model/Project.h"
#include "packager/format/PackageFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

Bytes PatternBytes(std::size_t size, unsigned seed);
Bytes ToBytes(std::string_view text);

struct MadeFile {
    std::u16string name; // first chunk name (device path, NO_DEST + name, or SCRIPT_DEST + name)
    Bytes data;          // split into pieces of 64000 bytes; later pieces are continuations
    std::uint16_t flags = 0;
};

class PackageMaker final {
public:
    std::uint8_t options = packager::pcg::OPT_COMPRESS | packager::pcg::OPT_SCRAMBLE;
    std::uint8_t scrambleKey = packager::pcg::DEFAULT_SCRAMBLE_KEY;
    packager::CPropRecord properties;
    std::vector<MadeFile> files;
    bool writeNumpacks = true;

    PackageMaker();
    void Add(std::u16string name, Bytes data, std::uint16_t flags = 0);
    // Adds the two generated scripts as the writer does.
    void AddScripts(std::string_view mainText = "installpackage", std::string_view uninstallText = "");

    // The whole package file.
    Bytes Make() const;
    // Writes it; returns the path.
    std::filesystem::path Write(const std::filesystem::path& path) const;
    // The index entries Make() writes, in order.
    std::vector<packager::pcg::INDEXENTRY> Index() const;
};

// Pieces of a package put together by hand, for damaged layouts.
// An uncompressed package (size width 1) of the given header and data area.
Bytes HandHeader(const Bytes& header, const Bytes& data = {});
// A property text as the header stores it (wide string with its byte count).
Bytes PropertyText(std::u16string_view text);
Bytes IndexBytes(const packager::pcg::CHUNK& chunk, std::u16string_view name);
Bytes Concat(Bytes a, const Bytes& b);

// A project in its own folder, ready for CPackager::Build: five files (empty,
// small, exactly two pieces, three pieces with a stored time, one without a
// device folder) and a pre-install script.
struct DemoProject {
    std::filesystem::path root;
    model::CProject project;
};
DemoProject MakeDemoProject(const std::string& hint, std::uint8_t options);

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadBytes(const std::filesystem::path& path);

} // namespace testsupport
