#pragma once
// A deflate encoder for small pieces: a project of many small files gives a
// chunk of a few hundred or thousand bytes per file. A general encoder pays a
// fixed price per stream, mostly filling hash tables sized for a 32 KiB
// window, which for such a piece costs about as much as compressing it. This
// one keeps its tables from one piece to the next and tells entries of
// earlier pieces by their position, so it clears nothing.
//
// It parses like a lazy encoder (hash chains, a look one position ahead
// before taking a match) and writes one block: the smallest of a dynamic
// Huffman block, a fixed Huffman block and a stored block. A piece of few
// distinct byte values (text) takes no match shorter than five bytes: its
// literals cost few bits each, and shorter matches would cost more than they
// save. The stream is a zlib stream (RFC 1950) of its own, which any inflate
// reads.
//
// The bytes depend on the piece alone, not on what the encoder saw before.
// One encoder serves one thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace packager {

class CSmallDeflate final {
public:
    // The largest piece it takes: every match distance then fits the window.
    static constexpr std::size_t kMaxPiece = 16 * 1024;

    // `firstPosition` only for tests, which start near the end of the
    // positions to see the tables start afresh.
    explicit CSmallDeflate(std::uint32_t firstPosition = 1);

    // The zlib stream of the `size` bytes at `piece` into `out`, never longer
    // than the piece in one stored block (size + 11 bytes). False, with `out`
    // empty, for a piece above kMaxPiece.
    bool Compress(const std::uint8_t* piece, std::size_t size, std::vector<std::uint8_t>& out);

private:
    static constexpr unsigned kChainHashBits = 13;
    static constexpr unsigned kHash3Bits = 11;

    struct MATCH {
        unsigned length = 0;
        unsigned distance = 0;
    };

    void StartPiece();
    static bool FewDistinctBytes(const std::uint8_t* piece, std::size_t size);
    // The matcher for pieces whose shortest match is kMin bytes long.
    template <unsigned kMin>
    static std::uint32_t ChainHash(const std::uint8_t* at);
    template <unsigned kMin>
    void Insert(const std::uint8_t* piece, std::size_t size, std::size_t at);
    template <unsigned kMin>
    MATCH LongestMatch(const std::uint8_t* piece, std::size_t size, std::size_t at, unsigned longerThan,
                       unsigned depth);
    template <unsigned kMin>
    void Parse(const std::uint8_t* piece, std::size_t size);
    void AddLiteral(std::uint8_t byte);
    void AddMatch(MATCH match);

    // Positions count on from piece to piece; an entry below m_base belongs
    // to an earlier piece and so is empty. 0 is never a position of a piece.
    std::uint32_t m_base;
    std::vector<std::uint32_t> m_chainHeads;
    std::vector<std::uint32_t> m_hash3;    // the last position of three bytes, for matches of three
    std::vector<std::uint32_t> m_previous; // by position in the piece: the last earlier one of the same hash

    // The piece as literals and matches, and how often each symbol occurs.
    std::vector<std::uint32_t> m_sequence;
    std::size_t m_items = 0;
    std::vector<std::uint32_t> m_litlenCounts;
    std::vector<std::uint32_t> m_distanceCounts;
};

} // namespace packager
