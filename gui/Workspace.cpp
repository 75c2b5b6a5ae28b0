#include "gui/Workspace.h"

#include "views/output/OutputPane.h"
#include "views/window/MainWindow.h"

namespace gui {

CWorkspace::CWorkspace()
{
    // The pane exists before the document, which keeps its sink; the window
    // then adopts the pane.
    auto* output = new views::COutputPane(nullptr);
    m_document = std::make_unique<app::CCrateloomDoc>(m_ui, output->Sink());
    m_document->MarkOpenProjects();
    m_window = std::make_unique<views::CMainWindow>(*m_document, m_ui, output);
    m_ui.Attach(*m_window, *m_document);
}

CWorkspace::~CWorkspace()
{
    // No build may write to the pane once it is gone, and the views leave
    // the document while it still exists.
    m_document->Close();
    m_window.reset();
    m_document.reset();
}

} // namespace gui
