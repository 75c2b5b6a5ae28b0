/*
 * Converts a package's prefix, header and chunks to bytes and back. On the writing side, index
 * bytes made by PushIndexEntry go with the properties into StoreComposedHeader, and file data goes
 * piece by piece through EncodeChunk. On the reading side, ReadHeader runs ReadPrefix,
 * InflateHeader and PopPropertyText, and ReadIndex must follow on the same buffer, because the
 * index is found only by the read position left behind the property text. Results travel through
 * parameters and PKG_ codes; the only state kept between calls is DecodeChunk's decoder, one per
 * thread.
 */
#include "packager/format/PackageFormat.h"
#include "packager/format/ChunkDecoder.h"

#include "packager/SafeFile.h"
#include "platform/ByteOrder.h"
#include "platform/Text.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace packager::pcg {

std::u16string FileTimeKey(int entryPosition)
{
    return CPropRecord::IndexedKey(u"File", entryPosition) + u"-Time";
}

// ---- prefix ----------------------------------------------------------------

std::uint32_t PrefixSizeFor(std::uint8_t firstByte)
{
    return firstByte == 1 ? SHORT_PREFIX_SIZE : firstByte == 2 ? LONG_PREFIX_SIZE : 0;
}

PREFIX MakePrefix(std::uint8_t options, std::uint32_t headerLength, std::uint32_t storedHeaderLength)
{
    PREFIX prefix;
    // Both fields share one width, so both lengths must fit: a header of 70000 bytes deflated to
    // 20000 still needs size width 2.
    const bool fitsShort = headerLength <= SHORT_HEADER_LIMIT && storedHeaderLength <= SHORT_HEADER_LIMIT;
    prefix.SizeWidth = fitsShort ? 1 : 2;
    prefix.Options = options;
    prefix.HeaderLength = headerLength;
    prefix.StoredHeaderLength = storedHeaderLength;
    return prefix;
}

bool EncodePrefix(const PREFIX& prefix, CMemBuf& out)
{
    if (!out.PushByte(prefix.SizeWidth) || !out.PushByte(prefix.Options))
        return false;
    if (prefix.SizeWidth == 1) {
        // A PREFIX may be filled by hand rather than by MakePrefix; without this check the casts
        // below would drop the high bits and store 65536 as 0. The first two bytes are already in
        // `out` when this fails.
        if (prefix.HeaderLength > SHORT_HEADER_LIMIT || prefix.StoredHeaderLength > SHORT_HEADER_LIMIT)
            return false;
        return out.PushShort(static_cast<std::uint16_t>(prefix.HeaderLength)) &&
               out.PushShort(static_cast<std::uint16_t>(prefix.StoredHeaderLength));
    }
    return out.PushLong(prefix.HeaderLength) && out.PushLong(prefix.StoredHeaderLength);
}

int ParsePrefix(const std::uint8_t* bytes, std::size_t size, PREFIX& prefix)
{
    if (bytes == nullptr || size < 1)
        return PKG_E_READ;
    // The first byte alone settles the size, so a foreign file is told from a truncated one: 6
    // bytes starting with 2 need 10 and give PKG_E_READ, while a first byte of 7 gives
    // PKG_E_BAD_FORMAT.
    const std::uint32_t needed = PrefixSizeFor(bytes[0]);
    if (needed == 0)
        return PKG_E_BAD_FORMAT;
    if (size < needed)
        return PKG_E_READ;
    PREFIX parsed;
    parsed.SizeWidth = bytes[0];
    parsed.Options = bytes[PREFIX_OPTIONS_AT];
    const std::uint8_t* lengths = bytes + PREFIX_LENGTHS_AT;
    if (parsed.SizeWidth == 1) {
        parsed.HeaderLength = platform::LoadBe16(lengths);
        parsed.StoredHeaderLength = platform::LoadBe16(lengths + 2);
    } else {
        parsed.HeaderLength = platform::LoadBe32(lengths);
        parsed.StoredHeaderLength = platform::LoadBe32(lengths + 4);
    }
    // Readers allocate by these two lengths, so they are capped here before they are handed out.
    if (parsed.HeaderLength > MAX_HEADER_LENGTH || parsed.StoredHeaderLength > MAX_HEADER_LENGTH)
        return PKG_E_CORRUPT;
    // An uncompressed header is stored as it is; two different lengths would
    // put the data area somewhere other than where the header ends.
    if ((parsed.Options & OPT_COMPRESS) == 0 && parsed.HeaderLength != parsed.StoredHeaderLength)
        return PKG_E_CORRUPT;
    // Assigned last, so the caller's prefix is unchanged after any failure.
    prefix = parsed;
    return PKG_OK;
}

// ---- header ----------------------------------------------------------------

bool ComposeHeader(const CPropRecord& properties, const std::uint8_t* index, std::size_t indexSize, CMemBuf& header)
{
    header.Reset();
    if (indexSize > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    // Written from the record's own text, never a copy of it: for a header of
    // some megabytes that copy would sit beside the header being filled.
    const auto text = properties.TextParts();
    // Room for all of it at once: growing would hold the text's block and a
    // larger one together, for a header of some megabytes.
    const std::uint64_t length = ComposedHeaderLength(properties, indexSize);
    if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        !header.Reserve(static_cast<std::int32_t>(length)))
        return false;
    // The text has to come first: PopPropertyText reads from the start of the header and leaves
    // the cursor at the index. This call also adds the NUL that ComposedHeaderLength has counted.
    return header.PushWideString(std::span<const std::u16string_view>(text)) &&
           header.Append(index, static_cast<std::int32_t>(indexSize));
}

int StoreHeader(const CMemBuf& header, std::uint8_t options, CMemBuf& out, PREFIX& prefix)
{
    out.Reset();
    const auto headerLength = static_cast<std::uint32_t>(header.Length());
    if ((options & OPT_COMPRESS) == 0) {
        prefix = MakePrefix(options, headerLength, headerLength);
        if (!out.Reserve(static_cast<std::int32_t>(prefix.Size()) + header.Length()) || !EncodePrefix(prefix, out) ||
            !out.AppendBuffer(header))
            return PKG_E_MEMORY;
        return PKG_OK;
    }
    // A tiny header can come out of zlib a few bytes longer than it went in;
    // that is still a valid stream, so room is made for zlib's worst case.
    // The room is left uninitialised: only what zlib writes (a third of the
    // header, say) takes memory, not the whole worst case.
    uLongf storedLength = compressBound(headerLength);
    const std::unique_ptr<std::uint8_t[]> stored(new (std::nothrow) std::uint8_t[storedLength]);
    if (!stored)
        return PKG_E_MEMORY;
    // storedLength goes in as the room available and comes back as the bytes written, so the
    // prefix can only be made after this call.
    if (compress2(stored.get(), &storedLength, header.Data(), headerLength, HEADER_LEVEL) != Z_OK)
        return PKG_E_ZLIB;
    prefix = MakePrefix(options, headerLength, static_cast<std::uint32_t>(storedLength));
    if (!out.Reserve(static_cast<std::int32_t>(prefix.Size() + storedLength)) || !EncodePrefix(prefix, out) ||
        !out.Append(stored.get(), static_cast<std::int32_t>(storedLength)))
        return PKG_E_MEMORY;
    return PKG_OK;
}

// Text of 10 characters and 30 index bytes give 4 + 2 * 11 + 30 = 56. The result must match what
// is really written, since StoreComposedHeader puts it in the prefix and InflateHeader insists on
// exactly that length.
std::uint64_t ComposedHeaderLength(const CPropRecord& properties, std::size_t indexSize)
{
    std::uint64_t characters = 0;
    for (const std::u16string_view part : properties.TextParts())
        characters += part.size();
    return WideStringBytes(characters) + indexSize;
}

namespace {

// Deflates what it is fed, in order, into a growing block of compressed bytes.
class CHeaderDeflater final {
public:
    // A constructor without exceptions cannot report failure, so m_ready carries it: Run then
    // refuses to work and the destructor does not end a stream that was never started.
    CHeaderDeflater() { m_ready = deflateInit(&m_stream, HEADER_LEVEL) == Z_OK; }
    ~CHeaderDeflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    // A copy would share zlib's internal state and end it a second time.
    CHeaderDeflater(const CHeaderDeflater&) = delete;
    CHeaderDeflater& operator=(const CHeaderDeflater&) = delete;

    bool Feed(const std::uint8_t* bytes, std::size_t size) { return Run(bytes, size, Z_NO_FLUSH); }
    bool Finish() { return Run(nullptr, 0, Z_FINISH); }
    // Complete only after Finish has returned true; until then the vector may end in room not yet
    // written.
    const std::vector<std::uint8_t>& Stored() const { return m_stored; }

private:
    static constexpr std::size_t kRoom = 64 * 1024;

    bool Run(const std::uint8_t* bytes, std::size_t size, int flush)
    {
        if (!m_ready)
            return false;
        m_stream.next_in = const_cast<Bytef*>(bytes); // zlib's type; it never writes there
        m_stream.avail_in = static_cast<uInt>(size);
        for (;;) {
            // avail_out starts at 0, so the first block is made here as well. Later the vector
            // grows only when zlib has filled it, and next_out must be set anew because resizing
            // may move the bytes.
            if (m_stream.avail_out == 0) {
                try {
                    m_stored.resize(m_used + kRoom);
                } catch (...) {
                    return false;
                }
                m_stream.next_out = m_stored.data() + m_used;
                m_stream.avail_out = static_cast<uInt>(kRoom);
            }
            const uInt roomBefore = m_stream.avail_out;
            const int result = deflate(&m_stream, flush);
            m_used += roomBefore - m_stream.avail_out;
            if (result == Z_STREAM_END) {
                // Cuts off the unused rest of the last 64 KB, so that size() is the stored length.
                m_stored.resize(m_used);
                return true;
            }
            // Z_BUF_ERROR only says that no progress was possible, as when an empty index is fed.
            // It is not a failure: the loop either ends below or goes round for more room.
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
            // Feeding ends once the input is taken in, even if zlib still holds output; a later
            // Run collects it. Finish never leaves here but goes on until Z_STREAM_END.
            if (flush == Z_NO_FLUSH && m_stream.avail_in == 0)
                return true;
        }
    }

    z_stream m_stream{};
    bool m_ready = false;
    std::vector<std::uint8_t> m_stored;
    std::size_t m_used = 0;
};

// The composed header's bytes fed to the deflater a few kilobytes at a time.
bool DeflateComposedHeader(const CPropRecord& properties, const std::uint8_t* index, std::size_t indexSize,
                           CHeaderDeflater& deflater)
{
    CMemBuf length;
    // The count covers the text and its NUL but not its own 4 bytes: 10 characters make 26 - 4 =
    // 22.
    const std::uint64_t textBytes = ComposedHeaderLength(properties, 0) - 4;
    if (!length.PushLong(static_cast<std::uint32_t>(textBytes)) ||
        !deflater.Feed(length.Data(), static_cast<std::size_t>(length.Length())))
        return false;
    // The text as UTF-16LE, a piece at a time.
    constexpr std::size_t kPieceChars = 16 * 1024;
    for (std::u16string_view part : properties.TextParts()) {
        while (!part.empty()) {
            // Limits the encoded copy to 16384 characters, 32768 bytes, however long a part is.
            const std::size_t chars = std::min(part.size(), kPieceChars);
            const std::string piece = platform::EncodeUtf16Le(part.substr(0, chars));
            if (!deflater.Feed(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()))
                return false;
            part.remove_prefix(chars);
        }
    }
    constexpr std::array<std::uint8_t, 2> kNul{};
    // The NUL closes the property text before the index follows, the same order as in
    // ComposeHeader; Finish then flushes what zlib still holds.
    return deflater.Feed(kNul.data(), kNul.size()) && deflater.Feed(index, indexSize) && deflater.Finish();
}

} // namespace

int StoreComposedHeader(const CPropRecord& properties, const std::uint8_t* index, std::size_t indexSize,
                        std::uint8_t options, CMemBuf& out, PREFIX& prefix)
{
    out.Reset();
    const std::uint64_t headerLength = ComposedHeaderLength(properties, indexSize);
    if (headerLength > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return PKG_E_MEMORY;
    if ((options & OPT_COMPRESS) == 0) {
        CMemBuf header;
        if (!ComposeHeader(properties, index, indexSize, header))
            return PKG_E_MEMORY;
        return StoreHeader(header, options, out, prefix);
    }
    CHeaderDeflater deflater;
    if (!DeflateComposedHeader(properties, index, indexSize, deflater))
        return PKG_E_ZLIB;
    const std::vector<std::uint8_t>& stored = deflater.Stored();
    // The prefix comes first in the file but is made last, because the stored length is known only
    // when the stream is finished.
    prefix = MakePrefix(options, static_cast<std::uint32_t>(headerLength), static_cast<std::uint32_t>(stored.size()));
    if (!out.Reserve(static_cast<std::int32_t>(prefix.Size() + stored.size())) || !EncodePrefix(prefix, out) ||
        !out.Append(stored.data(), static_cast<std::int32_t>(stored.size())))
        return PKG_E_MEMORY;
    return PKG_OK;
}

int InflateHeader(const std::uint8_t* stored, std::size_t size, const PREFIX& prefix, CMemBuf& header)
{
    header.Reset();
    if ((prefix.Options & OPT_COMPRESS) == 0) {
        // An uncompressed header has nothing to verify itself with, so its size must agree with
        // the prefix.
        if (size != prefix.HeaderLength)
            return PKG_E_CORRUPT;
        return header.Append(stored, static_cast<std::int32_t>(size)) ? PKG_OK : PKG_E_MEMORY;
    }
    std::vector<std::uint8_t> inflated;
    try {
        // At least one byte, so that data() is a real address even for a header length of 0.
        inflated.resize(std::max<std::uint32_t>(prefix.HeaderLength, 1));
    } catch (...) {
        return PKG_E_MEMORY;
    }
    // uncompress() writes at most HeaderLength bytes: a stream that would
    // inflate further fails instead of growing anything.
    uLongf length = prefix.HeaderLength;
    const std::uint8_t empty = 0;
    // The length comparison catches a valid stream that ends too early. With no stored bytes, zlib
    // is given the address of a dummy byte instead of a possibly null pointer.
    if (uncompress(inflated.data(), &length, size > 0 ? stored : &empty, static_cast<uLong>(size)) != Z_OK ||
        length != prefix.HeaderLength)
        return PKG_E_ZLIB;
    return header.Append(inflated.data(), static_cast<std::int32_t>(length)) ? PKG_OK : PKG_E_MEMORY;
}

int PopPropertyText(CMemBuf& header, std::u16string& text)
{
    return header.PopWideString(text) ? PKG_OK : PKG_E_CORRUPT;
}

int ReadPrefix(CSafeFile& file, PREFIX& prefix)
{
    std::uint8_t bytes[LONG_PREFIX_SIZE] = {};
    // One byte is read first because the prefix size depends on it; asking for 10 at once would
    // fail on a tiny file whose prefix has only 6.
    if (!file.Seek(0, CSafeFile::SEEK_FROM_START) || file.Read(bytes, 1) != 1)
        return PKG_E_READ;
    const std::uint32_t prefixSize = PrefixSizeFor(bytes[0]);
    if (prefixSize == 0)
        return PKG_E_BAD_FORMAT;
    if (!file.Seek(0, CSafeFile::SEEK_FROM_START) || file.Read(bytes, prefixSize) != prefixSize)
        return PKG_E_READ;
    PREFIX parsed;
    if (const int result = ParsePrefix(bytes, prefixSize, parsed); result != PKG_OK)
        return result;
    // Checked before ReadHeaderText allocates or reads: a prefix of 6 bytes with a stored header
    // of 500 needs a file of at least 506 bytes.
    const std::int64_t fileSize = file.Size();
    if (fileSize < 0 || static_cast<std::uint64_t>(fileSize) < parsed.DataStart())
        return PKG_E_READ; // the header would run past the end of the file
    prefix = parsed;
    return PKG_OK;
}

int ReadHeaderText(CSafeFile& file, PREFIX& prefix, CMemBuf& header, std::u16string& propertyText)
{
    PREFIX parsed;
    if (const int result = ReadPrefix(file, parsed); result != PKG_OK)
        return result;
    const std::uint32_t prefixSize = parsed.Size();
    std::vector<std::uint8_t> stored;
    try {
        // ReadPrefix has already held this length against both the 10 MiB limit and the file's
        // size, so a forged prefix cannot ask for more memory than that.
        stored.resize(parsed.StoredHeaderLength);
    } catch (...) {
        return PKG_E_MEMORY;
    }
    if (!file.Seek(prefixSize, CSafeFile::SEEK_FROM_START) ||
        file.Read(stored.data(), stored.size()) != static_cast<std::int64_t>(stored.size()))
        return PKG_E_READ;
    // From here on a failure may leave `header` and `propertyText` changed; `prefix` is still
    // assigned only on success.
    if (const int result = InflateHeader(stored.data(), stored.size(), parsed, header); result != PKG_OK)
        return result;
    if (const int result = PopPropertyText(header, propertyText); result != PKG_OK)
        return result;
    prefix = parsed;
    return PKG_OK;
}

int ReadHeader(CSafeFile& file, PREFIX& prefix, CMemBuf& header, CPropRecord& properties)
{
    std::u16string text;
    if (const int result = ReadHeaderText(file, prefix, header, text); result != PKG_OK)
        return result;
    properties.Parse(text);
    return PKG_OK;
}

// ---- chunk index -----------------------------------------------------------

bool IsContinuation(std::u16string_view name)
{
    // The whole name must be equal, not just its start: NO_DEST followed by a file name is the
    // first chunk of a file without a folder, and that one has flags.
    return name == NO_DEST;
}

std::u16string FirstChunkName(std::u16string_view destDir, std::u16string_view fileName)
{
    std::u16string name(destDir.empty() ? NO_DEST : destDir);
    name.append(fileName);
    return name;
}

std::u16string ScriptChunkName(std::u16string_view scriptFileName)
{
    return std::u16string(SCRIPT_DEST) + std::u16string(scriptFileName);
}

std::uint64_t PiecesFor(std::uint64_t size)
{
    // 0 and 63999 bytes count as 1 piece, 64000 as 2: an exact multiple is counted one higher than
    // its full pieces.
    return size / PIECE_SIZE + 1;
}

bool PushIndexEntry(CMemBuf& index, const CHUNK& chunk, std::u16string_view name)
{
    // Field order and widths must stay in step with PopIndexEntry; entries have no separator, so
    // one extra byte would shift all that follow.
    if (!index.PushLong(chunk.Offset) || !index.PushShort(chunk.PackedSize) || !index.PushShort(chunk.OrigSize) ||
        !index.PushWideString(name))
        return false;
    return IsContinuation(name) || index.PushShort(chunk.Flags);
}

bool PopIndexEntry(CMemBuf& header, INDEXENTRY& entry)
{
    const std::int32_t start = header.ReadPosition();
    INDEXENTRY popped;
    char16_t name[MAX_NAME_CHARS + 1];
    // Not strict: a longer name is cut, yet the cursor still moves past all of it, so the flags
    // are read from the right place.
    bool ok = header.PopLong(popped.Chunk.Offset) && header.PopShort(popped.Chunk.PackedSize) &&
              header.PopShort(popped.Chunk.OrigSize) && header.PopWideString(name, MAX_NAME_CHARS + 1, false);
    if (ok) {
        popped.Name = name;
        // Must use the same test as PushIndexEntry, or the next entry would be read 2 bytes off.
        if (!IsContinuation(popped.Name))
            ok = header.PopShort(popped.Chunk.Flags);
    }
    if (!ok) {
        // The pops before the failing one have moved the cursor, so it is put back to the entry's
        // start.
        header.SetReadPosition(start);
        return false;
    }
    entry = std::move(popped);
    return true;
}

int ReadIndex(CMemBuf& header, const CPropRecord& properties, std::vector<INDEXENTRY>& entries)
{
    entries.clear();
    std::int32_t numpacks = 0;
    if (!properties.GetInt(KEY_NUMPACKS, numpacks))
        return PKG_E_NO_NUMPACKS;
    // "numpacks" is only an upper bound; the header's own bytes bound the loop
    // too, so a huge number costs nothing.
    INDEXENTRY entry;
    // Each successful pop uses up at least 12 bytes, 8 fixed and the name's 4-byte count, which is
    // what ends the loop for a huge "numpacks". A negative value reads nothing. The moved-from
    // entry can be used again because a successful pop assigns it whole.
    for (std::int32_t i = 0; i < numpacks && PopIndexEntry(header, entry); ++i)
        entries.push_back(std::move(entry));
    return PKG_OK;
}

bool ChunkInDataArea(const CHUNK& chunk, std::uint64_t dataAreaSize)
{
    // Added in 64 bits: in 32 bits an offset of 4294967295 plus a size of 1 would wrap to 0 and
    // pass.
    return std::uint64_t{chunk.Offset} + chunk.PackedSize <= dataAreaSize;
}

// ---- chunk data ------------------------------------------------------------

void Scramble(std::uint8_t* bytes, std::size_t size, std::uint8_t key)
{
    // Eight bytes at a time, then the rest: the same bytes, in an eighth of
    // the steps (a chunk of data that does not shrink is some 64 KB).
    const std::uint64_t wide = 0x0101010101010101ULL * key;
    std::size_t i = 0;
    // With 20 bytes this loop handles 16 and the one below the last 4. Each byte of `wide` is the
    // key, so the machine's byte order does not matter, and a second run with the same key
    // restores the data.
    for (; i + sizeof wide <= size; i += sizeof wide) {
        std::uint64_t word = 0;
        // Copied rather than read through a cast pointer, since `bytes` need not be aligned for a
        // 64-bit access.
        std::memcpy(&word, bytes + i, sizeof word);
        word ^= wide;
        std::memcpy(bytes + i, &word, sizeof word);
    }
    for (; i < size; ++i)
        bytes[i] ^= key;
}

int EncodeChunk(IChunkEncoder* encoder, const std::uint8_t* piece, std::size_t size, std::uint8_t options,
                std::uint8_t key, std::vector<std::uint8_t>& stored)
{
    if (size > PIECE_SIZE || (size > 0 && piece == nullptr))
        return PKG_E_ZLIB;
    if ((options & OPT_COMPRESS) != 0) {
        if (encoder == nullptr || !encoder->Encode(piece, size, MAX_STORED_CHUNK, stored)) {
            // The vector is reused between pieces, so it is emptied to keep half-made or earlier
            // output from being taken for this chunk.
            stored.clear();
            return PKG_E_ZLIB;
        }
    } else {
        // A raw piece has at most 64000 bytes, so it stays under the 65535 that PackedSize can
        // express.
        stored.assign(piece, piece + size);
    }
    // Comes last, over the compressed bytes, because decoding unscrambles before it inflates.
    if ((options & OPT_SCRAMBLE) != 0)
        Scramble(stored.data(), stored.size(), key);
    return PKG_OK;
}

int EncodeChunk(const std::uint8_t* piece, std::size_t size, std::uint8_t options, std::uint8_t key,
                std::vector<std::uint8_t>& stored)
{
    // Stays null without compression, which the other overload accepts as long as OPT_COMPRESS is
    // clear.
    std::unique_ptr<IChunkEncoder> zlib9;
    if ((options & OPT_COMPRESS) != 0)
        zlib9 = MakeChunkEncoder(ChunkCompressor::CHUNK_ZLIB9);
    return EncodeChunk(zlib9.get(), piece, size, options, key, stored);
}

int DecodeChunk(const std::uint8_t* stored, std::size_t size, std::uint8_t options, std::uint8_t key,
                std::vector<std::uint8_t>& piece, int expectedSize)
{
    piece.clear();
    if (size > MAX_STORED_CHUNK || (size > 0 && stored == nullptr))
        return PKG_E_ZLIB;
    // One decoder per thread is reused from call to call, so concurrent calls do not share it.
    thread_local CChunkDecoder decoder;
    // The decoder is handed a copy, so the caller's const bytes stay as they are.
    std::vector<std::uint8_t> bytes(stored, stored + size);
    // Sized to the largest piece before decoding, as the decoder writes into fixed room; cut to
    // the real size once `produced` is known.
    piece.resize(PIECE_SIZE);
    std::size_t produced = 0;
    if (decoder.Decode(bytes.data(), bytes.size(), options, key, piece.data(), piece.size(), produced) !=
            CChunkDecoder::Outcome::Decoded ||
        (expectedSize >= 0 && produced != static_cast<std::size_t>(expectedSize))) {
        piece.clear();
        return PKG_E_ZLIB;
    }
    piece.resize(produced);
    return PKG_OK;
}

} // namespace packager::pcg
