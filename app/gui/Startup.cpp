/*
 * Reports what a start has to tell the user and then opens the project the plan names. The
 * first-run problem comes first, then the notice that printing is not supported, and OpenProject
 * last. PrintThenOpen opens its project just as Open does; an empty path opens nothing.
 */
#include "app/gui/Startup.h"

#include "dialogs/Prompts.h"
#include "res/StringTable.h"
#include "views/MainWindow.h"

namespace gui {

namespace {

QString ToQt(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void FinishStartup(views::CMainWindow& window, const app::StartupPlan& plan,
                   const std::optional<std::u16string>& firstRunProblem)
{
    using Action = app::StartupPlan::Action;
    if (firstRunProblem)
        dialogs::ShowMessage(&window, ToQt(*firstRunProblem), dialogs::MessageIcon::Information);
    if (plan.action == Action::PrintThenOpen)
        dialogs::ShowMessage(&window, ToQt(res::LoadString(res::IDS_PRINTING_NOT_SUPPORTED)),
                             dialogs::MessageIcon::Information);
    if ((plan.action == Action::Open || plan.action == Action::PrintThenOpen) && !plan.path.empty())
        window.OpenProject(QString::fromStdU16String(plan.path));
}

} // namespace gui
