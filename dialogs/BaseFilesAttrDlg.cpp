#include "dialogs/BaseFilesAttrDlg.h"

#include "qtkit/ContextHelp.h"
#include "qtkit/DialogSize.h"
#include "qtkit/HelpTopic.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using qtkit::OpenHelpTopic;
using qtkit::RememberDialogSize;

namespace dialogs {

namespace {

constexpr std::u16string_view kHelpTopic = u"fileattributesdialog";

} // namespace

CBaseFilesAttrDlg::CBaseFilesAttrDlg(const QString& caption, const QString& description, const QString& sizeName,
                                     QWidget* parent)
    : QDialog(parent), m_description(new QLabel(description, this)), m_content(new QVBoxLayout)
{
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    qtkit::SetHelpTopic(*this, kHelpTopic);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { OpenHelpTopic(kHelpTopic); });
    m_description->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_description);
    layout->addLayout(m_content);
    layout->addStretch();
    layout->addWidget(buttons);
    RememberDialogSize(*this, sizeName);
}

void CBaseFilesAttrDlg::Prepare(DisplayMode mode)
{
    m_description->setVisible(mode == DisplayMode::Description);
    ShowFileRow(mode == DisplayMode::File);
    SetUp();
}

int CBaseFilesAttrDlg::Run(DisplayMode mode)
{
    Prepare(mode);
    return exec();
}

void CBaseFilesAttrDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OpenHelpTopic(kHelpTopic);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace dialogs
