/*
 * Runs the desktop program from a startup plan. RunDesktop creates the Qt application first, then
 * Start builds the workspace, shows its window and queues the messages and the project for the
 * event loop that exec() runs. A batch or exit plan creates no workspace and ends with 0 before
 * any event loop.
 */
#include "app/gui/CrateloomApp.h"

#include "app/Desktop.h"
#include "app/gui/Workspace.h"
#include "dialogs/Prompts.h"
#include "res/StringTable.h"
#include "views/MainWindow.h"

#include <QTimer>

namespace gui {

namespace {

// The length is passed along because a view need not end in NUL.
QString ToQt(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CCrateloomApp::CCrateloomApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Tarvik"));
    setApplicationName(QStringLiteral("Crateloom"));
    setApplicationDisplayName(ToQt(res::DocumentStringPart(res::DOC_WINDOW_TITLE)));
    setDesktopFileName(QStringLiteral("crateloom"));
}

// Defined here, where CWorkspace is a complete type for the deletion of m_workspace.
CCrateloomApp::~CCrateloomApp() = default;

bool CCrateloomApp::Start(const app::StartupPlan& plan, const std::optional<std::u16string>& firstRunProblem)
{
    using Action = app::StartupPlan::Action;
    if (plan.action == Action::Batch || plan.action == Action::Exit)
        return false;
    m_workspace = std::make_unique<CWorkspace>();
    views::CMainWindow& window = m_workspace->Window();
    window.show();
    // The messages and the project wait until the window is on screen, so
    // that the document's messages can be seen.
    QTimer::singleShot(0, &window, [this, plan, firstRunProblem] {
        // This runs after Start has returned, so it works on captured copies of plan and
        // firstRunProblem.
        views::CMainWindow& shown = m_workspace->Window();
        if (firstRunProblem)
            dialogs::Inform(&shown, ToQt(*firstRunProblem));
        OpenFromCommandLine(plan);
    });
    return true;
}

// PrintThenOpen first tells the user that printing is not supported, then opens its project as
// Open does; an empty path opens nothing.
void CCrateloomApp::OpenFromCommandLine(const app::StartupPlan& plan)
{
    using Action = app::StartupPlan::Action;
    views::CMainWindow& window = m_workspace->Window();
    if (plan.action == Action::PrintThenOpen)
        dialogs::Inform(&window, ToQt(res::LoadString(res::IDS_PRINTING_NOT_SUPPORTED)));
    if ((plan.action == Action::Open || plan.action == Action::PrintThenOpen) && !plan.path.empty())
        window.OpenProject(QString::fromStdU16String(plan.path));
}

} // namespace gui

namespace app {

int RunDesktop(int& argc, char** argv, const StartupPlan& plan, const std::optional<std::u16string>& firstRunProblem)
{
    gui::CCrateloomApp application(argc, argv);
    if (!application.Start(plan, firstRunProblem))
        return 0;
    return application.exec();
}

} // namespace app
