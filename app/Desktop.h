#pragma once
// The desktop program behind a start without "-b". Declared here, free of
// any toolkit, so that the batch build never loads one: "crateloom" hands the
// window over to a program of its own, which alone links the toolkit.

#include "app/CommandLine.h"

#include <optional>
#include <string>

namespace app {

// In "crateloom": replaces the process with the desktop program, keeping its
// arguments, environment and standard streams. Returns only when that is not
// possible, after saying why on standard error; the exit status.
int StartDesktop(char** argv);

// In the desktop program: shows the main window as `plan` asks, with
// `firstRunProblem` shown once the window is visible, and runs it until it
// closes; the exit status.
int RunDesktop(int& argc, char** argv, const StartupPlan& plan, const std::optional<std::u16string>& firstRunProblem);

} // namespace app
