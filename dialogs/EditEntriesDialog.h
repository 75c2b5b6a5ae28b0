#pragma once
// Edit Selected Entries: the fields several file entries share, in one
// dialog. A field the entries differ in shows as mixed (a partly checked box,
// an empty choice saying "(different values)") and stays as each entry has
// it unless the user sets it.

#include "app/editing/EntryFields.h"

#include <QDialog>

#include <cstddef>
#include <optional>

class QCheckBox;
class QComboBox;

namespace dialogs {

class CEditEntriesDialog final : public QDialog {
    Q_OBJECT
public:
    CEditEntriesDialog(const app::EntryFields& shared, std::size_t count, QWidget* parent = nullptr);

    // The fields the user changed; the others empty.
    app::EntryFields Changes() const;

private:
    static QCheckBox* FlagBox(unsigned text, const std::optional<bool>& shared, QWidget* parent);
    static std::optional<bool> ChangedFlag(const QCheckBox& box, const std::optional<bool>& shared);

    app::EntryFields m_shared;
    QComboBox* m_destination;
    QComboBox* m_copyRule;
    QCheckBox* m_noUninstall;
    QCheckBox* m_autoExecute;
    QCheckBox* m_wait;
};

// Runs the dialog; the fields the user changed, or nullopt on Cancel.
std::optional<app::EntryFields> RunEditEntriesDialog(QWidget* parent, const app::EntryFields& shared,
                                                     std::size_t count);

} // namespace dialogs
