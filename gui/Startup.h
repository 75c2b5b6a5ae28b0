#pragma once
// What a start shows once the main window is on screen: the first-run
// problem, the print notice, and the project named on the command line.

#include "app/CommandLine.h"

#include <optional>
#include <string>

namespace views {
class CMainWindow;
}

namespace gui {

void FinishStartup(views::CMainWindow& window, const app::StartupPlan& plan,
                   const std::optional<std::u16string>& firstRunProblem);

} // namespace gui
