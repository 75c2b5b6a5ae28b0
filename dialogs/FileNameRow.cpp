/*
 * Builds a label and a read-only path field in one row and lets the owner set the name shown.
 */
#include "dialogs/FileNameRow.h"

#include "qtkit/BuddyLabel.h"
#include "qtkit/PathEdit.h"
#include "qtkit/QtText.h"

#include <QHBoxLayout>
#include <QLabel>

using qtkit::BuddyLabel;
using qtkit::LoadText;

namespace dialogs {

CFileNameRow::CFileNameRow(QWidget* parent) : QWidget(parent), m_file(new qtkit::CPathEdit(this))
{
    m_file->setReadOnly(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuddyLabel(LoadText(res::IDS_ATTR_FILE_LABEL), m_file, this));
    // The stretch of 1 gives the field all the width the label leaves.
    layout->addWidget(m_file, 1);
}

void CFileNameRow::SetFileName(const QString& name)
{
    m_file->setText(name);
}

} // namespace dialogs
