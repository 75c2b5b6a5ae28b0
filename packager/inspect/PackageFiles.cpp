/*
 * Turns the flat chunk index of a package into files and checks a package from front to back.
 * GroupFiles makes one FileItem of a named chunk and the continuations behind it, and two helpers
 * put its flags and time into words. Verify runs its own reader, layout check and chunk stream in
 * a fixed order (open, index, layout, data, end, main script) and returns at the first fault, with
 * the counts reached so far.
 */
#include "packager/inspect/PackageFiles.h"

#include "model/Project.h"
#include "packager/read/ChunkStream.h"
#include "packager/read/PackageLayout.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <span>

namespace packager::inspect {

std::uint64_t HeaderFaultOffset(int code, const pcg::PREFIX& prefix, std::uint64_t fileSize)
{
    switch (code) {
    case PKG_E_READ: return fileSize; // the file ends too early
    // The stored header begins right behind the prefix, so the prefix's size is the header's
    // offset.
    case PKG_E_ZLIB:
    case PKG_E_MEMORY: return prefix.Size();
    default: return 0; // the prefix itself
    }
}

// Goes by the front of the stored name; the script bit in `flags` is not looked at.
bool FileItem::IsScript() const
{
    return platform::StartsWith(name, model::SCRIPT_DEST);
}

std::vector<FileItem> GroupFiles(const std::vector<pcg::INDEXENTRY>& index, const CPropRecord& properties)
{
    std::vector<FileItem> files;
    // Starts at -1 so that the first named chunk gets 0. Continuations do not raise it, as the
    // stored-time keys number files and not chunks: with A, a continuation and B, A is 0 with
    // chunks 0 and 1, and B is 1 with first chunk 2.
    int entryNumber = -1;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const pcg::INDEXENTRY& entry = index[i];
        if (pcg::IsContinuation(entry.Name)) {
            if (!files.empty()) {
                files.back().size += entry.Chunk.OrigSize;
                ++files.back().chunkCount;
            }
            continue;
        }
        FileItem file;
        file.name = entry.Name;
        file.size = entry.Chunk.OrigSize;
        file.flags = entry.Chunk.Flags;
        file.entryNumber = ++entryNumber;
        file.firstChunk = i;
        file.chunkCount = 1;
        std::int64_t time = 0;
        // Set only when the key can be read, so a file without a stored time stays apart from one
        // whose time is 0.
        if (properties.GetInt64(pcg::FileTimeKey(entryNumber), time))
            file.storedTime = time;
        files.push_back(std::move(file));
    }
    return files;
}

std::string FlagWords(std::uint16_t flags)
{
    struct Word {
        std::uint16_t bit;
        const char* text;
    };
    static const Word kWords[] = {
        {model::FL_FORCE_COPY, "force copy"},
        {model::FL_COPY_IF_NOT_EXIST, "copy if not exist"},
        {model::FL_REPLACE_IF_OLDER, "replace if older"},
        {model::FL_NO_UNINSTALL, "no uninstall"},
        {model::FL_AUTO_EXECUTE, "auto execute"},
        {model::FL_WAIT, "wait"},
        {model::FL_RESERVED_40, "reserved 0x40"},
        {model::FL_USER_UNINSTALL, "user may uninstall"},
        {model::FL_SCRIPT, "script"},
    };
    std::string words;
    // Bits that get a word are taken out of `rest`; what remains is printed as one hexadecimal
    // number, so no set bit goes untold.
    std::uint16_t rest = flags;
    for (const Word& word : kWords) {
        if ((flags & word.bit) == 0)
            continue;
        if (!words.empty())
            words += ", ";
        words += word.text;
        rest = static_cast<std::uint16_t>(rest & ~word.bit);
    }
    if (rest != 0)
        words += (words.empty() ? "" : ", ") + platform::StringPrintf("0x%x", unsigned{rest});
    return words.empty() ? "no copy rule" : words;
}

std::string FormatFileTime(std::int64_t fileTime)
{
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    // File times count 100-nanosecond ticks from 1601; this is 1970-01-01 in those ticks.
    // 116444736010000000 leaves 10,000,000 ticks, one second, and reads 1970-01-01 00:00:01 UTC.
    constexpr std::int64_t kUnixEpoch = 116444736000000000LL;
    const std::int64_t seconds = (fileTime - kUnixEpoch) / kTicksPerSecond;
    std::tm parts{};
    const auto when = static_cast<std::time_t>(seconds);
    char text[64];
    // The largest 64-bit value lies far beyond the year 9999, which would not fit the four-digit
    // form, so such times fall back to the raw number.
    if (fileTime < 0 || ::gmtime_r(&when, &parts) == nullptr || parts.tm_year + 1900 > 9999 ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0)
        return platform::StringPrintf("%" PRId64, fileTime);
    return text;
}

Verification Verify(const std::u16string& package, std::uint8_t scrambleKey, unsigned threads)
{
    Verification result;
    CPackageReader reader(scrambleKey);
    CLayoutCheck layout(reader);
    // Fills in the shared result and returns a copy; `files` is what the layout check has counted
    // up to then.
    auto fail = [&](std::string message, std::uint64_t offset, std::optional<std::size_t> chunk = std::nullopt) {
        result.fault = Fault{std::move(message), offset, chunk};
        result.files = layout.Files();
        return result;
    };

    if (const int code = reader.Open(package); code != PKG_OK)
        return fail(platform::ToUtf8(reader.LastError()), HeaderFaultOffset(code, reader.Prefix(), reader.FileSize()));
    const pcg::PREFIX& prefix = reader.Prefix();

    std::vector<pcg::INDEXENTRY> index;
    std::size_t bytesLeft = 0;
    if (reader.ReadIndex(index, &bytesLeft) != PKG_OK)
        return fail(platform::ToUtf8(reader.LastError()), prefix.Size());
    result.chunks = index.size();
    auto failAt = [&](const LayoutFault& fault) { return fail(fault.message, fault.fileOffset, fault.chunk); };
    if (const std::optional<LayoutFault> fault = layout.CheckIndex(index.size(), bytesLeft))
        return failAt(*fault);

    // The layout first, as far as it holds; the chunks before its first fault
    // are then decoded on every processor and checked in order, so a damaged
    // chunk before that fault is still the first one reported.
    std::optional<LayoutFault> layoutFault;
    // The number of chunks before the first layout fault: a fault at chunk 6 leaves 6, and chunks
    // 0 to 5 are decoded. The fault itself is kept in `layoutFault` until they have passed.
    std::size_t sound = 0;
    for (; sound < index.size(); ++sound)
        if ((layoutFault = layout.CheckChunk(sound, index[sound])))
            break;
    std::vector<bool> wanted(index.size(), false);
    std::fill_n(wanted.begin(), sound, true);
    CChunkStream stream(reader, index, std::move(wanted), threads);
    bool mainScript = false;
    const std::u16string mainScriptName = pcg::ScriptChunkName(pcg::MAIN_SCRIPT);
    std::size_t files = 0;
    std::span<const std::uint8_t> piece;
    for (std::size_t i = 0; i < sound; ++i) {
        mainScript = mainScript || index[i].Name == mainScriptName;
        files += pcg::IsContinuation(index[i].Name) ? 0 : 1;
        if (stream.Take(i, piece) != PKG_OK) {
            Verification fault =
                fail(platform::ToUtf8(stream.LastError()), prefix.DataStart() + index[i].Chunk.Offset, i);
            // The layout check has already run ahead of this chunk, so its count is replaced by
            // the files met up to here.
            fault.files = files;
            return fault;
        }
    }
    if (layoutFault)
        return failAt(*layoutFault);
    result.files = layout.Files();
    // Set before the end check, so a result with a fault there still tells the size.
    result.dataArea = reader.DataAreaSize();
    if (const std::optional<LayoutFault> fault = layout.CheckEnd())
        return failAt(*fault);
    if (!mainScript)
        return fail(platform::ToUtf8(res::LoadString(res::IDS_PKG_NO_MAIN_SCRIPT)), prefix.Size());
    return result;
}

} // namespace packager::inspect
