#pragma once
// INI files with the rules of the Windows private-profile functions, which the
// project file format and the settings files rely on:
// - "[name]" opens a section; "key=value" holds a value; section and key names
//   match without regard to letter case; the first of repeated sections or
//   keys wins; lines of other shapes are kept but hold nothing.
// - A read drops surrounding blanks and one matching pair of double or single
//   quotes, and takes at most limit-1 characters.
// - Writing a key replaces its value in place or appends the key at the end of
//   its section; a new section goes at the end of the file; deleting a section
//   removes it with all its keys.
// - Files are read as ANSI (the code page setting), as UTF-16LE when they start
//   with its byte order mark, and as UTF-8 when they start with that one. A save
//   keeps the file's encoding, except that an ANSI file that would lose a
//   character is written as UTF-16LE; a new file is ANSI when every character
//   fits, UTF-16LE otherwise. Saves go through a temporary file and a rename.
//
// Sections and keys are indexed when the file is read, so a read or a write
// of one key costs the same in a file of ten lines and of a million.

#include "platform/Fingerprint.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

enum class IniEncoding { Ansi, Utf16Le, Utf8 };

// How much text a kind of file may hold: a file with more characters (line
// breaks included) or more lines is not one of that kind and is refused
// rather than held in memory; a save that would pass either is refused too,
// so whatever is saved loads again.
struct IniBounds {
    std::size_t characters = 0;
    std::size_t lines = 0;
};

// A line as the read rules see it: a section header with its name, a key with
// its name and its value (blanks and one pair of quotes taken off, not cut),
// or anything else, which holds nothing. The views point into the line.
struct IniLine {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::u16string_view name;
    std::u16string_view value;
};
IniLine ParseIniLine(std::u16string_view line);

class CIniFile final {
public:
    // The bounds of settings files and of any other small INI file.
    static constexpr std::size_t kMaxCharacters = 16u * 1024u * 1024u;
    static constexpr std::size_t kMaxLines = 1'000'000;
    static constexpr IniBounds kSmallFileBounds{kMaxCharacters, kMaxLines};

    explicit CIniFile(IniBounds bounds = kSmallFileBounds);

    // Every section named `name` is left out of the document, for a caller
    // that writes it anew anyway or reads it itself: a large section is then
    // never held whole. When given, `start` learns how many lines the first
    // section of that name (the one reads see) holds below its header, before
    // `line` gets each of those lines as the file has it; the views live only
    // during the call.
    struct SectionStream {
        std::u16string_view name;
        std::function<void(std::size_t lines)> start;
        std::function<void(std::u16string_view line)> line;
    };

    // Reads the file. A missing file gives an empty document and true; a file
    // that cannot be read (a folder, no permission, past the bounds) gives an
    // empty document and false. Either way the object is usable. Nothing is
    // streamed when the result is false.
    bool Load(const std::filesystem::path& path, const SectionStream& stream = {});

    // The value of section/key after the read rules, cut to limit-1 characters,
    // or nullopt when the section or key is missing.
    std::optional<std::u16string> Get(std::u16string_view section, std::u16string_view key, std::size_t limit) const;
    std::u16string GetString(std::u16string_view section, std::u16string_view key, std::u16string_view defaultValue,
                             std::size_t limit) const;

    // Line breaks in the names or the value are dropped: they would split the
    // line and change what the file holds.
    void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    // Removes every copy of the key in the section that reads see.
    void DeleteKey(std::u16string_view section, std::u16string_view key);
    // Removes every section of that name with its lines.
    void DeleteSection(std::u16string_view section);
    bool HasSection(std::u16string_view section) const;

    // Every key line of the section that reads see (the first of that name),
    // in file order, with its value after the read rules and cut to limit-1
    // characters; repeated keys appear each time, and the first of them is
    // the one Get returns.
    std::vector<std::pair<std::u16string, std::u16string>> SectionEntries(std::u16string_view section,
                                                                          std::size_t limit) const;
    // Deletes every section of that name and writes it anew at the end of the
    // document with the given keys in order, as Set would one by one.
    void ReplaceSection(std::u16string_view section,
                        const std::vector<std::pair<std::u16string, std::u16string>>& entries);
    // The same with the key lines ready made ("key=value", the key without
    // surrounding blanks), taken over without copying; line breaks in them are
    // dropped.
    void ReplaceSectionLines(std::u16string_view section, std::vector<std::u16string> keyLines);
    // Section names as written in the file, in file order.
    std::vector<std::u16string> SectionNames() const;

    // Lines a save writes after the document, made while saving instead of
    // being held in memory: for a large section written anew on every save.
    // `more(emit)` hands every line (section headers included) to emit; the
    // views need live only during the call. Line breaks in them are dropped.
    using LineVisitor = std::function<void(std::u16string_view line)>;
    using MoreLines = std::function<void(const LineVisitor& emit)>;

    // What a save wrote, or would have written when it was refused for its
    // size: its lines and its characters (each line with its CR LF), and the
    // fingerprint of the bytes the file holds after a save that succeeded.
    struct SaveOutcome {
        std::size_t lines = 0;
        std::size_t characters = 0;
        ContentFingerprint written;
    };

    // Writes the whole document (and `more` after it) to `path` atomically.
    // False leaves any existing file untouched (also when it is read-only, or
    // when the text would pass the bounds, errno then EFBIG).
    bool Save(const std::filesystem::path& path, const MoreLines* more = nullptr, SaveOutcome* outcome = nullptr) const;

    // The encoding the next save writes (before Save decides whether an ANSI
    // file must become UTF-16LE). A new document starts as ANSI.
    IniEncoding Encoding() const { return m_encoding; }
    bool Existed() const { return m_existed; }
    const IniBounds& Bounds() const { return m_bounds; }
    // The fingerprint of the bytes the last load read; nothing when it read
    // no file.
    const std::optional<ContentFingerprint>& LoadedFingerprint() const { return m_loaded; }
    // Which bound the last load found passed (its file then read as empty),
    // so that a refusal can name it.
    enum class Bound { None, Lines, Characters };
    Bound PassedBound() const { return m_passed; }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The lines of one section as the file has them, its header first (the
    // lines before the first header form a section without one), and where
    // the first line of each key name stands among them.
    struct Section {
        std::u16string name;
        bool hasHeader = false;
        std::vector<std::u16string> lines;
        std::unordered_multimap<std::uint64_t, std::size_t> keys;

        std::size_t FirstBodyLine() const { return hasHeader ? 1 : 0; }
        void AddLine(std::u16string line);
        void IndexKeys();
        std::size_t FindKey(std::u16string_view key) const;
    };

    void Clear();
    // Notes the bound a load passed; false, for the load to return.
    bool PassBound(Bound bound);
    template <typename Char>
    bool TakeText(std::basic_string_view<Char> text, const SectionStream& stream);
    Section& AddSection(std::u16string_view name, std::u16string headerLine);
    void IndexSections();
    std::size_t FindSection(std::u16string_view section) const;
    void ForEachSavedLine(const MoreLines* more, const LineVisitor& visit) const;

    IniBounds m_bounds;
    std::vector<Section> m_sections; // the first one is the lines before any header
    // The first section of each name.
    std::unordered_multimap<std::uint64_t, std::size_t> m_sectionIndex;
    IniEncoding m_encoding = IniEncoding::Ansi;
    bool m_existed = false;
    std::optional<ContentFingerprint> m_loaded;
    Bound m_passed = Bound::None;
};

// One-shot helpers in the manner of the private-profile functions: each call
// loads the file; a write saves it at once. A write to a file that exists but
// cannot be read gives false and leaves the file alone.
std::u16string GetPrivateProfileString(const std::filesystem::path& path, std::u16string_view section,
                                       std::u16string_view key, std::u16string_view defaultValue, std::size_t limit);
bool WritePrivateProfileString(const std::filesystem::path& path, std::u16string_view section, std::u16string_view key,
                               std::u16string_view value);

} // namespace platform
