// The window when another program changes or removes the open project's
// file: every save asks first, in a real message box, and a deleted file
// makes the project one to save.

#include "app/CrateloomDoc.h"
#include "model/ProjectFile.h"
#include "platform/DisplayText.h"
#include "qtkit/Prompts.h"
#include "res/StringTable.h"
#include "support/TestEnvironment.h"
#include "tests/gui/ShownWorkspace.h"
#include "views/window/Commands.h"
#include "views/window/MainWindow.h"

#include <QAction>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using qtkit::CPromptHooks;
using qtkit::PromptAnswer;

namespace {

// Opens a copy of the demo project in a shown window. The file can then be changed behind the
// document's back, so each test compares two states: the project in memory and the one on disk.
class FileBehindTest : public guitest::ShownWorkspaceTest {
protected:
    void SetUp() override
    {
        // The base class set-up runs first; the project copy and the window are made after it.
        ShownWorkspaceTest::SetUp();
        project = guitest::CopyOfDemo();
        workspace = ShownWorkspace();
        ASSERT_TRUE(Window().OpenProject(guitest::QtPath(project)));
    }
    views::CMainWindow& Window() const { return workspace->Window(); }
    app::CCrateloomDoc& Document() const { return workspace->Document(); }

    // Goes through SetProperties() on a copy of the project, so the change stays in memory until a
    // save and VendorOnDisk() does not see it.
    void ChangeVendorHere(const std::u16string& vendor)
    {
        model::CProject values = Document().Project();
        values.VendorName = vendor;
        Document().SetProperties(values);
    }
    // Reads the file into a project of its own, so neither the document nor what it knows of the
    // file is touched.
    std::u16string VendorOnDisk() const
    {
        model::CProject onDisk;
        model::ReadProjectFile(project, onDisk);
        return onDisk.VendorName.str();
    }
    // What another program's save does.
    void ChangeVendorElsewhere(const std::u16string& vendor)
    {
        // The whole file is read and written back, so the vendor name is the one value that is
        // meant to differ.
        model::CProject onDisk;
        model::ReadProjectFile(project, onDisk);
        onDisk.VendorName = vendor;
        ASSERT_TRUE(model::WriteProjectFile(project, onDisk));
    }

    fs::path project;
    std::unique_ptr<gui::CWorkspace> workspace;
};

} // namespace

TEST_F(FileBehindTest, SaveAsksAndEachAnswerDoesWhatItSays)
{
    const QString path = QString::fromStdU16String(Document().PathName());
    struct Case {
        // The answer queued for the question, then the vendor name expected in memory and in the
        // file after it.
        PromptAnswer answer;
        std::u16string vendorHere;
        std::u16string vendorOnDisk;
    };
    // Cancel leaves both sides as they were, Reload brings the file's name into memory, Overwrite
    // puts the memory's name into the file. The rows share one open project, so each continues
    // from the state the last one left.
    const Case cases[] = {
        {PromptAnswer::Cancel, u"Here", u"Elsewhere 1"},
        {PromptAnswer::Reload, u"Elsewhere 2", u"Elsewhere 2"},
        {PromptAnswer::Overwrite, u"Here", u"Here"},
    };
    for (const Case& c : cases) {
        const int label = static_cast<int>(c.answer);
        ChangeVendorHere(u"Here");
        // The distance of c from the start of the array is the row index, so the names run from
        // "Elsewhere 1" to "Elsewhere 3" and each row changes the file anew.
        ChangeVendorElsewhere(u"Elsewhere " + std::u16string(1, static_cast<char16_t>(u'1' + (&c - cases))));
        // Queued before the command, since the save asks its question while RunCommand() is still
        // running.
        CPromptHooks::QueueAnswer(c.answer);
        Window().RunCommand(views::ID_FILE_SAVE);
        const auto shown = CPromptHooks::TakeShown();
        ASSERT_EQ(shown.size(), 1u) << label << ": the question only, no message after it";
        EXPECT_EQ(shown.front().kind, qtkit::PromptKind::Question);
        EXPECT_EQ(shown.front().icon, qtkit::MessageIcon::Warning);
        EXPECT_TRUE(shown.front().text.contains(path)) << label;
        EXPECT_EQ(Document().Project().VendorName.str(), c.vendorHere) << label;
        EXPECT_EQ(VendorOnDisk(), c.vendorOnDisk) << label;
    }
}

TEST_F(FileBehindTest, ADeletedFileOffersSaveAndClosingAsks)
{
    QAction* save = Window().Action(views::ID_FILE_SAVE);
    Window().UpdateCommands();
    // A project just opened has nothing to save; this is the state that the deletion has to
    // change.
    EXPECT_FALSE(save->isEnabled());

    fs::remove(project);
    Window().UpdateCommands(); // what coming back to the window does
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(Window().windowTitle().contains(QLatin1Char('*')));

    // Taken before the close, after which the document has no project, and needed for the expected
    // text below.
    const std::u16string path = Document().PathName();
    // Close: "Save changes?" Yes, then the vanished file's own question: Save.
    CPromptHooks::QueueAnswer(PromptAnswer::Yes);
    CPromptHooks::QueueAnswer(PromptAnswer::Overwrite);
    Window().RunCommand(views::ID_FILE_CLOSE);
    const QStringList texts = CPromptHooks::TakeTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], QString::fromStdU16String(
                            res::FormatString(res::IDS_PROJECT_VANISHED_BEHIND, platform::DisplayName(path))));
    // The save wrote the file again before the project was closed, so closing lost nothing.
    EXPECT_TRUE(fs::exists(project));
    EXPECT_FALSE(Document().HasProject());
}
