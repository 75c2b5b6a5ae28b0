// Stand-ins for views that are not written yet, so the workspace links. Each
// is removed from here when its real view arrives.

#include "views/EntryEditor.h"
#include "views/OutputPane.h"
#include "views/ProjectTreeView.h"
#include "views/PropertiesView.h"

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace views {

CEntryEditor* MakeEntryEditor(app::EntryEditor, app::CCrateloomDoc&, app::Position, QWidget*)
{
    return nullptr;
}

class CProjectTreeView::Impl {};

CProjectTreeView::CProjectTreeView(app::CCrateloomDoc& document, std::function<QMenu*(TreeMenu)>, QWidget* parent)
    : QTreeWidget(parent)
{
    document.AddObserver(*this);
}

CProjectTreeView::~CProjectTreeView() = default;

void CProjectTreeView::OnUpdate(app::Hint, const app::HintObject&) {}

std::vector<app::TreeSelection> CProjectTreeView::SelectedEntries() const
{
    return {};
}

void CProjectTreeView::ApplyAppearance() {}

class COutputPane::Impl final : public app::IOutputSink {
public:
    explicit Impl(QPlainTextEdit* edit) : m_edit(edit) {}
    void Append(std::u16string_view text) override
    {
        // Copies the text now, because the view may no longer be valid when the queued call runs.
        const QString line = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        // Queued to the thread the edit lives in, since widgets may be touched only there. Append
        // returns without waiting, and the call tests its own QPointer copy before use.
        QMetaObject::invokeMethod(m_edit, [edit = m_edit, line] {
            if (edit)
                edit->insertPlainText(line);
        }, Qt::QueuedConnection);
    }
    void Clear() override
    {
        // Queued like Append, even from the edit's own thread; a direct clear would overtake text
        // still waiting and leave it in the pane.
        QMetaObject::invokeMethod(m_edit, [edit = m_edit] {
            if (edit)
                edit->clear();
        }, Qt::QueuedConnection);
    }
    QPointer<QPlainTextEdit> m_edit;
};

COutputPane::COutputPane(QWidget* parent) : QWidget(parent)
{
    auto* edit = new QPlainTextEdit(this);
    edit->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit);
    // The sink holds a guarded pointer and does not own the edit, which is a child of the pane.
    // The sink is destroyed first, as a member, and the edit later by the QWidget base.
    m_impl = std::make_unique<Impl>(edit);
}

// Defined here because the unique_ptr needs the complete Impl to delete it, and the header just
// declares that class.
COutputPane::~COutputPane() = default;

app::IOutputSink& COutputPane::Sink()
{
    return *m_impl;
}

QString COutputPane::Text() const
{
    // Text still queued by Append is not included until the event loop has delivered it.
    return m_impl->m_edit ? m_impl->m_edit->toPlainText() : QString();
}

void COutputPane::ApplyAppearance() {}

CPropertiesView::CPropertiesView(app::CCrateloomDoc& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    // Paired with RemoveObserver in the destructor. The document is held by reference, so it must
    // outlive the pane.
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
