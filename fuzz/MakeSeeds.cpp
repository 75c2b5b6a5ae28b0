// Writes the fuzzers' seed corpus: tiny valid packages with every option
// combination, continuation chunks, scripts and stored times, and a few
// property texts, a few pieces to deflate. Usage: make_fuzz_seeds FOLDER
// (creates FOLDER/reader, FOLDER/proprecord and FOLDER/deflate).

#include "packager/format/PackageFormat.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace packager;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One file to pack. The name reaches only the file's first index entry, while the flags are
// repeated on each of its chunks.
struct File {
    std::u16string name;
    Bytes data;
    std::uint16_t flags;
};

// Cuts each file into chunks of at most `pieceSize` bytes and gathers the encoded bytes and the
// index side by side. The header comes last because it needs the finished index and chunk count,
// yet it is placed in front of the data. `pieceSize` must be above zero, or the loop never
// advances, and at most 65535, since chunk sizes are stored in 16 bits.
Bytes MakePackage(std::uint8_t options, const std::vector<File>& files, std::size_t pieceSize)
{
    CPropRecord properties;
    properties.SetString(pcg::KEY_PACKNAME, u"Seed", true);
    properties.SetUInt(pcg::KEY_WRAPVER, 1);
    properties.SetString(pcg::KEY_VERSTR, u"1.0", true);
    properties.SetInt64(pcg::FileTimeKey(0), 132000000000000000LL);
    CMemBuf index;
    Bytes data;
    int chunks = 0;
    for (const File& file : files) {
        std::size_t at = 0;
        // The body runs before the test, so an empty file still gets one index entry.
        do {
            // The last piece may be shorter: 40 bytes at a piece size of 16 give 16, 16 and 8.
            const std::size_t size = std::min(pieceSize, file.data.size() - at);
            Bytes stored;
            pcg::EncodeChunk(file.data.data() + at, size, options, pcg::DEFAULT_SCRAMBLE_KEY, stored);
            // The offset counts from the start of the chunk data, not of the package, and must be
            // taken before the stored bytes are appended.
            const pcg::CHUNK chunk{static_cast<std::uint32_t>(data.size()), static_cast<std::uint16_t>(stored.size()),
                                   static_cast<std::uint16_t>(size), file.flags};
            // Only the chunk at offset 0 carries the name; NO_DEST marks the later ones as
            // continuations.
            pcg::PushIndexEntry(index, chunk, at == 0 ? std::u16string_view(file.name) : pcg::NO_DEST);
            data.insert(data.end(), stored.begin(), stored.end());
            at += size;
            ++chunks;
        } while (at < file.data.size());
    }
    // The five files in main make 1 + 1 + 3 + 1 + 1 = 7 chunks at a piece size of 16, so 8 is
    // stored.
    properties.SetInt(pcg::KEY_NUMPACKS, chunks + 1);
    CMemBuf header;
    pcg::ComposeHeader(properties, index.Data(), static_cast<std::size_t>(index.Length()), header);
    CMemBuf start;
    pcg::PREFIX prefix;
    pcg::StoreHeader(header, options, start, prefix);
    Bytes file(start.Data(), start.Data() + start.Length());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// Replaces an existing file. The folder must already exist, as the stream does not create it.
void Write(const fs::path& path, const void* bytes, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

Bytes Text(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    const fs::path reader = fs::path(argv[1]) / "reader";
    const fs::path record = fs::path(argv[1]) / "proprecord";
    fs::create_directories(reader);
    fs::create_directories(record);

    const std::vector<File> files = {
        {u"\\Windows\\app.exe", Text("0123456789abcdef"), 0x21},  {u"*\\loose.txt", Text("loose"), 0x02},
        {u"%VTSTABLESTOREDIR%\\Data\\d.bin", Bytes(40, 7), 0x01}, {u"|\\prei.cmd", Text("echo"), 0x100},
        {u"|\\main.cmd", Text("installpackage"), 0x100},
    };
    // 0 to 3 covers each combination of the two lowest option bits.
    for (std::uint8_t options = 0; options < 4; ++options) {
        // Small pieces so that continuation chunks appear in a tiny seed.
        const Bytes package = MakePackage(options, files, 16);
        Write(reader / ("options" + std::to_string(options) + ".pcg"), package.data(), package.size());
    }
    const Bytes single = MakePackage(3, {{u"\\A\\x", Text("x"), 0}}, 64000);
    Write(reader / "single.pcg", single.data(), single.size());

    const char* const texts[] = {
        "packname=\"App\";wrapver=1;buildver=0;numpacks=3;verstr=\"1.0\";File0-Time=132000000000000000",
        "name;a=1;b=\"x;y\";c=-5",
        "\"quoted name\";k=\"v\"\"w\";k2= 42 ;d=1.5e3",
        "x=;=y;;; z = 1",
    };
    int n = 0;
    for (const char* text : texts) {
        std::u16string wide(text, text + std::char_traits<char>::length(text));
        // Written in the machine's byte order; the property record fuzzer takes the low byte
        // first.
        Write(record / ("text" + std::to_string(n++)), wide.data(), wide.size() * sizeof(char16_t));
    }

    // Text of few distinct bytes, bytes of many, a long run.
    const fs::path deflate = fs::path(argv[1]) / "deflate";
    fs::create_directories(deflate);
    n = 0;
    for (const char* text : texts) {
        Write(deflate / ("piece" + std::to_string(n++)), text, std::char_traits<char>::length(text));
    }
    // 37 and 251 share no factor, so the values run through all of 0 to 250 before repeating: 0,
    // 37, 74 and so on, with i = 7 wrapping to 8.
    Bytes spread(600);
    for (std::size_t i = 0; i < spread.size(); ++i)
        spread[i] = static_cast<std::uint8_t>(i * 37 % 251);
    Write(deflate / "spread", spread.data(), spread.size());
    // Parentheses matter: braces would make a vector of two elements.
    const Bytes run(700, 'a');
    Write(deflate / "run", run.data(), run.size());
    return 0;
}
