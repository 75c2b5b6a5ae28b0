// The looks of View > Theme: every one keeps text readable in the window, its
// views and its dialogs, a dark theme darkens the views that are on their
// default colours, and System brings back the look the program started with.

#include "dialogs/OptionsSheet.h"
#include "gui/Workspace.h"
#include "qtkit/FrameworkProfile.h"
#include "qtkit/Prompts.h"
#include "settings/SettingsStore.h"
#include "support/TestEnvironment.h"
#include "tests/gui/ShownWorkspace.h"
#include "views/entries/EntryEditor.h"
#include "views/entries/EntryWindow.h"
#include "views/output/OutputPane.h"
#include "views/window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using views::Theme;

namespace {

struct ThemeCase {
    const char* name;
    int command;
    Theme theme;
};

const ThemeCase kThemes[] = {
    {"System", views::ID_THEME_SYSTEM, Theme::System},
    {"Dark", views::ID_THEME_DARK, Theme::Dark},
    {"Office 2000", views::ID_THEME_OFFICE2000, Theme::Office2000},
    {"Office 2003", views::ID_THEME_OFFICE2003, Theme::Office2003},
    {"Office XP", views::ID_THEME_OFFICEXP, Theme::OfficeXP},
};

// The relative luminance of the web's contrast rules.
double Luminance(const QColor& color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// What a ground looks like: a bar's gradient by the mean of its stops.
QColor Shade(const QBrush& brush)
{
    const QGradient* gradient = brush.gradient();
    if (!gradient || gradient->stops().isEmpty())
        return brush.color();
    double red = 0, green = 0, blue = 0;
    for (const QGradientStop& stop : gradient->stops()) {
        red += stop.second.redF();
        green += stop.second.greenF();
        blue += stop.second.blueF();
    }
    const auto count = static_cast<double>(gradient->stops().size());
    return QColor::fromRgbF(static_cast<float>(red / count), static_cast<float>(green / count),
                            static_cast<float>(blue / count));
}

// 1 for the same shade, 21 for black on white.
double Contrast(const QColor& one, const QColor& other)
{
    const double a = Luminance(one);
    const double b = Luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct RolePair {
    QPalette::ColorRole ground;
    QPalette::ColorRole text;
    double least; // the contrast the text needs on its ground
};

// Body text needs the web's 4.5; a selection and a tip stand out by their
// ground as well and need 3.
constexpr RolePair kTextOnGround[] = {
    {QPalette::Window, QPalette::WindowText, 4.5},       {QPalette::Base, QPalette::Text, 4.5},
    {QPalette::Button, QPalette::ButtonText, 4.5},       {QPalette::Highlight, QPalette::HighlightedText, 3.0},
    {QPalette::ToolTipBase, QPalette::ToolTipText, 3.0},
};

// Greyed text is still seen on its ground, and plainly differs from the
// text of an enabled control.
constexpr double kGreyedApart = 1.5;

// What in `palette` is unreadable, one line each; empty when all reads.
QStringList Unreadable(const QPalette& palette)
{
    QStringList faults;
    for (const RolePair& pair : kTextOnGround) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const double contrast = Contrast(Shade(palette.brush(group, pair.ground)), palette.color(group, pair.text));
            if (contrast < pair.least)
                faults.append(QStringLiteral("group %1 role %2 on %3: contrast %4")
                                  .arg(group)
                                  .arg(pair.text)
                                  .arg(pair.ground)
                                  .arg(contrast));
        }
        const QColor greyed = palette.color(QPalette::Disabled, pair.text);
        if (pair.ground == QPalette::Highlight || pair.ground == QPalette::ToolTipBase)
            continue; // nothing disabled is selected or tipped
        if (Contrast(greyed, Shade(palette.brush(QPalette::Disabled, pair.ground))) < kGreyedApart)
            faults.append(QStringLiteral("disabled role %1 vanishes on its ground").arg(pair.text));
        if (Contrast(greyed, palette.color(QPalette::Active, pair.text)) < kGreyedApart)
            faults.append(QStringLiteral("disabled role %1 looks enabled").arg(pair.text));
    }
    return faults;
}

// The faults of `root` and of every widget shown with it, by class and name.
QStringList UnreadableWidgets(const QWidget& root)
{
    QStringList faults;
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>())
        if (child->isVisibleTo(&root))
            widgets.append(child);
    for (const QWidget* widget : widgets)
        for (const QString& fault : Unreadable(widget->palette()))
            faults.append(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                          widget->objectName() + QStringLiteral(": ") + fault);
    return faults;
}

std::string Lines(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

bool DarkGround(const QPalette& palette)
{
    return Luminance(palette.color(QPalette::Base)) < Luminance(palette.color(QPalette::Text));
}

// The style and colours the program runs with.
struct Look {
    QString style;
    QPalette palette;
};

Look CurrentLook()
{
    return {QApplication::style()->name(), QApplication::palette()};
}

class ThemesTest : public guitest::ShownWorkspaceTest {
protected:
    void SetUp() override
    {
        // Before any window of this program gave the application a theme.
        static const Look start = CurrentLook();
        startLook = start;
        ShownWorkspaceTest::SetUp();
        ASSERT_TRUE(settings::SetViewSettings(kOutputSlot, settings::DefaultViewSettings(kOutputSlot)));
    }

    // The example project, copied, open with an editor of a file and of a
    // script.
    static void OpenDemoWithEditors(gui::CWorkspace& workspace)
    {
        ASSERT_TRUE(workspace.Window().OpenProject(guitest::QtPath(guitest::CopyOfDemo())));
        app::CCrateloomDoc& document = workspace.Document();
        const auto& files = document.Project().Files;
        ASSERT_GE(files.size(), 5U);
        document.OpenEntryView(files.begin());
        document.OpenEntryView(std::prev(files.end()));
        ASSERT_EQ(workspace.Window().EditorArea().subWindowList().size(), 2);
    }

    // Runs the theme's command and waits until the window has its colours
    // (the application hands them on to its windows from its event loop).
    static bool SwitchTo(views::CMainWindow& window, int command)
    {
        window.RunCommand(command);
        return QTest::qWaitFor([&window] {
            return window.palette().color(QPalette::Window) == QApplication::palette().color(QPalette::Window);
        });
    }

    static constexpr int kOutputSlot = 3;
    Look startLook;
};

TEST_F(ThemesTest, EveryThemeKeepsTextReadableInTheWindowItsViewsAndADialog)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    OpenDemoWithEditors(*workspace);
    for (const ThemeCase& c : kThemes) {
        ASSERT_TRUE(SwitchTo(window, c.command)) << c.name;
        ASSERT_EQ(window.CurrentTheme(), c.theme) << c.name;
        EXPECT_TRUE(window.Action(c.command)->isChecked()) << c.name;
        EXPECT_EQ(Lines(UnreadableWidgets(window)), "") << c.name;

        dialogs::CPreferencesSheet dialog(&window);
        dialog.show();
        EXPECT_EQ(Lines(UnreadableWidgets(dialog)), "") << c.name << ", the options";

        // A view on its default colours is dark in a dark theme and keeps its
        // own light colours in a light one; the editor area behind follows.
        const bool dark = DarkGround(QApplication::palette());
        EXPECT_EQ(DarkGround(window.OutputPane().findChild<QPlainTextEdit*>()->palette()), dark) << c.name;
        EXPECT_EQ(DarkGround(window.ProjectTree().palette()), dark) << c.name;
        for (QMdiSubWindow* editor : window.EditorArea().subWindowList()) {
            const QWidget& content = static_cast<views::CEntryWindow*>(editor)->Editor();
            EXPECT_EQ(DarkGround(content.palette()), dark) << c.name << ", " << content.metaObject()->className();
            for (const QPlainTextEdit* text : content.findChildren<QPlainTextEdit*>())
                EXPECT_EQ(DarkGround(text->palette()), dark) << c.name << ", a script";
        }
        EXPECT_EQ(window.EditorArea().background().color(), QApplication::palette().color(QPalette::Dark)) << c.name;
    }
}

TEST_F(ThemesTest, ADisabledToolbarIconLetsTheGroundShowThroughInDark)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    QPixmap opaque(16, 16);
    opaque.fill(Qt::white);
    const auto disabledAlpha = [&opaque, &window] {
        QStyleOption option;
        option.initFrom(&window); // as a toolbar button asks
        const QPixmap disabled = QApplication::style()->generatedIconPixmap(QIcon::Disabled, opaque, &option);
        return disabled.toImage().pixelColor(8, 8).alpha();
    };
    ASSERT_TRUE(SwitchTo(window, views::ID_THEME_DARK));
    EXPECT_LT(disabledAlpha(), 128);
    ASSERT_TRUE(SwitchTo(window, views::ID_THEME_OFFICEXP)); // the same style without the fading
    EXPECT_EQ(disabledAlpha(), 255);
    ASSERT_TRUE(SwitchTo(window, views::ID_THEME_DARK));
    EXPECT_LT(disabledAlpha(), 128);
}

// The current row and the focus frame must be seen at a glance in Dark: the
// selection against the fields, the frame against every ground it is drawn on.
TEST_F(ThemesTest, TheCurrentRowAndTheFocusFrameStandOutInDark)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    ASSERT_TRUE(SwitchTo(window, views::ID_THEME_DARK));
    const QPalette palette = QApplication::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        EXPECT_GE(Contrast(palette.color(group, QPalette::Highlight), palette.color(group, QPalette::Base)), 3.0)
            << "group " << group;

    for (const QPalette::ColorRole ground : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Highlight}) {
        const QColor shade = palette.color(ground);
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(shade);
        QStyleOptionFocusRect option;
        option.initFrom(&window);
        option.rect = image.rect();
        option.state |= QStyle::State_HasFocus; // as a view asks for its current row after a click
        option.backgroundColor = shade;
        {
            QPainter painter(&image);
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &window);
        }
        double strongest = 1.0;
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, Contrast(image.pixelColor(x, 0), shade));
        EXPECT_GE(strongest, 3.0) << "ground role " << ground;
    }
}

TEST_F(ThemesTest, ColoursTheUserChoseStayInADarkTheme)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    QPlainTextEdit* output = window.OutputPane().findChild<QPlainTextEdit*>();
    ASSERT_NE(output, nullptr);

    ASSERT_TRUE(SwitchTo(window, views::ID_THEME_OFFICE2003));
    EXPECT_EQ(output->palette().color(QPalette::Base), QColor(235, 255, 255)) << "the default, in a light theme";

    ASSERT_TRUE(SwitchTo(window, views::ID_THEME_DARK));
    EXPECT_EQ(output->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(output->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));

    // Only the background chosen: the text keeps the ground it was chosen
    // against.
    settings::ViewSettings chosen = settings::DefaultViewSettings(kOutputSlot);
    chosen.background = settings::Rgb(255, 250, 200);
    ASSERT_TRUE(settings::SetViewSettings(kOutputSlot, chosen));
    window.OutputPane().ApplyAppearance();
    EXPECT_EQ(output->palette().color(QPalette::Base), QColor(255, 250, 200));
    EXPECT_EQ(output->palette().color(QPalette::Text), QColor(0, 0, 0));
    EXPECT_EQ(Lines(Unreadable(output->palette())), "");
}

TEST_F(ThemesTest, SystemIsTheFirstLookAndComesBackWhole)
{
    {
        auto workspace = ShownWorkspace();
        views::CMainWindow& window = workspace->Window();
        EXPECT_EQ(window.CurrentTheme(), Theme::System) << "a fresh profile";
        EXPECT_TRUE(window.Action(views::ID_THEME_SYSTEM)->isChecked());
        EXPECT_EQ(QApplication::style()->name(), startLook.style);
        EXPECT_EQ(QApplication::palette(), startLook.palette);

        ASSERT_TRUE(SwitchTo(window, views::ID_THEME_OFFICE2000));
        EXPECT_NE(QApplication::style()->name(), startLook.style);
        ASSERT_TRUE(SwitchTo(window, views::ID_THEME_DARK));
        EXPECT_NE(QApplication::palette(), startLook.palette);
        EXPECT_TRUE(QApplication::testAttribute(Qt::AA_SetPalette));
    }
    {
        auto workspace = ShownWorkspace();
        views::CMainWindow& window = workspace->Window();
        EXPECT_EQ(window.CurrentTheme(), Theme::Dark) << "kept for the next window";
        EXPECT_TRUE(window.Action(views::ID_THEME_DARK)->isChecked());
        // Made in the dark theme, with what was made before it.
        EXPECT_TRUE(DarkGround(window.OutputPane().findChild<QPlainTextEdit*>()->palette()));
        EXPECT_EQ(window.EditorArea().background().color(), QApplication::palette().color(QPalette::Dark));

        ASSERT_TRUE(SwitchTo(window, views::ID_THEME_SYSTEM));
        EXPECT_EQ(qtkit::CFrameworkProfile::Theme(-1), static_cast<int>(Theme::System));
        EXPECT_EQ(QApplication::style()->name(), startLook.style);
        EXPECT_EQ(QApplication::palette(), startLook.palette);
        // Nothing of the program's own is left over: the desktop's colours
        // reach the program again when they change.
        EXPECT_FALSE(QApplication::testAttribute(Qt::AA_SetPalette));
        EXPECT_TRUE(window.styleSheet().isEmpty());
    }
}

TEST_F(ThemesTest, AThemeThatCannotBeSavedIsSaidWithTheFileAndTheReason)
{
    auto workspace = ShownWorkspace();
    views::CMainWindow& window = workspace->Window();
    const QString profile = QSettings(QStringLiteral("Tarvik"), QStringLiteral("Crateloom")).fileName();
    const std::filesystem::path file = profile.toStdString();
    std::filesystem::remove(file);
    std::filesystem::create_directories(file); // a folder where the file goes

    qtkit::CPromptHooks::QueueAnswer(qtkit::PromptAnswer::Ok);
    ASSERT_TRUE(SwitchTo(window, views::ID_THEME_DARK));
    const QStringList texts = qtkit::CPromptHooks::TakeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.front().startsWith(QStringLiteral("The theme could not be saved")))
        << texts.front().toStdString();
    EXPECT_TRUE(texts.front().contains(profile)) << texts.front().toStdString();
    EXPECT_EQ(window.CurrentTheme(), Theme::Dark) << "it applies all the same";

    std::filesystem::remove_all(file);
    ASSERT_TRUE(SwitchTo(window, views::ID_THEME_SYSTEM));
    EXPECT_TRUE(qtkit::CPromptHooks::TakeTexts().isEmpty());
}

} // namespace
