#include "views/window/AboutBox.h"

#include "res/StringTable.h"

#include <QMessageBox>

#ifndef CRATELOOM_VERSION
#define CRATELOOM_VERSION "unknown"
#endif
#ifndef CRATELOOM_BUILD_ID
#define CRATELOOM_BUILD_ID "unknown"
#endif

namespace views {

QString AboutText()
{
    return QString::fromStdU16String(res::FormatString(res::IDS_ABOUT_TEXT, std::u16string(u"" CRATELOOM_VERSION),
                                                       std::u16string(u"" CRATELOOM_BUILD_ID)));
}

void ShowAboutBox(QWidget* parent)
{
    const std::u16string_view title = res::LoadString(res::IDS_ABOUT_TITLE);
    QMessageBox box(QMessageBox::Information, QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())),
                    AboutText(), QMessageBox::Ok, parent);
    box.setIconPixmap(QIcon(QStringLiteral(":/icons/crateloom-64.png")).pixmap(64, 64));
    box.exec();
}

} // namespace views
