/*
 * Turns the argument list into one StartupPlan. PlanStartup hands the list to a CReader, whose
 * Read goes through it once: ReadOne sorts each argument, and the helpers it calls may consume the
 * following one as a value. The members collect what was seen, while rules that depend on the
 * whole line, such as options that need -b, wait for Finish. A refusal replaces the plan and stops
 * the loop. The remaining functions convert argv and supply the usage, version and error texts.
 */
#include "CommandLine.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#ifndef CRATELOOM_VERSION
// Has to be a quoted string literal, since VersionText joins it to the literals beside it; without
// a definition from the build the program reports "crateloom 0".
#define CRATELOOM_VERSION "0"
#endif

namespace app {

namespace {

using Action = StartupPlan::Action;

// The options every program built on the window toolkit accepts, which the
// toolkit takes out of the arguments itself when the window starts. They are
// known here only so that the rest of the line can be read without loading
// the toolkit; "-name=value" works for the ones that take a value as well.
struct ToolkitOption {
    std::u16string_view name; // without the leading dash
    // Decides how far SkipToolkitOption moves on: a switch wrongly marked true would swallow the
    // project path after it, and a value option marked false would leave its value to be read as
    // the project.
    bool takesValue;
};
constexpr std::array kToolkitOptions{
    ToolkitOption{u"platform", true},
    ToolkitOption{u"platformpluginpath", true},
    ToolkitOption{u"platformtheme", true},
    ToolkitOption{u"plugin", true},
    ToolkitOption{u"qwindowgeometry", true},
    ToolkitOption{u"qwindowicon", true},
    ToolkitOption{u"qwindowtitle", true},
    ToolkitOption{u"reverse", false},
    ToolkitOption{u"session", true},
    ToolkitOption{u"style", true},
    ToolkitOption{u"stylesheet", true},
    ToolkitOption{u"widgetcount", false},
    ToolkitOption{u"testability", false},
    ToolkitOption{u"qmljsdebugger", true},
    // The X11 platform's own.
    ToolkitOption{u"display", true},
    ToolkitOption{u"geometry", true},
    ToolkitOption{u"title", true},
    ToolkitOption{u"icon", true},
    ToolkitOption{u"name", true},
    ToolkitOption{u"visual", true},
    ToolkitOption{u"dograb", false},
    ToolkitOption{u"nograb", false},
    ToolkitOption{u"sync", false},
};

// The toolkit option `argument` names ("-style", "--style", "-style=x").
const ToolkitOption* FindToolkitOption(std::u16string_view argument, bool& valueAttached)
{
    if (argument.size() < 2 || argument[0] != u'-')
        return nullptr;
    argument.remove_prefix(argument[1] == u'-' ? 2 : 1);
    const std::size_t equals = argument.find(u'=');
    valueAttached = equals != std::u16string_view::npos;
    const std::u16string_view name = argument.substr(0, equals);
    const auto found = std::find_if(kToolkitOptions.begin(), kToolkitOptions.end(),
                                    [name](const ToolkitOption& option) { return option.name == name; });
    // A switch that takes no value does not match with one attached, so "-reverse=1" ends up
    // refused as an unknown option.
    if (found == kToolkitOptions.end() || (valueAttached && !found->takesValue))
        return nullptr;
    return &*found;
}

bool IsOption(std::u16string_view argument)
{
    return argument.size() > 1 && argument[0] == u'-';
}

// The MFC-style shell requests that a Windows shell sends: "/p file" prints,
// "/pt file printer driver port" prints to a given printer.
bool IsPrintRequest(const std::vector<std::u16string>& arguments)
{
    return arguments.size() >= 2 &&
           (platform::EqualsNoCase(arguments[0], u"/p") || platform::EqualsNoCase(arguments[0], u"/pt"));
}

// Starts from a fresh plan, so nothing read before the refusal, such as a path or a report file,
// reaches the caller.
StartupPlan Refused(std::u16string problem)
{
    StartupPlan plan;
    plan.action = Action::Refuse;
    plan.problem = std::move(problem);
    return plan;
}

// Reads the arguments one by one; the first refusal ends the reading.
class CReader {
public:
    explicit CReader(const std::vector<std::u16string>& arguments) : m_arguments(arguments) {}

    StartupPlan Read()
    {
        // Tested on the first argument alone and before any option; whatever follows the file,
        // such as the printer's name, is ignored.
        if (IsPrintRequest(m_arguments)) {
            m_plan.action = Action::PrintThenOpen;
            m_plan.path = m_arguments[1];
            return m_plan;
        }
        // m_next moves on before ReadOne runs, so that a helper finds the option's value there and
        // can step past it: in "-o out.pcg -q" it is 1 when -o is read, ValueOf makes it 2, and -q
        // comes next.
        for (m_next = 0; m_next < m_arguments.size() && m_plan.action != Action::Refuse;)
            ReadOne(m_arguments[m_next++]);
        return Finish();
    }

private:
    void ReadOne(const std::u16string& argument)
    {
        if (m_pathFollows && !IsBatchOption(argument)) {
            // "-b" takes the next argument as its project, whatever it looks
            // like, unless it is one of the batch options.
            m_pathFollows = false;
            TakePath(argument);
        } else if (m_endOfOptions || !IsOption(argument)) {
            // After "--" even a batch option's name is a path: in "-b -- -q" the first test passes
            // over -q, and m_endOfOptions then makes it the project file.
            TakePath(argument);
        } else if (argument == u"--") {
            m_endOfOptions = true;
        } else if (argument == u"--help" || argument == u"-h") {
            // Only noted here, so the rest of the line is still read and "--help --nonsense" is
            // refused.
            m_help = true;
        } else if (argument == u"--version") {
            m_version = true;
        } else if (platform::EqualsNoCase(argument, u"-b")) {
            if (m_batch)
                return Refuse(u"-b is given twice");
            m_batch = true;
            m_pathFollows = !m_path;
        } else if (argument == u"-q" || argument == u"--quiet") {
            m_plan.quiet = true;
        } else if (argument == u"--report" || argument.starts_with(u"--report=")) {
            ReadFileValue(argument, u"--report", m_plan.reportPath);
        } else if (argument == u"--set" || argument.starts_with(u"--set=")) {
            ReadSetting(argument);
        } else if (argument == u"--timeout" || argument.starts_with(u"--timeout=")) {
            ReadTimeout(argument);
        } else if (argument == u"--no-save") {
            m_plan.noSave = true;
        } else if (argument == u"-o" || argument == u"--output" || argument.starts_with(u"--output=")) {
            // The spelling the user typed is passed on, since ValueOf compares the argument with
            // it and the messages quote it; -o takes its value only as the next argument.
            ReadFileValue(argument, argument == u"-o" ? u"-o" : u"--output", m_plan.output);
        } else if (!SkipToolkitOption(argument)) {
            Refuse(u"unknown option '" + argument + u"'");
        }
    }

    // Must list the spellings of the batch options that ReadOne knows: one left out would be taken
    // as the project file when it directly follows -b.
    static bool IsBatchOption(std::u16string_view argument)
    {
        return argument == u"-q" || argument == u"--quiet" || argument == u"--report" ||
               argument.starts_with(u"--report=") || argument == u"--no-save" || argument == u"-o" ||
               argument == u"--output" || argument.starts_with(u"--output=") || argument == u"--set" ||
               argument.starts_with(u"--set=") || argument == u"--timeout" || argument.starts_with(u"--timeout=") ||
               argument == u"--";
    }

    void TakePath(const std::u16string& argument)
    {
        if (m_path)
            return Refuse(u"unexpected argument '" + argument + u"'");
        m_path = argument;
        // Also true for a plain project path without -b; it counts only when -b turns up later,
        // which makes Finish refuse "p.vtp -b".
        m_pathBeforeBatch = !m_batch;
    }

    // The value of "--name VALUE" or "--name=VALUE"; none when it is missing.
    std::optional<std::u16string> ValueOf(const std::u16string& argument, std::u16string_view name)
    {
        // Cuts at the first "=" only, so "--set=Compressor=zlib9" yields "Compressor=zlib9", and
        // "--report=" yields an empty value rather than none. The argument must be the name alone
        // or the name followed by "=", as the tests in ReadOne ensure.
        if (argument != name)
            return argument.substr(argument.find(u'=') + 1);
        // The next argument is taken whatever it looks like: "--report -q" names a file -q.
        if (m_next < m_arguments.size())
            return m_arguments[m_next++];
        return std::nullopt;
    }

    void ReadSetting(const std::u16string& argument)
    {
        const std::optional<std::u16string> value = ValueOf(argument, u"--set");
        if (!value)
            return Refuse(u"--set needs KEY=VALUE");
        ReadRunSetting read = ParseRunSetting(*value);
        if (!read.setting)
            return Refuse(std::move(read.problem));
        m_batchOption = u"--set";
        m_plan.settings.push_back(std::move(*read.setting));
    }

    void ReadTimeout(const std::u16string& argument)
    {
        const std::optional<std::u16string> value = ValueOf(argument, u"--timeout");
        const std::string digits = platform::ToUtf8(value.value_or(u""));
        unsigned seconds = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
        // from_chars stops at the first character that is no digit, so "10s" leaves end short of
        // the text and is refused; a sign or an overflowing number comes back as an error. With a
        // 32-bit unsigned the limit is 4294967 seconds.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            seconds > kMaxTimeoutSeconds)
            return Refuse(u"--timeout takes whole seconds from 0 (no limit) to " +
                          platform::FromUtf8(std::to_string(kMaxTimeoutSeconds)));
        m_batchOption = u"--timeout";
        m_plan.timeoutSeconds = seconds;
    }

    // "--name FILE" or "--name=FILE"; a file name ends neither in a separator.
    void ReadFileValue(const std::u16string& argument, std::u16string_view name, std::optional<std::u16string>& value)
    {
        std::u16string file = ValueOf(argument, name).value_or(u"");
        if (file.empty() || file.back() == u'/')
            return Refuse(std::u16string(name) + u" needs a file name");
        m_batchOption = name;
        value = std::move(file);
    }

    bool SkipToolkitOption(const std::u16string& argument)
    {
        bool valueAttached = false;
        const ToolkitOption* option = FindToolkitOption(argument, valueAttached);
        if (option == nullptr)
            return false;
        m_toolkitOption = argument;
        if (option->takesValue && !valueAttached) {
            if (m_next >= m_arguments.size()) {
                Refuse(u"option '" + argument + u"' needs a value");
                // True although the line is refused: false would make ReadOne replace this reason
                // with "unknown option".
                return true;
            }
            // The toolkit reads the value itself; it is skipped so that in "-style fusion p.vtp"
            // only p.vtp is taken as the project.
            ++m_next;
        }
        return true;
    }

    void Refuse(std::u16string problem) { m_plan = Refused(std::move(problem)); }

    StartupPlan Finish()
    {
        if (m_plan.action == Action::Refuse)
            return m_plan;
        // Comes before the checks on -b, so "--help -q" prints the usage instead of complaining
        // that -q needs -b. Help wins when both are asked for.
        if (m_help || m_version) {
            m_plan.action = m_help ? Action::Help : Action::Version;
            return m_plan;
        }
        // -q and --no-save set only their flag while read, so they are entered here for the check
        // on -b below, and its message names them rather than an option with a value.
        if (m_plan.quiet)
            m_batchOption = u"-q";
        if (m_plan.noSave)
            m_batchOption = u"--no-save";
        if (m_batch) {
            if (!m_path)
                return Refused(u"-b needs a project file");
            if (m_pathBeforeBatch)
                return Refused(u"the project file must follow -b");
            if (!m_toolkitOption.empty())
                return Refused(u"option '" + m_toolkitOption + u"' is for the window, not for -b");
            m_plan.action = Action::Batch;
            m_plan.path = *m_path;
            return m_plan;
        }
        if (!m_batchOption.empty())
            return Refused(m_batchOption + u" works only with -b");
        if (m_path) {
            m_plan.action = Action::Open;
            m_plan.path = *m_path;
        }
        return m_plan;
    }

    // Held by reference: the vector must outlive the reader, as it does in PlanStartup, where the
    // reader lasts for one expression.
    const std::vector<std::u16string>& m_arguments;
    std::size_t m_next = 0;
    StartupPlan m_plan;
    std::optional<std::u16string> m_path;
    std::u16string m_toolkitOption;
    std::u16string m_batchOption; // the last option given that only -b takes
    // Stays set across batch options that stand between -b and the project file, as in "-b -q
    // p.vtp".
    bool m_pathFollows = false;
    bool m_pathBeforeBatch = false;
    bool m_endOfOptions = false;
    bool m_batch = false;
    bool m_help = false;
    bool m_version = false;
};

} // namespace

StartupPlan PlanStartup(const std::vector<std::u16string>& arguments)
{
    return CReader(arguments).Read();
}

std::vector<std::u16string> ArgumentsOf(int argc, const char* const* argv)
{
    std::vector<std::u16string> arguments;
    // Starts at 1 to leave out the program's name; an argc of 0 or 1 gives an empty list.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(platform::FromHostBytes(argv[i]));
    return arguments;
}

std::string UsageText()
{
    // Written by hand: a new option in ReadOne, or a change to the setting names or the default
    // time limit, has to be entered here too.
    return R"(Usage: crateloom [PROJECT.vtp]
       crateloom -b [--no-save] [-o FILE] [--report FILE] [-q]
                    [--set KEY=VALUE]... [--timeout SECONDS] [--] PROJECT.vtp
Authors deployment packages (.pcg) for managed mobile devices.

Without -b the desktop program starts, with PROJECT.vtp open when given.

  -b PROJECT.vtp   build and wrap the project's package without a window
  --no-save        with -b: only read the project file; the package carries
                   the counters a saving build would write
  -o, --output FILE  with -b: write the finished package to FILE
                   (also --output=FILE)
  --report FILE, --report=FILE
                   with -b: write a JSON report of the build to FILE
  --set KEY=VALUE  with -b: use VALUE for the setting KEY in this run only,
                   without writing the settings file; KEY is one of
                   Compressor, BuildThreads, CacheSize, ScrambleKey, CodePage
  --timeout SECONDS  with -b: stop a build that runs longer (default 600,
                   0 for no limit)
  -q, --quiet      with -b: write nothing but errors
  -h, --help       show this help and end
  --version        show the program's name and version and end
  --               what follows is the project file, even if it begins with -

The desktop program also takes the window toolkit's options, such as
-style NAME, -platform NAME, -reverse and -qwindowgeometry WxH+X+Y.

Settings: $XDG_CONFIG_HOME/Tarvik/Crateloom/registry.ini (machine-wide with
RegLocal=1 in /etc/xdg/Tarvik/Crateloom.ini); see crateloom(1).

Exit status of -b:
  0  the package was built and wrapped
  1  the build or the wrap failed, the project file could not be written, or
     the report or the output could not be written
  2  the command line was refused
  3  the project could not be opened
  4  the build did not end within the time limit (--timeout)
  5  another program is building the project; try again later
)";
}

std::string VersionText()
{
    return "crateloom " CRATELOOM_VERSION "\n";
}

std::string UsageHint(std::u16string_view problem)
{
    return "crateloom: " + platform::ToUtf8(problem) + " (see 'crateloom --help')\n";
}

} // namespace app
