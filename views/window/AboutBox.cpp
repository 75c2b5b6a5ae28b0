#include "views/window/AboutBox.h"

#include "res/StringTable.h"
#include "views/tree/ProjectImages.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#ifndef CRATELOOM_VERSION
#define CRATELOOM_VERSION "unknown"
#endif
#ifndef CRATELOOM_BUILD_ID
#define CRATELOOM_BUILD_ID "unknown"
#endif

namespace views {

namespace {

// A window frame shows the title beside the window's icon and its three
// buttons, each about two lines of text wide.
int TitleBarWidth(const QWidget& window)
{
    const QFontMetrics metrics = window.fontMetrics();
    return metrics.horizontalAdvance(window.windowTitle()) + 8 * metrics.height();
}

} // namespace

QString AboutText()
{
    return QString::fromStdU16String(res::FormatString(res::IDS_ABOUT_TEXT, std::u16string(u"" CRATELOOM_VERSION),
                                                       std::u16string(u"" CRATELOOM_BUILD_ID)));
}

std::unique_ptr<QMessageBox> MakeAboutBox(QWidget* parent)
{
    const std::u16string_view title = res::LoadString(res::IDS_ABOUT_TITLE);
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information,
                                             QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())),
                                             AboutText(), QMessageBox::Ok, parent);
    // Drawn from the largest picture the screen's scaling needs, not blown up.
    box->setIconPixmap(ProgramIcon().pixmap(QSize(64, 64), box->devicePixelRatio()));
    // Three short lines make a box narrower than its own title, which the
    // frame then cuts; a message box sizes itself, so the room is a row of
    // its layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(TitleBarWidth(*box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

void ShowAboutBox(QWidget* parent)
{
    MakeAboutBox(parent)->exec();
}

} // namespace views
