#pragma once
// Reading packages back.
//
// CPackageReader holds one package open for reading: its prefix, header
// properties, chunk index and chunk data, every length checked against the
// file before it is used. CPackageExtractor writes the files of a package to
// disk, file by file deciding by the copy rules in the index whether to write
// or to leave an existing file alone. Both parse through the one definition of
// the format in PackageFormat.h.
//
// Chunk names are device paths. Extraction maps them below the folder it
// extracts into and refuses any name that would leave that folder (a ".."
// component, a drive, or a name without a file part) or pass through a
// symbolic link below it; nothing is written for a refused name.

#include "packager/PackagerError.h"
#include "packager/SafeFile.h"
#include "packager/build/Packager.h"
#include "packager/format/ChunkDecoder.h"
#include "packager/format/MemBuf.h"
#include "packager/format/PackageFormat.h"
#include "packager/format/PropRecord.h"
#include "packager/read/ChunkStream.h"
#include "platform/ConfinedFolder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packager {

// Fills `info` from parsed header properties. PKG_E_NO_VERSION when "verstr"
// is empty (only the name is filled then).
int FillPackageInfo(const CPropRecord& properties, PACKAGEINFO& info);

// Inserts into an extraction list (Packager.h: deepest first, then the
// greater path first); a path already listed is not added again.
void AddExtractedItem(ExtractList& list, std::u16string_view path, std::uint16_t flags);

class CPackageReader final {
public:
    explicit CPackageReader(std::uint8_t scrambleKey = pcg::DEFAULT_SCRAMBLE_KEY);
    CPackageReader(const CPackageReader&) = delete;
    CPackageReader& operator=(const CPackageReader&) = delete;

    // Opens the package and reads prefix and header. PKG_E_OPEN when the file
    // cannot be opened, otherwise the codes of pcg::ReadHeader. The package
    // stays open for ReadChunk until Close or the next Open.
    int Open(std::u16string_view path);
    // Closes the package; prefix, properties and the last error text stay.
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }

    const pcg::PREFIX& Prefix() const { return m_prefix; }
    const CPropRecord& Properties() const { return m_properties; }
    // The header after decompression (property text and index).
    const CMemBuf& Header() const { return m_header; }
    // Offset of the chunk index in the header.
    std::int32_t IndexStart() const { return m_indexStart; }
    std::uint64_t FileSize() const { return m_fileSize; }
    // Bytes from the data start to the end of the file.
    std::uint64_t DataAreaSize() const;

    // The chunk index: at most "numpacks" entries, stopping at the first one
    // that cannot be popped. PKG_E_NO_NUMPACKS when "numpacks" is absent.
    // *bytesLeft gets the index bytes after the last entry read.
    int ReadIndex(std::vector<pcg::INDEXENTRY>& entries, std::size_t* bytesLeft = nullptr);

    // Reads chunk `number` of the index and decodes it into `piece` (at most
    // 64000 bytes). PKG_E_READ when it lies outside the data area or cannot be
    // read, PKG_E_ZLIB when its stream fails or its size differs from its
    // OrigSize. The last error text tells which.
    int ReadChunk(std::size_t number, const pcg::CHUNK& chunk, std::vector<std::uint8_t>& piece);

    // How the last operation failed (its code, the file, the system's reason)
    // and its text: the detail of that error.
    const PackagerError& Error() const { return m_error; }
    const std::u16string& LastError() const { return m_error.detail; }
    // The open package's descriptor (for reads at an offset), or -1.
    int Descriptor() const { return m_file.Descriptor(); }
    std::uint8_t ScrambleKey() const { return m_scrambleKey; }

private:
    std::uint8_t m_scrambleKey;
    CSafeFile m_file;
    std::unique_ptr<CChunkDecoder> m_decoder; // made for the first chunk read
    pcg::PREFIX m_prefix;
    CMemBuf m_header;
    CPropRecord m_properties;
    std::int32_t m_indexStart = 0;
    std::uint64_t m_fileSize = 0;
    std::vector<std::uint8_t> m_stored;
    PackagerError m_error;
};

// The device-side variable that a chunk name may hold; extraction drops it.
inline constexpr std::u16string_view STABLE_STORE_VARIABLE = u"%VTSTABLESTOREDIR%";

// Maps the device path `devicePath` (folder and file, backslashes or slashes)
// below `base`. False, with `result` untouched, when the path has a ".."
// component, a component with a drive colon, or no file name at its end.
bool MapDevicePath(const std::filesystem::path& base, std::u16string_view devicePath, std::filesystem::path& result);

class CPackageExtractor final {
public:
    // Told about every file that passes the filters: whether it is written
    // ("Extract") or left alone ("Skip"), and its host path.
    using TraceSink = std::function<void(bool extracted, std::u16string_view path)>;

    explicit CPackageExtractor(std::uint8_t scrambleKey = pcg::DEFAULT_SCRAMBLE_KEY);

    void SetTrace(TraceSink sink) { m_trace = std::move(sink); }
    // Keeps only the files whose entry number (one per named chunk, in index
    // order) the filter accepts, besides the folder and name filters.
    using EntryFilter = std::function<bool(int entryNumber)>;
    void SetEntryFilter(EntryFilter filter) { m_entryFilter = std::move(filter); }
    // The folder that files with a device folder go below instead of the
    // current directory, for a caller that must not change the process's.
    void SetBaseFolder(std::filesystem::path folder) { m_baseFolder = std::move(folder); }
    // Threads that decode chunks (default: every usable processor); what is
    // written does not depend on it.
    void SetThreads(unsigned threads) { m_threads = threads; }

    // Extracts the files of `package`. Files whose chunk name has a device
    // folder go below the current directory followed by that folder; files
    // without one, and the scripts, go into `targetFolder` (a single backslash
    // stands for the current directory). The generated and project scripts
    // are extracted only when `folderFilter` is exactly the script folder
    // marker. A non-empty filter keeps only the files whose folder part or
    // file part equals it exactly. A package whose layout is damaged
    // (PackageLayout.h) is refused before anything is written. `list` (may be
    // null) receives what was written. 0 or a negative packager code; the last
    // error text may hold a detail.
    int Extract(std::u16string_view package, std::u16string_view targetFolder, std::u16string_view folderFilter,
                std::u16string_view nameFilter, ExtractList* list);

    // How the last operation failed (its code, the file, the system's reason)
    // and its text: the detail of that error.
    const PackagerError& Error() const { return m_error; }
    const std::u16string& LastError() const { return m_error.detail; }
    // Prefix and properties of the package last read.
    const pcg::PREFIX& Prefix() const { return m_reader.Prefix(); }
    const CPropRecord& Properties() const { return m_reader.Properties(); }

private:
    // Where a file that passed the filters goes.
    struct Placement {
        std::u16string name;     // the chunk name, the device variable dropped
        bool toTarget = false;   // into the target folder rather than below the current one
        std::u16string relative; // below that folder
    };
    struct CurrentFile {
        bool extracting = false;
        std::filesystem::path path;                        // for messages and the list
        const platform::CConfinedFolder* folder = nullptr; // the folder it is written in (in m_bases or m_trail)
        std::filesystem::path leaf;                        // its name in that folder
        std::filesystem::path temporary;                   // the name it is written under until complete, if any
        bool direct = false;                               // written under its own name, which it was created with
        platform::FileTime stamp = 0;
    };
    // A folder files are extracted below, opened (and made) once.
    struct BaseFolder {
        std::filesystem::path path;
        platform::CConfinedFolder folder;
    };
    // The folders from a base down to the last file's folder, each held
    // open, so the files of one folder are written without a walk each.
    struct Trail {
        const BaseFolder* base = nullptr;
        std::vector<std::filesystem::path> names;
        std::vector<platform::CConfinedFolder> levels;
    };

    int ExtractAll(std::u16string_view targetFolder, std::u16string_view folderFilter, std::u16string_view nameFilter,
                   ExtractList* list);
    static std::optional<Placement> Place(std::u16string name, std::u16string_view folderFilter,
                                          std::u16string_view nameFilter);
    int StartFile(int entryNumber, const Placement& placement, const pcg::CHUNK& chunk,
                  const std::filesystem::path& currentDir, std::u16string_view targetFolder, ExtractList* list);
    const BaseFolder* OpenBase(const std::filesystem::path& base, ExtractList* list);
    // The folder of `parts` (all but the last) below `base`, made where
    // missing, never through a link; null with the last error text set.
    const platform::CConfinedFolder* WalkBeneath(std::u16string_view name, const BaseFolder& base,
                                                 const std::vector<std::filesystem::path>& parts, ExtractList* list,
                                                 int& result);
    bool Decide(const platform::CConfinedFolder& folder, platform::CConfinedFolder::Kind kind,
                const std::filesystem::path& leaf, const std::filesystem::path& path, std::uint16_t flags,
                platform::FileTime storedTime) const;
    int OpenOutput(bool targetMissing);
    int WriteChunk(CChunkStream& stream, std::size_t number);
    // Closes the file and, written under a temporary name, renames it onto its target.
    int CommitOutput();
    // Closes the file and removes it; its target stays as it was.
    void AbandonOutput();
    int Refuse(std::u16string_view name, std::u16string_view why);
    int RefuseLink(std::u16string_view name, const std::filesystem::path& link);
    // Whether the entry filter keeps the file of this entry number.
    bool Chosen(int entryNumber) const;

    CPackageReader m_reader;
    unsigned m_threads;
    platform::CUniqueFd m_output;
    CurrentFile m_current;
    std::vector<std::unique_ptr<BaseFolder>> m_bases;
    Trail m_trail;
    TraceSink m_trace;
    EntryFilter m_entryFilter;
    std::filesystem::path m_baseFolder;
    PackagerError m_error;
    unsigned m_temporaryCount = 0;
};

} // namespace packager
