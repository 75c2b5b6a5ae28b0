#include "views/window/Themes.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace views {

namespace {

// Office 2000: the classic grey look with raised bars.
QPalette ClassicPalette()
{
    QPalette palette;
    const QColor face(212, 208, 200);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(236, 233, 216));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(10, 36, 106));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    return palette;
}

// Office XP: flat, light bars with a pale blue selection.
QPalette FlatPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(246, 245, 242));
    palette.setColor(QPalette::Button, QColor(239, 237, 232));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(246, 245, 242));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(182, 189, 210));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(141, 141, 141));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(141, 141, 141));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(141, 141, 141));
    return palette;
}

// Office 2003: blue bars with an orange hover.
QPalette BluePalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(216, 228, 248));
    palette.setColor(QPalette::Button, QColor(196, 218, 250));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(232, 240, 252));
    palette.setColor(QPalette::WindowText, QColor(0, 21, 110));
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(255, 189, 105));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 140, 170));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 140, 170));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 140, 170));
    return palette;
}

// Only the bars get style sheets: the views keep the colours and fonts their
// own settings give them.
const char* BarStyleSheet(Theme theme)
{
    switch (theme) {
    case Theme::Office2000:
        return "QToolBar { border: 1px outset #d4d0c8; background: #d4d0c8; spacing: 2px; }"
               "QDockWidget::title { background: #808080; color: white; padding: 3px; }"
               "QStatusBar { background: #d4d0c8; }";
    case Theme::OfficeXP:
        return "QToolBar { border: none; background: #efede8; spacing: 2px; }"
               "QToolButton:hover { background: #c1d2ee; border: 1px solid #316ac5; }"
               "QMenuBar::item:selected { background: #c1d2ee; border: 1px solid #316ac5; }"
               "QDockWidget::title { background: #e8e6e0; padding: 3px; border-bottom: 1px solid #c0bdb4; }"
               "QStatusBar { background: #efede8; }";
    case Theme::Office2003:
        return "QToolBar { border: 1px solid #6f9dd9; border-radius: 3px;"
               "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3efff, stop:1 #87ade4);"
               "  spacing: 2px; }"
               "QToolButton:hover { background: #ffe6a0; border: 1px solid #000080; }"
               "QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #c4daf9, stop:1 #9ebfed); }"
               "QMenuBar::item:selected { background: #ffe6a0; border: 1px solid #000080; }"
               "QDockWidget::title { padding: 3px;"
               "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3efff, stop:1 #87ade4); }"
               "QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #c4daf9, stop:1 #9ebfed); }";
    }
    return "";
}

} // namespace

Theme ThemeFromStored(int stored)
{
    switch (stored) {
    case 0: return Theme::Office2000;
    case 1: return Theme::OfficeXP;
    default: return Theme::Office2003;
    }
}

void ApplyTheme(Theme theme, QWidget& window)
{
    // "Windows" and "Fusion" are built into every Qt; a missing style keeps
    // the current one.
    const char* styleName = theme == Theme::Office2000 ? "Windows" : "Fusion";
    if (QStyle* style = QStyleFactory::create(QLatin1String(styleName)))
        QApplication::setStyle(style);
    switch (theme) {
    case Theme::Office2000: QApplication::setPalette(ClassicPalette()); break;
    case Theme::OfficeXP: QApplication::setPalette(FlatPalette()); break;
    case Theme::Office2003: QApplication::setPalette(BluePalette()); break;
    }
    window.setStyleSheet(QLatin1String(BarStyleSheet(theme)));
    window.update();
    for (QWidget* child : window.findChildren<QWidget*>())
        child->update();
}

} // namespace views
