/*
 * Keeps an application's install settings twice, as members and as check boxes, and copies between
 * them only on request. SetNewDefaults, LoadFromEntry and SetFileText change members alone, so
 * ShowValues must follow before the user sees them. ReadValues goes the other way and rebuilds the
 * flag word; until then Flags and Destination return what was last loaded or reset.
 */
#include "dialogs/ApkAttributesPanel.h"

#include "dialogs/FileNameRow.h"
#include "qtkit/QtText.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

using qtkit::LoadText;
using qtkit::ToQString;

namespace dialogs {

namespace {

// Every Android application goes there; the project adds the backslash.
constexpr std::u16string_view kInternalStorage = u"Internal Storage";

} // namespace

CApkAttributesPanel::CApkAttributesPanel(QWidget* parent)
    : QWidget(parent), m_fileRow(new CFileNameRow(this)),
      m_noUserUninstallBox(new QCheckBox(LoadText(res::IDS_APK_NO_USER_UNINSTALL), this)),
      m_keepOnProfileDeleteBox(new QCheckBox(LoadText(res::IDS_APK_KEEP_ON_PROFILE_DELETE), this)),
      m_autoRunBox(new QCheckBox(LoadText(res::IDS_ATTR_AUTO_EXECUTE), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fileRow);
    for (QCheckBox* box : {m_noUserUninstallBox, m_keepOnProfileDeleteBox, m_autoRunBox}) {
        layout->addWidget(box);
        // clicked is emitted for the user's action but not by setChecked, so ShowValues can fill
        // the boxes without announcing a change.
        connect(box, &QCheckBox::clicked, this, &CApkAttributesPanel::changed);
    }
    ShowValues();
}

void CApkAttributesPanel::SetNewDefaults()
{
    m_noUserUninstall = false;
    m_keepOnProfileDelete = false;
    m_autoRun = true;
    m_flags = 0;
    m_destination.clear();
}

void CApkAttributesPanel::LoadFromEntry(const model::FILELIST& entry)
{
    m_fileText = entry.Src.str();
    m_destination = entry.DestDir.str();
    m_autoRun = (entry.Flags & model::FL_AUTO_EXECUTE) != 0;
    // The flag grants what the box forbids, so the box is ticked when the bit is missing;
    // ReadValues inverts it back.
    m_noUserUninstall = (entry.Flags & model::FL_USER_UNINSTALL) == 0;
    m_keepOnProfileDelete = (entry.Flags & model::FL_NO_UNINSTALL) != 0;
    // Keeps the entry's whole word, including bits without a box, until ReadValues replaces it.
    m_flags = entry.Flags;
}

void CApkAttributesPanel::SetFileText(std::u16string_view text)
{
    m_fileText = text;
}

void CApkAttributesPanel::ReadValues()
{
    m_noUserUninstall = m_noUserUninstallBox->isChecked();
    m_keepOnProfileDelete = m_keepOnProfileDeleteBox->isChecked();
    m_autoRun = m_autoRunBox->isChecked();
    // Built from nothing but the three boxes. The defaults for a new application give
    // FL_USER_UNINSTALL | FL_AUTO_EXECUTE.
    m_flags = (m_noUserUninstall ? 0U : model::FL_USER_UNINSTALL) |
              (m_keepOnProfileDelete ? model::FL_NO_UNINSTALL : 0U) | (m_autoRun ? model::FL_AUTO_EXECUTE : 0U);
    m_destination = kInternalStorage;
}

void CApkAttributesPanel::ShowValues()
{
    m_fileRow->SetFileName(ToQString(m_fileText));
    m_noUserUninstallBox->setChecked(m_noUserUninstall);
    m_keepOnProfileDeleteBox->setChecked(m_keepOnProfileDelete);
    m_autoRunBox->setChecked(m_autoRun);
}

QWidget& CApkAttributesPanel::FirstField() const
{
    return *m_noUserUninstallBox;
}

void CApkAttributesPanel::ShowFileRow(bool visible)
{
    m_fileRow->setVisible(visible);
}

} // namespace dialogs
