/*
 * Converts text between UTF-16, UTF-8, raw host bytes and a selectable ANSI code page, and offers
 * case folding, trimming, number parsing and formatting on top. UTF-8 is decoded one sequence at a
 * time by a shared step, and its callers decide what a broken sequence becomes. ANSI conversion
 * goes through iconv with descriptors kept per thread, which follow one process-wide code page.
 * SetAnsiCodePage accepts only pages that keep ASCII unchanged, because the conversions copy ASCII
 * without asking iconv.
 */
#include "Text.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Takes a code point that is not a surrogate; ToUtf8 replaces lone ones before calling. U+20AC,
// for example, takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // The offset leaves 20 bits, ten for each half: U+1F600 becomes 0xF600, whose halves 0x3D
        // and 0x200 give D83D DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Relaxed access is enough, since the number stands alone and no other data is published with it.
std::atomic<unsigned> g_codePage{1252};

std::string IconvName(unsigned codePage)
{
    if (codePage == 65001)
        return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// An iconv descriptor per thread and direction, opened again when the code
// page changes.
class IconvHandle final {
public:
    IconvHandle(bool toAnsi) : m_toAnsi(toAnsi) {}
    ~IconvHandle() { Close(); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    iconv_t Get()
    {
        const unsigned cp = g_codePage.load(std::memory_order_relaxed);
        // The page is compared on each call, so a change made by another thread is picked up at
        // this thread's next conversion.
        if (m_handle == Invalid() || cp != m_codePage) {
            Close();
            const std::string ansi = IconvName(cp);
            m_handle = m_toAnsi ? iconv_open(ansi.c_str(), "UTF-16LE") : iconv_open("UTF-16LE", ansi.c_str());
            if (m_handle == Invalid()) // unknown code page: fall back to 1252
                m_handle = m_toAnsi ? iconv_open("CP1252", "UTF-16LE") : iconv_open("UTF-16LE", "CP1252");
            // Records the page asked for even when the fallback was opened, so an unknown page is
            // not tried again on each call.
            m_codePage = cp;
        }
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr); // reset shift state
        return m_handle;
    }

private:
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
    void Close()
    {
        if (m_handle != Invalid())
            iconv_close(m_handle);
        m_handle = Invalid();
    }
    bool m_toAnsi;
    iconv_t m_handle = Invalid();
    unsigned m_codePage = 0;
};

// Needs at least one remaining unit. A lone surrogate counts as one unit, so the caller always
// moves forward.
std::size_t Utf16UnitLength(const char16_t* p, std::size_t remaining)
{
    if (remaining >= 2 && p[0] >= 0xD800 && p[0] < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000)
        return 2;
    return 1;
}

} // namespace

// Eight bytes at a time, in blocks without a branch inside: a project file
// of many entries is looked at whole more than once. `kHigh` has the bits of
// each unit at 0x80 and above: in a word read in the machine's own order,
// every unit keeps its own bits, whatever that order is.
template <typename Char>
bool AllBelow0x80(std::basic_string_view<Char> text)
{
    constexpr std::uint64_t kHigh = sizeof(Char) == 1 ? 0x8080808080808080u : 0xFF80FF80FF80FF80u;
    constexpr std::size_t kBlock = 4096;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size() * sizeof(Char);
    std::size_t at = 0;
    while (at + sizeof(std::uint64_t) <= size) {
        // The end is rounded down to whole words, so no read passes the text. With 4100 bytes, one
        // block covers 4096 and the last 4 are left to the loop below.
        const std::size_t end = std::min(size - size % sizeof(std::uint64_t), at + kBlock);
        std::uint64_t any = 0;
        for (; at < end; at += sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            // Copying the bytes avoids any demand on the alignment of the text.
            std::memcpy(&word, bytes + at, sizeof word);
            any |= word;
        }
        // Tested once per block: a text with a high unit near its start is given up after at most
        // 4096 bytes.
        if ((any & kHigh) != 0)
            return false;
    }
    // Fewer than eight bytes are left here. The position is a multiple of eight, so dividing by
    // the unit size lands exactly on a unit.
    for (std::size_t i = at / sizeof(Char); i < text.size(); ++i)
        if (static_cast<std::make_unsigned_t<Char>>(text[i]) >= 0x80)
            return false;
    return true;
}

bool IsAscii(std::u16string_view text)
{
    return AllBelow0x80<char16_t>(text);
}

bool IsAscii(std::string_view text)
{
    return AllBelow0x80<char>(text);
}

std::string EncodeUtf16Le(std::u16string_view text)
{
    std::string out(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Shifts rather than a memory copy fix the byte order whatever the machine: 0x20AC is
        // written as AC 20.
        out[2 * i] = static_cast<char>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return out;
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A run of ASCII, the common case, goes over as it is.
        std::size_t ascii = i;
        while (ascii < text.size() && text[ascii] < 0x80)
            ++ascii;
        if (ascii > i) {
            const std::size_t at = out.size();
            out.resize(at + (ascii - i));
            for (std::size_t k = i; k < ascii; ++k)
                out[at + (k - i)] = static_cast<char>(text[k]);
            // One short of the run's end, because the loop's own increment adds the last step.
            i = ascii - 1;
            continue;
        }
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Undoes the split into halves: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra increment skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

namespace {

// The length is at least 1 in both cases, so a caller that advances by it cannot stall. The code
// point is 0 and without meaning when the sequence is broken.
struct Utf8Step {
    std::size_t length; // valid: the sequence's bytes; broken: the bytes it spoils
    char32_t cp;
    bool valid;
};

// The UTF-8 sequence at the start of `bytes` (not empty). A broken one spoils
// its lead byte and the continuation bytes read before the fault.
Utf8Step DecodeUtf8Step(std::string_view bytes)
{
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80)
        return {1, b0, true};
    // The lead byte tells how many continuation bytes follow and supplies the top bits of the code
    // point. A stray continuation byte or a lead of 0xF8 and above matches none of the patterns
    // and spoils itself alone.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        return {1, 0, false};
    }
    for (std::size_t j = 1; j <= extra; ++j) {
        // The byte at fault is not counted, as it may start a character of its own: E2 82 41 is
        // broken with length 2, and 41 is then read as "A". Text that ends too early is handled
        // the same way.
        if (j >= bytes.size() || (static_cast<unsigned char>(bytes[j]) & 0xC0) != 0x80)
            return {j, 0, false};
        cp = (cp << 6) | (static_cast<unsigned char>(bytes[j]) & 0x3F);
    }
    // Smallest code point that needs each number of continuation bytes. C0 80 decodes to 0, below
    // 0x80, and is refused as an overlong form; encoded surrogates and values beyond 0x10FFFF are
    // refused too.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        return {extra + 1, 0, false};
    return {extra + 1, cp, true};
}

} // namespace

// Loses broken input, with one replacement character for each spoiled sequence however many bytes
// it had. FromHostBytes is the variant that keeps the bytes.
std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out += static_cast<char16_t>(b0);
            ++i;
            continue;
        }
        const Utf8Step step = DecodeUtf8Step(text.substr(i));
        if (step.valid)
            AppendUtf16(out, step.cp);
        else
            out += static_cast<char16_t>(kReplacement);
        i += step.length;
    }
    return out;
}

namespace {

constexpr char16_t kEscapedByteBase = 0xDC00; // + the byte, 0x80-0xFF

} // namespace

// Broken bytes become lone low surrogates, 0xFF for example 0xDCFF. The decoder refuses encoded
// surrogates, so valid input cannot produce the same lone unit. A broken byte is at least 0x80,
// because smaller ones decode by themselves.
std::u16string FromHostBytes(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Step step = DecodeUtf8Step(bytes);
        if (!step.valid) {
            // One byte at a time, so that each comes back as it was.
            out += static_cast<char16_t>(kEscapedByteBase + static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
            continue;
        }
        AppendUtf16(out, step.cp);
        bytes.remove_prefix(step.length);
    }
    return out;
}

// Inverse of FromHostBytes. Lone surrogates outside the escaped range stand for no byte, and
// ToUtf8 turns them into the replacement character.
std::string ToHostBytes(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0; // the run not yet converted, free of escaped bytes
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A low half after a high one belongs to a character beyond 0xFFFF, even when its value
        // lies in the escaped range; cutting there would break the pair.
        const bool paired = i > 0 && text[i - 1] >= 0xD800 && text[i - 1] < 0xDC00;
        if (c >= kEscapedByteBase + 0x80 && c <= kEscapedByteBase + 0xFF && !paired) {
            out += ToUtf8(text.substr(start, i - start));
            out += static_cast<char>(c - kEscapedByteBase);
            start = i + 1;
        }
    }
    out += ToUtf8(text.substr(start));
    return out;
}

// Tries each character from 1 to 0x7F in both directions and demands the same single byte and the
// same single unit. ToAnsi and FromAnsi depend on this, as they copy pure ASCII text without a
// conversion.
bool IsAsciiCompatibleCodePage(unsigned codePage)
{
    const std::string name = IconvName(codePage);
    const iconv_t toAnsi = iconv_open(name.c_str(), "UTF-16LE");
    if (toAnsi == reinterpret_cast<iconv_t>(-1))
        return false;
    const iconv_t fromAnsi = iconv_open("UTF-16LE", name.c_str());
    if (fromAnsi == reinterpret_cast<iconv_t>(-1)) {
        iconv_close(toAnsi);
        return false;
    }
    bool compatible = true;
    for (unsigned c = 1; c < 0x80 && compatible; ++c) {
        const char16_t unit = static_cast<char16_t>(c);
        char bytes[8];
        char* in = const_cast<char*>(reinterpret_cast<const char*>(&unit));
        std::size_t inLeft = sizeof unit;
        char* out = bytes;
        std::size_t outLeft = sizeof bytes;
        // Clears what the previous character may have left in the descriptor, so that each one is
        // tested from the initial state.
        iconv(toAnsi, nullptr, nullptr, nullptr, nullptr);
        compatible = iconv(toAnsi, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) && out - bytes == 1 &&
                     static_cast<unsigned char>(bytes[0]) == c;

        char byte = static_cast<char>(c);
        char16_t back[4] = {};
        in = &byte;
        inLeft = 1;
        out = reinterpret_cast<char*>(back);
        outLeft = sizeof back;
        iconv(fromAnsi, nullptr, nullptr, nullptr, nullptr);
        compatible = compatible && iconv(fromAnsi, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
                     out - reinterpret_cast<char*>(back) == 2 && back[0] == unit;
    }
    iconv_close(toAnsi);
    iconv_close(fromAnsi);
    return compatible;
}

// Zero selects 1252. A refused page leaves the current one in force.
bool SetAnsiCodePage(unsigned codePage)
{
    if (codePage == 0)
        codePage = 1252;
    if (!IsAsciiCompatibleCodePage(codePage))
        return false;
    g_codePage.store(codePage, std::memory_order_relaxed);
    return true;
}

unsigned AnsiCodePage()
{
    return g_codePage.load(std::memory_order_relaxed);
}

std::string ToAnsi(std::u16string_view text, bool* lossy)
{
    // Cleared first, so the caller gets a definite answer on the early return as well.
    if (lossy)
        *lossy = false;
    if (IsAscii(text))
        return std::string(text.begin(), text.end());

    // A descriptor carries conversion state and must not be used by two threads at once, so each
    // thread has its own.
    thread_local IconvHandle handle(true);
    iconv_t cd = handle.Get();
    std::string out;
    out.reserve(text.size() + 16);
    const char16_t* p = text.data();
    std::size_t remaining = text.size();
    char buffer[256];
    while (remaining > 0) {
        // Convert one character at a time so that an unconvertible one can be
        // replaced without losing the rest.
        const std::size_t units = Utf16UnitLength(p, remaining);
        char16_t le[2];
        for (std::size_t k = 0; k < units; ++k)
            le[k] = p[k];
        char* in = reinterpret_cast<char*>(le);
        std::size_t inLeft = units * 2;
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (p[0] < 0x80) {
            out += static_cast<char>(p[0]);
        } else if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
            // Returns the descriptor to its initial state after the failure, so the next character
            // is not affected.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out += '?';
            if (lossy)
                *lossy = true;
        } else {
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        }
        p += units;
        remaining -= units;
    }
    return out;
}

std::u16string FromAnsi(std::string_view text)
{
    if (IsAscii(text))
        return std::u16string(text.begin(), text.end());

    thread_local IconvHandle handle(false);
    iconv_t cd = handle.Get();
    std::u16string out;
    out.reserve(text.size());
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::u16string chunk(1024, u'\0');
    // Converts in pieces of up to 1024 units. Each call moves the input pointer and the count of
    // bytes left, so the next round resumes where iconv stopped.
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(chunk.data());
        std::size_t outLeft = chunk.size() * 2;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Taken before the result is examined, because iconv has already written what came before
        // the point where it stopped.
        out.append(chunk.data(), (chunk.size() * 2 - outLeft) / 2);
        if (rc == static_cast<std::size_t>(-1)) {
            // The piece was merely full; the rest of the input goes into the next one.
            if (errno == E2BIG)
                continue;
            // A byte the code page does not define: keep its value, as the
            // system's conversion does for the undefined slots of 1252.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out += static_cast<char16_t>(static_cast<unsigned char>(*in));
            ++in;
            --inLeft;
        }
    }
    return out;
}

bool FitsAnsi(std::u16string_view text)
{
    bool lossy = false;
    const std::string ansi = ToAnsi(text, &lossy);
    // The lossy flag covers only characters iconv refused. Converting back also catches one that
    // was replaced by a similar character without an error.
    return !lossy && FromAnsi(ansi) == text;
}

// Maps one unit to one unit, so folded text keeps its length and positions. It covers ASCII and
// parts of Latin, Greek and Cyrillic, independent of the locale; other units come back unchanged.
char16_t FoldCase(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    // In these blocks the lower case lies 32 higher: 0xC4 gives 0xE4, 0x391 gives 0x3B1 and 0x410
    // gives 0x430. 0xD7 is the multiplication sign, not a letter.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 32);
    // These Cyrillic letters lie 80 below their lower case: 0x401 gives 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 80);
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs: upper case at the even code points, except
        // in the 0x139..0x148 and 0x179..0x17E runs where it is the odd ones.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // For example 0x100 gives 0x101 and 0x141 gives 0x142, while 0x101 and 0x142 stay as they
        // are.
        if (oddUpper ? (c % 2 == 1) : (c % 2 == 0))
            return static_cast<char16_t>(c + 1);
    }
    return c;
}

std::u16string ToLower(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = FoldCase(c);
    return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    // Folding does not change the length, so texts of different lengths cannot be equal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    // The cut stops at the end of the text, so a text shorter than the prefix compares unequal; an
    // empty prefix matches any text.
    return text.substr(0, prefix.size()) == prefix;
}

bool IsBlank(char16_t c)
{
    // The range runs from tab to carriage return and takes in line feed, vertical tab and form
    // feed. The no-break space is not a blank here.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The result points into the caller's text and is valid only as long as that is. Text made of
// blanks alone comes back empty.
std::u16string_view TrimBlanks(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {

// Sign and magnitude of decimal text as the C library scans it; the magnitude
// saturates well above 32 bits.
struct ScannedDecimal {
    bool negative = false;
    std::int64_t magnitude = 0;
};

ScannedDecimal ScanDecimal(std::u16string_view text)
{
    // 2^40 lies beyond both 32-bit ranges, so the callers still see the overflow, and ten times it
    // fits easily in 64 bits.
    constexpr std::int64_t kSaturation = std::int64_t{1} << 40;
    ScannedDecimal result;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        result.negative = text[i] == u'-';
        ++i;
    }
    // Stops at the first character that is not a digit: "12ab" gives 12, and text without digits
    // gives 0.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        result.magnitude = std::min(result.magnitude * 10 + (text[i] - u'0'), kSaturation);
    return result;
}

} // namespace

std::int32_t ParseDecimal(std::u16string_view text)
{
    const ScannedDecimal scanned = ScanDecimal(text);
    const std::int64_t value = scanned.negative ? -scanned.magnitude : scanned.magnitude;
    // Clamps rather than wraps: "3000000000" gives 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::uint32_t ParseDecimal32(std::u16string_view text)
{
    // Negative numbers wrap, so "-1" gives 0xFFFFFFFF, but positive ones stop at 0x7FFFFFFF.
    // ParseUnsigned32 is the one that reaches the upper half.
    return static_cast<std::uint32_t>(ParseDecimal(text));
}

std::uint32_t ParseUnsigned32(std::u16string_view text)
{
    const ScannedDecimal scanned = ScanDecimal(text);
    // Negative text keeps the signed reading and its wrap; only other text uses the full unsigned
    // range, where "3000000000" stays itself.
    if (scanned.negative)
        return ParseDecimal32(text);
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(scanned.magnitude, std::numeric_limits<std::uint32_t>::max()));
}

std::u16string ToU16(std::int64_t value)
{
    const std::string s = std::to_string(value);
    // Digits and the minus sign are ASCII, so each character widens directly to one unit.
    return std::u16string(s.begin(), s.end());
}

std::u16string ToU16Unsigned(std::uint64_t value)
{
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

std::string StringPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // The measuring pass uses up its argument list, so it works on a copy and leaves the original
    // for the real pass.
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (needed > 0) {
        // One more for the terminator that vsnprintf writes; the second resize takes it off again.
        // A format error or an empty result skips this and gives an empty string.
        text.resize(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(needed));
    }
    va_end(args);
    return text;
}

std::u16string_view CutText(std::u16string_view text, std::size_t room) noexcept
{
    if (text.size() <= room)
        return text;
    text = text.substr(0, room);
    // The cut may have parted a surrogate pair: D83D DE00 cut to one unit leaves D83D, which is
    // dropped, so the result can be shorter than the room.
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
        text.remove_suffix(1);
    return text;
}

std::u16string Truncate(std::u16string_view text, std::size_t maxChars)
{
    return std::u16string(CutText(text, maxChars));
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to)
{
    std::u16string result;
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::u16string_view::npos; found = text.find(from, start)) {
        result.append(text.substr(start, found - start));
        result.append(to);
        // Goes on behind the match in the source, so inserted text is not searched again: "a" to
        // "aa" turns "aba" into "aabaa". The searched text must not be empty, since its length is
        // what moves the position on.
        start = found + from.size();
    }
    result.append(text.substr(start));
    return result;
}

} // namespace platform
