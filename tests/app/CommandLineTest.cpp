/*
 * Builds lists of arguments, passes them to PlanStartup and compares the fields of the returned
 * plan with tables of expected values. The first test covers which action and path come out, the
 * next two the options of a batch build, and the rest the conversion of argv, the help texts and
 * the search for a display. The files named in the arguments are not created here, so the plans
 * are checked on the text alone. The tables are walked in a loop, and a failing row is recognised
 * by the arguments printed with it.
 */
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <map>

using app::PlanStartup;
using app::StartupPlan;
using Action = StartupPlan::Action;
using Arguments = std::vector<std::u16string>;

namespace {

// The brackets keep the borders between arguments visible in a failure: one argument "a b" prints
// as [a b], two print as [a][b], and an empty argument as []. An empty list prints nothing.
std::string Shown(const Arguments& arguments)
{
    std::string line;
    for (const auto& argument : arguments)
        line += "[" + platform::ToUtf8(argument) + "]";
    return line;
}

} // namespace

TEST(CommandLine, ArgumentsAreTakenAsTheShellPassedThem)
{
    struct Case {
        Arguments arguments;
        Action action;
        // Empty wherever no project is to be opened, refusals included: "-b a.vtp b.vtp" names two
        // files, yet its plan must carry no path.
        const char16_t* path;
    };
    // Neighbouring rows differ in how much an option takes. In "--style fusion" the second word is
    // the option's value, so no project is left and the window opens empty, while "-style" alone
    // lacks its value and is refused. "-reverse" takes none, so the word after it is read on its
    // own and "-reverse=yes" is refused.
    const Case cases[] = {
        {{}, Action::ShowEmpty, u""},
        {{u"-b", u"a.vtp"}, Action::Batch, u"a.vtp"},
        {{u"-B", u"a.vtp"}, Action::Batch, u"a.vtp"},
        // Quotes, spaces and other letters are part of the path, never syntax.
        {{u"-b", u"/home/me/My \"Best\" Projects/\u00e9t\u00e9.vtp"},
         Action::Batch,
         u"/home/me/My \"Best\" Projects/\u00e9t\u00e9.vtp"},
        {{u"-b", u"C:\\My Projects\\a.vtp"}, Action::Batch, u"C:\\My Projects\\a.vtp"},
        {{u"-b", u"-odd.vtp"}, Action::Batch, u"-odd.vtp"}, // "-b" takes the next argument as it is
        {{u"-b", u"--", u"-odd.vtp"}, Action::Batch, u"-odd.vtp"},
        {{u"a \"b\" c.vtp"}, Action::Open, u"a \"b\" c.vtp"},
        {{u"/home/me/My Projects/a.vtp"}, Action::Open, u"/home/me/My Projects/a.vtp"},
        {{u"/p", u"a.vtp"}, Action::PrintThenOpen, u"a.vtp"},
        {{u"/pt", u"a.vtp", u"printer", u"driver", u"port"}, Action::PrintThenOpen, u"a.vtp"},
        // The window toolkit's options, with or without a value, one dash or two.
        {{u"-style", u"fusion", u"a.vtp"}, Action::Open, u"a.vtp"},
        {{u"a.vtp", u"-style=fusion"}, Action::Open, u"a.vtp"},
        {{u"--style", u"fusion"}, Action::ShowEmpty, u""},
        {{u"-platform", u"offscreen", u"-reverse", u"--qwindowgeometry", u"800x600+0+0", u"a.vtp"},
         Action::Open,
         u"a.vtp"},
        {{u"--help"}, Action::Help, u""},
        {{u"-h"}, Action::Help, u""},
        {{u"a.vtp", u"--help"}, Action::Help, u""},
        {{u"--version"}, Action::Version, u""},
        // Refused, each with its reason.
        {{u"-b"}, Action::Refuse, u""},
        {{u"-x"}, Action::Refuse, u""},
        {{u"--bogus"}, Action::Refuse, u""},
        {{u"-b", u"a.vtp", u"b.vtp"}, Action::Refuse, u""},
        {{u"-b", u"a.vtp", u"-b", u"b.vtp"}, Action::Refuse, u""},
        {{u"a.vtp", u"-b"}, Action::Refuse, u""},
        {{u"-b", u"a.vtp", u"-style", u"fusion"}, Action::Refuse, u""}, // no window to style
        {{u"-style"}, Action::Refuse, u""},
        {{u"-reverse=yes"}, Action::Refuse, u""},
        {{u"--report", u"r.json", u"a.vtp"}, Action::Refuse, u""}, // a report needs -b
        {{u"-q"}, Action::Refuse, u""},
        {{u"-b", u"--report"}, Action::Refuse, u""},
        {{u"-b", u"a.vtp", u"--report"}, Action::Refuse, u""},
        {{u"-b", u"--report="}, Action::Refuse, u""},
        {{u"--no-save", u"a.vtp"}, Action::Refuse, u""},
        {{u"-o", u"p.pcg", u"a.vtp"}, Action::Refuse, u""},
        {{u"-b", u"a.vtp", u"-o"}, Action::Refuse, u""},
        {{u"-b", u"a.vtp", u"--output=out/"}, Action::Refuse, u""}, // a folder, not a package
    };
    for (const auto& c : cases) {
        const StartupPlan plan = PlanStartup(c.arguments);
        EXPECT_EQ(plan.action, c.action) << Shown(c.arguments);
        EXPECT_EQ(plan.path, c.path) << Shown(c.arguments);
        // The reason and the action must agree both ways: a refusal has a text to show, and an
        // accepted plan carries none.
        EXPECT_EQ(plan.problem.empty(), c.action != Action::Refuse) << Shown(c.arguments);
    }
}

TEST(CommandLine, BatchOptionsStandAroundTheProject)
{
    struct Case {
        Arguments arguments;
        // Without a value the option was not given, which differs from an option given with some
        // path.
        std::optional<std::u16string> report;
        bool quiet;
        // This and the next member have defaults, so rows that do not use them can end after
        // quiet.
        bool noSave = false;
        std::optional<std::u16string> output = std::nullopt;
    };
    // The options may stand before or after both "-b" and the project. Text joined by "=" is taken
    // whole, so "--output=-dash.pcg" gives a path with a leading dash, and after "--" the next
    // argument is the project.
    const Case cases[] = {
        {{u"-b", u"--report", u"r.json", u"P.vtp"}, u"r.json", false},
        {{u"-b", u"--report=out/r.json", u"-q", u"P.vtp"}, u"out/r.json", true},
        {{u"--quiet", u"-b", u"P.vtp", u"--report", u"my report.json"}, u"my report.json", true},
        {{u"-b", u"P.vtp"}, std::nullopt, false},
        {{u"-b", u"--no-save", u"P.vtp", u"-o", u"out/P.pcg"}, std::nullopt, false, true, u"out/P.pcg"},
        {{u"--output=-dash.pcg", u"-b", u"P.vtp"}, std::nullopt, false, false, u"-dash.pcg"},
        {{u"-b", u"-o", u"x.pcg", u"--", u"P.vtp"}, std::nullopt, false, false, u"x.pcg"},
    };
    for (const auto& c : cases) {
        const StartupPlan plan = PlanStartup(c.arguments);
        EXPECT_EQ(plan.action, Action::Batch) << Shown(c.arguments) << platform::ToUtf8(plan.problem);
        // The project is the same in all rows. An option that took too many or too few words would
        // show up here as another path or an empty one.
        EXPECT_EQ(plan.path, u"P.vtp") << Shown(c.arguments);
        EXPECT_EQ(plan.reportPath, c.report) << Shown(c.arguments);
        EXPECT_EQ(plan.quiet, c.quiet) << Shown(c.arguments);
        EXPECT_EQ(plan.noSave, c.noSave) << Shown(c.arguments);
        EXPECT_EQ(plan.output, c.output) << Shown(c.arguments);
    }
}

TEST(CommandLine, SetAndTimeoutAreCheckedAsTheBuildWouldReadThem)
{
    // Mixes both spellings, "--set KEY=VALUE" and "--set=KEY=VALUE". In the second the text is
    // split again at the next "=", so "--set=BuildThreads=0" gives BuildThreads and 0.
    const StartupPlan plan =
        PlanStartup({u"-b", u"P.vtp", u"--set", u"compressor=smallest", u"--set=BuildThreads=0", u"--set",
                     u"ScrambleKey=0", u"--set", u"CacheSize=0", u"--set", u"CodePage=1252", u"--timeout", u"0"});
    ASSERT_EQ(plan.action, Action::Batch) << platform::ToUtf8(plan.problem);
    // The settings keep the order of the command line and their values stay text. The key is
    // matched without regard to case and comes back in its known spelling: compressor is stored as
    // Compressor.
    EXPECT_EQ(plan.settings, (std::vector<app::RunSetting>{{u"Compressor", u"smallest"},
                                                           {u"BuildThreads", u"0"},
                                                           {u"ScrambleKey", u"0"},
                                                           {u"CacheSize", u"0"},
                                                           {u"CodePage", u"1252"}}));
    // A timeout of 0 is a value the user gave, meaning no limit, and must stay distinct from the
    // absent value expected below when the option is missing.
    EXPECT_EQ(plan.timeoutSeconds, 0U);
    // 4294967 is the largest number of seconds accepted; 4294968 is among the refusals below.
    EXPECT_EQ(PlanStartup({u"-b", u"P.vtp", u"--timeout=4294967"}).timeoutSeconds, app::kMaxTimeoutSeconds);
    EXPECT_EQ(PlanStartup({u"-b", u"P.vtp"}).timeoutSeconds, std::nullopt);

    struct Case {
        Arguments arguments;
        const char* problem; // the start of the reason
    };
    // Numbers are refused for their range (257 threads, a key of 256, a cache of 2147483648, which
    // is one more than a signed 32-bit integer holds) or for their form (a sign, a leading blank,
    // a fraction). The last two rows are well formed but lack "-b".
    const Case refused[] = {
        {{u"-b", u"P.vtp", u"--set", u"Colour=red"}, "--set: unknown setting 'Colour' (known: Compressor, "},
        {{u"-b", u"P.vtp", u"--set", u"Compressor"}, "--set takes KEY=VALUE"},
        {{u"-b", u"P.vtp", u"--set", u"=zlib9"}, "--set takes KEY=VALUE"},
        {{u"-b", u"P.vtp", u"--set"}, "--set needs KEY=VALUE"},
        {{u"-b", u"P.vtp", u"--set", u"Compressor=fastest"}, "--set Compressor: 'fastest' is none of"},
        {{u"-b", u"P.vtp", u"--set", u"BuildThreads=257"}, "--set BuildThreads: '257' takes 0"},
        {{u"-b", u"P.vtp", u"--set", u"BuildThreads=-1"}, "--set BuildThreads: '-1'"},
        {{u"-b", u"P.vtp", u"--set", u"ScrambleKey=256"}, "--set ScrambleKey: '256'"},
        {{u"-b", u"P.vtp", u"--set", u"ScrambleKey= 5"}, "--set ScrambleKey: ' 5'"},
        {{u"-b", u"P.vtp", u"--set", u"CacheSize=2147483648"}, "--set CacheSize:"},
        {{u"-b", u"P.vtp", u"--set", u"CodePage=1200"}, "--set CodePage: '1200' is no code page"},
        {{u"-b", u"P.vtp", u"--timeout", u"-1"}, "--timeout takes whole seconds"},
        {{u"-b", u"P.vtp", u"--timeout", u"1.5"}, "--timeout takes whole seconds"},
        {{u"-b", u"P.vtp", u"--timeout=4294968"}, "--timeout takes whole seconds from 0 (no limit) to 4294967"},
        {{u"-b", u"P.vtp", u"--timeout"}, "--timeout takes whole seconds"},
        {{u"--set", u"Compressor=zlib9", u"P.vtp"}, "--set works only with -b"},
        {{u"--timeout", u"5"}, "--timeout works only with -b"},
    };
    for (const Case& c : refused) {
        const StartupPlan refusal = PlanStartup(c.arguments);
        EXPECT_EQ(refusal.action, Action::Refuse) << Shown(c.arguments);
        // Searching backwards from position 0 can match at the start alone, so a result of 0 means
        // that the reason begins with the expected text. What follows it is left open.
        EXPECT_EQ(platform::ToUtf8(refusal.problem).rfind(c.problem, 0), 0U)
            << Shown(c.arguments) << ": " << platform::ToUtf8(refusal.problem);
    }
}

TEST(CommandLine, ArgumentsAreConvertedOneByOne)
{
    // The count of 4 includes the program name, which is dropped, so three arguments remain. The
    // UTF-8 bytes C3 A9 become the single unit U+00E9, the quotes stay, and the empty last
    // argument is kept instead of being skipped.
    const char* argv[] = {"crateloom", "-b", "/tmp/My \"Projects\"/\xC3\xA9t\xC3\xA9.vtp", ""};
    EXPECT_EQ(app::ArgumentsOf(4, argv), (Arguments{u"-b", u"/tmp/My \"Projects\"/\u00e9t\u00e9.vtp", u""}));
}

TEST(CommandLine, UsageNamesEveryOptionAndExitStatus)
{
    const std::string usage = app::UsageText();
    // The exit statuses are searched with two blanks on both sides, so a digit inside a word or a
    // larger number does not count as a match. The order of the parts is not checked.
    for (const char* part : {"-b PROJECT", "--report FILE", "-q, --quiet", "--help", "--version", "  0  ", "  1  ",
                             "  2  ", "  3  ", "  4  ", "  5  ", "--no-save", "-o, --output FILE", "--set KEY=VALUE",
                             "--timeout SECONDS", "--report=FILE", "  --  ", "Tarvik/Crateloom/registry.ini"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    EXPECT_EQ(app::VersionText().rfind("crateloom ", 0), 0U);
    const std::string hint = app::UsageHint(u"unknown option '--bogus'");
    EXPECT_EQ(hint, "crateloom: unknown option '--bogus' (see 'crateloom --help')\n");
}

TEST(CommandLine, TheWindowNeedsADisplayOrAPlatformNamed)
{
    struct Case {
        // A name missing here is an unset variable, while a name with an empty string is one that
        // is set to nothing. Both have to be tried.
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        bool shown;
    };
    const Case cases[] = {
        {{}, {}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false}, // set but empty names nothing
        {{{"DISPLAY", ":0"}}, {}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {{{"HOME", "/home/someone"}}, {"Demo.vtp"}, false},
        {{}, {"-platform", "offscreen", "Demo.vtp"}, true},
        {{}, {"--platform=offscreen"}, true},
        {{}, {"-style", "fusion"}, false},
    };
    for (const Case& c : cases) {
        // The lookup has the shape of getenv, with null for an unset name, and answers from the
        // row instead of the real environment. The pointer it returns belongs to the row's string,
        // which outlives the call.
        const std::string reason = app::MissingDisplayReason(
            [&c](const char* name) -> const char* {
                const auto found = c.environment.find(name);
                return found == c.environment.end() ? nullptr : found->second.c_str();
            },
            c.arguments);
        // An empty reason means that the window can be shown.
        EXPECT_EQ(reason.empty(), c.shown) << reason;
        if (!c.shown) {
            EXPECT_NE(reason.find("crateloom -b"), std::string::npos) << reason; // the way without one
        }
    }
}
