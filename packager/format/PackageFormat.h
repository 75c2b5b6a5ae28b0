#pragma once
// The package file (".pcg"): one definition shared by the writer (build), the
// header rewriter (wrap) and the reader.
//
//   prefix         6 bytes (size width 1: u16 lengths) or 10 bytes (size width 2: u32 lengths)
//                  [size width][options][header length][stored header length], big-endian
//   stored header  zlib stream (options bit 0) or the header itself; never scrambled
//   data area      the stored chunks back to back, up to the end of the file
//
// Header: the property text as a wide string (u32 byte count, UTF-16LE units,
// NUL included), then one index entry per chunk up to the header's end:
//   Offset u32, PackedSize u16, OrigSize u16, name (wide string),
//   Flags u16 (absent when the name is exactly NO_DEST).
// A chunk holds at most 64000 bytes before compression and 65535 stored; it is
// compressed (bit 0) into a zlib stream of its own and then XORed with the
// one-byte scramble key (bit 1). The key is not stored in the file: the caller
// reads the "ScrambleKey" setting once per build or read and passes it in.
//
// Everything that parses takes untrusted bytes: every length is checked
// before it is used and failures come back as result codes.

#include "model/Project.h"
#include "packager/format/ChunkEncoder.h"
#include "packager/format/MemBuf.h"
#include "packager/format/PropRecord.h"
#include "platform/PackageFacts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace packager {

class CSafeFile;

// Result codes of the packager (build, wrap, read). 0 is success.
enum PackagerResult : int {
    PKG_OK = 0,
    PKG_E_OPEN = -1,         // a package or the temporary file cannot be opened for reading
    PKG_E_CREATE = -2,       // a package or an output file cannot be created
    PKG_E_WRITE = -3,        // writing a package or an output file fails
    PKG_E_READ = -4,         // reading a source, the temporary file or a package fails (also: truncated)
    PKG_E_SOURCE_OPEN = -5,  // a source file cannot be opened while packing
    PKG_E_CORRUPT = -6,      // a length beyond its limit, or the property text cannot be popped
    PKG_E_ZLIB = -7,         // zlib compression or decompression fails
    PKG_E_NAME_IS_FILE = -8, // the project's Name equals its File
    PKG_E_NO_NUMPACKS = -9,  // the property "numpacks" is absent
    PKG_E_TEMP = -13,        // the temporary file cannot be created
    PKG_E_BAD_FORMAT = -15,  // the first byte is neither 1 nor 2
    PKG_E_STOPPED = -16,     // the progress callback asked to stop
    PKG_E_PRESCAN = -17,     // a source cannot be read by the pre-scan, or the project cannot be packed
    PKG_E_NO_VERSION = -18,  // the version string is empty
    PKG_E_MEMORY = -19,      // memory for the header cannot be reserved
};

// Every failure above, for tables that must give each one a text.
inline constexpr PackagerResult kPackagerFailures[] = {
    PKG_E_OPEN,       PKG_E_CREATE,  PKG_E_WRITE,        PKG_E_READ,        PKG_E_SOURCE_OPEN,
    PKG_E_CORRUPT,    PKG_E_ZLIB,    PKG_E_NAME_IS_FILE, PKG_E_NO_NUMPACKS, PKG_E_TEMP,
    PKG_E_BAD_FORMAT, PKG_E_STOPPED, PKG_E_PRESCAN,      PKG_E_NO_VERSION,  PKG_E_MEMORY,
};

namespace pcg {

inline constexpr std::uint32_t PIECE_SIZE = 64000;       // bytes of one chunk before compression
inline constexpr std::uint32_t MAX_STORED_CHUNK = 65535; // bytes of one chunk as stored
inline constexpr std::uint32_t MAX_HEADER_LENGTH = 10485760;
inline constexpr std::uint32_t SHORT_HEADER_LIMIT = 65535; // largest length size width 1 can hold
// The prefix's option bits are the project's own (CProject::Options).
inline constexpr std::uint8_t OPT_COMPRESS = model::OPTION_COMPRESS;
inline constexpr std::uint8_t OPT_SCRAMBLE = model::OPTION_SCRAMBLE;
inline constexpr std::uint8_t DEFAULT_SCRAMBLE_KEY = platform::kPackageDefaultScrambleKey;
inline constexpr int CHUNK_LEVEL = 9;
inline constexpr int HEADER_LEVEL = 6;
// The chunk flags of a generated script: the flag of a project's script entries.
inline constexpr std::uint16_t SCRIPT_FLAGS = model::FL_SCRIPT;
// A chunk name holds at most this many characters (a reader keeps no more).
inline constexpr std::size_t MAX_NAME_CHARS = 259;

// Device-side name markers (defined with the model): the folder of scripts,
// and the continuation chunk / file without a folder.
using model::NO_DEST;
using model::SCRIPT_DEST;
inline constexpr std::u16string_view MAIN_SCRIPT = u"main.cmd";
inline constexpr std::u16string_view UNINSTALL_SCRIPT = u"unins.cmd";

// Header property keys.
inline constexpr std::u16string_view KEY_PACKNAME = u"packname";
inline constexpr std::u16string_view KEY_WRAPVER = u"wrapver";
inline constexpr std::u16string_view KEY_BUILDVER = u"buildver";
inline constexpr std::u16string_view KEY_NUMPACKS = u"numpacks";
inline constexpr std::u16string_view KEY_VERSTR = u"verstr";
inline constexpr std::u16string_view KEY_COMMENT = u"comment";
inline constexpr std::u16string_view KEY_PROCESSOR = u"processor";
inline constexpr std::u16string_view KEY_PLATFORM = u"platform";
inline constexpr std::u16string_view KEY_OSVER = u"osver";
inline constexpr std::u16string_view KEY_OEM = u"oem";
inline constexpr std::u16string_view KEY_METHOD = u"method";
inline constexpr std::u16string_view KEY_VENDORNAME = u"vendorname";
inline constexpr std::u16string_view KEY_TYPE = u"type";
inline constexpr std::u16string_view KEY_PROMPT = u"prompt";
inline constexpr std::u16string_view KEY_PROMPTMSG = u"promptmsg";
inline constexpr std::u16string_view KEY_PROMPTTIMEOUT = u"prompttimeout";
inline constexpr std::u16string_view KEY_PROCESSORTYPE = u"processortype";
inline constexpr std::u16string_view KEY_PLATFORMTYPE = u"platformtype";
inline constexpr std::u16string_view KEY_FILESIZE = u"filesize";
inline constexpr std::u16string_view KEY_EXTRASIZE = u"extrasize";
inline constexpr std::u16string_view KEY_CPUNAME = u"cpuname";     // read, never written
inline constexpr std::u16string_view KEY_PLATFNAME = u"platfname"; // read, never written
// "File%d-Time" with the entry's position in the project.
std::u16string FileTimeKey(int entryPosition);

// ---- field sizes -----------------------------------------------------------

// A wide string: its byte count, then its UTF-16 units, the NUL included.
inline constexpr std::size_t WIDE_COUNT_BYTES = 4;
inline constexpr std::size_t WIDE_UNIT_BYTES = 2;
// An index entry: Offset u32, PackedSize u16 and OrigSize u16, the name, then
// the Flags u16 that a continuation chunk has not.
inline constexpr std::size_t INDEX_FIXED_BYTES = 4 + 2 + 2;
inline constexpr std::size_t INDEX_FLAGS_BYTES = 2;

constexpr std::uint64_t WideStringBytes(std::uint64_t characters)
{
    return WIDE_COUNT_BYTES + WIDE_UNIT_BYTES * (characters + 1);
}

constexpr std::uint64_t IndexEntryBytes(std::uint64_t nameChars, bool withFlags)
{
    return INDEX_FIXED_BYTES + WideStringBytes(nameChars) + (withFlags ? INDEX_FLAGS_BYTES : 0);
}

// ---- prefix ----------------------------------------------------------------

// The size width and the options, one byte each, then the header's length
// and its stored length, u16 each (size width 1) or u32 each (size width 2).
inline constexpr std::size_t PREFIX_OPTIONS_AT = 1;
inline constexpr std::size_t PREFIX_LENGTHS_AT = 2;
inline constexpr std::uint32_t SHORT_PREFIX_SIZE = PREFIX_LENGTHS_AT + 2 * 2;
inline constexpr std::uint32_t LONG_PREFIX_SIZE = PREFIX_LENGTHS_AT + 2 * 4;

struct PREFIX final {
    std::uint8_t SizeWidth = 1;
    std::uint8_t Options = 0;
    std::uint32_t HeaderLength = 0;
    std::uint32_t StoredHeaderLength = 0;

    // 6 or 10.
    std::uint32_t Size() const { return SizeWidth == 2 ? LONG_PREFIX_SIZE : SHORT_PREFIX_SIZE; }
    // Offset of the data area in the file.
    std::uint64_t DataStart() const { return std::uint64_t{Size()} + StoredHeaderLength; }
    bool operator==(const PREFIX&) const = default;
};

// Prefix size announced by a first byte: 6, 10, or 0 for a foreign file.
std::uint32_t PrefixSizeFor(std::uint8_t firstByte);
// The prefix for a header: size width 1 while both lengths fit 16 bits.
PREFIX MakePrefix(std::uint8_t options, std::uint32_t headerLength, std::uint32_t storedHeaderLength);
bool EncodePrefix(const PREFIX& prefix, CMemBuf& out);
// PKG_E_READ when fewer bytes than the prefix needs, PKG_E_BAD_FORMAT for a
// first byte other than 1 or 2, PKG_E_CORRUPT for a length above 10 MiB or an
// uncompressed header whose two lengths differ.
int ParsePrefix(const std::uint8_t* bytes, std::size_t size, PREFIX& prefix);

// ---- header ----------------------------------------------------------------

// Header = property text form as a wide string, then the index bytes.
bool ComposeHeader(const CPropRecord& properties, const std::uint8_t* index, std::size_t indexSize, CMemBuf& header);
// The bytes that start a package file: prefix and stored header (compressed at
// level 6 when options bit 0 is set). PKG_E_ZLIB when compression fails,
// PKG_E_MEMORY when the buffer cannot grow.
int StoreHeader(const CMemBuf& header, std::uint8_t options, CMemBuf& out, PREFIX& prefix);
// The length of the header ComposeHeader would make.
std::uint64_t ComposedHeaderLength(const CPropRecord& properties, std::size_t indexSize);
// ComposeHeader and then StoreHeader, the same bytes, but a compressed header
// is deflated from the record's text and the index as it is encoded, so the
// composed header (megabytes for many files) is never held whole.
int StoreComposedHeader(const CPropRecord& properties, const std::uint8_t* index, std::size_t indexSize,
                        std::uint8_t options, CMemBuf& out, PREFIX& prefix);
// Stored header bytes back to the header; a compressed one must inflate to
// exactly HeaderLength bytes (PKG_E_ZLIB otherwise).
int InflateHeader(const std::uint8_t* stored, std::size_t size, const PREFIX& prefix, CMemBuf& header);
// Pops the property text (PKG_E_CORRUPT when it cannot be popped); the read
// position is then at the chunk index.
int PopPropertyText(CMemBuf& header, std::u16string& text);
// Reads prefix and header of an open package from its start, with every
// length checked against the file's size, and hands over the property text
// as it stands. On success the header's read position is at the chunk index.
// Reads and checks the prefix at the start of the file, and that the file
// holds the whole stored header it announces.
int ReadPrefix(CSafeFile& file, PREFIX& prefix);
int ReadHeaderText(CSafeFile& file, PREFIX& prefix, CMemBuf& header, std::u16string& propertyText);
// The same with the property text parsed.
int ReadHeader(CSafeFile& file, PREFIX& prefix, CMemBuf& header, CPropRecord& properties);

// ---- chunk index -----------------------------------------------------------

struct CHUNK final {
    std::uint32_t Offset = 0;     // from the start of the data area
    std::uint16_t PackedSize = 0; // bytes stored
    std::uint16_t OrigSize = 0;   // bytes before compression (at most 64000)
    std::uint16_t Flags = 0;      // 0 for a continuation chunk
    bool operator==(const CHUNK&) const = default;
};

struct INDEXENTRY final {
    CHUNK Chunk;
    std::u16string Name;
};

bool IsContinuation(std::u16string_view name);
// Name of an entry's first chunk: DestDir + FileName, or NO_DEST + FileName
// when DestDir is empty.
std::u16string FirstChunkName(std::u16string_view destDir, std::u16string_view fileName);
std::u16string ScriptChunkName(std::u16string_view scriptFileName);
// Chunks a source of `size` bytes is counted for by "numpacks": size / 64000 + 1.
std::uint64_t PiecesFor(std::uint64_t size);

// Appends one index entry (Flags only when the name is not exactly NO_DEST).
bool PushIndexEntry(CMemBuf& index, const CHUNK& chunk, std::u16string_view name);
// Pops one entry; the name is cut to 259 characters. False, with the read
// position unchanged, when the entry is incomplete.
bool PopIndexEntry(CMemBuf& header, INDEXENTRY& entry);
// Reads the index that follows the property text: at most "numpacks" entries,
// stopping early at the first one that cannot be popped. PKG_E_NO_NUMPACKS
// when "numpacks" is absent.
int ReadIndex(CMemBuf& header, const CPropRecord& properties, std::vector<INDEXENTRY>& entries);
// True when the stored chunk lies inside a data area of that many bytes.
bool ChunkInDataArea(const CHUNK& chunk, std::uint64_t dataAreaSize);

// ---- chunk data ------------------------------------------------------------

void Scramble(std::uint8_t* bytes, std::size_t size, std::uint8_t key);
// One piece (at most 64000 bytes) to its stored form: compressed by the
// encoder into at most 65535 bytes when options bit 0 is set, then scrambled
// when bit 1 is set. `stored` is reused by the caller between pieces; the
// encoder may be null when options bit 0 is clear.
// PKG_E_ZLIB when the piece is too large or cannot be encoded.
int EncodeChunk(IChunkEncoder* encoder, const std::uint8_t* piece, std::size_t size, std::uint8_t options,
                std::uint8_t key, std::vector<std::uint8_t>& stored);
// The same with zlib's compress2 at level 9 (the "zlib9" encoder), the
// encoder of the package format's first version. Pure and thread-safe.
int EncodeChunk(const std::uint8_t* piece, std::size_t size, std::uint8_t options, std::uint8_t key,
                std::vector<std::uint8_t>& stored);
// The inverse: unscramble, then inflate into at most 64000 bytes. When
// expectedSize >= 0 the result must have exactly that size. PKG_E_ZLIB
// otherwise.
int DecodeChunk(const std::uint8_t* stored, std::size_t size, std::uint8_t options, std::uint8_t key,
                std::vector<std::uint8_t>& piece, int expectedSize = -1);

} // namespace pcg
} // namespace packager
