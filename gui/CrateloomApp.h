#pragma once
// The desktop application: the start without "-b". It shows the workspace,
// opens the project named on the command line, and tells what start-up could
// not do once the window is there to show it.

#include "app/CommandLine.h"

#include <QApplication>

#include <memory>
#include <optional>
#include <string>

namespace gui {

class CWorkspace;

// The names settings and the desktop know the program by.
void SetApplicationIdentity();

class CCrateloomApp final : public QApplication {
    Q_OBJECT
public:
    CCrateloomApp(int& argc, char** argv);
    ~CCrateloomApp() override;

    // Shows the window as `plan` asks; false when the plan shows no window.
    bool Start(const app::StartupPlan& plan, const std::optional<std::u16string>& firstRunProblem);
    CWorkspace& Workspace() const { return *m_workspace; }

private:
    std::unique_ptr<CWorkspace> m_workspace;
};

// In the desktop program: shows the main window as `plan` asks, with
// `firstRunProblem` shown once the window is visible, and runs it until it
// closes; the exit status.
int RunDesktop(int& argc, char** argv, const app::StartupPlan& plan,
               const std::optional<std::u16string>& firstRunProblem);

} // namespace gui
