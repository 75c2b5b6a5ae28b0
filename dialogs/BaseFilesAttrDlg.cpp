/*
 * Supplies the frame and the opening sequence shared by the attributes dialogs, while derived
 * classes add controls through Content and fill in the virtual steps. Run prepares the dialog and
 * then executes it. Those steps wait for Prepare because virtual calls in this constructor would
 * not reach the derived class.
 */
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
    : QDialog(parent), m_description(new QLabel(description, this)), m_layout(new QVBoxLayout(this)),
      m_content(new QVBoxLayout), m_sizeName(sizeName)
{
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    qtkit::SetHelpTopic(*this, kHelpTopic);
    m_description->setWordWrap(true);
    m_layout->addWidget(m_description);
    m_layout->addLayout(m_content);
    m_layout->addStretch();
}

void CBaseFilesAttrDlg::AddButtons()
{
    // Made after the dialog's own controls, so that Tab reaches the buttons
    // last and the dialog does not open with the focus on OK.
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // accept is virtual, so OK runs the derived dialog's override, which reads the controls before
    // closing.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_buttons, &QDialogButtonBox::helpRequested, this, [] { OpenHelpTopic(kHelpTopic); });
    m_layout->addWidget(m_buttons);
}

void CBaseFilesAttrDlg::ShowMode(DisplayMode mode)
{
    // The buttons are made once, however often the mode changes.
    if (!m_buttons)
        AddButtons();
    m_description->setVisible(mode == DisplayMode::Description);
    ShowFileRow(mode == DisplayMode::File);
}

void CBaseFilesAttrDlg::OpenAtRememberedSize()
{
    // Later runs of the same dialog object keep the size it has by then.
    if (m_sized)
        return;
    m_sized = true;
    const int width = OpeningWidth();
    // The description wraps: its height follows the width.
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    RememberDialogSize(*this, m_sizeName, QSize(width, height));
}

// The mode and the values come before the size, because visible rows and their contents affect the
// height. Focus goes last, to a field that is already set up.
void CBaseFilesAttrDlg::Prepare(DisplayMode mode)
{
    ShowMode(mode);
    SetUp();
    OpenAtRememberedSize();
    FirstField().setFocus(Qt::OtherFocusReason);
}

int CBaseFilesAttrDlg::Run(DisplayMode mode)
{
    Prepare(mode);
    return exec();
}

} // namespace dialogs
