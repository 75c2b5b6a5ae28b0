#pragma once
// The "Project Properties" pane: the package's properties in a property grid,
// written back into the document after every commit.

#include "app/CrateloomDoc.h"
#include "app/DocumentObserver.h"
#include "app/editing/PackageProperties.h"
#include "qtkit/Prompts.h"

#include <QWidget>

#include <optional>

class QLabel;
class QModelIndex;

namespace views {

class CPropertyGridModel;
class CPropertyGridView;

// The items of the grid, in display order; the two version parts are the
// children of the range.
enum PackagePropertyItem : int {
    ItemPackageFile,
    ItemBuildDirectory,
    ItemProcessor,
    ItemPlatform,
    ItemOsVersions,
    ItemMinimumVersion,
    ItemMaximumVersion,
    ItemVersionString,
    ItemComment,
    ItemVendor,
    ItemCheckDeviceMemory,
    ItemExtraSpace,
    ItemPrompt,
    ItemMessage,
    ItemTimeout,
};

class CPropertiesView final : public QWidget, public app::IDocumentObserver {
    Q_OBJECT
public:
    CPropertiesView(app::CCrateloomDoc& document, QWidget* parent);
    ~CPropertiesView() override;

    // A project opened, created or closed: the grid shows the new one. The
    // grid's own write-backs send the other hints and need no answer.
    void OnUpdate(app::Hint hint, const app::HintObject& object) override;
    // Commits a value still open in an editor of the grid.
    void CommitEdit();
    // True while an editor of the grid is open: its value is not in the
    // document yet, but Save will put it there.
    bool IsEditing() const;
    // Re-reads the appearance settings.
    void ApplyAppearance();

    // The grid and its items, for the keyboard and for tests.
    CPropertyGridView& Grid() const { return *m_grid; }
    CPropertyGridModel& Items() const { return *m_model; }

private:
    void Fill();
    void OnValueEdited(int id, const QVariant& value);
    // Why `text` cannot be committed to item `id`, or nothing.
    std::optional<QString> RefusalOf(int id, const QString& text) const;
    QString Caption(int id) const;
    // False when a version part was refused and nothing is to be written.
    bool ApplyVersionPart(int id, const QString& text);
    // Writes every value into the project, as one step named by item `edited`.
    void WriteBack(int edited);
    void ShowDescription(const QModelIndex& current);
    void ShowLater(const QString& text, qtkit::MessageIcon icon);

    app::CCrateloomDoc& m_document;
    CPropertyGridModel* m_model;
    CPropertyGridView* m_grid;
    QLabel* m_description;
    // The project's values as the grid last showed or wrote them: an undo, a
    // redo or a build that changes them is shown at once, so a later write
    // back never brings an undone value back.
    app::PackagePropertyValues m_shown;
    bool m_writingBack = false;
};

} // namespace views
