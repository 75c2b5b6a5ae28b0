/*
 * Puts one attributes panel into the common dialog frame: the panel holds both the values and the
 * check boxes, and the dialog passes its calls on to it. A public constructor gives the panel its
 * starting values, SetUp shows them, and accept reads the boxes back. The getters return the
 * panel's stored values, so they reflect the user's clicks only after accept.
 */
#include "dialogs/AddApkFilesAttrDlg.h"

#include "dialogs/AddSrcFilesAttrDlg.h"
#include "dialogs/ApkAttributesPanel.h"
#include "qtkit/QtText.h"

#include <QVBoxLayout>

using qtkit::LoadText;

namespace dialogs {

CAddApkFilesAttrDlg::CAddApkFilesAttrDlg(QWidget* parent)
    : CBaseFilesAttrDlg(LoadText(res::IDS_APK_ATTR_CAPTION), LoadText(res::IDS_APK_ATTR_DESCRIPTION),
                        QStringLiteral("CAddApkFilesAttrDlg"), parent),
      m_panel(new CApkAttributesPanel(this))
{
    Content().addWidget(m_panel);
}

CAddApkFilesAttrDlg::CAddApkFilesAttrDlg(const std::vector<std::u16string>& paths, QWidget* parent)
    : CAddApkFilesAttrDlg(parent)
{
    m_panel->SetNewDefaults();
    // Of several paths only the first goes to the file row; an empty list leaves its text empty.
    if (!paths.empty())
        m_panel->SetFileText(paths.front());
}

CAddApkFilesAttrDlg::CAddApkFilesAttrDlg(const model::FILELIST& entry, QWidget* parent) : CAddApkFilesAttrDlg(parent)
{
    m_panel->LoadFromEntry(entry);
}

bool CAddApkFilesAttrDlg::IsAutoExecute() const
{
    return m_panel->AutoRun();
}

std::uint32_t CAddApkFilesAttrDlg::GetFlags() const
{
    return m_panel->Flags();
}

std::u16string CAddApkFilesAttrDlg::GetDestination() const
{
    return m_panel->Destination();
}

void CAddApkFilesAttrDlg::ShowFileRow(bool visible)
{
    m_panel->ShowFileRow(visible);
}

QWidget& CAddApkFilesAttrDlg::FirstField()
{
    return m_panel->FirstField();
}

int CAddApkFilesAttrDlg::OpeningWidth() const
{
    // As wide as the file attributes dialog, where its description reads in
    // whole lines rather than wrapped into a narrow column.
    return CAddSrcFilesAttrDlg::WidthForNewFiles(parentWidget());
}

void CAddApkFilesAttrDlg::SetUp()
{
    m_panel->ShowValues();
}

void CAddApkFilesAttrDlg::accept()
{
    // Must run before the dialog closes: the flags and the destination are rebuilt from the boxes
    // only here.
    m_panel->ReadValues();
    m_panel->ShowValues();
    CBaseFilesAttrDlg::accept();
}

} // namespace dialogs
