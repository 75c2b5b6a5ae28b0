/*
 * Checks both halves of editing several entries together: SharedFieldsOf reduces a group to the
 * values it has in common, and WithFields applies the fields that are set to one entry and leaves
 * the rest.
 */
#include "app/editing/EntryFields.h"

#include <gtest/gtest.h>

using app::CopyRule;
using app::EntryFields;
using model::FILELIST;

namespace {

FILELIST Entry(const char16_t* folder, std::uint32_t flags)
{
    FILELIST entry;
    entry.DestDir = folder;
    entry.Flags = flags;
    return entry;
}

TEST(EntryFieldsTest, SharedFieldsAreEmptyWhereTheEntriesDiffer)
{
    const EntryFields shared =
        app::SharedFieldsOf({Entry(u"\\a\\", model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE),
                             Entry(u"\\a\\", model::FL_REPLACE_IF_OLDER | model::FL_AUTO_EXECUTE | model::FL_WAIT)});
    // The copy rule and wait differ, so both stay unset. noUninstall is false and not unset
    // because neither entry has the flag: a shared absence is a value too.
    EXPECT_EQ(shared, (EntryFields{.destination = u"\\a\\", .noUninstall = false, .autoExecute = true}));
    EXPECT_TRUE(app::SharedFieldsOf({}).Empty());
}

TEST(EntryFieldsTest, WithFieldsReplacesTheCopyRuleAndKeepsOtherFlags)
{
    const std::uint32_t kept = model::FL_AUTO_EXECUTE | model::FL_SCRIPT;
    const struct {
        CopyRule rule;
        std::uint32_t flag;
    } cases[] = {{CopyRule::ALWAYS, model::FL_FORCE_COPY},
                 {CopyRule::REPLACE_OLDER, model::FL_REPLACE_IF_OLDER},
                 {CopyRule::IF_MISSING, model::FL_COPY_IF_NOT_EXIST}};
    for (const auto& c : cases) {
        // The entry starts with two copy flags, so a rule must clear both before its own goes in.
        // With REPLACE_OLDER, FL_REPLACE_IF_OLDER is the one copy flag left.
        const FILELIST entry = WithFields(Entry(u"\\a\\", model::FL_COPY_IF_NOT_EXIST | model::FL_FORCE_COPY | kept),
                                          EntryFields{.copyRule = c.rule, .wait = true});
        EXPECT_EQ(entry.Flags, c.flag | kept | model::FL_WAIT) << static_cast<int>(c.rule);
        EXPECT_EQ(entry.DestDir.view(), u"\\a\\");
    }
    // An empty destination leaves the folder; a set one gets its closing '\'.
    EXPECT_EQ(WithFields(Entry(u"\\a\\", 0), EntryFields{.destination = u""}).DestDir.view(), u"\\a\\");
    EXPECT_EQ(WithFields(Entry(u"\\a\\", 0), EntryFields{.destination = u"\\b"}).DestDir.view(), u"\\b\\");
}

} // namespace
