// Feeds arbitrary UTF-16 text to the property record.
//
// Oracle: a record filled through the setters must read back unchanged from
// its own text form, entry by entry; that is what a package header relies on.
// Every lookup through the record's key index finds the entry a scan of the
// entries in order would find.
// The numeric getters run on every value so that the sanitizers see them.

#include "FuzzCheck.h"
#include "packager/format/PropRecord.h"

#include <cstdint>
#include <string>

using namespace packager;

namespace {

void Check(bool condition, const char* what)
{
    FuzzCheck(condition, "property record", what);
}

void ReadNumbers(const CPropRecord& record, std::u16string_view key)
{
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::uint16_t u16 = 0;
    std::uint8_t u8 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    double d = 0;
    float f = 0;
    bool b = false;
    record.GetInt(key, i32);
    record.GetUInt(key, u32);
    record.GetInt16(key, u16);
    record.GetInt8(key, u8);
    record.GetInt64(key, i64);
    record.GetUInt64(key, u64);
    record.GetDouble(key, d);
    record.GetFloat(key, f);
    record.GetBool(key, b);
    record.StartsWithMinus(key);
    char16_t buffer[16];
    std::size_t length = 0;
    record.GetString(key, buffer, 16, &length);
}

bool IsBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

char16_t Fold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// The lookup rule, entry by entry: the entry's key starts with the looked-up
// key (letters compared without case) and white space or its end follows.
int ScanFor(const CPropRecord& record, std::u16string_view key)
{
    for (int i = 0; i < record.Count(); ++i) {
        std::u16string entryKey, value;
        record.GetEntry(i, entryKey, value);
        if (key.empty() || key.size() > entryKey.size())
            continue;
        bool same = true;
        for (std::size_t j = 0; j < key.size() && same; ++j)
            same = Fold(key[j]) == Fold(entryKey[j]); // probes are ASCII: no other letter folds onto them
        if (same && (key.size() == entryKey.size() || IsBlank(entryKey[key.size()])))
            return i;
    }
    return -1;
}

void CheckIndex(const CPropRecord& record)
{
    for (int i = 0; i < record.Count() && i < 64; ++i) {
        std::u16string key, value;
        record.GetEntry(i, key, value);
        bool ascii = true;
        for (const char16_t c : key)
            ascii = ascii && c < 0x80;
        if (!ascii || key.find(u'=') != std::u16string::npos)
            continue;
        for (std::size_t end = 1; end <= key.size(); ++end) {
            if (end < key.size() && !IsBlank(key[end]))
                continue;
            const std::u16string_view probe = std::u16string_view(key).substr(0, end);
            Check(record.Find(probe) == ScanFor(record, probe), "the key index finds another entry than a scan");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    CPropRecord parsed;
    parsed.Parse(text);
    parsed.ToText();
    CheckIndex(parsed);

    CPropRecord rebuilt;
    for (int i = 0; i < parsed.Count(); ++i) {
        std::u16string key, value;
        Check(parsed.GetEntry(i, key, value), "an indexed entry cannot be read");
        ReadNumbers(parsed, key);
        rebuilt.SetString(key, value, parsed.IsQuoted(i));
    }

    CPropRecord reread;
    reread.Parse(rebuilt.ToText());
    Check(reread.Count() == rebuilt.Count(), "the text form holds a different number of entries");
    for (int i = 0; i < rebuilt.Count(); ++i) {
        std::u16string key1, value1, key2, value2;
        Check(rebuilt.GetEntry(i, key1, value1) && reread.GetEntry(i, key2, value2), "an entry is missing");
        Check(key1 == key2, "a key reads back changed");
        Check(value1 == value2, "a value reads back changed");
    }

    CPropRecord other;
    other.Parse(text);
    rebuilt.Merge(other, CPropRecord::MERGE_SKIP_EQUAL);
    rebuilt.Equals(other, false);
    if (parsed.Count() > 0) {
        std::u16string key, value;
        parsed.GetEntry(0, key, value);
        parsed.Remove(key);
        CheckIndex(parsed);
    }
    CheckIndex(rebuilt);
    return 0;
}
