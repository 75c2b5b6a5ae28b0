#pragma once
// Text conversions at the borders of the program: the model and the package
// hold UTF-16; the file system and Qt speak UTF-8; device scripts, the log and
// new project files use the ANSI code page chosen by the "CodePage" setting.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::string ToUtf8(std::u16string_view text);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string FromUtf8(std::string_view text);

// Names the system gives (file names, command-line arguments) are bytes.
// Read as UTF-8, each byte that is not part of a valid sequence becomes one
// of U+DC80-U+DCFF, and ToHostBytes turns those back into their bytes, so
// that any name survives the trip through UTF-16 unchanged. Shown with
// ToUtf8, such a byte is a replacement character.
std::u16string FromHostBytes(std::string_view bytes);
std::string ToHostBytes(std::u16string_view text);

// The process-wide ANSI code page (default 1252). Set once at start-up from the
// settings; later reads are lock-free. A code page that is not ASCII-compatible
// is refused (false) and the one in use stays.
bool SetAnsiCodePage(unsigned codePage);
// True when the converter knows the code page and it writes and reads every
// ASCII character as that same single byte. Text is handed to the device with
// its ASCII untouched, so only such a code page gives bytes the device reads
// as they were meant.
bool IsAsciiCompatibleCodePage(unsigned codePage);
unsigned AnsiCodePage();

// Plain ASCII: the same characters in every code page the program accepts.
bool IsAscii(std::u16string_view text);
bool IsAscii(std::string_view text);

// The UTF-16LE bytes of the text, whatever the machine's own byte order.
std::string EncodeUtf16Le(std::u16string_view text);

// Converts to the ANSI code page. A character the code page cannot hold becomes
// '?'; `lossy` (when given) tells whether that happened.
std::string ToAnsi(std::u16string_view text, bool* lossy = nullptr);
std::u16string FromAnsi(std::string_view text);
// True when every character of `text` survives a round trip through the code page.
bool FitsAnsi(std::u16string_view text);

// ASCII-and-Latin case folding as the Windows comparison functions do it for
// the names this program compares (file names, keys, paths).
char16_t FoldCase(char16_t c);
std::u16string ToLower(std::u16string_view text);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool StartsWith(std::u16string_view text, std::u16string_view prefix);

// The blanks of the C library's isspace: space, tab, line feed, vertical
// tab, form feed and carriage return.
bool IsBlank(char16_t c);
std::u16string_view TrimBlanks(std::u16string_view text);

// Decimal text as the C library's conversion reads it: leading blanks, an
// optional sign, digits up to the first non-digit; no digits give 0. The
// library is that of the original platform, with a 32-bit long: values out of
// its range saturate to 2147483647 or -2147483648.
std::int32_t ParseDecimal(std::u16string_view text);
// The same value stored into an unsigned 32-bit field: negative values in two's
// complement, so whatever is written signed reads back unchanged; unsigned
// writes of 2^31 and more read back as 2147483647, as on the original platform.
std::uint32_t ParseDecimal32(std::u16string_view text);
// A size or count in an unsigned 32-bit field: read in full up to 4294967295
// (more saturates there), negative values in two's complement as above.
std::uint32_t ParseUnsigned32(std::u16string_view text);

std::u16string ToU16(std::int64_t value);
std::u16string ToU16Unsigned(std::uint64_t value);

// printf-style formatting into a std::string of any length.
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Keeps at most `room` UTF-16 units, never splitting a surrogate pair (a
// field of capacity N holds N-1). The one cutter of texts into fields.
std::u16string_view CutText(std::u16string_view text, std::size_t room) noexcept;
std::u16string Truncate(std::u16string_view text, std::size_t maxChars);

// Replaces every occurrence of `from` (exact case), left to right; inserted
// text is not searched again.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to);

// Builds a UTF-16 text from an ASCII literal: u16("abc").
inline std::u16string u16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace platform
