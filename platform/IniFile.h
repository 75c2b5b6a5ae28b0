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

#include "platform/Fingerprint.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class IniEncoding { Ansi, Utf16Le, Utf8 };

class CIniFile final {
public:
    // Settings and project files are small: a file whose text holds more
    // characters (line breaks included) or more lines than these is not one
    // of ours and is refused rather than held in memory whole. A save that
    // would pass either bound is refused too, so whatever is saved loads.
    static constexpr std::size_t kMaxCharacters = 16u * 1024u * 1024u;
    static constexpr std::size_t kMaxLines = 1'000'000;

    CIniFile() = default;

    // Reads the file. A missing file gives an empty document and true; a file
    // that cannot be read (a folder, no permission) gives an empty document and
    // false. Either way the object is usable. Every section named
    // `skipSection` is left out, for a caller that replaces it anyway or does
    // not need it (a large one is then neither split nor kept).
    bool Load(const std::filesystem::path& path, std::u16string_view skipSection = {});

    // For a very large section that is read once: the key lines of the
    // section named `section` that reads see (the first of that name) are
    // handed over while the file is read instead of being kept, so the
    // section is never held in memory whole. `start` learns how many lines
    // it holds below its header (a bound on its keys, counted without reading
    // them), before any key; `key` gets each key line in file order,
    // its value after the read rules but not cut, the views living only
    // during the call. Every section of that name is left out of the
    // document, as with Load(path, section). Nothing is handed over when the
    // result is false.
    struct SectionReader {
        std::function<void(std::size_t lines)> start;
        std::function<void(std::u16string_view name, std::u16string_view value)> key;
    };
    bool Load(const std::filesystem::path& path, std::u16string_view section, const SectionReader& reader);

    // What Load(path) and then Get(section, key, limit) give for each of
    // `keys`, for a caller that needs a few keys of a large file once: its
    // lines are taken apart only up to the end of the first section named
    // `section` (not empty), and none is kept.
    static std::vector<std::optional<std::u16string>> ReadKeys(const std::filesystem::path& path,
                                                               std::u16string_view section,
                                                               std::span<const std::u16string_view> keys,
                                                               std::size_t limit);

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

    // Whole-section access for large sections, where a lookup per key would
    // scan the document once per key. Every key line of the section that
    // reads see (the first of that name), in file order, with its value after
    // the read rules and cut to limit-1 characters; repeated keys appear each
    // time, and the first of them is the one Get returns.
    std::vector<std::pair<std::u16string, std::u16string>> SectionEntries(std::u16string_view section,
                                                                          std::size_t limit) const;
    // Deletes every section of that name and writes it anew at the end of the
    // document with the given keys in order, as Set would one by one.
    void ReplaceSection(std::u16string_view section,
                        const std::vector<std::pair<std::u16string, std::u16string>>& entries);
    // The same with the key lines ready made ("key=value", the key without
    // surrounding blanks), taken over without copying; line breaks in them are
    // dropped. For large sections.
    void ReplaceSectionLines(std::u16string_view section, std::vector<std::u16string> keyLines);
    // Section names as written in the file, in file order.
    std::vector<std::u16string> SectionNames() const;

    // A section that a save writes after the document, its key lines made
    // while saving instead of being held in memory: for a very large section
    // written anew on every save. `lines(emit)` hands every key line
    // ("key=value", the key without surrounding blanks) to emit, the same
    // lines on every call; the views need live only during the call. Line
    // breaks in them are dropped. No line writes no section, as
    // ReplaceSectionLines with none. The document should not hold a section
    // of that name (Load it with that section skipped, or delete it).
    using LineVisitor = std::function<void(std::u16string_view line)>;
    struct TrailingSection {
        std::u16string_view name;
        std::function<void(const LineVisitor& emit)> lines;
    };

    // Whether the document (with `trailing` after it) is within the bounds
    // above, so that a save of it can be loaded again.
    bool FitsReader(const TrailingSection* trailing = nullptr) const;
    // Characters of the document's text, each line with its CR LF.
    std::size_t CharacterCount(const TrailingSection* trailing = nullptr) const;
    std::size_t LineCount(const TrailingSection* trailing = nullptr) const;

    // Writes the whole document (and `trailing` after it) to `path`
    // atomically. False leaves any existing file untouched (also when it is
    // read-only, or when the document does not fit the bounds above).
    // `written`, when given, gets the fingerprint of the bytes the file holds
    // after a save that succeeded.
    bool Save(const std::filesystem::path& path, const TrailingSection* trailing = nullptr,
              ContentFingerprint* written = nullptr) const;

    // The encoding the next save writes (before Save decides whether an ANSI
    // file must become UTF-16LE). A new document starts as ANSI.
    IniEncoding Encoding() const { return m_encoding; }
    bool Existed() const { return m_existed; }
    // The fingerprint of the bytes the last load read; nothing when it read
    // no file.
    const std::optional<ContentFingerprint>& LoadedFingerprint() const { return m_loaded; }
    // Which bound above the last load found passed (its file then read as
    // empty), so that a refusal can name it.
    enum class Bound { None, Lines, Characters };
    Bound PassedBound() const { return m_passed; }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    bool LoadLines(const std::filesystem::path& path, std::u16string_view skipSection, const SectionReader* reader);
    // Notes the bound a load passed; false, for the load to return.
    bool PassBound(Bound bound);
    std::size_t FindSectionHeader(std::u16string_view section) const;
    std::size_t SectionEnd(std::size_t headerLine) const;
    std::size_t FindKey(std::size_t headerLine, std::u16string_view key) const;
    // Every line a save writes, in order: the document's, then those of
    // `trailing` (when given) with its header.
    void ForEachSavedLine(const TrailingSection* trailing, const LineVisitor& visit) const;
    std::u16string Text(const TrailingSection* trailing) const;
    IniEncoding SaveEncoding(std::u16string_view text) const;

    std::vector<std::u16string> m_lines; // raw lines, without their line breaks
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
