/*
 * Exercises the output pane through the sink a build writes to, and through its menu, find bar and
 * save command. Text sent to the sink may come from any thread and waits in the event queue until
 * the user-interface thread takes it. A test that appends therefore calls ProcessPosted before it
 * reads the pane. Settings and openers a test changes are put back by that test, since they live
 * on outside the fixture.
 */
#include "views/output/OutputPane.h"

#include "qtkit/HelpTopic.h"
#include "settings/SettingsStore.h"
#include "tests/gui/AnsweredPrompts.h"
#include "views/output/OutputEdit.h"
#include "views/output/OutputFindBar.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <thread>

namespace {

// What every wait for the build does on the user-interface thread.
void ProcessPosted()
{
    // The null receiver means every object of this thread, and the type limits delivery to queued
    // calls. Input, timers and painting are not run, so a waiting build cannot set off other
    // commands here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

class OutputPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pane.resize(400, 300);
        pane.show();
        // The pane owns the editor; this pointer is good for as long as the pane member lives.
        edit = pane.findChild<views::COutputEdit*>();
        ASSERT_NE(edit, nullptr);
    }

    void Append(std::u16string_view text) { pane.Sink().Append(text); }

    views::COutputPane pane{nullptr};
    views::COutputEdit* edit = nullptr;
};

// Each line starts with its break instead of ending in one, as the build's own lines do:
// Numbered(0, 2) gives "\nline 0\nline 1", which fits directly behind existing text.
QString Numbered(int from, int to)
{
    QString text;
    for (int i = from; i < to; ++i)
        text += QStringLiteral("\nline %1").arg(i);
    return text;
}

} // namespace

TEST_F(OutputPaneTest, HasOneReadOnlyBuildTabNamedForScreenReaders)
{
    const auto* tabs = pane.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), u"Build");
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->accessibleName(), u"Build output");
}

TEST_F(OutputPaneTest, AppendsFromAnotherThreadArriveWholeAndInOrderAtTheEndOfASelection)
{
    Append(u"first line\r\nsecond line\r\nthird line");
    ProcessPosted();
    // Positions count each line break once, although it came in as two characters. "first line"
    // takes 0 to 9 and its break 10, so 3 to 15 selects "st line", the break and "seco". New text
    // must go to the end, not into this selection.
    QTextCursor middle = edit->textCursor();
    middle.setPosition(3);
    middle.setPosition(15, QTextCursor::KeepAnchor);
    edit->setTextCursor(middle);
    ASSERT_TRUE(pane.CanCopy());

    constexpr int kLines = 20000;
    // Written by the build thread and read by this one, hence atomic.
    std::atomic<bool> done{false};
    std::thread build([&] {
        for (int i = 0; i < kLines; ++i)
            pane.Sink().Append(QStringLiteral("\r\nline %1").arg(i).toStdU16String());
        done = true;
    });
    // The user-interface thread takes text while the build still writes.
    while (!done)
        ProcessPosted();
    build.join();
    // The loop can end with the last appends still queued, because done may be set after its final
    // pass has begun. Once the thread is joined nothing more can arrive, and this call takes the
    // rest.
    ProcessPosted();

    EXPECT_EQ(pane.Text(), QStringLiteral("first line\nsecond line\nthird line") + Numbered(0, kLines));
    EXPECT_FALSE(edit->textCursor().hasSelection());
    EXPECT_TRUE(edit->textCursor().atEnd());
}

TEST_F(OutputPaneTest, ClearsAndAppendsKeepTheirOrderAcrossThreads)
{
    Append(u"old text");
    ProcessPosted();
    std::thread build([&] {
        pane.Sink().Append(u"dropped");
        pane.Sink().Clear();
        pane.Sink().Append(u"\r\nafter the clear");
    });
    // Joining before anything is processed leaves all three calls pending together. If Clear acted
    // at once while appends waited, "dropped" would turn up after it.
    build.join();
    ProcessPosted();
    EXPECT_EQ(pane.Text(), u"\nafter the clear");

    pane.Sink().Clear();
    pane.Sink().Clear();
    ProcessPosted();
    EXPECT_EQ(pane.Text(), QString());
    EXPECT_EQ(pane.TextLimit(), 800000);
}

TEST_F(OutputPaneTest, CarriageReturnLineFeedBreaksOneLineEvenWhenSplit)
{
    struct Case {
        std::vector<std::u16string> appends;
        QString text;
    };
    // A carriage return breaks the line by itself, and a line feed right after it adds no second
    // break, even when it arrives in the next append. So "abc\r" then "\ndef" gives two lines,
    // while "\r\n\r\n" gives one empty line between its neighbours.
    const Case cases[] = {
        {{u"abc\r", u"\ndef"}, QStringLiteral("abc\ndef")},
        {{u"abc\r", u"def"}, QStringLiteral("abc\ndef")},
        {{u"a\rb\r\n\r\nc"}, QStringLiteral("a\nb\n\nc")},
        {{u"\r\nCompilation successful!"}, QStringLiteral("\nCompilation successful!")},
        {{u".", u".", u"."}, QStringLiteral("...")},
        // What a name hides is written out; the line breaks stay.
        {{u"Adding report\u202Efdp.exe\r\n", u"a\u200Bb.txt\tdone\a"},
         QStringLiteral("Adding report<U+202E>fdp.exe\na<U+200B>b.txt<U+0009>done<U+0007>")},
    };
    for (const Case& c : cases) {
        // Needs no ProcessPosted of its own: it is queued ahead of the first part and taken
        // together with it.
        pane.Sink().Clear();
        for (const std::u16string& text : c.appends) {
            Append(text);
            ProcessPosted(); // each part reaches the pane on its own
        }
        EXPECT_EQ(pane.Text(), c.text);
    }
}

TEST_F(OutputPaneTest, KeepsTheNewestTextWithinTheLimit)
{
    pane.Sink().Clear();
    ProcessPosted();
    EXPECT_EQ(pane.TextLimit(), 800000);
    // One line is 96 characters plus one for its break, so a block of 1000 lines adds 97000.
    // Twelve blocks make 1164000, and the limit of 800000 is first passed by the ninth.
    const std::u16string line = u"\r\nAdding file /projects/demo/data/" + std::u16string(60, u'x') + u".bin";
    std::u16string block;
    for (int i = 0; i < 1000; ++i)
        block += line;
    for (int i = 0; i < 12; ++i) {
        Append(block);
        ProcessPosted();
    }
    Append(u"\r\nPackage built successfully!");
    ProcessPosted();
    const QString text = pane.Text();
    EXPECT_LE(text.size(), 800000);
    // The lower bound keeps trimming from throwing away much more than it must: at least three
    // quarters of the limit stay filled.
    EXPECT_GT(text.size(), 600000);
    EXPECT_TRUE(text.endsWith(u"\nPackage built successfully!"));
}

TEST_F(OutputPaneTest, ALongLineStaysOneLineInTheTextAndInACopyAndWrapsOnScreen)
{
    const std::u16string dots(2500, u'.');
    Append(u"\r\nAdding file big.bin");
    for (int i = 0; i < 5; ++i) {
        Append(dots);
        ProcessPosted();
    }
    Append(u"\r\nDone");
    ProcessPosted();
    // 19 characters of text and 12500 dots. The five appends carry no break, so they all have to
    // join the line begun before them.
    const QString line = u"Adding file big.bin" + QString(5 * 2500, u'.');
    EXPECT_EQ(pane.Text(), u"\n" + line + u"\nDone");

    edit->selectAll();
    edit->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), u"\n" + line + u"\nDone");

    // On screen the line is broken into rows of the pane's width.
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Block 0 is the empty line before the leading break, so the long line is block 1. One block
    // laid out in several rows shows that the wrapping is only visual and adds no breaks to the
    // text.
    const QTextBlock block = edit->document()->findBlockByNumber(1);
    ASSERT_NE(block.layout(), nullptr);
    EXPECT_GT(block.layout()->lineCount(), 1);
}

TEST_F(OutputPaneTest, CopyComesFirstAndPasteChangesNothing)
{
    Append(u"Adding file a.txt");
    ProcessPosted();
    auto menu = edit->CreateContextMenu();
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction* copy = menu->actions().front();
    EXPECT_EQ(copy->text(), u"&Copy");
    EXPECT_FALSE(copy->isEnabled());

    edit->selectAll();
    // The menu is built again after the selection, as it would be for a new right click.
    menu = edit->CreateContextMenu();
    ASSERT_TRUE(menu->actions().front()->isEnabled());
    // Replaces whatever the clipboard held, so the check below passes only if Copy really wrote to
    // it.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    menu->actions().front()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"Adding file a.txt");

    // Gives paste something to insert. The whole text is still selected, so a paste or cut that
    // got through would replace or remove all of it.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.Text(), u"Adding file a.txt");
}

TEST_F(OutputPaneTest, AppearanceComesFromTheOutputSettingsWithCourierNewAsFallback)
{
    struct Case {
        settings::ViewSettings stored;
        QString family;
        int pointSize;
    };
    // The first colour is the background and the second the text. A point size of 0 drops the
    // stored family too: "Serif" with 0 gives Courier New at 10, while both colours are still
    // used.
    const Case cases[] = {
        {{settings::Rgb(1, 2, 3), settings::Rgb(250, 240, 230), u"Serif", 12}, QStringLiteral("Serif"), 12},
        {{settings::Rgb(1, 2, 3), settings::Rgb(250, 240, 230), u"Serif", 0}, QStringLiteral("Courier New"), 10},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(settings::SetViewSettings(3, c.stored));
        pane.ApplyAppearance();
        // QFont::family() returns the name asked for, so the check does not depend on which fonts
        // are installed.
        EXPECT_EQ(edit->font().family(), c.family);
        EXPECT_EQ(edit->font().pointSize(), c.pointSize);
        EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(1, 2, 3));
        EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(250, 240, 230));
    }
    // Stored settings outlast the test, so the defaults are written back for the ones after it.
    ASSERT_TRUE(settings::SetViewSettings(3, settings::DefaultViewSettings(3)));
}

TEST_F(OutputPaneTest, F1OpensTheHomeTopic)
{
    // A site on a server: the topic's address is opened as it is.
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u"https://help.example.com"));
    std::vector<QUrl> opened;
    qtkit::SetHelpOpenerForTests([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    QTest::keyClick(edit, Qt::Key_F1);
    // The opener refers to the local list, and both it and the base address are reset before the
    // first check that could end the test early.
    qtkit::SetHelpOpenerForTests({});
    ASSERT_TRUE(settings::Set<settings::Key::HelpBaseUrl>(u""));
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_TRUE(opened[0].toString().endsWith(u"helpid=helphome"));
}

TEST_F(OutputPaneTest, ALineKnowsTheEntryItIsAboutUntilTheEntriesChange)
{
    pane.Sink().Append(u"\r\nCompilation successful!");
    // The text starts with its own break, so the entry belongs to the new line and "Compilation"
    // above stays without one.
    pane.Sink().AppendAbout(u"\r\nAdding file a", 0);
    // Has no break and no entry of its own, so it continues the line of entry 0 and is counted as
    // part of it.
    pane.Sink().Append(u"..");
    pane.Sink().AppendAbout(u"\r\nAdding file b", 1);
    pane.Sink().Append(u"\r\nDone");
    ProcessPosted();
    const QString text = edit->toPlainText();
    // Expected entry for the line containing each part; -1 means the line is about no entry.
    const struct {
        const char* part;
        int entry;
    } lines[] = {
        {"Compilation", -1}, {"file a", 0}, {"..", 0}, {"file b", 1}, {"Done", -1},
    };
    for (const auto& line : lines) {
        const auto at = text.indexOf(QString::fromUtf8(line.part));
        ASSERT_GE(at, 0) << line.part;
        EXPECT_EQ(edit->EntryOfLineAt(static_cast<int>(at)), line.entry) << line.part;
    }
    // After this the same places must all answer -1, so that an old number cannot be taken for a
    // different entry once the list has changed.
    pane.ForgetEntries();
    for (const auto& line : lines)
        EXPECT_EQ(edit->EntryOfLineAt(static_cast<int>(text.indexOf(QString::fromUtf8(line.part)))), -1) << line.part;
}

TEST_F(OutputPaneTest, ContextMenuCopiesAllFindsSavesAndClearsWhileThereIsText)
{
    // Builds a fresh menu on each call and copies the texts out before the menu is destroyed at
    // the end of the lambda.
    auto texts = [this] {
        QStringList shown;
        const auto menu = edit->CreateContextMenu();
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                shown << action->text();
        return shown;
    };
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("&Copy"), QStringLiteral("Copy &All"), QStringLiteral("&Find..."),
                                    QStringLiteral("&Save Output As..."), QStringLiteral("C&lear")}));
    // With no output the commands are still listed, only disabled.
    for (QAction* command : {&pane.CopyAllAction(), &pane.FindAction(), &pane.SaveAsAction(), &pane.ClearAction()})
        EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();

    Append(u"Adding file a.txt\r\nDone");
    ProcessPosted();
    for (QAction* command : {&pane.CopyAllAction(), &pane.FindAction(), &pane.SaveAsAction(), &pane.ClearAction()})
        EXPECT_TRUE(command->isEnabled()) << command->text().toStdString();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    pane.CopyAllAction().trigger(); // nothing selected: all the same
    EXPECT_EQ(QApplication::clipboard()->text(), u"Adding file a.txt\nDone");

    pane.ClearAction().trigger();
    // Read without ProcessPosted in between: the command has to empty the pane at once, and not
    // just queue a clear.
    EXPECT_EQ(pane.Text(), QString());
    EXPECT_FALSE(pane.ClearAction().isEnabled());
    Append(u"next build");
    ProcessPosted();
    EXPECT_EQ(pane.Text(), u"next build");
}

TEST_F(OutputPaneTest, FindGoesFromPlaceToPlaceRoundTheEndAndEscapeGivesTheOutputBack)
{
    EXPECT_EQ(pane.FindAction().shortcut(), QKeySequence(QKeySequence::Find));
    EXPECT_EQ(pane.FindAction().shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_TRUE(pane.actions().contains(&pane.FindAction())); // the key works in the pane
    Append(u"Adding beta.dll\r\nAdding gamma.dll\r\nAdding BETA.txt\r\n");
    ProcessPosted();
    views::COutputFindBar& bar = pane.FindBar();
    EXPECT_TRUE(bar.isHidden());
    pane.FindAction().trigger();
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.Field().accessibleName(), u"Find in output");

    // The search goes on from the cursor, so it is put at the start to make the expected places
    // certain.
    edit->moveCursor(QTextCursor::Start);
    QTest::keyClicks(&bar.Field(), QStringLiteral("beta"));
    // Gives the zero-based line of the cursor and the selected text, which together tell one match
    // from another.
    const auto foundAt = [this] {
        const QTextCursor cursor = edit->textCursor();
        return std::pair(cursor.blockNumber(), cursor.selectedText());
    };
    struct Step {
        Qt::KeyboardModifiers modifiers;
        int line;
        const char* selected;
    };
    const Step steps[] = {{Qt::NoModifier, 0, "beta"},
                          {Qt::NoModifier, 2, "BETA"},
                          {Qt::NoModifier, 0, "beta"}, // round the end
                          {Qt::ShiftModifier, 2, "BETA"}};
    for (const Step& step : steps) {
        QTest::keyClick(&bar.Field(), Qt::Key_Return, step.modifiers);
        EXPECT_EQ(foundAt(), std::pair(step.line, QString::fromLatin1(step.selected)));
        EXPECT_FALSE(bar.ShowsNotFound());
    }

    bar.Field().clear();
    QTest::keyClicks(&bar.Field(), QStringLiteral("delta"));
    QTest::keyClick(&bar.Field(), Qt::Key_F3);
    EXPECT_TRUE(bar.ShowsNotFound());
    // A search that finds nothing must leave the selection of the last match alone.
    EXPECT_EQ(foundAt(), std::pair(2, QStringLiteral("BETA"))); // the place stays
    QTest::keyClick(&bar.Field(), Qt::Key_Escape);
    EXPECT_TRUE(bar.isHidden());
}

TEST_F(OutputPaneTest, SaveOutputAsWritesTheTextOrSaysWhyNotAndKeepsTheFileThere)
{
    guitest::CAnsweredPrompts answers;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Append(u"Adding file a.txt\r\nDone");
    ProcessPosted();

    const QString saved = folder.filePath(QStringLiteral("build.txt"));
    // The answer is given beforehand because the file prompt comes up, and is answered, inside
    // trigger().
    answers.Choose({saved});
    pane.SaveAsAction().trigger();
    QFile file(saved);
    // Opened without the text flag, so the bytes are compared as written. The file ends with a
    // line break that the pane's own text does not have.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), u"Adding file a.txt\nDone\n");
    file.close();
    ASSERT_EQ(answers.Choosers().size(), 1U);
    EXPECT_EQ(answers.Choosers()[0].kind, qtkit::PromptKind::SaveFile);
    EXPECT_EQ(answers.Choosers()[0].text, u"Save Output As");

    answers.Choose({}); // Cancel
    pane.SaveAsAction().trigger();
    // The folder "missing" is never created, so opening the file for writing has to fail.
    const QString nowhere = folder.filePath(QStringLiteral("missing/build.txt"));
    answers.Choose({nowhere});
    pane.SaveAsAction().trigger();
    // One message for the two attempts: the failed save reports itself, and the cancelled one
    // before it says nothing.
    ASSERT_EQ(answers.Messages().size(), 1U);
    EXPECT_TRUE(answers.Messages()[0].startsWith(u"The output could not be saved to " + nowhere + u": "))
        << answers.Messages()[0].toStdString();
    EXPECT_TRUE(answers.Messages()[0].endsWith(u". Choose another folder or file name."));
    EXPECT_EQ(answers.Icons()[0], qtkit::MessageIcon::Error);
    EXPECT_FALSE(QFile::exists(nowhere));
}
