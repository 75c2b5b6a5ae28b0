#pragma once
// The program's command line, read from the arguments exactly as the shell
// passed them: "-b PROJECT" runs a batch build, a plain path opens a project,
// a shell print request opens the file after a notice, "--help" and
// "--version" answer and end, and the window toolkit's own options are left
// to the toolkit. Anything else is refused with a one-line reason.

#include "app/RunSettings.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace app {

// What start-up does with a command line.
struct StartupPlan {
    enum class Action {
        ShowEmpty,     // show the window with no project open
        Open,          // show the window and open `path`
        PrintThenOpen, // say that printing is not supported, then open `path`
        Batch,         // build and wrap `path` without a window
        Help,          // print the usage and end
        Version,       // print the program's name and version and end
        Refuse,        // the command line is wrong: say `problem` and end
    };
    StartupPlan() = default;
    StartupPlan(Action what, std::u16string file) : action(what), path(std::move(file)) {}

    // Whether the desktop window carries out the plan; the rest is the
    // command's own, without a window.
    bool ShowsWindow() const
    {
        return action == Action::ShowEmpty || action == Action::Open || action == Action::PrintThenOpen;
    }

    Action action = Action::ShowEmpty;
    std::u16string path;
    // Batch only: where the JSON report goes, and whether only errors are
    // written.
    std::optional<std::u16string> reportPath;
    bool quiet = false;
    bool noSave = false;                    // the project file is only read
    std::optional<std::u16string> output;   // the finished package's file, as given
    std::vector<RunSetting> settings;       // "--set": this run's settings
    std::optional<unsigned> timeoutSeconds; // "--timeout": 0 for none; none given, the default
    std::u16string problem;                 // Refuse only: what is wrong, in a few words
};

// The longest "--timeout" in seconds: its milliseconds fit an unsigned.
inline constexpr unsigned kMaxTimeoutSeconds = std::numeric_limits<unsigned>::max() / 1000;

// `arguments` are those after the program's name, as the shell split them.
StartupPlan PlanStartup(const std::vector<std::u16string>& arguments);

// The arguments after the program's name, converted from UTF-8.
std::vector<std::u16string> ArgumentsOf(int argc, const char* const* argv);

// The text of "--help", ending with a line break.
std::string UsageText();
// The text of "--version", ending with a line break.
std::string VersionText();
// The one line that tells how to get the usage, after a refused command line.
std::string UsageHint(std::u16string_view problem);

} // namespace app
