#pragma once
// Key/value record kept as one UTF-16 text of key=value entries separated by
// ';', a value optionally enclosed in quotes, keys compared without case. Its
// text form is the property text of every package header, written and read
// back as it is.
//
// Setting a key removes the old entry and appends the new one, so a key that is
// set again moves to the end of the text.
//
// Values are not escaped in the text. So that a value can never spill into the
// entries after it, a setter stores a value in a form that reads back whole:
// NUL characters are dropped; an unquoted value that holds ';' or a quote is
// stored quoted; a quoted value whose quote characters would let a ';' fall
// outside the quotes (or leave them open) loses its quote characters. Every
// other value is stored exactly as given.
//
// Keys are found through an index of the entries' first words, so a record of
// many entries (a package of many files with stored times) is filled and read
// in time proportional to its size; only removing an entry that is not the
// last one costs a pass over the record.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace packager {

class CPropRecord final {
public:
    explicit CPropRecord(char16_t quote = u'"');

    // Setters; each returns false only for a key that cannot be stored (empty,
    // or holding '=', ';', a quote or white space at its start).
    bool SetString(std::u16string_view key, std::u16string_view value, bool quoted);
    bool SetInt(std::u16string_view key, std::int32_t value);
    bool SetUInt(std::u16string_view key, std::uint32_t value);
    bool SetInt64(std::u16string_view key, std::int64_t value);
    // Keys formed as prefix + decimal number ("File" and 3 give "File3").
    static std::u16string IndexedKey(std::u16string_view prefix, int number);

    // Getters: false when the key is absent (numbers then stay unchanged, texts
    // are emptied). Values lose one pair of enclosing quotes.
    bool GetString(std::u16string_view key, std::u16string& value) const;
    // Copies value + NUL only when the value is shorter than capacity; *length
    // always gets the value's length (0 when absent).
    bool GetString(std::u16string_view key, char16_t* buffer, std::size_t capacity,
                   std::size_t* length = nullptr) const;
    // Leading white space, optional sign, digits up to the first other
    // character; no digits give 0. Narrow forms keep the low bits.
    bool GetInt(std::u16string_view key, std::int32_t& value) const;
    bool GetUInt(std::u16string_view key, std::uint32_t& value) const;
    bool GetInt16(std::u16string_view key, std::uint16_t& value) const;
    bool GetInt8(std::u16string_view key, std::uint8_t& value) const;
    bool GetInt64(std::u16string_view key, std::int64_t& value) const;
    // Needs at least one digit.
    bool GetUInt64(std::u16string_view key, std::uint64_t& value) const;
    bool GetDouble(std::u16string_view key, double& value) const;
    bool GetFloat(std::u16string_view key, float& value) const;
    bool GetBool(std::u16string_view key, bool& value) const;
    bool StartsWithMinus(std::u16string_view key) const;

    // "name;text" when named, else the text alone.
    std::u16string ToText() const;
    // The same text in its parts (name, separator, text; the first two empty
    // when unnamed), for writing a header's megabytes of it without a copy.
    std::array<std::u16string_view, 3> TextParts() const;
    const std::u16string& Text() const { return m_text; }
    // Replaces the whole record by a text form. A first token with no '='
    // after its first character is the record's name, which ToText gives back.
    void Parse(std::u16string_view text);
    bool Remove(std::u16string_view key);
    int Find(std::u16string_view key) const;
    int Count() const { return static_cast<int>(m_index.size()); }
    bool GetEntry(int i, std::u16string& key, std::u16string& value) const;
    bool IsQuoted(int i) const;
    void Clear();
    // Room for a text of `characters` and `entries` entries, made at once: a
    // record filled entry by entry would otherwise grow in steps, holding the
    // old and the new block while it moves.
    void Reserve(std::size_t characters, std::size_t entries);

    enum MergeMode : int { MERGE_ALL = 0, MERGE_SKIP_EXISTING = 1, MERGE_SKIP_EQUAL = 2 };
    // Copies the other record's entries, keeping their quotedness; true when
    // anything was set.
    bool Merge(const CPropRecord& other, int mode);
    // Same number of entries, and every key here holds an equal value there.
    bool Equals(const CPropRecord& other, bool exact) const;

private:
    struct Entry {
        std::size_t keyStart;
        std::size_t valueStart;
        std::size_t valueLength;
        // The chain of entries whose keys share a first word (by hash), in
        // entry order: -1 at either end.
        int prevSame = -1;
        int nextSame = -1;
        std::uint64_t wordHash = 0;
    };
    struct Chain {
        int first;
        int last;
    };

    bool IndexNext();
    void AddEntry(std::size_t keyStart, std::size_t valueStart, std::size_t valueLength);
    // Appends an entry whose hash is known to the index and its chain.
    void LinkEntry(Entry entry);
    void Unlink(int position);
    void ShiftPositionsAfter(int removed);
    int FindLinear(std::u16string_view key) const;
    std::u16string_view RawValue(int i) const;
    std::u16string Unquoted(std::u16string_view raw) const;
    bool Matches(const Entry& entry, std::u16string_view key) const;
    bool IsQuote(char16_t c) const { return c == u'"' || c == m_quote; }
    std::u16string StorableValue(std::u16string_view value, bool& quoted) const;
    const std::u16string* Lookup(std::u16string_view key, std::u16string& scratch) const;

    char16_t m_quote;
    std::u16string m_text;
    std::u16string m_name;
    std::vector<Entry> m_index;
    // Hash of a first word (folded case) -> the chain of entries with it.
    std::unordered_map<std::uint64_t, Chain> m_keyIndex;
};

} // namespace packager
