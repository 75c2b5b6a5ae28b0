// Compiled alone, never linked, by the tests in CMakeLists.txt: each case is
// a call whose arguments do not fit its message and so must not compile; with
// no case chosen, the calls that fit must.
#include "res/StringTable.h"

#include <string>

std::u16string Call(res::StringId chosen)
{
#if defined(TEXT_GIVEN_A_NUMBER)
    return res::FormatString(res::IDS_ERROR_OPENING_FILE, 42); // "Error opening file %s."
#elif defined(INTEGER_GIVEN_A_FLOATING)
    return res::FormatString(res::IDS_BUILD_SUMMARY, 1, 0.5, 50.0); // "%d" "%d" "%2.2f"
#elif defined(TOO_FEW)
    return res::FormatString(res::IDS_READER_OPEN_FILE_FAILED, u"file"); // "... \"%s\": %s"
#elif defined(TOO_MANY)
    return res::FormatString(res::IDS_TERMINATED, 1); // takes none
#elif defined(UNKNOWN_ID)
    return res::FormatString(static_cast<res::StringId>(1), u"text");
#elif defined(RUN_TIME_ID_UNMARKED)
    return res::FormatString(chosen, u"file"); // only res::RuntimeId(chosen) is checked when it runs
#else
    const std::u16string file = u"file";
    return res::FormatString(res::IDS_BUILD_SUMMARY, 1U, short{0}, 50.0F) +
           res::FormatString(res::IDS_READER_OPEN_FILE_FAILED, file, u"reason") +
           res::FormatString(res::IDS_TERMINATED) + res::FormatString(res::RuntimeId(chosen), u"file");
#endif
}
