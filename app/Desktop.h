#pragma once
// The desktop program behind a start without "-b". Declared here, free of
// any toolkit, so that the batch build never loads one.

#include "app/CommandLine.h"

#include <optional>
#include <string>

namespace app {

// Shows the main window as `plan` asks, with `firstRunProblem` shown once
// the window is visible, and runs it until it closes; the exit status.
int RunDesktop(int& argc, char** argv, const StartupPlan& plan, const std::optional<std::u16string>& firstRunProblem);

} // namespace app
