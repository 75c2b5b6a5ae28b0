// What every dialog shares as a user meets it: the focus in the first field,
// the standard buttons in one look, labels that look as usable as their
// fields, paths that show both ends, and attribute dialogs of one width.

#include "tests/gui/DialogLooks.h"
#include "dialogs/AddApkFilesAttrDlg.h"
#include "dialogs/AddScriptDialog.h"
#include "dialogs/AddSrcFilesAttrDlg.h"
#include "dialogs/AutoComboBox.h"
#include "dialogs/InfoPage.h"
#include "dialogs/OptionsSheet.h"
#include "dialogs/PackageWizard.h"
#include "dialogs/WizardAttributeDialogs.h"
#include "platform/Path.h"
#include "qtkit/BuddyLabel.h"
#include "qtkit/LineEdit.h"
#include "qtkit/PathEdit.h"
#include "support/TestEnvironment.h"
#include "tests/gui/AnsweredPrompts.h"
#include "tests/gui/HelpChecks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSettings>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace fs = std::filesystem;
using dialogs::CAddApkFilesAttrDlg;
using dialogs::CAddSrcFilesAttrDlg;
using dialogs::DisplayMode;
using platform::FromFsPath;

namespace {

using Texts = std::vector<std::u16string>;

// A path far longer than any field is wide.
QString LongPath()
{
    // That makes 11 + 40 + 1 + 40 + 1 + 40 + 15 = 148 characters. The three runs use different
    // letters, so a shortened text shows which part was left out.
    return QStringLiteral("/home/user/") + QString(40, u'a') + QStringLiteral("/") + QString(40, u'b') +
           QStringLiteral("/") + QString(40, u'c') + QStringLiteral("/final-file.cmd");
}

// Each dialog of the program as a user opens it, with the control the
// focus belongs in.
struct OpenedDialog {
    // Owns the window; firstField is a plain pointer to a control inside it and dies with it.
    std::unique_ptr<QDialog> dialog;
    QWidget* firstField = nullptr;
};

// Compares texts without their mnemonic marks, so "&Name" is found as "Name". Returns null when no
// box matches, which the focus test reports as a failure.
QCheckBox* CheckBoxCalled(QWidget& root, const QString& text)
{
    for (QCheckBox* box : root.findChildren<QCheckBox*>())
        if (box->text().remove(u'&') == text)
            return box;
    return nullptr;
}

class DialogLooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::MakeTempFolder("looks");
        testsupport::WriteFile(folder / "a.exe", "x");
        testsupport::WriteFile(folder / "app.apk", "x");
        // Sizes remembered by other tests would decide the widths here.
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Crateloom")).remove(QStringLiteral("Dialogs"));
    }

    // Builds a stored entry as the dialogs receive it for editing: a source in the test folder, a
    // destination directory and the force-copy flag. The source files are written in SetUp.
    model::FILELIST Entry(const char* name) const
    {
        model::FILELIST entry;
        entry.Src = FromFsPath(folder / name);
        entry.DestDir = u"\\Windows\\";
        entry.Flags = model::FL_FORCE_COPY;
        return entry;
    }

    // New files come as a list of paths and are shown in Description mode, whereas an existing
    // entry comes as a FILELIST in File mode. The two Android openers below follow the same split.
    OpenedDialog NewFiles()
    {
        auto dialog = std::make_unique<CAddSrcFilesAttrDlg>(Texts{FromFsPath(folder / "a.exe")}, nullptr);
        dialog->Prepare(DisplayMode::Description);
        // Looked up before the move on the next line. Moving the unique_ptr does not move the
        // dialog itself, so the pointer stays valid.
        QWidget* first = dialog->findChild<dialogs::CAutoComboBox*>();
        return {std::move(dialog), first};
    }
    OpenedDialog FileEntry()
    {
        auto dialog = std::make_unique<CAddSrcFilesAttrDlg>(Entry("a.exe"), nullptr);
        dialog->Prepare(DisplayMode::File);
        QWidget* first = dialog->findChild<dialogs::CAutoComboBox*>();
        return {std::move(dialog), first};
    }
    OpenedDialog NewApplications()
    {
        auto dialog = std::make_unique<CAddApkFilesAttrDlg>(Texts{FromFsPath(folder / "app.apk")}, nullptr);
        dialog->Prepare(DisplayMode::Description);
        QWidget* first = CheckBoxCalled(*dialog, QStringLiteral("Do not allow user to uninstall"));
        return {std::move(dialog), first};
    }
    OpenedDialog ApplicationEntry()
    {
        auto dialog = std::make_unique<CAddApkFilesAttrDlg>(Entry("app.apk"), nullptr);
        dialog->Prepare(DisplayMode::File);
        QWidget* first = CheckBoxCalled(*dialog, QStringLiteral("Do not allow user to uninstall"));
        return {std::move(dialog), first};
    }
    OpenedDialog AddScript()
    {
        auto dialog = std::make_unique<dialogs::CAddScriptDlg>(FromFsPath(folder), false, 0, nullptr);
        QWidget* first = dialog->findChild<QComboBox*>();
        return {std::move(dialog), first};
    }
    OpenedDialog Options()
    {
        auto dialog = std::make_unique<dialogs::CPreferencesSheet>(nullptr);
        // value(0) yields null when there is no check box, where an index would be out of range.
        QWidget* first = dialog->findChildren<QCheckBox*>().value(0);
        return {std::move(dialog), first};
    }
    OpenedDialog Wizard()
    {
        auto sheet = std::make_unique<dialogs::CPackageWizard>(attributeDialogs);
        QWidget* first = &sheet->InfoPage().NameEdit();
        return {std::move(sheet), first};
    }

    // Returns functions rather than finished dialogs, so each dialog is built only when its turn
    // comes, under the style then in force. The names serve as failure text and also as keys of
    // the topics map in the F1 test, so a renamed or added dialog has to be changed there too. The
    // functions capture this and must not outlive the fixture.
    std::vector<std::pair<const char*, std::function<OpenedDialog()>>> EveryDialog()
    {
        return {{"file attributes, new files", [this] { return NewFiles(); }},
                {"file attributes, an entry", [this] { return FileEntry(); }},
                {"Android attributes, new applications", [this] { return NewApplications(); }},
                {"Android attributes, an entry", [this] { return ApplicationEntry(); }},
                {"Add Scripts", [this] { return AddScript(); }},
                {"Options", [this] { return Options(); }},
                {"New Package Wizard", [this] { return Wizard(); }}};
    }

    fs::path folder;
    dialogs::CWizardAttributeDialogs attributeDialogs;
    guitest::CAnsweredPrompts prompts;
};

// The application's style for the length of a test, then the one before.
class ScopedStyle final {
public:
    // The name is read before setStyle() runs, because QApplication owns its style and deletes the
    // old one when a new one is set. Keeping a pointer to the old style would leave it dangling,
    // so the destructor creates a new style from the name.
    explicit ScopedStyle(QStyle* style) : m_before(QApplication::style()->name()) { QApplication::setStyle(style); }
    ~ScopedStyle() { QApplication::setStyle(QStyleFactory::create(m_before)); }
    ScopedStyle(const ScopedStyle&) = delete;
    ScopedStyle& operator=(const ScopedStyle&) = delete;

private:
    QString m_before;
};

} // namespace

TEST_F(DialogLooksTest, EveryDialogOpensWithTheFocusInItsFirstField)
{
    for (const auto& [what, open] : EveryDialog()) {
        OpenedDialog opened = open();
        ASSERT_NE(opened.firstField, nullptr) << what;
        opened.dialog->show();
        opened.dialog->activateWindow();
        // Activation is granted by the window system some time after the request, so asking for
        // the focus widget at once could find none.
        ASSERT_TRUE(QTest::qWaitForWindowActive(opened.dialog.get())) << what;
        const auto inFirstField = [&] {
            QWidget* focused = QApplication::focusWidget();
            // A descendant counts as well: an editable combo box, for instance, passes the focus
            // to the line edit inside it.
            return focused && (focused == opened.firstField || opened.firstField->isAncestorOf(focused));
        };
        // The focus lands once the window is active.
        EXPECT_TRUE(QTest::qWaitFor(inFirstField))
            << what << ": "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        // Closes this dialog before the next one opens, so that the next can become active.
        opened.dialog->reject();
    }
}

TEST_F(DialogLooksTest, F1InTheFirstFieldOpensTheDialogsTopicInTheHelpWindow)
{
    ASSERT_TRUE(guitest::UseBuildTreeHelp());
    // Several dialogs share one topic, and the Options sheet and the wizard are expected to open
    // the topic of the page they start on. The lookup below uses at(), which throws for a dialog
    // that has no row here.
    const std::map<std::string, QString> topics = {
        {"file attributes, new files", QStringLiteral("fileattributesdialog")},
        {"file attributes, an entry", QStringLiteral("fileattributesdialog")},
        {"Android attributes, new applications", QStringLiteral("fileattributesdialog")},
        {"Android attributes, an entry", QStringLiteral("fileattributesdialog")},
        {"Add Scripts", QStringLiteral("addscriptsdialog")},
        {"Options", QStringLiteral("optionsdialog_filesetting")},
        {"New Package Wizard", QStringLiteral("newpkgwizard_pkginfo")}};
    for (const auto& [what, open] : EveryDialog()) {
        OpenedDialog opened = open();
        opened.dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened.dialog.get())) << what;
        // The help window can stay open from the previous round. Since four dialogs in a row share
        // a topic, a leftover window could pass the check even if F1 did nothing.
        if (qtkit::CHelpWindow* window = qtkit::CHelpWindow::Existing())
            window->close();
        // The key goes straight to the control, so the window has to be exposed but need not be
        // active.
        QTest::keyClick(opened.firstField, Qt::Key_F1);
        EXPECT_EQ(guitest::ShownHelpTopic(), topics.at(what)) << what;
        opened.dialog->reject();
    }
}

TEST_F(DialogLooksTest, EveryDialogHasTheStandardButtonsInOneLook)
{
    // Both settings are tried because a dialog with fixed icons, or fixed to none, would agree
    // with one of them by chance.
    for (const bool icons : {true, false}) {
        // Set before the dialogs are built and destroyed after them, at the end of each round, so
        // the second round starts from the original style again.
        const ScopedStyle style(new guitest::CButtonIconStyle(icons));
        for (const auto& [what, open] : EveryDialog()) {
            OpenedDialog opened = open();
            EXPECT_EQ(guitest::ButtonsOutOfStyle(*opened.dialog), QStringList())
                << what << (icons ? " with" : " without") << " icons";
        }
    }
}

TEST_F(DialogLooksTest, EveryLabelStandsByItsField)
{
    for (const auto& [what, open] : EveryDialog()) {
        OpenedDialog opened = open();
        opened.dialog->show();
        // Hidden labels are skipped by the check and positions are settled by the layout on
        // showing, so an unshown dialog would pass without being examined.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened.dialog.get())) << what;
        EXPECT_EQ(guitest::LabelsAwayFromTheirFields(*opened.dialog), QStringList()) << what;
    }
}

TEST_F(DialogLooksTest, TheAndroidDialogIsAsWideAsTheFileAttributesDialog)
{
    // Both modes are compared, like with like, since each mode may lay out different controls and
    // so ask for a different width.
    for (const DisplayMode mode : {DisplayMode::Description, DisplayMode::File}) {
        const bool description = mode == DisplayMode::Description;
        const OpenedDialog files = description ? NewFiles() : FileEntry();
        const OpenedDialog applications = description ? NewApplications() : ApplicationEntry();
        // Widths are read after showing, once the layouts have sized the windows. Remembered sizes
        // were removed in SetUp and cannot hide a difference.
        files.dialog->show();
        applications.dialog->show();
        EXPECT_EQ(applications.dialog->width(), files.dialog->width()) << (description ? "new" : "entry");
        // The description reads in its two lines, not wrapped into a column.
        for (const QLabel* label : applications.dialog->findChildren<QLabel*>())
            if (label->isVisible() && label->wordWrap()) {
                // Three line spacings leave room for two lines and some margin. With a spacing of
                // 15 the limit is 45: two lines take about 30 and pass, four take about 60 and
                // fail.
                EXPECT_LE(label->height(), 3 * label->fontMetrics().lineSpacing()) << label->text().toStdString();
            }
    }
}

TEST_F(DialogLooksTest, PathFieldsShowBothEndsOfALongPathAndAllOfItAsTooltip)
{
    const QString path = LongPath();
    OpenedDialog entry = FileEntry();
    OpenedDialog script = AddScript();
    std::vector<std::pair<const char*, qtkit::CPathEdit*>> fields;
    for (OpenedDialog* opened : {&entry, &script}) {
        opened->dialog->show();
        for (qtkit::CPathEdit* field : opened->dialog->findChildren<qtkit::CPathEdit*>())
            fields.emplace_back(opened == &entry ? "the file of an entry" : "the script's file", field);
    }
    // Guards the loop below: if a dialog stopped using a path field, the checks would otherwise
    // shrink or vanish without a failure.
    ASSERT_EQ(fields.size(), 2U);
    for (const auto& [what, field] : fields) {
        field->setText(path);
        const QString shown = field->DisplayedText();
        // U+2026 is the ellipsis. Together with the next two checks it pins the cut to the middle,
        // leaving the start of the path and the file name readable.
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << what << ": " << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/user/aaa"))) << what << ": " << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("/final-file.cmd"))) << what << ": " << shown.toStdString();
        EXPECT_EQ(field->toolTip(), path) << what;
        EXPECT_EQ(field->text(), path) << what; // what is read and copied stays whole
        // A short path after a long one shows that the ellipsis and the old tooltip do not linger
        // when the text changes.
        field->setText(QStringLiteral("/tmp/a.cmd"));
        EXPECT_EQ(field->DisplayedText(), QStringLiteral("/tmp/a.cmd")) << what;
        EXPECT_EQ(field->toolTip(), QStringLiteral("/tmp/a.cmd")) << what;
    }
}

TEST_F(DialogLooksTest, APathFieldBeingEditedShowsTheWholePath)
{
    QWidget window;
    // Takes the focus first, so that the path field can be seen shortened before it is edited.
    // With the path field alone in the window, it could hold the focus from the start.
    auto* other = new QLineEdit(&window);
    auto* field = new qtkit::CPathEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    field->setText(LongPath());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    // Makes sure the path really is too long for the field; otherwise the last check would hold
    // without any change on focus.
    EXPECT_NE(field->DisplayedText(), LongPath());
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    EXPECT_EQ(field->DisplayedText(), LongPath());
}

// Draws each kind of field both editable and read-only, then compares one background pixel with
// the palette: the Base colour for an editable field, the Window colour for a read-only one.
TEST(ReadOnlyFields, AFieldThatTakesNoTypingHasTheWindowsGroundNotAFieldsGround)
{
    // A palette where the two grounds differ whatever the theme.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor(0x30, 0x60, 0x90));
    palette.setColor(QPalette::Base, QColor(0xf0, 0xe0, 0xd0));
    struct Case {
        const char* what;
        std::function<QLineEdit*(QWidget&)> make;
    };
    const Case cases[] = {
        {"a field", [](QWidget& parent) { return new qtkit::CLineEdit(&parent); }},
        {"a path field, short", [](QWidget& parent) { return new qtkit::CPathEdit(&parent); }},
        {"a path field, elided",
         [](QWidget& parent) {
             // Filled in because a shortened path may be painted differently from plain text, and
             // its background has to follow the same rule.
             auto* field = new qtkit::CPathEdit(&parent);
             field->setText(LongPath());
             return field;
         }},
    };
    for (const Case& c : cases) {
        for (const bool readOnly : {false, true}) {
            QWidget window;
            window.setPalette(palette);
            QLineEdit* field = c.make(window);
            field->setReadOnly(readOnly);
            // At 200 pixels the 148 characters of the long path cannot fit, so the elided case
            // really is elided.
            field->resize(200, field->sizeHint().height());
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.what;
            // Inside the frame, below the text.
            const QImage drawn = field->grab().toImage();
            // Counted from the bottom right corner: in an image of 200 by 24 the pixel is (194,
            // 20). Moving it outwards risks hitting the frame, moving it up risks hitting a
            // letter.
            const QColor ground = drawn.pixelColor(drawn.width() - 6, drawn.height() - 4);
            const QColor expected = palette.color(readOnly ? QPalette::Window : QPalette::Base);
            // Compared as names so that a failure prints readable colours, #306090 for read-only
            // and #f0e0d0 for editable.
            EXPECT_EQ(ground.name().toStdString(), expected.name().toStdString())
                << c.what << (readOnly ? ", read-only" : ", editable");
        }
    }
}

// Covers the case where taking the Window colour would make no difference: with both grounds
// white, a read-only field must get a shade of its own while an editable one stays exactly white.
TEST(ReadOnlyFields, WhereFieldsShareTheWindowsGroundAReadOnlyOneIsShaded)
{
    // A view in its own colours: fields and ground alike (the file editor).
    QPalette palette = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::Text, QColor(0, 0, 0));
    QWidget window;
    window.setPalette(palette);
    auto* editable = new qtkit::CLineEdit(&window);
    auto* readOnly = new qtkit::CLineEdit(&window);
    readOnly->setReadOnly(true);
    // Moved down so that the two fields do not lie on top of each other; this window has no
    // layout.
    readOnly->move(0, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Sizes the field and draws it afresh on each call, so it can be called repeatedly and in any
    // order once the window is shown.
    auto ground = [](QLineEdit* field) {
        field->resize(200, field->sizeHint().height());
        const QImage drawn = field->grab().toImage();
        return drawn.pixelColor(drawn.width() - 6, drawn.height() - 4);
    };
    EXPECT_EQ(ground(editable).name().toStdString(), "#ffffff");
    EXPECT_NE(ground(readOnly).name(), ground(editable).name());
    // White has lightness 255, so the shade has to be darker than the shared ground.
    EXPECT_LT(ground(readOnly).lightness(), 255);
}

TEST(BuddyLabels, ALabelIsEnabledExactlyWhenItsFieldIs)
{
    struct Case {
        const char* what;
        std::function<void(QWidget& group, QLineEdit& field)> change;
        bool enabled;
    };
    // Disabling the group changes the field's effective state without a call on the field itself,
    // and the labels, being outside the group, are not disabled along with it by Qt. The two
    // "again" cases catch a label that follows the way down but not the way back up.
    const Case cases[] = {
        {"the field disabled", [](QWidget&, QLineEdit& field) { field.setEnabled(false); }, false},
        {"the field's group disabled", [](QWidget& group, QLineEdit&) { group.setEnabled(false); }, false},
        {"the field enabled again",
         [](QWidget&, QLineEdit& field) {
             field.setEnabled(false);
             field.setEnabled(true);
         },
         true},
        {"the group enabled again",
         [](QWidget& group, QLineEdit&) {
             group.setEnabled(false);
             group.setEnabled(true);
         },
         true},
    };
    for (const Case& c : cases) {
        // A label outside the field's group, and one that only explains it.
        QWidget window;
        auto* group = new QWidget(&window);
        auto* field = new QLineEdit(group);
        QLabel* named = qtkit::BuddyLabel(QStringLiteral("&Timeout:"), field, &window);
        auto* unit = new QLabel(QStringLiteral("seconds"), &window);
        // Linked after the naming label on purpose: "seconds" must follow the enabled state as
        // well, yet must not replace the field's accessible name.
        qtkit::SetBuddy(*unit, *field);
        c.change(*group, *field);
        EXPECT_EQ(named->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(unit->isEnabled(), c.enabled) << c.what;
        // Checks the same agreement through each label's buddy(), the way the helper does for
        // whole windows. The window is not shown, since isEnabled() does not depend on visibility.
        EXPECT_EQ(guitest::LabelsOutOfStepWithTheirFields(window), QStringList()) << c.what;
        // The name comes from "&Timeout:" without the mnemonic mark and the colon, so a screen
        // reader gets the plain word.
        EXPECT_EQ(field->accessibleName(), QStringLiteral("Timeout")) << c.what;
    }
}
