#include "gui/CrateloomApp.h"

#include "gui/Startup.h"
#include "gui/Workspace.h"
#include "views/window/MainWindow.h"
#include "views/window/Themes.h"

#include <QTimer>

namespace gui {

void SetApplicationIdentity()
{
    QGuiApplication::setOrganizationName(QStringLiteral("Tarvik"));
    QGuiApplication::setApplicationName(QStringLiteral("Crateloom"));
    // No display name: Qt would append it to the title of every window, so
    // "Options" would read "Options — Veltrac - Crateloom". The main window
    // carries the program's name in its own title.
    QGuiApplication::setDesktopFileName(QStringLiteral("crateloom"));
}

CCrateloomApp::CCrateloomApp(int& argc, char** argv) : QApplication(argc, argv)
{
    SetApplicationIdentity();
    // Before any theme replaces it: "System" brings this style back.
    views::RememberSystemLook();
}

CCrateloomApp::~CCrateloomApp() = default;

bool CCrateloomApp::Start(const app::StartupPlan& plan, const std::optional<std::u16string>& firstRunProblem)
{
    if (!plan.ShowsWindow())
        return false;
    m_workspace = std::make_unique<CWorkspace>();
    views::CMainWindow& window = m_workspace->Window();
    window.show();
    // The messages and the project wait until the window is on screen, so
    // that the document's messages can be seen.
    QTimer::singleShot(0, &window, [&window, plan, firstRunProblem] { FinishStartup(window, plan, firstRunProblem); });
    return true;
}

int RunDesktop(int& argc, char** argv, const app::StartupPlan& plan,
               const std::optional<std::u16string>& firstRunProblem)
{
    CCrateloomApp application(argc, argv);
    if (!application.Start(plan, firstRunProblem))
        return 0;
    return application.exec();
}

} // namespace gui
