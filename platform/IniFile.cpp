#include "IniFile.h"

#include "FileIo.h"
#include "FileSystem.h"
#include "Text.h"
#include "UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf16Bom = "\xFF\xFE";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A line split into header name or key and raw value (not yet unquoted).
IniLine Parse(std::u16string_view line)
{
    const std::u16string_view trimmed = TrimBlanks(line);
    if (!trimmed.empty() && trimmed.front() == u'[') {
        const std::size_t close = trimmed.find(u']');
        if (close != std::u16string_view::npos)
            return {IniLine::Kind::Section, TrimBlanks(trimmed.substr(1, close - 1)), {}};
    }
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos)
        return {};
    return {IniLine::Kind::Key, TrimBlanks(line.substr(0, equals)), line.substr(equals + 1)};
}

// The read rule: surrounding blanks go, then one matching pair of quotes.
std::u16string_view Unquote(std::u16string_view value)
{
    value = TrimBlanks(value);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// At most limit-1 characters, as a read of that limit gives them.
std::u16string CutToReadLimit(std::u16string_view value, std::size_t limit)
{
    return std::u16string(CutText(value, limit == 0 ? 0 : limit - 1));
}

// Section and key names match without regard to case: they are indexed by a
// hash of their folded characters, and each match is confirmed by its name.
std::uint64_t FoldedHash(std::u16string_view name)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char16_t c : name) {
        hash ^= static_cast<std::uint64_t>(FoldCase(c));
        hash *= 1099511628211ull;
    }
    return hash;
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

bool HasLineBreak(std::u16string_view text)
{
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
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
// twice over, and its breaks are almost always CR LF.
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

// Calls `onLine` for each line. CRLF, LF and a lone CR all end a line; a
// break at the very end does not start another line.
template <typename Char, typename OnLine>
void ForEachLine(std::basic_string_view<Char> text, OnLine onLine)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t i = LineEnd(text, start);
        if (i == text.size())
            break;
        onLine(text.substr(start, i - start));
        if (text[i] == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        onLine(text.substr(start));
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

// Whether the line may be a section header: the only lines that start with
// '[' after blanks. Tells without decoding the line.
template <typename Char>
bool MayBeHeader(std::basic_string_view<Char> line)
{
    std::size_t first = 0;
    while (first < line.size() && IsBlank(static_cast<char16_t>(line[first])))
        ++first;
    return first < line.size() && line[first] == Char('[');
}

// Follows the section headers line by line, for a section that a load leaves
// out: whether a line belongs to a section of that name (its header
// included), and whether it is a line below the header of the first one,
// the section that reads see.
class SectionTracker final {
public:
    explicit SectionTracker(std::u16string_view name) : m_name(name) {}

    // Whether the line is a header, learnt along the way; only a header is
    // decoded, so the lines of a section left out cost no copy.
    template <typename Char>
    bool Next(std::basic_string_view<Char> line, std::u16string& scratch)
    {
        m_header = false;
        if (!MayBeHeader(line))
            return false;
        const IniLine parsed = Parse(AsUtf16(line, scratch));
        if (parsed.kind != IniLine::Kind::Section)
            return false;
        m_header = true;
        m_inside = !m_name.empty() && EqualsNoCase(parsed.name, m_name);
        m_first = m_inside && !m_seen;
        m_seen = m_seen || m_inside;
        return true;
    }

    bool Inside() const { return m_inside; }
    bool BelowFirstHeader() const { return m_first && !m_header; }

private:
    std::u16string_view m_name;
    bool m_inside = false;
    bool m_first = false;
    bool m_seen = false;
    bool m_header = false;
};

enum class ReadResult { Missing, Read, TooLarge, Failed };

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

// The largest file a text of `characters` can be written as: UTF-8 (or a
// multi-byte code page) takes at most three bytes per UTF-16 unit. A larger
// file holds more characters for certain, and is refused without reading it.
std::uintmax_t MaxFileSize(const IniBounds& bounds)
{
    return 3 * std::uintmax_t{bounds.characters} + 3;
}

ReadResult ReadBytes(const fs::path& path, std::uintmax_t maxSize, std::string& bytes)
{
    // Anything but a plain file (a folder, a pipe that would block) is refused.
    const CUniqueFd fd(OpenRegularFileForReading(path));
    if (!fd.IsOpen())
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0)
        return ReadResult::Failed;
    if (static_cast<std::uintmax_t>(status.st_size) > maxSize)
        return ReadResult::TooLarge;
    bytes.resize(static_cast<std::size_t>(status.st_size));
    // A file that shrank meanwhile ends early.
    int error = 0;
    bytes.resize(ReadAll(fd.Get(), bytes.data(), bytes.size(), &error));
    const bool ok = error == 0;
    return ok ? ReadResult::Read : ReadResult::Failed;
}

// The text a save writes, made line by line: kept as bytes while every line
// is plain ASCII (ANSI in every code page the program accepts, so the common
// file is never held twice), widened once a line is not.
class CSavedText final {
public:
    CSavedText(const IniBounds& bounds, bool mayStayNarrow, std::size_t expectedBytes)
        : m_bounds(bounds), m_narrow(mayStayNarrow)
    {
        if (m_narrow)
            m_bytes.reserve(expectedBytes);
    }

    void Add(std::u16string_view line)
    {
        ++m_lines;
        m_characters += line.size() + 2;
        if (!Fits())
            return; // refused at the end; only counted from here on
        if (m_narrow && AddNarrow(line))
            return;
        Widen();
        m_text.append(line).append(u"\r\n");
    }

    bool Fits() const { return m_lines <= m_bounds.lines && m_characters <= m_bounds.characters; }
    std::size_t Lines() const { return m_lines; }
    std::size_t Characters() const { return m_characters; }
    bool Narrow() const { return m_narrow; }
    std::string& Bytes() { return m_bytes; }
    const std::u16string& Text() const { return m_text; }

private:
    // Narrowed in place, and found plain ASCII on the way: an append of the
    // characters would first make a string of them, for each of a large
    // project's many lines.
    bool AddNarrow(std::u16string_view line)
    {
        const std::size_t at = m_bytes.size();
        m_bytes.resize(at + line.size() + 2);
        char16_t seen = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            seen |= line[i];
            m_bytes[at + i] = static_cast<char>(line[i]);
        }
        if (seen >= 0x80) {
            m_bytes.resize(at);
            return false;
        }
        m_bytes[at + line.size()] = '\r';
        m_bytes[at + line.size() + 1] = '\n';
        return true;
    }

    void Widen()
    {
        if (!m_narrow)
            return;
        m_narrow = false;
        m_text.reserve(m_bytes.size() + m_bytes.size() / 8);
        m_text.assign(m_bytes.begin(), m_bytes.end());
        std::string().swap(m_bytes);
    }

    const IniBounds& m_bounds;
    bool m_narrow;
    std::size_t m_lines = 0;
    std::size_t m_characters = 0;
    std::string m_bytes;
    std::u16string m_text;
};

} // namespace

CIniFile::CIniFile(IniBounds bounds) : m_bounds(bounds)
{
    Clear();
}

IniLine ParseIniLine(std::u16string_view line)
{
    IniLine parsed = Parse(line);
    parsed.value = Unquote(parsed.value);
    return parsed;
}

void CIniFile::Section::AddLine(std::u16string line)
{
    const IniLine parsed = Parse(line);
    if (parsed.kind == IniLine::Kind::Key && FindKey(parsed.name) == kNone)
        keys.emplace(FoldedHash(parsed.name), lines.size());
    lines.push_back(std::move(line));
}

void CIniFile::Section::IndexKeys()
{
    keys.clear();
    for (std::size_t i = FirstBodyLine(); i < lines.size(); ++i) {
        const IniLine parsed = Parse(lines[i]);
        if (parsed.kind == IniLine::Kind::Key && FindKey(parsed.name) == kNone)
            keys.emplace(FoldedHash(parsed.name), i);
    }
}

std::size_t CIniFile::Section::FindKey(std::u16string_view key) const
{
    const auto [first, last] = keys.equal_range(FoldedHash(key));
    for (auto it = first; it != last; ++it)
        if (EqualsNoCase(Parse(lines[it->second]).name, key))
            return it->second;
    return kNone;
}

void CIniFile::Clear()
{
    m_sections.clear();
    m_sections.emplace_back();
    m_sectionIndex.clear();
}

CIniFile::Section& CIniFile::AddSection(std::u16string_view name, std::u16string headerLine)
{
    if (FindSection(name) == kNone)
        m_sectionIndex.emplace(FoldedHash(name), m_sections.size());
    Section& section = m_sections.emplace_back();
    section.name = name;
    section.hasHeader = true;
    section.lines.push_back(std::move(headerLine));
    return section;
}

void CIniFile::IndexSections()
{
    m_sectionIndex.clear();
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].hasHeader && FindSection(m_sections[i].name) == kNone)
            m_sectionIndex.emplace(FoldedHash(m_sections[i].name), i);
}

std::size_t CIniFile::FindSection(std::u16string_view section) const
{
    const auto [first, last] = m_sectionIndex.equal_range(FoldedHash(section));
    for (auto it = first; it != last; ++it)
        if (EqualsNoCase(m_sections[it->second].name, section))
            return it->second;
    return kNone;
}

bool CIniFile::PassBound(Bound bound)
{
    m_passed = bound;
    errno = EFBIG;
    return false;
}

// Counted first, so that a refused file costs no allocations; then every line
// goes to its section, but those of the streamed sections, which go to the
// stream (the first of them) or nowhere. `text` is decoded text, or plain
// ASCII bytes, which read the same in every code page.
template <typename Char>
bool CIniFile::TakeText(std::basic_string_view<Char> text, const SectionStream& stream)
{
    if (text.size() > m_bounds.characters)
        return PassBound(Bound::Characters);
    std::u16string scratch;
    std::size_t count = 0;
    std::size_t streamed = 0;
    {
        SectionTracker tracker(stream.name);
        ForEachLine(text, [&](std::basic_string_view<Char> line) {
            ++count;
            tracker.Next(line, scratch);
            if (tracker.BelowFirstHeader())
                ++streamed;
        });
    }
    if (count > m_bounds.lines)
        return PassBound(Bound::Lines);
    if (stream.start)
        stream.start(streamed);
    SectionTracker tracker(stream.name);
    ForEachLine(text, [&](std::basic_string_view<Char> line) {
        const bool header = tracker.Next(line, scratch);
        if (tracker.Inside()) {
            if (stream.line && tracker.BelowFirstHeader())
                stream.line(AsUtf16(line, scratch));
            return;
        }
        std::u16string kept(line.begin(), line.end());
        if (header) {
            const std::u16string name(Parse(kept).name);
            AddSection(name, std::move(kept));
        } else {
            m_sections.back().AddLine(std::move(kept));
        }
    });
    return true;
}

bool CIniFile::Load(const fs::path& path, const SectionStream& stream)
{
    Clear();
    m_encoding = IniEncoding::Ansi;
    m_existed = false;
    m_loaded.reset();
    m_passed = Bound::None;

    std::string bytes;
    const ReadResult result = ReadBytes(path, MaxFileSize(m_bounds), bytes);
    if (result == ReadResult::TooLarge) {
        m_existed = true;
        return PassBound(Bound::Characters);
    }
    if (result != ReadResult::Read)
        return result == ReadResult::Missing;
    m_existed = true;
    m_loaded = FingerprintOf(bytes);

    // Plain ASCII (most project and settings files) reads the same in every
    // code page the program accepts: its lines are taken from the bytes
    // straight away, without a decoded copy of the whole file, and the lines
    // of a streamed section are widened one at a time.
    if (IsPlainAscii(bytes))
        return TakeText(std::string_view(bytes), stream);
    const std::u16string text = Decoded(bytes, m_encoding);
    // The bytes are not needed once decoded: a large file is then held only
    // as text and lines, not three times over.
    std::string().swap(bytes);
    return TakeText(std::u16string_view(text), stream);
}

std::optional<std::u16string> CIniFile::Get(std::u16string_view section, std::u16string_view key,
                                            std::size_t limit) const
{
    const std::size_t found = FindSection(section);
    if (found == kNone)
        return std::nullopt;
    const Section& s = m_sections[found];
    const std::size_t line = s.FindKey(key);
    if (line == kNone)
        return std::nullopt;
    return CutToReadLimit(Unquote(Parse(s.lines[line]).value), limit);
}

std::u16string CIniFile::GetString(std::u16string_view section, std::u16string_view key,
                                   std::u16string_view defaultValue, std::size_t limit) const
{
    if (std::optional<std::u16string> value = Get(section, key, limit))
        return std::move(*value);
    return CutToReadLimit(defaultValue, limit);
}

void CIniFile::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    const std::u16string cleanSection = WithoutLineBreaks(TrimBlanks(section));
    const std::u16string cleanKey = WithoutLineBreaks(TrimBlanks(key));
    const std::u16string cleanValue = WithoutLineBreaks(value);

    const std::size_t found = FindSection(cleanSection);
    if (found == kNone) {
        AddSection(cleanSection, u"[" + cleanSection + u"]").AddLine(cleanKey + u"=" + cleanValue);
        return;
    }
    Section& s = m_sections[found];
    const std::size_t line = s.FindKey(cleanKey);
    if (line != kNone) {
        // Keep the key's spelling from the file; only the value changes.
        s.lines[line] = std::u16string(Parse(s.lines[line]).name) + u"=" + cleanValue;
        return;
    }
    // Append after the section's last non-blank line, so the blank lines that
    // separate it from the next section stay where they are. Only blank lines
    // move, and they hold no key, so the index stays true.
    std::size_t insertAt = s.lines.size();
    while (insertAt > s.FirstBodyLine() && TrimBlanks(s.lines[insertAt - 1]).empty())
        --insertAt;
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), cleanKey + u"=" + cleanValue);
    s.keys.emplace(FoldedHash(cleanKey), insertAt);
}

void CIniFile::DeleteKey(std::u16string_view section, std::u16string_view key)
{
    const std::size_t found = FindSection(section);
    if (found == kNone)
        return;
    Section& s = m_sections[found];
    if (s.FindKey(key) == kNone)
        return;
    // Every copy goes, so a repeated key below cannot surface as the value.
    const auto isKey = [key](const std::u16string& line) {
        const IniLine parsed = Parse(line);
        return parsed.kind == IniLine::Kind::Key && EqualsNoCase(parsed.name, key);
    };
    s.lines.erase(
        std::remove_if(s.lines.begin() + static_cast<std::ptrdiff_t>(s.FirstBodyLine()), s.lines.end(), isKey),
        s.lines.end());
    s.IndexKeys();
}

void CIniFile::DeleteSection(std::u16string_view section)
{
    if (FindSection(section) == kNone)
        return;
    // Every section of that name goes, so a repeated one cannot take its place.
    std::erase_if(m_sections, [section](const Section& s) { return s.hasHeader && EqualsNoCase(s.name, section); });
    IndexSections();
}

bool CIniFile::HasSection(std::u16string_view section) const
{
    return FindSection(section) != kNone;
}

std::vector<std::pair<std::u16string, std::u16string>> CIniFile::SectionEntries(std::u16string_view section,
                                                                                std::size_t limit) const
{
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    const std::size_t found = FindSection(section);
    if (found == kNone)
        return entries;
    const Section& s = m_sections[found];
    for (std::size_t i = s.FirstBodyLine(); i < s.lines.size(); ++i) {
        const IniLine parsed = Parse(s.lines[i]);
        if (parsed.kind == IniLine::Kind::Key)
            entries.emplace_back(std::u16string(parsed.name), CutToReadLimit(Unquote(parsed.value), limit));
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
    const std::u16string name = WithoutLineBreaks(TrimBlanks(section));
    Section& s = AddSection(name, u"[" + name + u"]");
    s.lines.reserve(1 + keyLines.size());
    for (std::u16string& line : keyLines) {
        if (HasLineBreak(line))
            line = WithoutLineBreaks(line);
        s.AddLine(std::move(line));
    }
}

std::vector<std::u16string> CIniFile::SectionNames() const
{
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].hasHeader && FindSection(m_sections[i].name) == i)
            names.push_back(m_sections[i].name);
    return names;
}

void CIniFile::ForEachSavedLine(const MoreLines* more, const LineVisitor& visit) const
{
    for (const Section& section : m_sections)
        for (const std::u16string& line : section.lines)
            visit(line);
    if (more == nullptr || !*more)
        return;
    std::u16string clean;
    (*more)([&](std::u16string_view line) {
        if (!HasLineBreak(line)) {
            visit(line);
            return;
        }
        clean = WithoutLineBreaks(line);
        visit(clean);
    });
}

bool CIniFile::Save(const fs::path& path, const MoreLines* more, SaveOutcome* outcome) const
{
    // Room for what the file holds now, made once: a project saved again
    // keeps its size within a few counters. Grown in steps, a large file
    // would be held one and a half times over.
    std::error_code ec;
    const std::uintmax_t held = fs::file_size(path, ec);
    const std::size_t expected = !ec && held <= m_bounds.characters ? static_cast<std::size_t>(held + 4096) : 0;
    CSavedText saved(m_bounds, m_encoding == IniEncoding::Ansi, expected);
    ForEachSavedLine(more, [&saved](std::u16string_view line) { saved.Add(line); });
    if (outcome != nullptr) {
        outcome->lines = saved.Lines();
        outcome->characters = saved.Characters();
    }
    // Never write what the next load would refuse.
    if (!saved.Fits()) {
        errno = EFBIG;
        return false;
    }
    std::string& bytes = saved.Bytes();
    if (!saved.Narrow()) {
        const std::u16string& text = saved.Text();
        IniEncoding encoding = m_encoding;
        if (encoding == IniEncoding::Ansi && !FitsAnsi(text))
            encoding = IniEncoding::Utf16Le;
        switch (encoding) {
        case IniEncoding::Ansi: bytes = ToAnsi(text); break;
        case IniEncoding::Utf16Le: bytes = std::string(kUtf16Bom) + EncodeUtf16Le(text); break;
        case IniEncoding::Utf8: bytes = std::string(kUtf8Bom) + ToUtf8(text); break;
        }
    }
    if (!WriteFileAtomically(path, bytes))
        return false;
    if (outcome != nullptr)
        outcome->written = FingerprintOf(bytes);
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
