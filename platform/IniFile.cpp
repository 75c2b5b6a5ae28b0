#include "IniFile.h"

#include "FileIo.h"
#include "FileSystem.h"
#include "Text.h"
#include "UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxCharacters = CIniFile::kMaxCharacters;
constexpr std::size_t kMaxLines = CIniFile::kMaxLines;
// The largest file a document of kMaxCharacters can be written as: UTF-8 (or
// a multi-byte code page) takes at most three bytes per UTF-16 unit.
constexpr std::uintmax_t kMaxFileSize = 3 * std::uintmax_t{kMaxCharacters} + 3;

constexpr std::string_view kUtf16Bom = "\xFF\xFE";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A line as the profile rules see it: a section header, a key with its raw
// value, or anything else (which holds nothing).
struct ParsedLine {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::u16string_view name;
    std::u16string_view value;
};

ParsedLine Parse(std::u16string_view line)
{
    const std::u16string_view trimmed = TrimBlanks(line);
    if (!trimmed.empty() && trimmed.front() == u'[') {
        const std::size_t close = trimmed.find(u']');
        if (close != std::u16string_view::npos)
            return {ParsedLine::Kind::Section, TrimBlanks(trimmed.substr(1, close - 1)), {}};
    }
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos)
        return {};
    return {ParsedLine::Kind::Key, TrimBlanks(line.substr(0, equals)), line.substr(equals + 1)};
}

bool IsSectionHeader(std::u16string_view line)
{
    return Parse(line).kind == ParsedLine::Kind::Section;
}

// The read rule: surrounding blanks go, then one matching pair of quotes.
std::u16string_view Unquote(std::u16string_view value)
{
    value = TrimBlanks(value);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// Keeps at most limit-1 characters without splitting a surrogate pair, so a
// cut value never carries half a character into later conversions.
std::u16string CutToLimit(std::u16string_view value, std::size_t limit)
{
    if (limit == 0)
        return {};
    if (value.size() > limit - 1) {
        value = value.substr(0, limit - 1);
        if (!value.empty() && value.back() >= 0xD800 && value.back() < 0xDC00)
            value.remove_suffix(1);
    }
    return std::u16string(value);
}

// Names and values live on one line each: line breaks would split them.
std::u16string WithoutLineBreaks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (c != u'\r' && c != u'\n')
            out += c;
    return out;
}

std::u16string DecodeUtf16Le(std::string_view bytes)
{
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

// Where the line that starts at `start` ends: its first CR or LF, or the end.
std::size_t LineEnd(std::u16string_view text, std::size_t start)
{
    std::size_t i = start;
    while (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
        ++i;
    return i;
}

// The same for bytes, found with memchr: a project file's lines are read
// three times over, and its breaks are almost always CR LF.
std::size_t LineEnd(std::string_view text, std::size_t start)
{
    const char* const begin = text.data() + start;
    const std::size_t rest = text.size() - start;
    const void* const lineFeed = std::memchr(begin, '\n', rest);
    const std::size_t searched = lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - begin) : rest;
    const void* const carriageReturn = std::memchr(begin, '\r', searched);
    if (carriageReturn != nullptr)
        return start + static_cast<std::size_t>(static_cast<const char*>(carriageReturn) - begin);
    return start + searched;
}

// Calls `onLine` for each line while it returns true. CRLF, LF and a lone
// CR all end a line; a break at the very end does not start another line.
template <typename Char, typename OnLine>
void ForEachLineWhile(std::basic_string_view<Char> text, OnLine onLine)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t i = LineEnd(text, start);
        if (i == text.size())
            break;
        if (!onLine(text.substr(start, i - start)))
            return;
        if (text[i] == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        onLine(text.substr(start));
}

template <typename Char, typename OnLine>
void ForEachLine(std::basic_string_view<Char> text, OnLine onLine)
{
    ForEachLineWhile(text, [&onLine](std::basic_string_view<Char> line) {
        onLine(line);
        return true;
    });
}

template <typename Char>
std::size_t CountLines(std::basic_string_view<Char> text)
{
    std::size_t count = 0;
    ForEachLine(text, [&count](std::basic_string_view<Char>) { ++count; });
    return count;
}

// A line of the text as UTF-16: text already decoded is taken as it is;
// plain ASCII bytes are widened one by one into `scratch`.
std::u16string_view AsUtf16(std::u16string_view line, std::u16string&)
{
    return line;
}

std::u16string_view AsUtf16(std::string_view asciiLine, std::u16string& scratch)
{
    scratch.resize(asciiLine.size());
    for (std::size_t i = 0; i < asciiLine.size(); ++i)
        scratch[i] = static_cast<unsigned char>(asciiLine[i]);
    return scratch;
}

// Follows the section headers line by line, for a section that a load leaves
// out: whether a line belongs to a section of that name (its header
// included), and whether it is a line below the header of the first one,
// the section that reads see.
class SectionTracker final {
public:
    explicit SectionTracker(std::u16string_view name) : m_name(name) {}

    // The line as it was read; only a header is decoded, so the lines of a
    // section left out cost no copy.
    template <typename Char>
    void Next(std::basic_string_view<Char> line, std::u16string& scratch)
    {
        m_header = false;
        if (m_name.empty())
            return;
        // A header is the only line that starts with '[' after blanks.
        std::size_t first = 0;
        while (first < line.size() && IsBlank(static_cast<char16_t>(line[first])))
            ++first;
        if (first == line.size() || line[first] != Char('['))
            return;
        const ParsedLine parsed = Parse(AsUtf16(line, scratch));
        if (parsed.kind != ParsedLine::Kind::Section)
            return;
        m_header = true;
        m_inside = EqualsNoCase(parsed.name, m_name);
        m_first = m_inside && !m_seen;
        m_seen = m_seen || m_inside;
    }

    bool Inside() const { return m_inside; }
    bool BelowFirstHeader() const { return m_first && !m_header; }
    // Past the end of the first section of that name, which reads see.
    bool PastFirst() const { return m_seen && !m_first; }

private:
    std::u16string_view m_name;
    bool m_inside = false;
    bool m_first = false;
    bool m_seen = false;
    bool m_header = false;
};

// False, with no lines, when there are more than kMaxLines; counted first so
// that a refused file costs no allocations. The lines of every section named
// `skipSection` (when not empty) are left out; the key lines of the first of
// them go to `reader` (when given) instead. `text` is decoded text, or plain
// ASCII bytes, which read the same in every code page.
template <typename Char>
bool SplitLines(std::basic_string_view<Char> text, std::vector<std::u16string>& lines, std::u16string_view skipSection,
                const CIniFile::SectionReader* reader)
{
    // One pass counts every line, those kept and those below the section's
    // first header.
    std::u16string scratch;
    std::size_t count = 0;
    std::size_t kept = 0;
    std::size_t sectionLines = 0;
    {
        SectionTracker tracker(skipSection);
        ForEachLine(text, [&](std::basic_string_view<Char> line) {
            ++count;
            tracker.Next(line, scratch);
            if (!tracker.Inside())
                ++kept;
            else if (tracker.BelowFirstHeader())
                ++sectionLines;
        });
    }
    lines.clear();
    if (count > kMaxLines)
        return false;
    if (reader != nullptr && reader->start)
        reader->start(sectionLines);
    lines.reserve(kept);
    SectionTracker tracker(skipSection);
    ForEachLine(text, [&](std::basic_string_view<Char> line) {
        tracker.Next(line, scratch);
        if (!tracker.Inside()) {
            lines.emplace_back(line.begin(), line.end());
            return;
        }
        if (reader == nullptr || !reader->key || !tracker.BelowFirstHeader())
            return;
        const ParsedLine parsed = Parse(AsUtf16(line, scratch));
        if (parsed.kind == ParsedLine::Kind::Key)
            reader->key(parsed.name, Unquote(parsed.value));
    });
    return true;
}

// What a load accepts: the bounds a save must keep to as well.
bool WithinReaderBounds(std::size_t lines, std::size_t characters)
{
    return lines <= kMaxLines && characters <= kMaxCharacters;
}

// The values of `keys` in the first section named `section` (not empty), as
// a load of `text` and Get would give them, into `values`. The text is
// counted whole (past the bounds it loads as nothing), but its lines are
// taken apart only up to the end of that section, or until every key has
// its value: the first of repeated keys wins.
template <typename Char>
void FindKeys(std::basic_string_view<Char> text, std::u16string_view section, std::span<const std::u16string_view> keys,
              std::size_t limit, std::vector<std::optional<std::u16string>>& values)
{
    if (!WithinReaderBounds(CountLines(text), text.size()))
        return;
    std::size_t missing = keys.size();
    std::u16string scratch;
    SectionTracker tracker(section);
    ForEachLineWhile(text, [&](std::basic_string_view<Char> line) {
        tracker.Next(line, scratch);
        if (tracker.PastFirst())
            return false;
        if (!tracker.BelowFirstHeader())
            return true;
        const ParsedLine parsed = Parse(AsUtf16(line, scratch));
        if (parsed.kind != ParsedLine::Kind::Key)
            return true;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!values[i] && EqualsNoCase(parsed.name, keys[i])) {
                values[i] = CutToLimit(Unquote(parsed.value), limit);
                --missing;
            }
        }
        return missing > 0;
    });
}

enum class ReadResult { Missing, Read, Failed };

// Bytes without a byte order mark that are all ASCII.
bool IsPlainAscii(std::string_view bytes)
{
    return !bytes.starts_with(kUtf16Bom) && !bytes.starts_with(kUtf8Bom) && IsAscii(bytes);
}

// The text of the other files, by their byte order mark or else as ANSI,
// and the encoding that tells.
std::u16string Decoded(std::string_view bytes, IniEncoding& encoding)
{
    if (bytes.starts_with(kUtf16Bom)) {
        encoding = IniEncoding::Utf16Le;
        return DecodeUtf16Le(bytes.substr(kUtf16Bom.size()));
    }
    if (bytes.starts_with(kUtf8Bom)) {
        encoding = IniEncoding::Utf8;
        return FromUtf8(bytes.substr(kUtf8Bom.size()));
    }
    encoding = IniEncoding::Ansi;
    return FromAnsi(bytes);
}

ReadResult ReadBytes(const fs::path& path, std::string& bytes)
{
    // Anything but a plain file (a folder, a pipe that would block) is refused.
    const CUniqueFd fd(OpenRegularFileForReading(path));
    if (!fd.IsOpen())
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat status {};
    bool ok = ::fstat(fd.Get(), &status) == 0 && static_cast<std::uintmax_t>(status.st_size) <= kMaxFileSize;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        // A file that shrank meanwhile ends early.
        int error = 0;
        bytes.resize(ReadAll(fd.Get(), bytes.data(), bytes.size(), &error));
        ok = error == 0;
    }
    return ok ? ReadResult::Read : ReadResult::Failed;
}

} // namespace

bool CIniFile::Load(const fs::path& path, std::u16string_view skipSection)
{
    return LoadLines(path, skipSection, nullptr);
}

bool CIniFile::Load(const fs::path& path, std::u16string_view section, const SectionReader& reader)
{
    return LoadLines(path, section, &reader);
}

bool CIniFile::LoadLines(const fs::path& path, std::u16string_view skipSection, const SectionReader* reader)
{
    m_lines.clear();
    m_encoding = IniEncoding::Ansi;
    m_existed = false;
    m_loaded.reset();
    m_passed = Bound::None;

    std::string bytes;
    const ReadResult result = ReadBytes(path, bytes);
    if (result != ReadResult::Read)
        return result == ReadResult::Missing;
    m_existed = true;
    m_loaded = FingerprintOf(bytes);

    // Plain ASCII (most project and settings files) reads the same in every
    // code page the program accepts: its lines are taken from the bytes
    // straight away, without a decoded copy of the whole file, and the lines
    // of a skipped section are never made at all.
    if (IsPlainAscii(bytes)) {
        if (bytes.size() > kMaxCharacters)
            return PassBound(Bound::Characters);
        return SplitLines(std::string_view(bytes), m_lines, skipSection, reader) || PassBound(Bound::Lines);
    }
    const std::u16string text = Decoded(bytes, m_encoding);
    // The bytes are not needed once decoded: a large file is then held only
    // as text and lines, not three times over.
    std::string().swap(bytes);
    if (text.size() > kMaxCharacters)
        return PassBound(Bound::Characters);
    return SplitLines(std::u16string_view(text), m_lines, skipSection, reader) || PassBound(Bound::Lines);
}

bool CIniFile::PassBound(Bound bound)
{
    m_passed = bound;
    errno = EFBIG;
    return false;
}

std::vector<std::optional<std::u16string>> CIniFile::ReadKeys(const fs::path& path, std::u16string_view section,
                                                              std::span<const std::u16string_view> keys,
                                                              std::size_t limit)
{
    std::vector<std::optional<std::u16string>> values(keys.size());
    std::string bytes;
    if (ReadBytes(path, bytes) != ReadResult::Read)
        return values; // read as an empty document, as a load does
    if (IsPlainAscii(bytes)) {
        FindKeys(std::string_view(bytes), section, keys, limit, values);
        return values;
    }
    IniEncoding encoding = IniEncoding::Ansi;
    const std::u16string text = Decoded(bytes, encoding);
    std::string().swap(bytes);
    FindKeys(std::u16string_view(text), section, keys, limit, values);
    return values;
}

std::size_t CIniFile::FindSectionHeader(std::u16string_view section) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const ParsedLine parsed = Parse(m_lines[i]);
        if (parsed.kind == ParsedLine::Kind::Section && EqualsNoCase(parsed.name, section))
            return i;
    }
    return kNone;
}

std::size_t CIniFile::SectionEnd(std::size_t headerLine) const
{
    std::size_t line = headerLine + 1;
    while (line < m_lines.size() && !IsSectionHeader(m_lines[line]))
        ++line;
    return line;
}

std::size_t CIniFile::FindKey(std::size_t headerLine, std::u16string_view key) const
{
    const std::size_t end = SectionEnd(headerLine);
    for (std::size_t i = headerLine + 1; i < end; ++i) {
        const ParsedLine parsed = Parse(m_lines[i]);
        if (parsed.kind == ParsedLine::Kind::Key && EqualsNoCase(parsed.name, key))
            return i;
    }
    return kNone;
}

std::optional<std::u16string> CIniFile::Get(std::u16string_view section, std::u16string_view key,
                                            std::size_t limit) const
{
    const std::size_t header = FindSectionHeader(section);
    if (header == kNone)
        return std::nullopt;
    const std::size_t line = FindKey(header, key);
    if (line == kNone)
        return std::nullopt;
    return CutToLimit(Unquote(Parse(m_lines[line]).value), limit);
}

std::u16string CIniFile::GetString(std::u16string_view section, std::u16string_view key,
                                   std::u16string_view defaultValue, std::size_t limit) const
{
    if (std::optional<std::u16string> value = Get(section, key, limit))
        return std::move(*value);
    return CutToLimit(defaultValue, limit);
}

void CIniFile::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    const std::u16string cleanSection = WithoutLineBreaks(TrimBlanks(section));
    const std::u16string cleanKey = WithoutLineBreaks(TrimBlanks(key));
    const std::u16string cleanValue = WithoutLineBreaks(value);

    std::size_t header = FindSectionHeader(cleanSection);
    if (header == kNone) {
        m_lines.push_back(u"[" + cleanSection + u"]");
        m_lines.push_back(cleanKey + u"=" + cleanValue);
        return;
    }
    const std::size_t line = FindKey(header, cleanKey);
    if (line != kNone) {
        // Keep the key's spelling from the file; only the value changes.
        m_lines[line] = std::u16string(Parse(m_lines[line]).name) + u"=" + cleanValue;
        return;
    }
    // Append after the section's last non-blank line, so the blank lines that
    // separate it from the next section stay where they are.
    std::size_t insertAt = SectionEnd(header);
    while (insertAt > header + 1 && TrimBlanks(m_lines[insertAt - 1]).empty())
        --insertAt;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), cleanKey + u"=" + cleanValue);
}

void CIniFile::DeleteKey(std::u16string_view section, std::u16string_view key)
{
    const std::size_t header = FindSectionHeader(section);
    if (header == kNone)
        return;
    // Every copy goes, so a repeated key below cannot surface as the value.
    for (std::size_t line = FindKey(header, key); line != kNone; line = FindKey(header, key))
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(line));
}

void CIniFile::DeleteSection(std::u16string_view section)
{
    // Every section of that name goes, so a repeated one cannot take its place.
    for (std::size_t header = FindSectionHeader(section); header != kNone; header = FindSectionHeader(section)) {
        const std::size_t end = SectionEnd(header);
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(header),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

bool CIniFile::HasSection(std::u16string_view section) const
{
    return FindSectionHeader(section) != kNone;
}

std::vector<std::pair<std::u16string, std::u16string>> CIniFile::SectionEntries(std::u16string_view section,
                                                                                std::size_t limit) const
{
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    const std::size_t header = FindSectionHeader(section);
    if (header == kNone)
        return entries;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const ParsedLine parsed = Parse(m_lines[i]);
        if (parsed.kind == ParsedLine::Kind::Key)
            entries.emplace_back(std::u16string(parsed.name), CutToLimit(Unquote(parsed.value), limit));
    }
    return entries;
}

void CIniFile::ReplaceSection(std::u16string_view section,
                              const std::vector<std::pair<std::u16string, std::u16string>>& entries)
{
    std::vector<std::u16string> lines;
    lines.reserve(entries.size());
    for (const auto& [key, value] : entries)
        lines.push_back(WithoutLineBreaks(TrimBlanks(key)) + u"=" + WithoutLineBreaks(value));
    ReplaceSectionLines(section, std::move(lines));
}

void CIniFile::ReplaceSectionLines(std::u16string_view section, std::vector<std::u16string> keyLines)
{
    DeleteSection(section);
    if (keyLines.empty())
        return;
    m_lines.reserve(m_lines.size() + 1 + keyLines.size());
    m_lines.push_back(u"[" + WithoutLineBreaks(TrimBlanks(section)) + u"]");
    for (std::u16string& line : keyLines) {
        if (line.find_first_of(u"\r\n") != std::u16string::npos)
            line = WithoutLineBreaks(line);
        m_lines.push_back(std::move(line));
    }
}

std::vector<std::u16string> CIniFile::SectionNames() const
{
    std::vector<std::u16string> names;
    for (const std::u16string& line : m_lines) {
        const ParsedLine parsed = Parse(line);
        if (parsed.kind != ParsedLine::Kind::Section)
            continue;
        bool seen = false;
        for (const std::u16string& name : names)
            seen = seen || EqualsNoCase(name, parsed.name);
        if (!seen)
            names.emplace_back(parsed.name);
    }
    return names;
}

void CIniFile::ForEachSavedLine(const TrailingSection* trailing, const LineVisitor& visit) const
{
    for (const std::u16string& line : m_lines)
        visit(line);
    if (trailing == nullptr || !trailing->lines)
        return;
    bool first = true;
    std::u16string clean;
    trailing->lines([&](std::u16string_view line) {
        if (first) {
            first = false;
            visit(u"[" + WithoutLineBreaks(TrimBlanks(trailing->name)) + u"]");
        }
        if (std::none_of(line.begin(), line.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; })) {
            visit(line);
            return;
        }
        clean = WithoutLineBreaks(line);
        visit(clean);
    });
}

std::u16string CIniFile::Text(const TrailingSection* trailing) const
{
    std::u16string text;
    text.reserve(CharacterCount(trailing));
    ForEachSavedLine(trailing, [&text](std::u16string_view line) {
        text += line;
        text += u"\r\n";
    });
    return text;
}

IniEncoding CIniFile::SaveEncoding(std::u16string_view text) const
{
    if (m_encoding == IniEncoding::Ansi && !FitsAnsi(text))
        return IniEncoding::Utf16Le;
    return m_encoding;
}

std::size_t CIniFile::CharacterCount(const TrailingSection* trailing) const
{
    std::size_t characters = 0;
    ForEachSavedLine(trailing, [&characters](std::u16string_view line) { characters += line.size() + 2; });
    return characters;
}

std::size_t CIniFile::LineCount(const TrailingSection* trailing) const
{
    if (trailing == nullptr)
        return m_lines.size();
    std::size_t lines = 0;
    ForEachSavedLine(trailing, [&lines](std::u16string_view) { ++lines; });
    return lines;
}

bool CIniFile::FitsReader(const TrailingSection* trailing) const
{
    std::size_t lines = 0;
    std::size_t characters = 0;
    ForEachSavedLine(trailing, [&](std::u16string_view line) {
        ++lines;
        characters += line.size() + 2;
    });
    return WithinReaderBounds(lines, characters);
}

bool CIniFile::Save(const fs::path& path, const TrailingSection* trailing, ContentFingerprint* written) const
{
    // One pass counts, finds whether the text is plain ASCII and, while it
    // is, writes it out: plain ASCII is ANSI in every code page the program
    // accepts, written straight from the lines without the round trip that
    // decides for other text.
    bool ascii = m_encoding == IniEncoding::Ansi;
    std::size_t lines = 0;
    std::size_t length = 0;
    std::string bytes;
    // Room for what the file holds now, made once: a project saved again
    // keeps its size within a few counters. Grown in steps, a large file
    // would be held one and a half times over.
    std::error_code ec;
    const std::uintmax_t held = fs::file_size(path, ec);
    if (!ec && held <= kMaxCharacters)
        bytes.reserve(static_cast<std::size_t>(held + 4096));
    ForEachSavedLine(trailing, [&](std::u16string_view line) {
        ++lines;
        length += line.size() + 2;
        if (!ascii || length > kMaxCharacters)
            return;
        // Narrowed in place, and found plain ASCII on the way: an append of
        // the characters would first make a string of them, for each of a
        // large project's many lines.
        const std::size_t at = bytes.size();
        bytes.resize(at + line.size() + 2);
        char16_t seen = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            seen |= line[i];
            bytes[at + i] = static_cast<char>(line[i]);
        }
        ascii = seen < 0x80;
        bytes[at + line.size()] = '\r';
        bytes[at + line.size() + 1] = '\n';
    });
    // Never write what the next load would refuse.
    if (!WithinReaderBounds(lines, length)) {
        errno = EFBIG;
        return false;
    }
    if (!ascii) {
        std::string().swap(bytes);
        const std::u16string text = Text(trailing);
        switch (SaveEncoding(text)) {
        case IniEncoding::Ansi: bytes = ToAnsi(text); break;
        case IniEncoding::Utf16Le: bytes = std::string(kUtf16Bom) + EncodeUtf16Le(text); break;
        case IniEncoding::Utf8: bytes = std::string(kUtf8Bom) + ToUtf8(text); break;
        }
    }
    if (!WriteFileAtomically(path, bytes))
        return false;
    if (written != nullptr)
        *written = FingerprintOf(bytes);
    return true;
}

std::u16string GetPrivateProfileString(const fs::path& path, std::u16string_view section, std::u16string_view key,
                                       std::u16string_view defaultValue, std::size_t limit)
{
    CIniFile ini;
    ini.Load(path);
    return ini.GetString(section, key, defaultValue, limit);
}

bool WritePrivateProfileString(const fs::path& path, std::u16string_view section, std::u16string_view key,
                               std::u16string_view value)
{
    CIniFile ini;
    // A file that exists but cannot be read must not be replaced by a file
    // holding only the new key.
    if (!ini.Load(path))
        return false;
    ini.Set(section, key, value);
    return ini.Save(path);
}

} // namespace platform
