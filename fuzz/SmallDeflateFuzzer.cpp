// Feeds arbitrary pieces to the small-piece deflate encoder.
//
// Oracle: zlib inflates every stream back to the piece; the stream is never
// longer than the piece stored; an encoder that has seen other pieces before
// writes the same bytes as a new one.

#include "FuzzCheck.h"
#include "packager/format/SmallDeflate.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace packager;

namespace {

void Check(bool condition, const char* what)
{
    FuzzCheck(condition, "small deflate", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > CSmallDeflate::kMaxPiece)
        return 0;
    static CSmallDeflate used; // keeps its tables from input to input
    CSmallDeflate fresh;
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> again;
    Check(used.Compress(data, size, stream), "a piece within the limit is refused");
    Check(fresh.Compress(data, size, again), "a piece within the limit is refused by a new encoder");
    Check(stream == again, "the bytes depend on the pieces before");
    Check(stream.size() <= size + 11, "the stream is longer than the piece stored");
    std::vector<std::uint8_t> back(size + 1);
    uLongf length = static_cast<uLongf>(back.size());
    Check(uncompress(back.data(), &length, stream.data(), static_cast<uLong>(stream.size())) == Z_OK,
          "zlib cannot inflate the stream");
    Check(length == size && (size == 0 || std::memcmp(back.data(), data, size) == 0),
          "the stream inflates to other bytes");
    return 0;
}
