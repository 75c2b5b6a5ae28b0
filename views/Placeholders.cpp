// Stand-ins for views that are not written yet, so the workspace links. Each
// is removed from here when its real view arrives.

#include "views/EntryEditor.h"
#include "views/PropertiesView.h"

namespace views {

CEntryEditor* MakeEntryEditor(app::EntryEditor, app::CCrateloomDoc&, app::Position, QWidget*)
{
    return nullptr;
}

CPropertiesView::CPropertiesView(app::CCrateloomDoc& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    m_document.AddObserver(*this);
}

CPropertiesView::~CPropertiesView()
{
    m_document.RemoveObserver(*this);
}

void CPropertiesView::OnUpdate(app::Hint, const app::HintObject&) {}

void CPropertiesView::CommitEdit() {}

void CPropertiesView::ApplyAppearance() {}

} // namespace views
