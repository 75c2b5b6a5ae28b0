#pragma once
// The "Project Properties" pane: the package's properties in a property grid,
// written back into the document after every commit.

#include "app/CrateloomDoc.h"
#include "app/DocumentObserver.h"

#include <QWidget>

namespace views {

class CPropertiesView final : public QWidget, public app::IDocumentObserver {
    Q_OBJECT
public:
    CPropertiesView(app::CCrateloomDoc& document, QWidget* parent);
    ~CPropertiesView() override;

    void OnUpdate(app::Hint hint, const app::HintObject& object) override;
    // Commits a value still open in an editor of the grid.
    void CommitEdit();
    // Re-reads the appearance settings.
    void ApplyAppearance();

private:
    app::CCrateloomDoc& m_document;
};

} // namespace views
