/*
 * Hands out the program's texts by id, as views, and cuts single lines out of the one text that
 * holds several document strings. Two checks at compile time guard the table, so one that is out
 * of order or holds a conversion Format cannot fill in does not build.
 */
#include "StringTable.h"

#include <algorithm>
#include <array>

namespace res {

namespace {

using detail::kStrings;
using Entry = detail::StringEntry;

static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }),
              "the string table must stay sorted by id");

// The id of the first text that holds a conversion Format does not fill in;
// 0 when every text is sound.
constexpr unsigned FirstMalformedText()
{
    for (const Entry& entry : kStrings) {
        if (!ParseConversions(entry.text).wellFormed)
            return entry.id;
    }
    return 0;
}

static_assert(FirstMalformedText() == 0,
              "every '%' in the table starts a conversion Format fills in (%s %d %i %u %x %X %f, "
              "flags, width, precision, l or ll) or is written %%");

} // namespace

std::u16string_view DocumentStringPart(DocumentStringIndex index)
{
    std::u16string_view rest = LoadString(IDS_DOCUMENT_STRING);
    // Each round drops one line: in "a\nb\nc", index 1 leaves "b\nc" and returns "b", while index
    // 3 runs out of line feeds and returns an empty view.
    for (unsigned part = 0; part < index; ++part) {
        const std::size_t feed = rest.find(u'\n');
        if (feed == std::u16string_view::npos)
            return {};
        rest.remove_prefix(feed + 1);
    }
    return rest.substr(0, rest.find(u'\n'));
}

std::u16string_view LoadString(unsigned id)
{
    return detail::FindText(id);
}

} // namespace res
