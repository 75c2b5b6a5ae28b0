#include "app/CommandLine.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

using app::PlanStartup;
using app::StartupPlan;
using Action = StartupPlan::Action;

TEST(CommandLine, StartupPlans)
{
    struct Case {
        const char16_t* line;
        Action action;
        const char16_t* path;
    };
    const Case cases[] = {
        {u"", Action::ShowEmpty, u""},
        {u"   ", Action::ShowEmpty, u""},
        {u"-b a.vtp", Action::Batch, u"a.vtp"},
        {u"-B a.vtp", Action::Batch, u"a.vtp"},
        {u"  -b   a.vtp  ", Action::Batch, u"a.vtp"},
        {u"-b \"C:\\My Projects\\a.vtp\"", Action::Batch, u"C:\\My Projects\\a.vtp"},
        {u"-b \"/home/me/My Projects/a.vtp\"", Action::Batch, u"/home/me/My Projects/a.vtp"},
        {u"-b", Action::Exit, u""},
        {u"-x", Action::Exit, u""},
        {u"-b a.vtp extra", Action::Exit, u""},
        {u"-b a.vtp -b b.vtp", Action::Exit, u""},
        {u"a.vtp -b", Action::Exit, u""},
        {u"-b \"a.vtp", Action::Exit, u""}, // unclosed quote after the option
        {u"a.vtp", Action::Open, u"a.vtp"},
        {u"\"/home/me/My Projects/a.vtp\"", Action::Open, u"/home/me/My Projects/a.vtp"},
        {u"/p a.vtp", Action::PrintThenOpen, u"a.vtp"},
        {u"/pt a.vtp printer driver port", Action::PrintThenOpen, u"a.vtp"},
    };
    for (const auto& c : cases) {
        const StartupPlan plan = PlanStartup(c.line);
        EXPECT_EQ(plan.action, c.action) << platform::ToUtf8(c.line);
        EXPECT_EQ(plan.path, c.path) << platform::ToUtf8(c.line);
    }
}

TEST(CommandLine, TokenizerRecordsOptionsAndRejectsUnclosedQuotes)
{
    auto line = app::ParseCommandLine(u"\"a b\"  c");
    EXPECT_FALSE(line.accepted); // plain tokens are for the framework, not the tokenizer
    EXPECT_FALSE(line.optionSeen);
    EXPECT_EQ(line.tokens, (std::vector<std::u16string>{u"a b", u"c"}));

    line = app::ParseCommandLine(u"-b \"x");
    EXPECT_FALSE(line.accepted);
    EXPECT_TRUE(line.optionSeen);
    EXPECT_FALSE(line.batch);

    line = app::ParseCommandLine(u"");
    EXPECT_TRUE(line.accepted);
    EXPECT_FALSE(line.batch);
}

TEST(CommandLine, JoinedArgumentsTokenizeBackToTheSameArguments)
{
    const char* argv[] = {"crateloom", "-b", "/tmp/My Projects/\xC3\xA9t\xC3\xA9.vtp"};
    const auto line = app::JoinArguments(3, argv);
    const auto parsed = app::ParseCommandLine(line);
    ASSERT_TRUE(parsed.accepted);
    EXPECT_TRUE(parsed.batch);
    EXPECT_EQ(parsed.batchProjectPath, u"/tmp/My Projects/\u00e9t\u00e9.vtp");
}
