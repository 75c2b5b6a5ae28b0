#include "packager/format/PropRecord.h"

#include "platform/Text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <random>

namespace packager {

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Leading blanks, optional sign, digits up to the first non-digit; saturates
// at the 64-bit limits. No digits give 0.
std::int64_t ParseInteger(std::u16string_view text, bool* anyDigit = nullptr)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    bool digits = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        digits = true;
        const auto digit = static_cast<std::uint64_t>(text[i] - u'0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (anyDigit != nullptr)
        *anyDigit = digits;
    if (negative)
        return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                     : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// Keys are hashed modulo the prime 2^61 - 1 with a base drawn once per
// process, so no text can be made to collide on purpose. A hash only
// narrows the search: every candidate is compared in full.
constexpr std::uint64_t kHashPrime = (std::uint64_t{1} << 61) - 1;

std::uint64_t HashBase()
{
    static const std::uint64_t base = [] {
        std::random_device entropy;
        const std::uint64_t drawn = (std::uint64_t{entropy()} << 32) ^ entropy();
        return drawn % (kHashPrime - 1000) + 257;
    }();
    return base;
}

std::uint64_t ModPrime(std::uint64_t x)
{
    const std::uint64_t folded = (x & kHashPrime) + (x >> 61);
    return folded >= kHashPrime ? folded - kHashPrime : folded;
}

// a * b modulo 2^61 - 1, for a, b below it, in 64-bit arithmetic.
std::uint64_t MulModPrime(std::uint64_t a, std::uint64_t b)
{
    constexpr std::uint64_t kMask30 = (std::uint64_t{1} << 30) - 1;
    constexpr std::uint64_t kMask31 = (std::uint64_t{1} << 31) - 1;
    const std::uint64_t aHigh = a >> 31;
    const std::uint64_t aLow = a & kMask31;
    const std::uint64_t bHigh = b >> 31;
    const std::uint64_t bLow = b & kMask31;
    const std::uint64_t middle = aLow * bHigh + aHigh * bLow;
    return ModPrime(aHigh * bHigh * 2 + (middle >> 30) + ((middle & kMask30) << 31) + aLow * bLow);
}

std::uint64_t HashStep(std::uint64_t hash, char16_t c)
{
    return ModPrime(MulModPrime(hash, HashBase()) + platform::FoldCase(c) + 1);
}

// The first word of a key: up to its first white space (a lookup key matches
// an entry only when the entry's key starts with it and white space or the
// '=' follows, so a key without white space matches exactly the entries
// whose first word it is).
std::uint64_t FirstWordHash(std::u16string_view key)
{
    std::uint64_t hash = 0;
    for (const char16_t c : key) {
        if (IsSpace(c) || c == u'=')
            break;
        hash = HashStep(hash, c);
    }
    return hash;
}

// The value as ASCII for the floating-point parser; anything else ends it.
std::string AsciiPrefix(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x80)
            break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// What the C library's strtod gives for a number beyond the range of a
// double: +-HUGE_VAL when its magnitude is too large, +-0 when too small.
double OutOfRange(std::string_view number)
{
    const bool negative = !number.empty() && number.front() == '-';
    std::size_t i = negative ? 1 : 0;
    // Decimal exponent of the first significant digit, from the digits and the
    // exponent part; a very large magnitude has a positive one.
    std::int64_t position = 0; // digits before the point, after leading zeros
    bool significant = false;
    bool afterPoint = false;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (!significant && c == '0') {
            if (afterPoint)
                --position;
            continue;
        }
        if (!significant && afterPoint)
            --position;
        significant = true;
        if (!afterPoint)
            ++position;
    }
    std::int64_t exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            negativeExponent = number[i++] == '-';
        for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), std::int64_t{1} << 40);
        if (negativeExponent)
            exponent = -exponent;
    }
    const bool tooLarge = significant && position + exponent > 0;
    const double magnitude = tooLarge ? HUGE_VAL : 0.0;
    return negative ? -magnitude : magnitude;
}

bool ParseFloating(std::u16string_view text, double& value)
{
    const std::string ascii = AsciiPrefix(text);
    std::size_t i = 0;
    while (i < ascii.size() && IsSpace(static_cast<char16_t>(ascii[i])))
        ++i;
    if (i < ascii.size() && ascii[i] == '+')
        ++i;
    double result = 0.0;
    const char* first = ascii.data() + i;
    const char* last = ascii.data() + ascii.size();
    const auto [end, error] = std::from_chars(first, last, result);
    if (error == std::errc::invalid_argument)
        return false;
    if (error == std::errc::result_out_of_range)
        result = OutOfRange(std::string_view(first, static_cast<std::size_t>(end - first)));
    value = result;
    return true;
}

} // namespace

CPropRecord::CPropRecord(char16_t quote) : m_quote(quote) {}

void CPropRecord::Clear()
{
    m_text.clear();
    m_name.clear();
    m_index.clear();
    m_keyIndex.clear();
}

void CPropRecord::Reserve(std::size_t characters, std::size_t entries)
{
    try {
        m_text.reserve(characters);
        m_index.reserve(entries);
        m_keyIndex.reserve(entries);
    } catch (const std::bad_alloc&) {
        // Only room made early: without it the record still grows as it fills.
    }
}

void CPropRecord::AddEntry(std::size_t keyStart, std::size_t valueStart, std::size_t valueLength)
{
    const std::uint64_t wordHash = FirstWordHash(std::u16string_view(m_text).substr(keyStart, valueStart - keyStart));
    LinkEntry(Entry{keyStart, valueStart, valueLength, -1, -1, wordHash});
}

void CPropRecord::LinkEntry(Entry entry)
{
    const int position = static_cast<int>(m_index.size());
    entry.prevSame = -1;
    entry.nextSame = -1;
    const auto [chain, added] = m_keyIndex.try_emplace(entry.wordHash, Chain{position, position});
    if (!added) {
        entry.prevSame = chain->second.last;
        m_index[static_cast<std::size_t>(chain->second.last)].nextSame = position;
        chain->second.last = position;
    }
    m_index.push_back(entry);
}

std::u16string CPropRecord::ToText() const
{
    std::u16string text;
    for (const std::u16string_view part : TextParts())
        text += part;
    return text;
}

std::array<std::u16string_view, 3> CPropRecord::TextParts() const
{
    if (m_name.empty())
        return {std::u16string_view(), std::u16string_view(), m_text};
    return {m_name, u";", m_text};
}

bool CPropRecord::IndexNext()
{
    std::size_t pos = 0;
    if (!m_index.empty())
        pos = m_index.back().valueStart + m_index.back().valueLength;
    while (pos < m_text.size() && (m_text[pos] == u';' || IsSpace(m_text[pos])))
        ++pos;
    if (pos >= m_text.size())
        return false;
    const std::size_t equals = m_text.find(u'=', pos);
    if (equals == std::u16string::npos)
        return false;
    const std::size_t valueStart = equals + 1;
    std::size_t end = valueStart;
    bool inQuotes = false;
    for (; end < m_text.size(); ++end) {
        if (IsQuote(m_text[end]))
            inQuotes = !inQuotes;
        else if (m_text[end] == u';' && !inQuotes)
            break;
    }
    AddEntry(pos, valueStart, end - valueStart);
    return true;
}

void CPropRecord::Parse(std::u16string_view text)
{
    Clear();
    std::size_t split = std::u16string_view::npos;
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            inQuotes = !inQuotes;
        else if (text[i] == u';' && !inQuotes) {
            split = i;
            break;
        }
    }
    std::u16string_view token = text.substr(0, split);
    while (!token.empty() && IsSpace(token.front()))
        token.remove_prefix(1);
    while (!token.empty() && IsSpace(token.back()))
        token.remove_suffix(1);
    if (!token.empty() && token.front() == u'"' && token.back() == u'"') {
        while (!token.empty() && token.front() == u'"')
            token.remove_prefix(1);
        while (!token.empty() && token.back() == u'"')
            token.remove_suffix(1);
    }
    // An "=" after the token's first character makes it an entry, not a name.
    if (token.size() > 1 && token.find(u'=', 1) != std::u16string_view::npos) {
        m_text = text;
    } else {
        m_name = token;
        if (split != std::u16string_view::npos)
            m_text = text.substr(split + 1);
    }
    while (IndexNext()) {
    }
}

bool CPropRecord::Matches(const Entry& entry, std::u16string_view key) const
{
    const std::size_t after = entry.keyStart + key.size();
    if (key.empty() || after >= m_text.size() || after > entry.valueStart)
        return false;
    if (!platform::EqualsNoCase(std::u16string_view(m_text).substr(entry.keyStart, key.size()), key))
        return false;
    return m_text[after] == u'=' || IsSpace(m_text[after]);
}

int CPropRecord::FindLinear(std::u16string_view key) const
{
    for (std::size_t i = 0; i < m_index.size(); ++i)
        if (Matches(m_index[i], key))
            return static_cast<int>(i);
    return -1;
}

int CPropRecord::Find(std::u16string_view key) const
{
    if (key.empty())
        return -1;
    // A key holding '=' could reach into the value; no setter makes one.
    if (key.find(u'=') != std::u16string_view::npos)
        return FindLinear(key);
    const auto chain = m_keyIndex.find(FirstWordHash(key));
    if (chain == m_keyIndex.end())
        return -1;
    for (int i = chain->second.first; i >= 0; i = m_index[static_cast<std::size_t>(i)].nextSame) {
        if (Matches(m_index[static_cast<std::size_t>(i)], key))
            return i;
    }
    return -1;
}

bool CPropRecord::Remove(std::u16string_view key)
{
    const int found = Find(key);
    if (found < 0)
        return false;
    const auto i = static_cast<std::size_t>(found);
    const std::size_t start = m_index[i].keyStart;
    const std::size_t end = i + 1 < m_index.size() ? m_index[i + 1].keyStart : m_text.size();
    const std::size_t removed = end - start;
    m_text.erase(start, removed);
    if (i + 1 == m_index.size()) {
        // The last entry (a key set again at once): unlink it from its chain.
        const Entry& entry = m_index[i];
        const auto chain = m_keyIndex.find(entry.wordHash);
        if (entry.prevSame < 0) {
            m_keyIndex.erase(chain);
        } else {
            m_index[static_cast<std::size_t>(entry.prevSame)].nextSame = -1;
            chain->second.last = entry.prevSame;
        }
        m_index.pop_back();
        return true;
    }
    Unlink(found);
    m_index.erase(m_index.begin() + found);
    for (std::size_t j = i; j < m_index.size(); ++j) {
        m_index[j].keyStart -= removed;
        m_index[j].valueStart -= removed;
    }
    ShiftPositionsAfter(found);
    return true;
}

// Takes entry `position` out of its chain (the entry itself stays).
void CPropRecord::Unlink(int position)
{
    const Entry& entry = m_index[static_cast<std::size_t>(position)];
    const auto chain = m_keyIndex.find(entry.wordHash);
    if (entry.prevSame >= 0)
        m_index[static_cast<std::size_t>(entry.prevSame)].nextSame = entry.nextSame;
    else
        chain->second.first = entry.nextSame;
    if (entry.nextSame >= 0)
        m_index[static_cast<std::size_t>(entry.nextSame)].prevSame = entry.prevSame;
    else
        chain->second.last = entry.prevSame;
    if (chain->second.first < 0)
        m_keyIndex.erase(chain);
}

// The entries after a removed one moved down by one: so do the positions that
// name them. Done in place: a record of many entries (a file time for each
// file) has several keys set again by every wrap.
void CPropRecord::ShiftPositionsAfter(int removed)
{
    const auto shift = [removed](int& position) {
        if (position > removed)
            --position;
    };
    for (Entry& entry : m_index) {
        shift(entry.prevSame);
        shift(entry.nextSame);
    }
    for (auto& [hash, chain] : m_keyIndex) {
        shift(chain.first);
        shift(chain.last);
    }
}

std::u16string CPropRecord::StorableValue(std::u16string_view value, bool& quoted) const
{
    std::u16string clean;
    clean.reserve(value.size());
    for (char16_t c : value)
        if (c != u'\0')
            clean.push_back(c);

    // Scans the value as the indexer will: it must end outside quotes and no ';'
    // may stand outside them.
    const auto staysWhole = [this](std::u16string_view text, bool wrapped) {
        bool inQuotes = wrapped;
        for (char16_t c : text) {
            if (IsQuote(c))
                inQuotes = !inQuotes;
            else if (c == u';' && !inQuotes)
                return false;
        }
        return inQuotes == wrapped;
    };
    if (staysWhole(clean, quoted))
        return clean;
    if (!quoted && staysWhole(clean, true)) {
        quoted = true;
        return clean;
    }
    quoted = true;
    std::u16string stripped;
    for (char16_t c : clean)
        if (!IsQuote(c))
            stripped.push_back(c);
    return stripped;
}

bool CPropRecord::SetString(std::u16string_view key, std::u16string_view value, bool quoted)
{
    if (key.empty() || IsSpace(key.front()) || key.find_first_of(u"=;") != std::u16string_view::npos)
        return false;
    for (char16_t c : key)
        if (IsQuote(c) || c == u'\0')
            return false;
    const std::u16string stored = StorableValue(value, quoted);
    Remove(key);
    if (!m_text.empty() && m_text.back() != u';')
        m_text.push_back(u';');
    // Index from the end of the last entry: text that was never indexed (junk
    // after a parse) stays out of the new entry.
    const std::size_t keyStart = m_text.size();
    m_text.append(key);
    m_text.push_back(u'=');
    const std::size_t valueStart = m_text.size();
    if (quoted)
        m_text.push_back(m_quote);
    m_text.append(stored);
    if (quoted)
        m_text.push_back(m_quote);
    AddEntry(keyStart, valueStart, m_text.size() - valueStart);
    return true;
}

bool CPropRecord::SetInt(std::u16string_view key, std::int32_t value)
{
    return SetString(key, platform::ToU16(value), false);
}

bool CPropRecord::SetUInt(std::u16string_view key, std::uint32_t value)
{
    return SetString(key, platform::ToU16Unsigned(value), false);
}

bool CPropRecord::SetInt64(std::u16string_view key, std::int64_t value)
{
    return SetString(key, platform::ToU16(value), false);
}

std::u16string CPropRecord::IndexedKey(std::u16string_view prefix, int number)
{
    return std::u16string(prefix) + platform::ToU16(number);
}

std::u16string_view CPropRecord::RawValue(int i) const
{
    const Entry& entry = m_index[static_cast<std::size_t>(i)];
    return std::u16string_view(m_text).substr(entry.valueStart, entry.valueLength);
}

std::u16string CPropRecord::Unquoted(std::u16string_view raw) const
{
    if (raw.size() >= 2 &&
        ((raw.front() == m_quote && raw.back() == m_quote) || (raw.front() == u'"' && raw.back() == u'"')))
        raw = raw.substr(1, raw.size() - 2);
    return std::u16string(raw);
}

const std::u16string* CPropRecord::Lookup(std::u16string_view key, std::u16string& scratch) const
{
    const int i = Find(key);
    if (i < 0)
        return nullptr;
    scratch = Unquoted(RawValue(i));
    return &scratch;
}

bool CPropRecord::GetString(std::u16string_view key, std::u16string& value) const
{
    value.clear();
    std::u16string scratch;
    const std::u16string* found = Lookup(key, scratch);
    if (found == nullptr)
        return false;
    value = *found;
    return true;
}

bool CPropRecord::GetString(std::u16string_view key, char16_t* buffer, std::size_t capacity, std::size_t* length) const
{
    if (buffer != nullptr && capacity > 0)
        buffer[0] = u'\0';
    if (length != nullptr)
        *length = 0;
    std::u16string value;
    if (!GetString(key, value))
        return false;
    if (length != nullptr)
        *length = value.size();
    if (buffer == nullptr || value.size() >= capacity)
        return false;
    value.copy(buffer, value.size());
    buffer[value.size()] = u'\0';
    return true;
}

bool CPropRecord::GetInt(std::u16string_view key, std::int32_t& value) const
{
    std::u16string scratch;
    const std::u16string* found = Lookup(key, scratch);
    if (found == nullptr)
        return false;
    const std::int64_t wide = ParseInteger(*found);
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    value = static_cast<std::int32_t>(wide < lo ? lo : wide > hi ? hi : wide);
    return true;
}

bool CPropRecord::GetUInt(std::u16string_view key, std::uint32_t& value) const
{
    std::u16string scratch;
    const std::u16string* found = Lookup(key, scratch);
    if (found == nullptr)
        return false;
    value = static_cast<std::uint32_t>(ParseInteger(*found));
    return true;
}

bool CPropRecord::GetInt16(std::u16string_view key, std::uint16_t& value) const
{
    std::int32_t wide = 0;
    if (!GetInt(key, wide))
        return false;
    value = static_cast<std::uint16_t>(wide);
    return true;
}

bool CPropRecord::GetInt8(std::u16string_view key, std::uint8_t& value) const
{
    std::int32_t wide = 0;
    if (!GetInt(key, wide))
        return false;
    value = static_cast<std::uint8_t>(wide);
    return true;
}

bool CPropRecord::GetInt64(std::u16string_view key, std::int64_t& value) const
{
    std::u16string scratch;
    const std::u16string* found = Lookup(key, scratch);
    if (found == nullptr)
        return false;
    value = ParseInteger(*found);
    return true;
}

bool CPropRecord::GetUInt64(std::u16string_view key, std::uint64_t& value) const
{
    std::u16string scratch;
    const std::u16string* found = Lookup(key, scratch);
    if (found == nullptr)
        return false;
    bool digits = false;
    std::u16string_view text = *found;
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    const bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    std::uint64_t result = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        digits = true;
        const auto digit = static_cast<std::uint64_t>(text[i] - u'0');
        result = result > (std::numeric_limits<std::uint64_t>::max() - digit) / 10
                     ? std::numeric_limits<std::uint64_t>::max()
                     : result * 10 + digit;
    }
    if (!digits)
        return false;
    value = negative ? 0 - result : result;
    return true;
}

bool CPropRecord::GetDouble(std::u16string_view key, double& value) const
{
    std::u16string scratch;
    const std::u16string* found = Lookup(key, scratch);
    if (found == nullptr)
        return false;
    double parsed = 0.0;
    value = ParseFloating(*found, parsed) ? parsed : 0.0;
    return true;
}

bool CPropRecord::GetFloat(std::u16string_view key, float& value) const
{
    double wide = 0.0;
    if (!GetDouble(key, wide))
        return false;
    value = static_cast<float>(wide);
    return true;
}

bool CPropRecord::GetBool(std::u16string_view key, bool& value) const
{
    std::int32_t number = 0;
    if (!GetInt(key, number))
        return false;
    value = number != 0;
    return true;
}

bool CPropRecord::StartsWithMinus(std::u16string_view key) const
{
    std::u16string value;
    return GetString(key, value) && !value.empty() && value.front() == u'-';
}

bool CPropRecord::GetEntry(int i, std::u16string& key, std::u16string& value) const
{
    key.clear();
    value.clear();
    if (i < 0 || i >= Count())
        return false;
    const Entry& entry = m_index[static_cast<std::size_t>(i)];
    key = m_text.substr(entry.keyStart, entry.valueStart - 1 - entry.keyStart);
    value = Unquoted(RawValue(i));
    return true;
}

bool CPropRecord::IsQuoted(int i) const
{
    if (i < 0 || i >= Count())
        return false;
    const std::u16string_view raw = RawValue(i);
    return !raw.empty() && IsQuote(raw.front());
}

bool CPropRecord::Merge(const CPropRecord& other, int mode)
{
    if (&other == this)
        return false;
    bool changed = false;
    std::u16string key;
    std::u16string value;
    for (int j = 0; j < other.Count(); ++j) {
        other.GetEntry(j, key, value);
        const bool quoted = other.IsQuoted(j);
        const int here = Find(key);
        if (mode == MERGE_SKIP_EXISTING && here >= 0)
            continue;
        if (mode == MERGE_SKIP_EQUAL && here >= 0 && IsQuoted(here) == quoted && Unquoted(RawValue(here)) == value)
            continue;
        changed = SetString(key, value, quoted) || changed;
    }
    return changed;
}

bool CPropRecord::Equals(const CPropRecord& other, bool exact) const
{
    if (Count() != other.Count())
        return false;
    std::u16string key;
    std::u16string value;
    std::u16string theirs;
    for (int i = 0; i < Count(); ++i) {
        GetEntry(i, key, value);
        if (!other.GetString(key, theirs))
            return false;
        if (exact ? value != theirs : !platform::EqualsNoCase(value, theirs))
            return false;
    }
    return true;
}

} // namespace packager
