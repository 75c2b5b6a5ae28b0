#include "platform/DisplayText.h"

#include <gtest/gtest.h>

#include <string>

using platform::DisplayName;
using platform::VisibleText;

TEST(DisplayText, WritesOutWhatShowsNothingOrMovesTheTextAround)
{
    struct Case {
        std::u16string name;
        std::u16string shown;
    };
    const Case cases[] = {
        {u"readme.txt", u"readme.txt"},
        {u"\\Program Files\\App\\a.exe", u"\\Program Files\\App\\a.exe"}, // backslashes are no escapes
        {u"report\u202Efdp.exe", u"report<U+202E>fdp.exe"},
        {u"a\u200Bb", u"a<U+200B>b"},
        {u"tab\there\a", u"tab<U+0009>here<U+0007>"},
        {u"new\nline\r", u"new<U+000A>line<U+000D>"},
        {u"\u2066isolated\u2069 \u200E\u200F", u"<U+2066>isolated<U+2069> <U+200E><U+200F>"},
        {u"bom\uFEFFsoft\u00ADc1\u0085del\u007F", u"bom<U+FEFF>soft<U+00AD>c1<U+0085>del<U+007F>"},
        {u"tag\U000E0041", u"tag<U+E0041>"},
        // Letters of every script and emoji stay as they are.
        {u"Gr\u00FC\u00DFe \u05E9\u05DC\u05D5\u05DD \u6F22\u5B57 \U0001F600",
         u"Gr\u00FC\u00DFe \u05E9\u05DC\u05D5\u05DD \u6F22\u5B57 \U0001F600"},
        // A lone surrogate (a byte a name did not decode) is a replacement character.
        {std::u16string(u"x") + char16_t(0xDCE9) + u"y" + char16_t(0xD800), u"x\uFFFDy\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VisibleText(c.name), c.shown);
        EXPECT_EQ(DisplayName(c.name), u"\u2068" + c.shown + u"\u2069");
    }
}
