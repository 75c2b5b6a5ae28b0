#include "PackageMaker.h"

#include "support/TestEnvironment.h"

#include <random>
#include <stdexcept>

namespace testsupport {

using namespace packager;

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

std::vector<pcg::INDEXENTRY> PackageMaker::Index() const
{
    std::vector<pcg::INDEXENTRY> index;
    std::uint32_t offset = 0;
    for (const MadeFile& file : files) {
        std::size_t at = 0;
        do {
            const std::size_t size = std::min<std::size_t>(pcg::PIECE_SIZE, file.data.size() - at);
            Bytes stored;
            if (pcg::EncodeChunk(file.data.data() + at, size, options, scrambleKey, stored) != PKG_OK)
                throw std::runtime_error("cannot encode a chunk");
            pcg::INDEXENTRY entry;
            entry.Name = at == 0 ? file.name : std::u16string(pcg::NO_DEST);
            entry.Chunk = pcg::CHUNK{offset, static_cast<std::uint16_t>(stored.size()),
                                     static_cast<std::uint16_t>(size),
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
    if (writeNumpacks && header.Find(pcg::KEY_NUMPACKS) < 0)
        header.SetInt(pcg::KEY_NUMPACKS, static_cast<std::int32_t>(index.size() + 1));
    CMemBuf indexBytes;
    Bytes data;
    for (const MadeFile& file : files) {
        std::size_t at = 0;
        do {
            const std::size_t size = std::min<std::size_t>(pcg::PIECE_SIZE, file.data.size() - at);
            Bytes stored;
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
