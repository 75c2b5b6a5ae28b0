#include "dialogs/EditEntriesDialog.h"

#include "qtkit/BuddyLabel.h"
#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using qtkit::BuddyLabel;
using qtkit::LoadText;
using qtkit::ToQString;
using qtkit::ToU16;

namespace dialogs {

CEditEntriesDialog::CEditEntriesDialog(const app::EntryFields& shared, std::size_t count, QWidget* parent)
    : QDialog(parent), m_shared(shared), m_destination(new QComboBox(this)), m_copyRule(new QComboBox(this)),
      m_noUninstall(FlagBox(res::IDS_ATTR_NO_UNINSTALL, shared.noUninstall, this)),
      m_autoExecute(FlagBox(res::IDS_ATTR_AUTO_EXECUTE, shared.autoExecute, this)),
      m_wait(FlagBox(res::IDS_MULTI_EDIT_WAIT, shared.wait, this))
{
    setWindowTitle(ToQString(res::FormatString(res::IDS_MULTI_EDIT_CAPTION, static_cast<unsigned>(count))));
    const QString different = LoadText(res::IDS_DIFFERENT_VALUES);

    m_destination->setEditable(true);
    m_destination->setInsertPolicy(QComboBox::NoInsert);
    if (shared.destination)
        m_destination->setEditText(ToQString(*shared.destination));
    else
        m_destination->lineEdit()->setPlaceholderText(different);

    for (unsigned rule : {res::IDS_ATTR_ALWAYS_COPY, res::IDS_ATTR_REPLACE_OLDER, res::IDS_ATTR_COPY_IF_MISSING})
        m_copyRule->addItem(LoadText(rule).remove(QLatin1Char('&')));
    m_copyRule->setPlaceholderText(different);
    m_copyRule->setCurrentIndex(shared.copyRule ? static_cast<int>(*shared.copyRule) : -1);

    auto* form = new QFormLayout;
    form->addRow(BuddyLabel(LoadText(res::IDS_ATTR_DESTINATION).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                            m_destination, this),
                 m_destination);
    form->addRow(BuddyLabel(LoadText(res::IDS_MULTI_EDIT_COPY_RULE), m_copyRule, this), m_copyRule);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_noUninstall);
    layout->addWidget(m_autoExecute);
    layout->addWidget(m_wait);
    layout->addWidget(buttons);
    m_destination->setFocus();
}

QCheckBox* CEditEntriesDialog::FlagBox(unsigned text, const std::optional<bool>& shared, QWidget* parent)
{
    auto* box = new QCheckBox(LoadText(text), parent);
    if (shared) {
        box->setChecked(*shared);
    } else {
        // Mixed until the user clicks it; then only on or off.
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    }
    return box;
}

std::optional<bool> CEditEntriesDialog::ChangedFlag(const QCheckBox& box, const std::optional<bool>& shared)
{
    if (box.checkState() == Qt::PartiallyChecked)
        return std::nullopt;
    const bool checked = box.checkState() == Qt::Checked;
    return shared == checked ? std::nullopt : std::optional<bool>(checked);
}

app::EntryFields CEditEntriesDialog::Changes() const
{
    app::EntryFields changes;
    const std::u16string destination = ToU16(m_destination->currentText().trimmed());
    if (!destination.empty() && destination != m_shared.destination.value_or(std::u16string()))
        changes.destination = destination;
    if (const int rule = m_copyRule->currentIndex(); rule >= 0) {
        const auto chosen = static_cast<app::CopyRule>(rule);
        if (m_shared.copyRule != chosen)
            changes.copyRule = chosen;
    }
    changes.noUninstall = ChangedFlag(*m_noUninstall, m_shared.noUninstall);
    changes.autoExecute = ChangedFlag(*m_autoExecute, m_shared.autoExecute);
    changes.wait = ChangedFlag(*m_wait, m_shared.wait);
    return changes;
}

std::optional<app::EntryFields> RunEditEntriesDialog(QWidget* parent, const app::EntryFields& shared, std::size_t count)
{
    CEditEntriesDialog dialog(shared, count, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Changes();
}

} // namespace dialogs
