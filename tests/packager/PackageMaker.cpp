/*
 * Builds packages and projects for the reader tests. PackageMaker holds files and properties that
 * a test may change until Make() runs; Make() takes the entries from Index(), encodes the same
 * pieces again for the data area, and joins prefix, header and data. HandHeader, PropertyText,
 * IndexBytes and Concat go round those steps, so a test can state lengths and entries that
 * contradict the data. MakeDemoProject writes source files to disk for tests that run the real
 * build.
 */
#include "PackageMaker.h"

#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <random>
#include <stdexcept>

namespace testsupport {

using namespace packager;

// About one byte in seven is random and the others stay zero. Equal size and seed give equal
// bytes, so a test can make the expected content again instead of keeping it.
Bytes PatternBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random() % 7 == 0 ? random() : b % 3); // compressible, not trivial
    return bytes;
}

Bytes ToBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

PackageMaker::PackageMaker()
{
    properties.SetString(pcg::KEY_PACKNAME, u"Demo", true);
    properties.SetUInt(pcg::KEY_WRAPVER, 1);
    properties.SetUInt(pcg::KEY_BUILDVER, 0);
    // A version text has to be present: with an empty one, FillPackageInfo ends with
    // PKG_E_NO_VERSION.
    properties.SetString(pcg::KEY_VERSTR, u"1.0", true);
}

void PackageMaker::Add(std::u16string name, Bytes data, std::uint16_t flags)
{
    files.push_back(MadeFile{std::move(name), std::move(data), flags});
}

void PackageMaker::AddScripts(std::string_view mainText, std::string_view uninstallText)
{
    Add(pcg::ScriptChunkName(pcg::MAIN_SCRIPT), ToBytes(mainText), pcg::SCRIPT_FLAGS);
    if (!uninstallText.empty())
        Add(pcg::ScriptChunkName(pcg::UNINSTALL_SCRIPT), ToBytes(uninstallText), pcg::SCRIPT_FLAGS);
}

// Splits each file into pieces of 64000 bytes and encodes them to learn their stored sizes, from
// which the offsets follow. A file of 128001 bytes gives pieces of 64000, 64000 and 1; the first
// has the name and flags, the others are continuations. Tests also use the offsets to aim damage
// at a chosen chunk.
std::vector<pcg::INDEXENTRY> PackageMaker::Index() const
{
    std::vector<pcg::INDEXENTRY> index;
    std::uint32_t offset = 0;
    for (const MadeFile& file : files) {
        std::size_t at = 0;
        // The body runs once even for an empty file, which needs an entry to carry its name. At
        // 128000 bytes the loop ends after two pieces, without an empty third.
        do {
            const std::size_t size = std::min<std::size_t>(pcg::PIECE_SIZE, file.data.size() - at);
            Bytes stored;
            if (pcg::EncodeChunk(file.data.data() + at, size, options, scrambleKey, stored) != PKG_OK)
                throw std::runtime_error("cannot encode a chunk");
            pcg::INDEXENTRY entry;
            entry.Name = at == 0 ? file.name : std::u16string(pcg::NO_DEST);
            entry.Chunk =
                pcg::CHUNK{offset, static_cast<std::uint16_t>(stored.size()), static_cast<std::uint16_t>(size),
                           static_cast<std::uint16_t>(at == 0 ? file.flags : 0)};
            offset += entry.Chunk.PackedSize;
            index.push_back(entry);
            at += size;
        } while (at < file.data.size());
    }
    return index;
}

Bytes PackageMaker::Make() const
{
    CPropRecord header = properties;
    const auto index = Index();
    // A value set by the test is kept, so a package can state a wrong one. Otherwise it is one
    // more than the number of entries, which readers accept because they take it as an upper
    // bound.
    if (writeNumpacks && header.Find(pcg::KEY_NUMPACKS) < 0)
        header.SetInt(pcg::KEY_NUMPACKS, static_cast<std::int32_t>(index.size() + 1));
    CMemBuf indexBytes;
    Bytes data;
    for (const MadeFile& file : files) {
        std::size_t at = 0;
        do {
            const std::size_t size = std::min<std::size_t>(pcg::PIECE_SIZE, file.data.size() - at);
            Bytes stored;
            // Pieces, options and key must be those used in Index(), or the offsets would not
            // match this data. The result is not looked at because Index() has encoded the same
            // pieces and would have thrown.
            pcg::EncodeChunk(file.data.data() + at, size, options, scrambleKey, stored);
            data.insert(data.end(), stored.begin(), stored.end());
            at += size;
        } while (at < file.data.size());
    }
    for (const auto& entry : index)
        pcg::PushIndexEntry(indexBytes, entry.Chunk, entry.Name);
    CMemBuf composed;
    pcg::ComposeHeader(header, indexBytes.Data(), static_cast<std::size_t>(indexBytes.Length()), composed);
    CMemBuf start;
    pcg::PREFIX prefix;
    if (pcg::StoreHeader(composed, options, start, prefix) != PKG_OK)
        throw std::runtime_error("cannot store the header");
    Bytes file(start.Data(), start.Data() + start.Length());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

std::filesystem::path PackageMaker::Write(const std::filesystem::path& path) const
{
    WriteBytes(path, Make());
    return path;
}

// Writes the short prefix by hand: width 1, options 0, and the same length twice, high byte first.
// The header must stay below 65536 bytes, since higher bits of its size are dropped. Its content
// is not looked at, so it may be damaged.
Bytes HandHeader(const Bytes& header, const Bytes& data)
{
    Bytes file = {1,
                  0,
                  static_cast<std::uint8_t>(header.size() >> 8),
                  static_cast<std::uint8_t>(header.size()),
                  static_cast<std::uint8_t>(header.size() >> 8),
                  static_cast<std::uint8_t>(header.size())};
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

Bytes PropertyText(std::u16string_view text)
{
    CMemBuf buffer;
    buffer.PushWideString(text);
    return Bytes(buffer.Data(), buffer.Data() + buffer.Length());
}

Bytes IndexBytes(const pcg::CHUNK& chunk, std::u16string_view name)
{
    CMemBuf buffer;
    pcg::PushIndexEntry(buffer, chunk, name);
    return Bytes(buffer.Data(), buffer.Data() + buffer.Length());
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

namespace {

void AddSource(DemoProject& p, const std::string& file, const Bytes& content, std::u16string_view destDir,
               std::uint32_t flags, std::uint8_t kind = model::KIND_OTHER)
{
    const std::filesystem::path source = p.root / "src" / file;
    WriteBytes(source, content);
    model::FILELIST entry;
    entry.Type = kind;
    entry.Src = platform::FromFsPath(source);
    entry.DestDir = destDir;
    entry.FileName = platform::FromUtf8(file);
    entry.Flags = flags;
    p.project.Files.push_back(entry);
}

} // namespace

DemoProject MakeDemoProject(const std::string& hint, std::uint8_t options)
{
    DemoProject p;
    p.root = MakeTempFolder(hint);
    model::CProject& project = p.project;
    project.Name = u"Reader Demo";
    project.File = u"demo.pcg";
    project.BuildDir = platform::FromFsPath(p.root / "checked") + u"/";
    project.WrapDir = platform::FromFsPath(p.root / "built") + u"/";
    std::filesystem::create_directories(p.root / "checked");
    std::filesystem::create_directories(p.root / "built");
    project.VersionStr = u"3.2";
    project.CommentStr = u"Reads back";
    project.VendorName = u"Tarvik";
    project.Processor = u"PENTIUM";
    project.Platform = u"PPC";
    project.Osver = u"4.2-6.0";
    project.Type = model::PACKAGE_TYPE_NO_MEMORY_CHECK;
    project.Prompt = 1;
    project.PromptMsg = u"Install now?";
    project.PromptTimeout = 30;
    project.ProcessorType = 9;
    project.PlatformType = 4;
    project.ExtraSize = 8192;
    project.Options = options;
    AddSource(p, "empty.dat", {}, u"\\Windows\\", model::FL_FORCE_COPY);
    AddSource(p, "app.exe", ToBytes("0123456789"), u"\\Program Files\\App\\",
              model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE, model::KIND_EXE);
    // PackageReaderTest makes the expected content again from the same size and seed, so a change
    // here has to be made there too. 128000 bytes fill two pieces exactly; the 130000 of the next
    // file need a third.
    AddSource(p, "exact.bin", PatternBytes(128000, 11), u"\\Program Files\\App\\", model::FL_NO_UNINSTALL);
    AddSource(p, "older.bin", PatternBytes(130000, 12), u"\\Data\\", model::FL_REPLACE_IF_OLDER);
    AddSource(p, "loose.txt", ToBytes("no folder"), u"", model::FL_COPY_IF_NOT_EXIST);
    const std::filesystem::path script = p.root / "scripts" / "prei.cmd";
    // The text is UTF-16 with a byte order mark. Its length is given because it contains zeros,
    // and the literal is split because the e would otherwise be read as a further digit of \xFE.
    WriteBytes(script, ToBytes(std::string_view("\xFF\xFE"
                                                "e\0c\0h\0o\0",
                                                10)));
    project.AddScript(platform::FromFsPath(script), model::KIND_PRE_INSTALL);
    return p;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Bytes ReadBytes(const std::filesystem::path& path)
{
    const std::string text = ReadFile(path);
    return Bytes(text.begin(), text.end());
}

} // namespace testsupport
