#include "app/editing/ScriptText.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"

#include <fstream>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr char kMarker[] = {'\xFF', '\xFE'};
constexpr std::u16string_view kLineBreak = u"\r\n";
constexpr std::u16string_view kEditorParagraph = u"\u2029";

bool HasUtf16Marker(std::string_view bytes)
{
    return bytes.size() >= 2 && bytes[0] == kMarker[0] && bytes[1] == kMarker[1];
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Steps over a valid pair as one unit, so any surrogate met on its own is broken: D83D DE00
// passes, while DE00 D83D fails at its first unit.
bool HasBrokenSurrogate(std::u16string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
            return true;
    }
    return false;
}

ScriptContent DecodeUtf16(std::string_view bytes)
{
    ScriptContent content{ScriptReadStatus::Read, ScriptEncoding::Utf16, {}};
    // Needs the two marker bytes to be there; ReadScriptFile has checked for them.
    bytes.remove_prefix(2);
    std::u16string raw;
    raw.reserve(bytes.size() / 2);
    // Low byte first. The casts to unsigned char keep a byte such as E9 from being sign-extended
    // into the high half. An odd last byte is left out here and reported as InvalidText below.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        raw += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (raw.find(u'\0') != std::u16string::npos) {
        content.status = ScriptReadStatus::NotText;
        return content;
    }
    if (bytes.size() % 2 != 0 || HasBrokenSurrogate(raw))
        content.status = ScriptReadStatus::InvalidText;
    content.text = JoinScriptLines(raw);
    // Asked of the raw text, because joining has already removed the final line break.
    content.finalLineBreak = EndsWithLineBreak(raw);
    return content;
}

ScriptContent DecodeAnsi(std::string_view bytes)
{
    ScriptContent content{ScriptReadStatus::Read, ScriptEncoding::Ansi, {}};
    if (bytes.find('\0') != std::string_view::npos) {
        content.status = ScriptReadStatus::NotText;
        return content;
    }
    const std::u16string raw = platform::FromAnsi(bytes);
    // A byte the code page does not define would not come back on a save.
    bool lossy = false;
    if (platform::ToAnsi(raw, &lossy) != bytes || lossy)
        content.status = ScriptReadStatus::InvalidText;
    content.text = JoinScriptLines(raw);
    content.finalLineBreak = EndsWithLineBreak(raw);
    return content;
}

// A missing file, or one shorter than two bytes, counts as having no marker.
bool StartsWithUtf16Marker(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    return in.read(head, 2) && HasUtf16Marker(std::string_view(head, 2));
}

std::string EncodeUtf16(std::u16string_view text)
{
    std::string bytes(kMarker, sizeof kMarker);
    bytes.reserve(2 + text.size() * 2);
    for (char16_t c : text) {
        // Low byte first, to match the marker: U+20AC becomes AC 20.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::string EncodeAnsi(std::u16string_view text)
{
    bool lossy = false;
    std::string bytes = platform::ToAnsi(text, &lossy);
    if (!lossy)
        return bytes;
    // Again one character at a time, so that only the characters the code
    // page lacks become '#', and a '?' of the text stays a '?'.
    bytes.clear();
    // A surrogate pair is converted as one character, so losing it writes one '#' and not two.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t units =
            (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ? 2 : 1;
        bool lost = false;
        const std::string one = platform::ToAnsi(text.substr(i, units), &lost);
        bytes += lost ? std::string("#") : one;
        i += units;
    }
    return bytes;
}

} // namespace

// Only line feeds split, so a lone CR inside a line stays in it. "a\nb\r\n" becomes "a\r\nb".
std::u16string JoinScriptLines(std::u16string_view raw)
{
    std::u16string text;
    text.reserve(raw.size() + raw.size() / 16);
    bool first = true;
    while (!raw.empty()) {
        const std::size_t feed = raw.find(u'\n');
        std::u16string_view line = raw.substr(0, feed);
        // Without the npos case, npos + 1 would wrap to 0, nothing would be removed and the loop
        // would not end.
        raw.remove_prefix(feed == std::u16string_view::npos ? raw.size() : feed + 1);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        // The break goes before every line but the first, which is why none follows the last.
        if (!first)
            text += kLineBreak;
        text += line;
        first = false;
    }
    return text;
}

std::u16string EditorTextOf(std::u16string_view fileText)
{
    return platform::ReplaceAll(fileText, kLineBreak, u"\n");
}

std::u16string FileTextOf(std::u16string_view editorRawText, bool finalLineBreak)
{
    std::u16string text = platform::ReplaceAll(editorRawText, kEditorParagraph, kLineBreak);
    if (finalLineBreak)
        text += kLineBreak;
    return text;
}

bool EndsWithLineBreak(std::u16string_view raw)
{
    return !raw.empty() && (raw.back() == u'\n' || raw.back() == u'\r');
}

ScriptContent ReadScriptFile(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found)
        return {ScriptReadStatus::Missing, ScriptEncoding::Ansi, {}};
    if (ec || status.type() == fs::file_type::directory)
        return {ScriptReadStatus::Unreadable, ScriptEncoding::Ansi, {}};
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return {ScriptReadStatus::Unreadable, ScriptEncoding::Ansi, {}};
    if (size > kMaxScriptFileBytes)
        return {ScriptReadStatus::TooLarge, ScriptEncoding::Ansi, {}};

    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return {ScriptReadStatus::Unreadable, ScriptEncoding::Ansi, {}};
    return HasUtf16Marker(bytes) ? DecodeUtf16(bytes) : DecodeAnsi(bytes);
}

std::string EncodeScript(std::u16string_view text, ScriptEncoding encoding)
{
    return encoding == ScriptEncoding::Utf16 ? EncodeUtf16(text) : EncodeAnsi(text);
}

bool WriteScriptFile(const fs::path& path, std::u16string_view text, bool utf16Allowed)
{
    // Must be read before the write replaces the file and its marker. A new file, or one without
    // the marker, is written as ANSI even if characters turn into '#'.
    const bool keepUtf16 = StartsWithUtf16Marker(path) && (utf16Allowed || !platform::FitsAnsi(text));
    return platform::WriteFileAtomically(path,
                                         EncodeScript(text, keepUtf16 ? ScriptEncoding::Utf16 : ScriptEncoding::Ansi));
}

} // namespace app
