#pragma once
// The package engine. One CPackager serves one run of the build thread:
// Build writes the package into the project's check folder; Wrap (on the same
// object, relying on the properties Build left) turns it into the finished
// package in the wrap folder. The reader side opens a package and extracts it.
//
// Every operation returns 0 or a negative PackagerResult and never throws.
// A failed operation never leaves a file under the package's own name that it
// wrote only in part.

#include "model/Project.h"
#include "packager/PackagerError.h"
#include "packager/SafeFile.h"
#include "packager/build/AfterBuild.h"
#include "packager/build/BuildProgress.h"
#include "packager/build/ScriptGenerator.h"
#include "packager/cache/BuildRecord.h"
#include "packager/cache/ChunkCache.h"
#include "packager/format/ChunkEncoder.h"
#include "packager/format/MemBuf.h"
#include "packager/format/PackageFormat.h"
#include "packager/format/PropRecord.h"
#include "platform/FileSystem.h"
#include "platform/PackageFacts.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace packager {

class CDataAreaWriter;

// The most threads one build encodes and checks sources with.
inline constexpr unsigned MAX_BUILD_THREADS = platform::kPackageMaxBuildThreads;

// Progress codes sent to the callback.
enum ProgressCode : unsigned {
    PROGRESS_PRESCAN_FAILED =
        1,                      // text: the entry's Src; the build then ends with PKG_E_PRESCAN, LastError() saying why
    PROGRESS_PRESCANNED = 2,    // before anything is written
    PROGRESS_ENTRY = 3,         // before each entry; text: its Src
    PROGRESS_CHUNK = 4,         // after each chunk of an entry; text: its Src
    PROGRESS_COPY = 6,          // before each piece of 64000 bytes of the data area is copied into the package
    PROGRESS_WRAP_HEADER = 101, // the new header is ready
    PROGRESS_WRAP_COPY = 102,   // before each piece of 65535 bytes of the data area is copied
    PROGRESS_WRAP_CLOSED = 103, // the finished file is closed
    PROGRESS_WRAP_DONE = 104,   // the check copy is deleted; text: the finished file's path
};

// Every progress code above, for tables that must give each one a text.
inline constexpr ProgressCode kProgressCodes[] = {
    PROGRESS_PRESCAN_FAILED, PROGRESS_PRESCANNED, PROGRESS_ENTRY,       PROGRESS_CHUNK,     PROGRESS_COPY,
    PROGRESS_WRAP_HEADER,    PROGRESS_WRAP_COPY,  PROGRESS_WRAP_CLOSED, PROGRESS_WRAP_DONE,
};

// Called on the build thread with a code and a text (empty where none
// applies). Returning 1 asks Build to stop (PKG_E_STOPPED); Wrap cannot be
// stopped. An empty function means no callback.
using PROGRESSPROC = std::function<int(unsigned code, std::u16string_view text)>;

// What ReadInfo gathers from a package header; a text that does not fit its
// capacity stays empty, an absent number stays as it was.
struct PACKAGEINFO {
    std::u16string Name; // "packname", capacity 130
    std::uint32_t WrapVersion = 0;
    std::uint32_t BuildVersion = 0;
    std::u16string VersionStr; // "verstr", capacity 130, never empty on success
    std::u16string Comment;    // capacity 260
    std::u16string Processor;  // "cpuname" or "processor", capacity 32
    std::u16string Platform;   // catalogue name of "platfname", or "platform", capacity 260
    std::u16string OsVersions; // "osver", capacity 16
    std::u16string Vendor;     // "vendorname", capacity 130
    std::uint16_t Type = 0;
    std::uint32_t FileSize = 0;
    std::uint32_t ExtraSize = 0;
    std::uint32_t PackageSize = 0; // size of the file on disk
    std::int32_t Prompt = 0;
    std::u16string PromptMsg; // capacity 130
    std::uint32_t PromptTimeout = 0;
    std::uint16_t ProcessorType = 0;
    std::uint16_t PlatformType = 0;
};

// One item an extraction wrote: a file with its chunk flags, or a folder it
// created (flags 0, path ending with a separator). Paths are host paths.
struct EXTRACTEDITEM final {
    std::u16string Path;
    std::uint16_t Flags = 0;
    bool operator==(const EXTRACTEDITEM&) const = default;
};

// Kept sorted so that deleting the items in order removes every file and
// folder before the folder that holds it: more separators first, and among
// equal counts the greater path (by UTF-16 code units) first.
using ExtractList = std::vector<EXTRACTEDITEM>;

// What a build's pre-scan found at an entry's source.
struct SOURCESTATUS {
    bool found = false;      // the path names something, of whatever kind
    bool usable = false;     // a regular file that everybody may read
    SOURCEIDENTITY identity; // when found
};
// Called on the build's thread with the status of every entry's source, in
// entry order, as soon as the pre-scan has them: before any entry is checked
// and before anything is written. False stops the build there
// (PKG_E_STOPPED). A caller that must look at every source too (for the
// files a build must never write over) needs no lookups of its own.
using SourcesCheck = std::function<bool(std::span<const SOURCESTATUS> sources)>;

class COutputFile;

class CPackager final {
public:
    using CHUNK = pcg::CHUNK;

    // The caller reads the scramble key (the "ScrambleKey" setting) once and
    // hands it in; the engine reads no settings of its own.
    explicit CPackager(std::uint8_t scrambleKey);
    CPackager(const CPackager&) = delete;
    CPackager& operator=(const CPackager&) = delete;

    // Builds BuildDir + File from the project. Increments project.Build and
    // recomputes project.TotalFileSize; changes nothing else of the project.
    //
    // The pre-scan counts each source's pieces from its size. A source
    // unchanged since the last build is not compressed again when the chunk
    // cache holds that build's record (BuildRecord.h): it is only read to
    // check its bytes against the record (or not at all when the file
    // status is trusted, SetTrustFileStatus).
    // The stored chunks go to a temporary file, which the kernel copies into
    // the package behind its header where it can. A project whose header
    // would pass what a reader accepts (10 MiB), an entry without a device
    // file name and a generated script too large for its chunk are refused,
    // with LastError() naming the entry, the limit and what passed it.
    int Build(model::CProject& project, const PROGRESSPROC& callback);
    // Rewrites the built package's header into WrapDir + File and deletes the
    // check copy. Sets Wrap + 1, Build 0 and TotalPackageSize in the project.
    int Wrap(model::CProject& project, const PROGRESSPROC& callback);
    // Build, then Wrap on success: the same package, project and reports, but
    // the check copy is never written (nor its header compressed), so the
    // package's bytes are written once instead of twice.
    int BuildAndWrap(model::CProject& project, const PROGRESSPROC& callback);

    // Reader side (defined with the reader, which does the reading).
    int ReadInfo(std::u16string_view path, PACKAGEINFO& info);
    int Extract(std::u16string_view packagePath, std::u16string_view targetFolder, std::u16string_view folderFilter,
                std::u16string_view nameFilter, ExtractList* extracted);

    // Threads that encode chunks during Build; 1 (the default) encodes on the
    // build thread itself, and more than MAX_BUILD_THREADS count as that many.
    // The package does not depend on the number.
    void SetBuildThreads(unsigned threads) { m_buildThreads = threads; }
    // The encoder of the chunks (the caller reads the "Compressor" setting).
    void SetChunkCompressor(ChunkCompressor compressor) { m_compressor = compressor; }
    // The cache of compressed chunks (the caller reads the "CacheSize"
    // setting): below `folder`, trimmed to `limitBytes`; 0, the default, is
    // no cache. The package does not depend on it. The cache is trimmed
    // after the package is committed, on a thread of its own: the packager
    // waits for that when it goes, or in WaitAfterBuild.
    void SetChunkCache(std::filesystem::path folder, std::uint64_t limitBytes)
    {
        m_cacheFolder = std::move(folder);
        m_cacheLimit = limitBytes;
    }
    // Returns once the work the last build left for after it has ended.
    void WaitAfterBuild() { m_afterBuild.Wait(); }
    // Whether a source whose status is as the build record has it is taken
    // for unchanged without reading it (the "TrustFileStatus" setting, read
    // by the caller). False, the default, reads every such source and
    // compares its pieces with the record's fingerprints first: a change
    // that leaves the status as it was (a write through a shared memory
    // mapping, times put back by a tool) never ships old bytes.
    void SetTrustFileStatus(bool trust) { m_trustFileStatus = trust; }
    // Chunks the last build took from the cache.
    std::uint64_t CacheHits() const { return m_cacheHits; }
    // True when the last build wrote the data area its build record kept
    // (BuildRecord.h) instead of reading its sources.
    bool ReusedDataArea() const { return m_reusedDataArea; }
    // Entries whose chunks the last build took from its record, their
    // sources not read (all of them when it reused the data area).
    std::size_t ReusedEntries() const { return m_reusedEntries; }
    // Where Build counts the source bytes it has packed, for whoever shows
    // the progress; null (the default) counts nothing. Only counts: the
    // package does not depend on it.
    void SetProgress(CBuildProgress* progress) { m_progress = progress; }
    // Chunks in the package the last build wrote (a wrap keeps them all).
    std::uint32_t ChunkCount() const { return m_chunkCount; }

    // The project's folder: relative sources and folders of the project are
    // taken from it, never from the process's current folder. Texts for the
    // output keep the paths as the project writes them.
    void SetProjectFolder(std::u16string_view folder) { m_projectFolder = folder; }

    // Where cabinet entries get their identity; the default inspects the
    // cabinet on disk.
    void SetCabIdentityLookup(CabIdentityLookup lookup) { m_cabIdentity = std::move(lookup); }
    // None by default.
    void SetSourcesCheck(SourcesCheck check) { m_sourcesCheck = std::move(check); }

    std::uint8_t ScrambleKey() const { return m_scrambleKey; }
    std::uint8_t SizeWidth() const { return m_prefix.SizeWidth; }
    std::uint8_t Options() const { return m_prefix.Options; }
    std::uint32_t HeaderLength() const { return m_prefix.HeaderLength; }
    std::uint32_t StoredHeaderLength() const { return m_prefix.StoredHeaderLength; }
    const pcg::PREFIX& Prefix() const { return m_prefix; }
    const CPropRecord& Properties() const { return m_properties; }
    CPropRecord& Properties() { return m_properties; }
    // How the last build, wrap or read failed (PackagerError.h): its code,
    // the file and the system's reason, the entry, the detail.
    const PackagerError& LastError() const { return m_error; }
    // The detail of the last failure: a refusal for a limit or a rule, naming
    // the entry (a text for the output, from the string table), or the
    // reader's words; empty when there is none.
    const std::u16string& LastErrorText() const { return m_error.detail; }

private:
    int PreScan(const model::CProject& project, const PROGRESSPROC& callback, std::vector<std::uint64_t>& pieces,
                std::vector<SOURCEIDENTITY>* identities);
    std::vector<SOURCESTATUS> StatSources(const model::CProject& project) const;
    // The most a package's header can hold, known before any chunk is written.
    struct HeaderBounds {
        std::uint64_t indexBytes = 0; // of the chunk index
        std::uint64_t textChars = 0;  // of the property text, with what the wrap adds
        std::size_t properties = 0;   // entries of the property text
    };
    int CheckHeaderFits(const model::CProject& project, const std::vector<std::uint64_t>& pieces, HeaderBounds& bounds);
    int PackDataArea(model::CProject& project, CDataAreaWriter& writer, CChunkCache& cache, CRecordedEntries* recorded,
                     BUILDRECORD* packed, std::uint64_t chunkCount, const PROGRESSPROC& callback);
    int PackEntries(model::CProject& project, CDataAreaWriter& writer, CChunkCache& cache, CRecordedEntries* recorded,
                    BUILDRECORD* packed, CScriptGenerator& scripts, std::uint64_t chunkCount,
                    const PROGRESSPROC& callback);
    int WriteScripts(const CScriptGenerator& scripts, model::CProject& project, CDataAreaWriter& writer);
    int WritePackage(const model::CProject& project, std::span<const std::uint8_t> index, CSafeFile& dataArea,
                     std::uint64_t dataSize, const PROGRESSPROC& callback);
    int BuildPackage(model::CProject& project, const PROGRESSPROC& callback, bool wrap);
    int PackAndWrite(model::CProject& project, const PROGRESSPROC& callback, bool wrap);
    int WrapPackage(model::CProject& project, const PROGRESSPROC& callback);
    // Ends an operation with `code`, the first file failure noted.
    int Failed(int code, const std::optional<platform::FileFailure>& failure);
    // A refusal before anything is written: the entry and a sentence naming it and the rule.
    int Refuse(int entry, std::u16string sentence);
    int FinishPackage(model::CProject& project, std::span<const std::uint8_t> index, CSafeFile& dataArea,
                      std::uint64_t dataSize, const PROGRESSPROC& callback, bool wrap);
    // The build record of an unchanged project (BuildRecord.h).
    enum class RecordUse { NONE, SOME_ENTRIES, WHOLE };
    RecordUse UseRecord(const model::CProject& project, CChunkCache& cache, const CHUNKKEY& key,
                        const std::vector<SOURCEIDENTITY>& identities, BUILDRECORD& record, CSafeFile& recorded,
                        std::optional<CRecordedEntries>& reusable);
    std::u16string RecordDescription(const model::CProject& project) const;
    CScriptGenerator MakeScriptGenerator() const;
    std::vector<bool> ReusableSources(const model::CProject& project, const BUILDRECORD& record,
                                      const std::vector<SOURCEIDENTITY>& identities) const;
    bool KeepSameContents(const model::CProject& project, const CRecordedEntries& recorded, std::vector<bool>& reuse,
                          int dataArea, const BUILDRECORD& record) const;
    bool ScriptsAsRecorded(const model::CProject& project, const BUILDRECORD& record) const;
    int ReplayDataArea(model::CProject& project, const BUILDRECORD& record, const PROGRESSPROC& callback);
    BUILDRECORD RecordOf(const model::CProject& project, std::int64_t started, std::vector<SOURCEIDENTITY> identities,
                         BUILDRECORD packed, const CDataAreaWriter& writer) const;
    int WrapDataArea(model::CProject& project, std::span<const std::uint8_t> index, CSafeFile& dataArea,
                     std::uint64_t dataSize, const PROGRESSPROC& callback);
    void RestoreBuiltProperties(const model::CProject& project);
    int FinishWrap(model::CProject& project, std::span<const std::uint8_t> index, std::uint8_t options,
                   CSafeFile& source, std::uint64_t dataStart, std::uint64_t dataSize, const PROGRESSPROC& callback);
    int RefuseHeader(std::uint64_t headerLength, int code);
    void KeepBuiltIndex(const model::CProject& project, std::span<const std::uint8_t> index);
    bool BuiltHere(CSafeFile& package, pcg::PREFIX& built) const;
    std::u16string Resolved(std::u16string_view path) const;
    void CloseReplacedLater(COutputFile& package);

    std::uint8_t m_scrambleKey;
    unsigned m_buildThreads = 1;
    ChunkCompressor m_compressor = ChunkCompressor::CHUNK_DEFAULT;
    std::filesystem::path m_cacheFolder;
    std::uint64_t m_cacheLimit = 0;
    bool m_trustFileStatus = false;
    std::uint64_t m_cacheHits = 0;
    bool m_reusedDataArea = false;
    std::size_t m_reusedEntries = 0;
    CBuildProgress* m_progress = nullptr;
    std::uint32_t m_chunkCount = 0;
    // The scripts the last data area packed, as they went in.
    std::string m_packedMainScript;
    std::string m_packedUninstallScript;
    pcg::PREFIX m_prefix;
    // The chunk index of the package the last Build on this packager wrote
    // (empty after any other outcome) and what identifies that file on disk,
    // so that Wrap need not read back and inflate the header it was written
    // with while the check package is still the very file the build left.
    std::vector<std::uint8_t> m_builtIndex;
    platform::FileStatus m_builtFile;
    CPropRecord m_properties{u'"'};
    PackagerError m_error;
    std::u16string m_projectFolder;
    CabIdentityLookup m_cabIdentity = InspectEntryCabinet;
    SourcesCheck m_sourcesCheck;
    // Last: its destructor waits for work that may still use the cache.
    CAfterBuild m_afterBuild;
};

} // namespace packager
