#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

TEST(StringTable, LooksUpAndFormats)
{
    EXPECT_EQ(res::LoadString(res::IDS_TERMINATED), u"\r\nTerminated by user.");
    // An id without a text gives an empty view. The walk over the whole id range further down
    // relies on this.
    EXPECT_TRUE(res::LoadString(1).empty());
    EXPECT_EQ(res::FormatString(res::IDS_ERROR_OPENING_FILE, std::u16string(u"/tmp/\u00e9\u65e5.bin")),
              u"Error opening file /tmp/\u00e9\u65e5.bin.");
    EXPECT_EQ(res::FormatString(res::IDS_BUILD_SUMMARY, 1, 0, 50.0),
              u"Source File(s) = 1KB, Output Package File = 0KB, Compression Ratio = 50.00%");
    const std::u16string longText(1000, u'x');
    // 1000 characters and the two brackets make 1002, so the result is not cut to a fixed buffer.
    EXPECT_EQ(res::Format(u"[%s]", longText).size(), 1002U);
}

namespace {

// Collects the faults reported while it lives, instead of failing the test.
class FaultRecorder final {
public:
    // The list is static and outlives a recorder, so faults left by an earlier test are dropped
    // here.
    FaultRecorder() : m_previous(res::SetFormatFaultReporter(&Record)) { Faults().clear(); }
    ~FaultRecorder() { res::SetFormatFaultReporter(m_previous); }
    // A copy would put the previous reporter back a second time, perhaps while another recorder is
    // still in use.
    FaultRecorder(const FaultRecorder&) = delete;
    FaultRecorder& operator=(const FaultRecorder&) = delete;

    static std::vector<std::u16string>& Faults()
    {
        static std::vector<std::u16string> faults;
        return faults;
    }

private:
    // The reporter is a plain function without an object, which is why the faults are kept in a
    // static list. The view is copied into an owned string because the list outlives the call.
    static void Record(std::u16string_view format, std::string_view) { Faults().emplace_back(format); }
    res::FormatFaultReporter m_previous;
};

// An argument of each kind a conversion takes.
res::detail::FormatArgument SampleOf(res::ArgumentKind kind)
{
    switch (kind) {
    case res::ArgumentKind::Text: return std::string("text");
    case res::ArgumentKind::Integer: return 7;
    case res::ArgumentKind::Floating: return 2.5;
    }
    // Reached just for a value outside the three enumerators; it keeps the function from ending
    // without a result.
    return 0;
}

} // namespace

// Every text of the table fills in with arguments of the kinds its
// conversions name: what the compile-time reading of the table accepts, the
// formatter accepts too.
TEST(StringTable, EveryTextFormatsWithArgumentsOfItsKinds)
{
    const FaultRecorder recorder;
    unsigned formatted = 0;
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        const std::u16string_view text = res::LoadString(id);
        const res::Conversions conversions = res::ParseConversions(text);
        // Ids without a text end here too, since an empty text has no conversions.
        if (conversions.count == 0)
            continue;
        std::vector<res::detail::FormatArgument> arguments;
        for (std::size_t i = 0; i < conversions.count; ++i)
            arguments.push_back(SampleOf(conversions.kinds[i]));
        res::detail::FormatArguments(text, arguments);
        ++formatted;
    }
    // Without this the test would also pass if no text had been found at all.
    EXPECT_GT(formatted, 100U);
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(FaultRecorder::Faults().empty()) << platform::ToUtf8(FaultRecorder::Faults().front());
}

TEST(StringTable, ReadsTheConversionsOfAFormat)
{
    using K = res::ArgumentKind;
    const struct {
        std::u16string_view format;
        bool wellFormed;
        std::vector<K> kinds;
    } cases[] = {
        {u"no conversion, 100%% sure", true, {}},
        {u"Entry %d: %s is %s.", true, {K::Integer, K::Text, K::Text}},
        {u"U+%04X, %llu bytes, %lu, %-8i, %x", true, {K::Integer, K::Integer, K::Integer, K::Integer, K::Integer}},
        {u"Ratio = %2.2f%%, %.3s", true, {K::Floating, K::Text}},
        {u"a lone % at the end %", false, {}},
        {u"%c", false, {}},
        {u"%*d", false, {}},
        {u"%1$s", false, {}},
        {u"%ls", false, {}},
        {u"%lllu", false, {}},
        {u"%lf", false, {}},
    };
    for (const auto& c : cases) {
        const res::Conversions read = res::ParseConversions(c.format);
        EXPECT_EQ(read.wellFormed, c.wellFormed) << platform::ToUtf8(c.format);
        // For a malformed format just the flag is compared; the kinds read up to the fault are
        // left open.
        if (c.wellFormed) {
            // The kinds sit in storage that may be longer than what was read, so the first `count`
            // entries are compared.
            EXPECT_EQ(std::vector<K>(read.kinds.begin(), read.kinds.begin() + read.count), c.kinds)
                << platform::ToUtf8(c.format);
        }
    }
}

// Numbers come out as printf writes them once promoted: the conversion's
// signedness and length decide, not the argument's.
TEST(StringTable, FormatsNumbersAsPrintfDoes)
{
    // The bits are kept and read anew: -1 under %u is 2^32 - 1 = 4294967295, and 4294967295 under
    // %d is -1 again.
    const struct {
        std::u16string result;
        std::u16string_view expected;
    } cases[] = {
        {res::Format(u"%u", -1), u"4294967295"},
        {res::Format(u"%d", 4294967295U), u"-1"},
        {res::Format(u"%04X", char16_t{0x1F}), u"001F"},
        {res::Format(u"%d", true), u"1"},
        {res::Format(u"%llu", std::size_t{12345678901}), u"12345678901"},
        {res::Format(u"%d of %u", short{-3}, static_cast<unsigned char>(200)), u"-3 of 200"},
        {res::Format(u"%2.2f%%", 50.0f), u"50.00%"},
        {res::Format(u"%s|%s", u"literal", std::u16string_view(u"\u00e9")), u"literal|\u00e9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected);
}

// A message whose arguments do not fit comes out as its own text behind the
// marker, and the fault is reported once; nothing is read that was not given.
TEST(StringTable, ReportsArgumentsThatDoNotFit)
{
    // Must stand before the table below, because the Format calls run while that table is being
    // filled.
    const FaultRecorder recorder;
    const struct {
        const char* what;
        std::u16string_view format;
        std::u16string result;
    } cases[] = {
        {"too few", u"%s and %s", res::Format(u"%s and %s", u"one")},
        {"too many", u"%d", res::Format(u"%d", 1, 2)},
        {"a text for a number", u"Entry %d", res::Format(u"Entry %d", u"1")},
        {"a number for a text", u"File %s.", res::Format(u"File %s.", 42)},
        {"a floating-point number for an integer", u"%u KB", res::Format(u"%u KB", 1.5)},
        {"an integer for a floating-point number", u"%2.2f", res::Format(u"%2.2f", 50)},
        {"a conversion it does not fill in", u"%c", res::Format(u"%c", 65)},
        {"a lone % at the end", u"100%", res::Format(u"100%")},
    };
    const std::u16string marker(res::LoadString(res::IDS_MESSAGE_NOT_FILLED_IN));
    // With an empty marker the comparison below could not tell a fault from the bare format.
    ASSERT_FALSE(marker.empty());
    std::vector<std::u16string> reported;
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, marker + std::u16string(c.format)) << c.what;
        reported.emplace_back(c.format);
    }
    // Equal lists mean one report for each case, in the order of the cases.
    EXPECT_EQ(FaultRecorder::Faults(), reported);
}
