/*
 * Reads a package for display, checks it in full or extracts files from it; each call starts
 * afresh and keeps no state for the next. Reading goes from the header to the index, the files and
 * the two scripts, and each step needs what the earlier ones gave. It keeps what was read up to a
 * failure and reports only the first damage. The full check and the extraction leave the work to
 * the packager and turn its results into the types used here.
 */
#include "app/PackageContents.h"

#include "model/Project.h"
#include "packager/read/PackageLayout.h"
#include "packager/read/PackageReader.h"
#include "platform/Path.h"
#include "platform/Processors.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <algorithm>
#include <limits>
#include <set>

namespace app {

using namespace packager;

namespace {

PackageFault FaultOf(const LayoutFault& fault)
{
    return PackageFault{platform::FromUtf8(fault.message), fault.fileOffset, fault.chunk};
}

// Reads the chunks of `file` as script text, up to kShownScriptBytes.
PackageScript ReadScript(CPackageReader& reader, const std::vector<pcg::INDEXENTRY>& index, const PackageFile& file,
                         std::optional<PackageFault>& damage)
{
    PackageScript script;
    script.present = true;
    std::string bytes;
    std::vector<std::uint8_t> piece;
    for (std::size_t i = file.firstChunk; i < file.firstChunk + file.chunkCount; ++i) {
        // The limit is tested before each chunk, so a script of exactly kShownScriptBytes with no
        // chunk after it isn't marked truncated; one further chunk marks it and stays unread.
        if (bytes.size() >= kShownScriptBytes) {
            script.truncated = true;
            break;
        }
        const pcg::CHUNK& chunk = index[i].Chunk;
        if (reader.ReadChunk(i, chunk, piece) != PKG_OK) {
            // Damage noted earlier is not overwritten, and the text read before the bad chunk is
            // kept. The chunk's offset counts from the start of the data area, so DataStart() is
            // added to get a position in the file.
            if (!damage)
                damage = PackageFault{reader.LastError(), reader.Prefix().DataStart() + chunk.Offset, i};
            break;
        }
        bytes.append(piece.begin(), piece.end());
    }
    // The last chunk can overshoot the limit: 4,194,000 bytes held and a chunk of 1,000 make
    // 4,195,000, cut back to 4,194,304.
    if (bytes.size() > kShownScriptBytes) {
        bytes.resize(kShownScriptBytes);
        script.truncated = true;
    }
    script.text = platform::FromAnsi(bytes);
    return script;
}

// The pointer leads into files, so it holds only while that vector is unchanged; nullptr means
// that no file has the name.
const PackageFile* FindFile(const std::vector<PackageFile>& files, std::u16string_view name)
{
    const auto it = std::find_if(files.begin(), files.end(), [&](const PackageFile& f) { return f.name == name; });
    return it == files.end() ? nullptr : &*it;
}

} // namespace

std::vector<PackageFile> GroupPackageFiles(const std::vector<pcg::INDEXENTRY>& index, const CPropRecord& properties)
{
    return inspect::GroupFiles(index, properties);
}

PackageContents ReadPackageContents(const std::filesystem::path& package, std::uint8_t scrambleKey)
{
    PackageContents contents;
    CPackageReader reader(scrambleKey);
    if (const int code = reader.Open(platform::FromFsPath(package)); code != PKG_OK) {
        // The prefix is passed on although opening failed, but headerRead stays false, so callers
        // must not take it as valid.
        contents.prefix = reader.Prefix();
        contents.damage = PackageFault{
            reader.LastError(), inspect::HeaderFaultOffset(code, reader.Prefix(), reader.FileSize()), std::nullopt};
        return contents;
    }
    contents.headerRead = true;
    contents.prefix = reader.Prefix();
    // A failure here counts as damage but does not stop the reading; being the first, it also
    // hides any damage found later.
    if (FillPackageInfo(reader.Properties(), contents.info) != PKG_OK)
        contents.damage = PackageFault{std::u16string(res::LoadString(res::IDS_PKG_NO_VERSION)), reader.Prefix().Size(),
                                       std::nullopt};
    // PackageSize has 32 bits: clamping makes a 5 GiB file show 4,294,967,295, where a plain cast
    // would wrap to 1,073,741,824.
    contents.info.PackageSize = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(reader.FileSize(), std::numeric_limits<std::uint32_t>::max()));

    std::vector<pcg::INDEXENTRY> index;
    std::size_t bytesLeft = 0;
    if (reader.ReadIndex(index, &bytesLeft) != PKG_OK) {
        // Without an index there are no files or scripts to look for, so only the header's
        // information is returned.
        if (!contents.damage)
            contents.damage = PackageFault{reader.LastError(), reader.Prefix().Size(), std::nullopt};
        return contents;
    }
    contents.chunks = index.size();
    contents.files = GroupPackageFiles(index, reader.Properties());
    // The layout alone, without unpacking every chunk: that is Verify's work.
    if (const std::optional<LayoutFault> fault = CheckLayout(reader, index, bytesLeft); fault && !contents.damage)
        contents.damage = FaultOf(*fault);

    if (const PackageFile* main = FindFile(contents.files, pcg::ScriptChunkName(pcg::MAIN_SCRIPT)))
        contents.installScript = ReadScript(reader, index, *main, contents.damage);
    if (const PackageFile* uninstall = FindFile(contents.files, pcg::ScriptChunkName(pcg::UNINSTALL_SCRIPT)))
        contents.uninstallScript = ReadScript(reader, index, *uninstall, contents.damage);
    return contents;
}

PackageVerification VerifyPackage(const std::filesystem::path& package, std::uint8_t scrambleKey)
{
    const inspect::Verification checked =
        inspect::Verify(platform::FromFsPath(package), scrambleKey, platform::UsableProcessorCount());
    PackageVerification result;
    result.chunks = checked.chunks;
    result.files = checked.files;
    result.dataArea = checked.dataArea;
    if (checked.fault)
        result.fault =
            PackageFault{platform::FromUtf8(checked.fault->message), checked.fault->fileOffset, checked.fault->chunk};
    return result;
}

ExtractionOutcome ExtractPackage(const PackageExtraction& request, std::uint8_t scrambleKey)
{
    ExtractionOutcome outcome;
    CPackageExtractor extractor(scrambleKey);
    extractor.SetBaseFolder(request.folder);
    extractor.SetTrace(
        [&outcome](bool extracted, std::u16string_view) { ++(extracted ? outcome.extracted : outcome.skipped); });
    // The set drops repeated entry numbers. The filter refers to it, so it has to live until the
    // last Extract call.
    const std::set<int> wanted(request.entries.begin(), request.entries.end());
    if (!wanted.empty())
        extractor.SetEntryFilter([&wanted](int entryNumber) { return wanted.count(entryNumber) != 0; });

    const std::u16string package = platform::FromFsPath(request.package);
    const std::u16string folder = platform::FromFsPath(request.folder);
    // The extractor writes the scripts only when asked for them alone.
    for (const std::u16string_view folderFilter : {std::u16string_view{}, model::SCRIPT_DEST}) {
        if (folderFilter == model::SCRIPT_DEST && wanted.empty())
            break;
        // Both passes add to the same counts. A failed first pass ends the loop, so a later
        // success can't replace its result.
        outcome.result = extractor.Extract(package, folder, folderFilter, {}, nullptr);
        if (outcome.result != PKG_OK) {
            outcome.error = extractor.LastError();
            break;
        }
    }
    return outcome;
}

} // namespace app
