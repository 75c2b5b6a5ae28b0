#pragma once
// The desktop program's parts and their order of life: the user interface
// bridge, the one project document of the run, the output pane it writes to,
// and the main window around them. The window and its views go before the
// document, and the document's build is over before either goes.

#include "app/CrateloomDoc.h"
#include "gui/QtUserInterface.h"

#include <memory>

namespace views {
class CMainWindow;
}

namespace gui {

class CWorkspace final {
public:
    CWorkspace();
    ~CWorkspace();
    CWorkspace(const CWorkspace&) = delete;
    CWorkspace& operator=(const CWorkspace&) = delete;

    views::CMainWindow& Window() const { return *m_window; }
    app::CCrateloomDoc& Document() const { return *m_document; }
    CQtUserInterface& UserInterface() { return m_ui; }

private:
    CQtUserInterface m_ui;
    std::unique_ptr<app::CCrateloomDoc> m_document;
    std::unique_ptr<views::CMainWindow> m_window;
};

} // namespace gui
