// Cost of one chunk: a piece of at most 64000 bytes compressed by each chunk
// encoder ("default": libdeflate level 6, "smallest": libdeflate level 12,
// "zlib9": zlib level 9) and scrambled, and the way back. A build's time is
// roughly the number of pieces times the encode figure, so this is the floor
// any build pipeline works on.

#include "packager/format/ChunkEncoder.h"
#include "packager/format/PackageFormat.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace {

namespace pcg = packager::pcg;

// Encoding and decoding must be given the same options and key, so both benchmarks use this one
// constant.
constexpr std::uint8_t kBothOptions = pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE;

enum class Content { Text, Binary, Random, Zeros };

// Deterministic content of the kinds a package holds: source text, program
// code (few distinct byte values), already compressed data, and empty space.
std::vector<std::uint8_t> MakePiece(Content content, std::size_t size)
{
    // The fixed seed gives the same piece in each run, so times and stored sizes can be compared
    // between runs and between encoders.
    std::mt19937 random(20240615u);
    std::vector<std::uint8_t> piece;
    piece.reserve(size);
    switch (content) {
    case Content::Text: {
        static constexpr std::string_view kWords[] = {
            "static ", "const ", "return ", "template",   "<typename T>", "std::",  "size_t ", "value",    "if (",
            ") {\n",   "}\n",    "    ",    "namespace ", "struct ",      "int ",   "char* ",  "nullptr",  " = ",
            ";\n",     "// ",    "the ",    "of ",        "buffer",       "length", "_M_impl", "noexcept", "operator",
        };
        std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
        while (piece.size() < size) {
            for (char c : kWords[pick(random)]) {
                // Cuts the last word short so that the piece has exactly the size asked for; the
                // outer loop then ends too.
                if (piece.size() == size)
                    break;
                piece.push_back(static_cast<std::uint8_t>(c));
            }
        }
        break;
    }
    case Content::Binary: {
        std::uniform_int_distribution<int> small(0, 15);
        std::uniform_int_distribution<int> any(0, 255);
        // The first draw picks the kind: 12 of 16 outcomes give a value from 0 to 15, the other 4
        // give any byte. Values below 16 thus make up about 77 percent (12/16 + 4/16 * 16/256).
        while (piece.size() < size)
            piece.push_back(static_cast<std::uint8_t>(small(random) < 12 ? small(random) : any(random)));
        break;
    }
    case Content::Random: {
        std::uniform_int_distribution<int> any(0, 255);
        while (piece.size() < size)
            piece.push_back(static_cast<std::uint8_t>(any(random)));
        break;
    }
    case Content::Zeros: piece.assign(size, 0); break;
    }
    return piece;
}

// Making the piece and the encoder happens before the loop and is not timed. The output vector
// also lives outside it, so its memory can be reused from one iteration to the next.
void EncodePiece(benchmark::State& state, Content content, packager::ChunkCompressor compressor)
{
    const std::vector<std::uint8_t> piece = MakePiece(content, pcg::PIECE_SIZE);
    const auto encoder = packager::MakeChunkEncoder(compressor);
    std::vector<std::uint8_t> stored;
    for (auto _ : state) {
        if (pcg::EncodeChunk(encoder.get(), piece.data(), piece.size(), kBothOptions, pcg::DEFAULT_SCRAMBLE_KEY,
                             stored) != packager::PKG_OK) {
            // After SkipWithError the function must leave the loop at once, as the library
            // requires; the run is then reported as an error and not as a time.
            state.SkipWithError("EncodeChunk failed");
            return;
        }
        // Keeps the compiler from dropping work whose result nobody reads.
        benchmark::DoNotOptimize(stored.data());
    }
    // Counts input bytes, not stored ones, so the rate stays comparable however well the content
    // compresses: 1000 iterations over a 64000-byte piece count as 64,000,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pcg::PIECE_SIZE);
    // The size left by the last iteration, shown as it is and not as a rate, so speed can be
    // weighed against compression.
    state.counters["stored_bytes"] = static_cast<double>(stored.size());
}

// Encodes the piece once, untimed, through the overload that takes no encoder, and times only the
// way back. Success is judged by the return code; the decoded bytes are not compared with the
// piece.
void DecodePiece(benchmark::State& state, Content content)
{
    const std::vector<std::uint8_t> piece = MakePiece(content, pcg::PIECE_SIZE);
    std::vector<std::uint8_t> stored;
    if (pcg::EncodeChunk(piece.data(), piece.size(), kBothOptions, pcg::DEFAULT_SCRAMBLE_KEY, stored) !=
        packager::PKG_OK) {
        state.SkipWithError("EncodeChunk failed");
        return;
    }
    std::vector<std::uint8_t> back;
    for (auto _ : state) {
        // The last argument is the length of the original piece, which is what this chunk decodes
        // to.
        if (pcg::DecodeChunk(stored.data(), stored.size(), kBothOptions, pcg::DEFAULT_SCRAMBLE_KEY, back,
                             static_cast<int>(piece.size())) != packager::PKG_OK) {
            state.SkipWithError("DecodeChunk failed");
            return;
        }
        benchmark::DoNotOptimize(back.data());
    }
    // Counts decoded bytes, so the figure can be set beside that of EncodePiece.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pcg::PIECE_SIZE);
}

void Scramble(benchmark::State& state)
{
    // Sized as the largest stored chunk rather than as a piece, since scrambling works on stored
    // bytes.
    std::vector<std::uint8_t> bytes = MakePiece(Content::Random, pcg::MAX_STORED_CHUNK);
    for (auto _ : state) {
        // Works in place, so each iteration scrambles what the one before left. The qualifier is
        // needed: plain Scramble would name this benchmark function.
        pcg::Scramble(bytes.data(), bytes.size(), pcg::DEFAULT_SCRAMBLE_KEY);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pcg::MAX_STORED_CHUNK);
}

} // namespace

using packager::ChunkCompressor;
// The second argument becomes part of the reported name, as in EncodePiece/text_default, so a
// filter can select one content or one encoder. Each content is paired with all three encoders.
BENCHMARK_CAPTURE(EncodePiece, text_default, Content::Text, ChunkCompressor::CHUNK_DEFAULT);
BENCHMARK_CAPTURE(EncodePiece, text_smallest, Content::Text, ChunkCompressor::CHUNK_SMALLEST);
BENCHMARK_CAPTURE(EncodePiece, text_zlib9, Content::Text, ChunkCompressor::CHUNK_ZLIB9);
BENCHMARK_CAPTURE(EncodePiece, binary_default, Content::Binary, ChunkCompressor::CHUNK_DEFAULT);
BENCHMARK_CAPTURE(EncodePiece, binary_smallest, Content::Binary, ChunkCompressor::CHUNK_SMALLEST);
BENCHMARK_CAPTURE(EncodePiece, binary_zlib9, Content::Binary, ChunkCompressor::CHUNK_ZLIB9);
BENCHMARK_CAPTURE(EncodePiece, random_default, Content::Random, ChunkCompressor::CHUNK_DEFAULT);
BENCHMARK_CAPTURE(EncodePiece, random_smallest, Content::Random, ChunkCompressor::CHUNK_SMALLEST);
BENCHMARK_CAPTURE(EncodePiece, random_zlib9, Content::Random, ChunkCompressor::CHUNK_ZLIB9);
BENCHMARK_CAPTURE(EncodePiece, zeros_default, Content::Zeros, ChunkCompressor::CHUNK_DEFAULT);
BENCHMARK_CAPTURE(EncodePiece, zeros_smallest, Content::Zeros, ChunkCompressor::CHUNK_SMALLEST);
BENCHMARK_CAPTURE(EncodePiece, zeros_zlib9, Content::Zeros, ChunkCompressor::CHUNK_ZLIB9);
// Decoding is measured at two ends: text, which compresses well, and random bytes, which hardly
// compress at all.
BENCHMARK_CAPTURE(DecodePiece, text, Content::Text);
BENCHMARK_CAPTURE(DecodePiece, random, Content::Random);
BENCHMARK(Scramble);
