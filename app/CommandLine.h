#pragma once
// The program's command line: "-b PROJECT" runs a batch build, a plain path
// opens a project, a shell print request opens the file after a notice, and
// any other "-" option ends the program at once without a window.

#include <string>
#include <string_view>
#include <vector>

namespace app {

struct CommandLine {
    bool accepted = false;   // the tokenizer took the line
    bool optionSeen = false; // some token began with "-"
    bool batch = false;      // "-b" followed by a project path
    std::u16string batchProjectPath;
    std::vector<std::u16string> tokens;
};

// Splits the text after the program name. A double quote starts a token that
// runs to the next double quote (an unclosed one rejects the line); otherwise
// a token runs to the next space. Then "-b" (any case) must be followed by a
// path, and nothing else may stand on the line.
CommandLine ParseCommandLine(std::u16string_view line);

// What start-up does with a command line.
struct StartupPlan {
    enum class Action {
        ShowEmpty,     // show the window with no project open
        Open,          // show the window and open `path`
        PrintThenOpen, // say that printing is not supported, then open `path`
        Batch,         // build and wrap `path` without a window
        Exit,          // end at once, silently
    };
    Action action = Action::ShowEmpty;
    std::u16string path;
};

StartupPlan PlanStartup(std::u16string_view line);

// Rebuilds one command line from the arguments a POSIX shell already split,
// quoting each argument that holds a space so that the tokenizer sees the same
// tokens. An argument holding a double quote cannot be expressed in this
// syntax; it is passed on as it is.
std::u16string JoinArguments(int argc, const char* const* argv);

} // namespace app
