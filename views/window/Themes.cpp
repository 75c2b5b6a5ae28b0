#include "views/window/Themes.h"

#include "views/ViewAppearance.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace views {

namespace {

// A palette with every role of every group set, worked out from the two
// colours. Each theme starts from one, so that no role is left over from the
// desktop's palette or from the theme before (a dark tooltip or bevel in a
// light theme).
QPalette CompletePalette(const QColor& button, const QColor& window)
{
    return QPalette(button, window);
}

// The greyed text of disabled controls, for windows, buttons and fields alike.
void SetDisabledText(QPalette& palette, const QColor& text)
{
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, text);
}

// Office 2000: the classic grey look with raised bars.
QPalette ClassicPalette()
{
    const QColor face(212, 208, 200);
    QPalette palette = CompletePalette(face, face);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(236, 233, 216));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(10, 36, 106));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    SetDisabledText(palette, QColor(128, 128, 128));
    return palette;
}

// Office XP: flat, light bars with a pale blue selection.
QPalette FlatPalette()
{
    QPalette palette = CompletePalette(QColor(239, 237, 232), QColor(246, 245, 242));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(246, 245, 242));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(182, 189, 210));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    SetDisabledText(palette, QColor(141, 141, 141));
    return palette;
}

// Office 2003: blue bars with an orange hover.
QPalette BluePalette()
{
    QPalette palette = CompletePalette(QColor(196, 218, 250), QColor(216, 228, 248));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(232, 240, 252));
    palette.setColor(QPalette::WindowText, QColor(0, 21, 110));
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(255, 189, 105));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    SetDisabledText(palette, QColor(128, 140, 170));
    return palette;
}

// Dark: light text on charcoal grounds, fields a step darker than the window.
QPalette DarkPalette()
{
    const QColor window(53, 53, 53);
    const QColor text(230, 230, 230);
    QPalette palette = CompletePalette(window, window);
    palette.setColor(QPalette::Base, QColor(36, 36, 36));
    palette.setColor(QPalette::AlternateBase, QColor(46, 46, 46));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::BrightText, QColor(255, 110, 110));
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    palette.setColor(QPalette::ToolTipBase, QColor(30, 30, 30));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, QColor(110, 170, 240));
    palette.setColor(QPalette::LinkVisited, QColor(180, 140, 230));
    // Bright enough to mark the current row on the fields' ground, dark enough
    // for white text on it.
    palette.setColor(QPalette::Highlight, QColor(48, 118, 206));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    SetDisabledText(palette, QColor(125, 125, 125));
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, QColor(160, 160, 160));
    return palette;
}

// Only the Office bars get style sheets: the views keep the colours and fonts
// their own settings give them, and System and Dark draw everything from the
// palette.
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
    case Theme::System:
    case Theme::Dark: break;
    }
    return "";
}

// The name of the style the application started with (empty until noted).
QString& SystemStyleName()
{
    static QString name;
    return name;
}

QString StyleNameOf(Theme theme)
{
    // "Windows" and "Fusion" are built into every Qt.
    switch (theme) {
    case Theme::Office2000: return QStringLiteral("Windows");
    case Theme::System: return SystemStyleName();
    case Theme::OfficeXP:
    case Theme::Office2003:
    case Theme::Dark: break;
    }
    return QStringLiteral("Fusion");
}

// The look Dark draws over its style.
//
// A style's disabled icon is its grey copy, made for a light ground: on a
// dark one it is as bright as the grey icons beside it that work (Cut, Copy,
// Paste). This one also lets the ground show through, so a disabled icon
// reads as disabled on any ground.
//
// The style's focus frame is a shade of the selection, dark on a dark
// ground: this one draws it light, for the current row of a view, a button
// and a check box alike.
class CDarkStyle final : public QProxyStyle {
public:
    explicit CDarkStyle(QStyle* base) : QProxyStyle(base) {}

    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override
    {
        const QPixmap generated = QProxyStyle::generatedIconPixmap(mode, pixmap, option);
        if (mode != QIcon::Disabled || generated.isNull())
            return generated;
        QPixmap faded(generated.size());
        faded.setDevicePixelRatio(generated.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(kDisabledIconOpacity);
        painter.drawPixmap(0, 0, generated);
        return faded;
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_FrameFocusRect || !option || !painter) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(FocusRing(), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

private:
    static constexpr double kDisabledIconOpacity = 0.35;
    // Stands out on the window, the fields and the selection of Dark.
    static QColor FocusRing() { return QColor(235, 235, 235); }
};

bool FadesDisabledIcons()
{
    return dynamic_cast<const CDarkStyle*>(QApplication::style()) != nullptr;
}

void SetStyle(const QString& name, bool fadeDisabledIcons)
{
    if (QApplication::style()->name().compare(name, Qt::CaseInsensitive) == 0 &&
        FadesDisabledIcons() == fadeDisabledIcons)
        return;
    // A style that cannot be made keeps the current one.
    QStyle* style = QStyleFactory::create(name);
    if (!style)
        return;
    if (fadeDisabledIcons)
        style = new CDarkStyle(style);
    QApplication::setStyle(style);
}

// The desktop's own colours: an application palette with nothing set of its
// own gives what the style and the platform give. Should they grey nothing
// for disabled controls, the greyed text is made here.
void UseSystemPalette()
{
    QApplication::setPalette(QPalette());
    QPalette palette = QApplication::palette();
    if (palette.color(QPalette::Disabled, QPalette::Text) != palette.color(QPalette::Active, QPalette::Text))
        return;
    SetDisabledText(palette, FadedText(palette.color(QPalette::Active, QPalette::Text),
                                       palette.color(QPalette::Active, QPalette::Base)));
    QApplication::setPalette(palette);
}

} // namespace

Theme ThemeFromStored(int stored)
{
    switch (stored) {
    case 0: return Theme::Office2000;
    case 1: return Theme::OfficeXP;
    case 3: return Theme::System;
    case 4: return Theme::Dark;
    default: return Theme::Office2003;
    }
}

void RememberSystemLook()
{
    if (SystemStyleName().isEmpty())
        SystemStyleName() = QApplication::style()->name();
}

void ApplyTheme(Theme theme, QWidget& window)
{
    RememberSystemLook();
    // The style first: a new style hands the application its own palette,
    // which the theme's palette then replaces.
    SetStyle(StyleNameOf(theme), theme == Theme::Dark);
    switch (theme) {
    case Theme::Office2000: QApplication::setPalette(ClassicPalette()); break;
    case Theme::OfficeXP: QApplication::setPalette(FlatPalette()); break;
    case Theme::Office2003: QApplication::setPalette(BluePalette()); break;
    case Theme::Dark: QApplication::setPalette(DarkPalette()); break;
    case Theme::System: UseSystemPalette(); break;
    }
    window.setStyleSheet(QLatin1String(BarStyleSheet(theme)));
    window.update();
    for (QWidget* child : window.findChildren<QWidget*>())
        child->update();
}

} // namespace views
