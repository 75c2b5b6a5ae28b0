/*
 * Shows the start-up messages first and opens the project last, so the notices come before
 * anything the project itself brings up.
 */
#include "gui/Startup.h"

#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "res/StringTable.h"
#include "views/window/MainWindow.h"

using qtkit::ToQString;

namespace gui {

void FinishStartup(views::CMainWindow& window, const app::StartupPlan& plan,
                   const std::optional<std::u16string>& firstRunProblem)
{
    using Action = app::StartupPlan::Action;
    if (firstRunProblem)
        qtkit::ShowMessage(&window, ToQString(*firstRunProblem), qtkit::MessageIcon::Information);
    if (plan.action == Action::PrintThenOpen)
        qtkit::ShowMessage(&window, ToQString(res::LoadString(res::IDS_PRINTING_NOT_SUPPORTED)),
                           qtkit::MessageIcon::Information);
    // PrintThenOpen goes on to open the project just as Open does; with an empty path the window
    // stays without one.
    if ((plan.action == Action::Open || plan.action == Action::PrintThenOpen) && !plan.path.empty())
        window.OpenProject(QString::fromStdU16String(plan.path));
}

} // namespace gui
