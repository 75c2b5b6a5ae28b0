#include "gui/CrateloomApp.h"

#include "app/Desktop.h"
#include "gui/Startup.h"
#include "gui/Workspace.h"
#include "res/StringTable.h"
#include "views/window/MainWindow.h"
#include "qtkit/QtText.h"

#include <QTimer>

using qtkit::ToQString;

namespace gui {

CCrateloomApp::CCrateloomApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Tarvik"));
    setApplicationName(QStringLiteral("Crateloom"));
    setApplicationDisplayName(ToQString(res::DocumentStringPart(res::DOC_WINDOW_TITLE)));
    setDesktopFileName(QStringLiteral("crateloom"));
}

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
    QTimer::singleShot(0, &window, [&window, plan, firstRunProblem] { FinishStartup(window, plan, firstRunProblem); });
    return true;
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
