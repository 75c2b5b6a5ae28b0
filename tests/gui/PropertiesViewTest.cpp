/*
 * Drives a properties view through its grid and checks three things after each step: what the grid
 * shows, what the document's project holds, and which messages came up. Tests set fields of
 * `project` first and then open it, so the view is filled from those values. Edits go in either
 * straight through the grid's model or as key presses in a real editor, and the result is read
 * back from the view and the document. Parameterized suites sort values by outcome: applied,
 * replaced by a valid one, refused with nothing changed, or filtered while typing. Several tests
 * rely on one commit writing all the properties back, not just the edited one.
 */
#include "views/properties/PropertiesView.h"

#include "model/Catalogue.h"
#include "tests/gui/WorkspaceFixture.h"
#include "views/properties/PropertyGridModel.h"
#include "views/properties/PropertyGridView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace views;

namespace {

class PropertiesViewTest : public guitest::WorkspaceTest {
protected:
    // The project is opened before the view is built, so the view has to fill itself from a
    // document that is already loaded. Fields of `project` meant to appear in the grid must
    // therefore be set before this call.
    CPropertiesView& Open()
    {
        OpenProject();
        view = std::make_unique<CPropertiesView>(document, nullptr);
        view->show();
        return *view;
    }

    QString Shown(int item) const { return view->Items().Text(item); }

    // Commits `text` as the grid's editors do.
    void Commit(int item, const QString& text)
    {
        // This goes straight to the model, so the limits an editor puts on typing do not apply.
        // Tests use it to send values that no editor would let through, such as a timeout of "-20"
        // or a name of 204 characters.
        view->Items().setData(view->Items().ValueIndex(item), text, Qt::EditRole);
        // Assertions follow at once in the tests, so whatever the commit queued has to run first.
        guitest::RunQueuedWork();
    }

    // Opens the real editor of `item`, types `keys` into it and returns what
    // it then holds; the editor stays open.
    QString Type(int item, const QString& keys)
    {
        // The index must be current and in edit mode before OpenEditor() has anything to return.
        const QModelIndex index = view->Items().ValueIndex(item);
        view->Grid().setCurrentIndex(index);
        view->Grid().edit(index);
        auto* edit = qobject_cast<QLineEdit*>(view->Grid().OpenEditor());
        // The marker text makes the caller's comparison fail readably; going on with a null editor
        // would crash the whole test program.
        if (!edit)
            return QStringLiteral("<no line editor>");
        // Selecting everything makes the first key replace the old text. With empty `keys` nothing
        // is replaced, so the editor opens and keeps its value.
        edit->selectAll();
        // Real key events pass through the editor's length limit and validator, which setText()
        // would not fully exercise. The returned text can therefore be shorter than `keys`.
        QTest::keyClicks(edit, keys);
        return edit->text();
    }

    // This is a reference to the live project, so it follows later commits. A test that needs the
    // earlier state has to copy it.
    const model::CProject& Stored() const { return document.Project(); }

    // Being a member of the derived fixture, the view is destroyed before the base fixture's
    // members, so it never outlives the document it was given.
    std::unique_ptr<CPropertiesView> view;
};

TEST_F(PropertiesViewTest, ShowsTheProjectsValuesWithTheirDefaults)
{
    // This flag is the reverse of the item that shows it: with the flag set, the device memory
    // check reads "False" and the extra space is read-only.
    project.Type = model::PACKAGE_TYPE_NO_MEMORY_CHECK;
    project.ExtraSize = 3072;
    // A stored 0 is shown as 10, the lowest timeout the item accepts.
    project.PromptTimeout = 0;
    project.VersionStr = std::u16string_view(u"1.0");
    // One stored string feeds three items: the part before the hyphen is the minimum, the part
    // after it the maximum, and the read-only range item shows both with blanks around the hyphen.
    project.Osver = std::u16string_view(u"4.20-5.10");
    Open();

    EXPECT_EQ(Shown(ItemPackageFile), QStringLiteral("Demo.pcg"));
    EXPECT_EQ(Shown(ItemProcessor), QStringLiteral("ALL"));
    EXPECT_EQ(Shown(ItemPlatform), QStringLiteral("Windows Mobile"));
    EXPECT_EQ(Shown(ItemOsVersions), QStringLiteral("4.20 - 5.10"));
    EXPECT_EQ(Shown(ItemMinimumVersion), QStringLiteral("4.20"));
    EXPECT_EQ(Shown(ItemMaximumVersion), QStringLiteral("5.10"));
    EXPECT_EQ(Shown(ItemVersionString), QStringLiteral("1.0"));
    EXPECT_EQ(Shown(ItemCheckDeviceMemory), QStringLiteral("False"));
    // The stored size is in bytes and the item shows kilobytes with two decimals: 3072 / 1024 =
    // 3.00.
    EXPECT_EQ(Shown(ItemExtraSpace), QStringLiteral("3.00"));
    EXPECT_TRUE(view->Items().IsReadOnly(ItemExtraSpace));
    EXPECT_EQ(Shown(ItemPrompt), QStringLiteral("False"));
    EXPECT_EQ(Shown(ItemMessage), QStringLiteral("Install package 'Demo' now?"));
    EXPECT_EQ(Shown(ItemTimeout), QStringLiteral("10"));
    EXPECT_TRUE(view->Items().IsReadOnly(ItemMessage));
    EXPECT_TRUE(view->Items().IsReadOnly(ItemTimeout));
    EXPECT_TRUE(view->Items().IsReadOnly(ItemOsVersions));
    // Defaults such as the question and the timeout of 10 are only displayed at this point.
    // Filling the grid must not count as an edit, or merely opening a project would ask for a
    // save.
    EXPECT_FALSE(document.IsModified());
}

TEST_F(PropertiesViewTest, EveryCommitWritesEveryPropertyBackAndMarksTheDocument)
{
    Open();
    guitest::CAnsweredPrompts& shown = answers;
    // Only the comment is edited. The checks below look at other properties, which shows that the
    // whole grid is written back.
    Commit(ItemComment, QStringLiteral("first build"));

    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(Stored().CommentStr, std::u16string_view(u"first build"));
    // The default question was only shown; the first commit stores it.
    EXPECT_EQ(Stored().PromptMsg, std::u16string_view(u"Install package 'Demo' now?"));
    EXPECT_EQ(Stored().PromptTimeout, 10U);
    EXPECT_EQ(Stored().Osver, std::u16string_view(u"5.0-6.0"));
    EXPECT_EQ(Stored().Processor, std::u16string_view(u"ALL"));
    // The stored platform name is not the displayed one: the grid shows "Windows Mobile" where the
    // project holds "PPC" with type 4.
    EXPECT_EQ(Stored().Platform, std::u16string_view(u"PPC"));
    EXPECT_EQ(Stored().PlatformType, 4);
    EXPECT_TRUE(shown.Messages().empty());
}

// Because a commit writes back all the items, a grid still holding the undone "2.0" would store it
// again with the next edit of anything else. The undo must therefore refresh the grid as well as
// the project.
TEST_F(PropertiesViewTest, AnUndoneValueIsShownAtOnceAndNoLaterCommitBringsItBack)
{
    project.VersionStr = std::u16string_view(u"1.0");
    Open();
    Commit(ItemVersionString, QStringLiteral("2.0"));
    ASSERT_EQ(document.UndoText(), u"Change Version String");

    document.Undo();
    EXPECT_EQ(Shown(ItemVersionString), QStringLiteral("1.0"));
    EXPECT_FALSE(document.IsModified());

    // Editing a different item is the real check: it writes the version string back too, and that
    // must be "1.0" by now.
    Commit(ItemComment, QStringLiteral("second"));
    EXPECT_EQ(Stored().VersionStr, std::u16string_view(u"1.0"));
    EXPECT_EQ(document.UndoText(), u"Change Comment");
    document.Redo(); // nothing to redo: the new change cleared it
    EXPECT_EQ(Stored().CommentStr, std::u16string_view(u"second"));
}

// One accepted edit. `shown` can differ from `committed`, since an item may complete or reformat
// its text, and `check` looks at the stored fields, which may differ from both.
struct CommitCase {
    const char* name;
    int item;
    const char16_t* committed;
    const char16_t* shown;
    std::function<void(const model::CProject&)> check;
};

class PropertiesCommitTest : public PropertiesViewTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(PropertiesCommitTest, AppliesTheItemsRuleThenWritesBack)
{
    // A known file size makes the package total traceable, and turning the prompt on keeps the
    // timeout item from being read-only.
    project.TotalFileSize = 5000;
    project.PromptTimeout = 30;
    project.Prompt = true;
    Open();
    const CommitCase& c = GetParam();
    Commit(c.item, QString::fromUtf16(c.committed));
    EXPECT_EQ(Shown(c.item), QString::fromUtf16(c.shown));
    c.check(Stored());
    // An accepted value, even one that was completed or adjusted, raises no message.
    EXPECT_TRUE(answers.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Items, PropertiesCommitTest,
                         ::testing::Values(
                             CommitCase{"NameGetsExtension", ItemPackageFile, u"report", u"report.pcg",
                                        [](const model::CProject& p) {
                                            EXPECT_EQ(p.File, std::u16string_view(u"report.pcg"));
                                        }},
                             CommitCase{"UpperCaseExtensionKept", ItemPackageFile, u"REPORT.PCG", u"REPORT.PCG",
                                        [](const model::CProject& p) {
                                            // The extension is recognised whatever its case and is
                                            // left as typed, so no second one is added.
                                            EXPECT_EQ(p.File, std::u16string_view(u"REPORT.PCG"));
                                        }},
                             CommitCase{"PartialExtensionExtended", ItemPackageFile, u"app.pc", u"app.pc.pcg",
                                        [](const model::CProject& p) {
                                            // ".pc" is only the beginning of the extension, so the
                                            // full ".pcg" is appended and nothing is merged.
                                            EXPECT_EQ(p.File, std::u16string_view(u"app.pc.pcg"));
                                        }},
                             CommitCase{"FractionOfKilobyteDropped", ItemExtraSpace, u"1.75", u"1.75",
                                        [](const model::CProject& p) {
                                            // Only whole kilobytes are stored: 1.75 becomes 1 *
                                            // 1024 = 1024 bytes, while the grid goes on showing
                                            // 1.75.
                                            EXPECT_EQ(p.ExtraSize, 1024U);
                                            // The package total follows the stored bytes, not the
                                            // shown number: 5000 + 1024 = 6024.
                                            EXPECT_EQ(p.TotalPackageSize, 5000U + 1024U);
                                        }},
                             CommitCase{"WholeKilobytesShownWithDecimals", ItemExtraSpace, u"2", u"2.00",
                                        [](const model::CProject& p) { EXPECT_EQ(p.ExtraSize, 2048U); }},
                             CommitCase{"CommaAsTheDecimalMark", ItemExtraSpace, u"2,5", u"2.50",
                                        [](const model::CProject& p) { EXPECT_EQ(p.ExtraSize, 2048U); }},
                             CommitCase{"BlanksAroundTheNumber", ItemExtraSpace, u" 3 ", u"3.00",
                                        [](const model::CProject& p) { EXPECT_EQ(p.ExtraSize, 3072U); }},
                             CommitCase{"LargestExtraSpace", ItemExtraSpace, u"4194303.9", u"4194303.90",
                                        [](const model::CProject& p) { EXPECT_EQ(p.ExtraSize, 4194303U * 1024U); }},
                             CommitCase{"TimeoutInRange", ItemTimeout, u"300", u"300",
                                        [](const model::CProject& p) { EXPECT_EQ(p.PromptTimeout, 300U); }},
                             CommitCase{"PlatformByDisplayName", ItemPlatform, u"Linux", u"Linux",
                                        [](const model::CProject& p) {
                                            // The name and the numeric type are two fields that
                                            // describe one choice, so a commit has to change both.
                                            EXPECT_EQ(p.Platform, std::u16string_view(u"Linux"));
                                            EXPECT_EQ(p.PlatformType, model::PLATFORM_LINUX);
                                        }},
                             CommitCase{"ProcessorShortName", ItemProcessor, u"X86", u"X86",
                                        [](const model::CProject& p) {
                                            // As with platforms, the displayed name and the stored
                                            // one differ: "X86" is stored as "PENTIUM".
                                            EXPECT_EQ(p.Processor, std::u16string_view(u"PENTIUM"));
                                            EXPECT_EQ(p.ProcessorType, model::PROCESSOR_X86);
                                        }},
                             CommitCase{
                                 "MinimumAboveMaximumRaisesMaximum", ItemMinimumVersion, u"7", u"7",
                                 [](const model::CProject& p) { EXPECT_EQ(p.Osver, std::u16string_view(u"7-7")); }},
                             CommitCase{"MaximumBelowMinimumLowersMinimum", ItemMaximumVersion, u"4.2", u"4.2",
                                        [](const model::CProject& p) {
                                            // The range starts as 5.0-6.0. A maximum of 4.2 lies
                                            // below the minimum, so the minimum is pulled down
                                            // with it; the end just edited wins. Raising the
                                            // minimum to 7 works the other way and gives 7-7.
                                            EXPECT_EQ(p.Osver, std::u16string_view(u"4.2-4.2"));
                                        }},
                             CommitCase{"LeadingNumberIsEnough", ItemMaximumVersion, u"12abc", u"12abc",
                                        [](const model::CProject& p) {
                                            // 12 is read from the front of the text and is enough
                                            // to pass the check, but the text is stored whole,
                                            // letters included.
                                            EXPECT_EQ(p.Osver, std::u16string_view(u"5.0-12abc"));
                                        }},
                             CommitCase{"PromptOffKeepsMessage", ItemPrompt, u"False", u"False",
                                        [](const model::CProject& p) {
                                            // Turning the prompt off only locks the timeout; the
                                            // 30 set beforehand stays stored.
                                            EXPECT_FALSE(p.Prompt);
                                            EXPECT_EQ(p.PromptTimeout, 30U);
                                        }},
                             CommitCase{"BuildDirectory", ItemBuildDirectory, u"/srv/out/", u"/srv/out/",
                                        [](const model::CProject& p) {
                                            EXPECT_EQ(p.WrapDir, std::u16string_view(u"/srv/out/"));
                                        }}),
                         [](const ::testing::TestParamInfo<CommitCase>& info) { return std::string(info.param.name); });

constexpr const char16_t* kInvalidVersion = u"Invalid version number. Enter digits and dots, such as 4.2.";

// A refused value that is replaced by a valid one. `storedTimeout` is what the project holds
// before the edit, and `shown` is what the item falls back to afterwards.
struct RefusedCase {
    const char* name;
    int item;
    std::uint32_t storedTimeout;
    const char16_t* committed;
    const char16_t* shown;
    const char16_t* message;
};

class PropertiesRefusedTest : public PropertiesViewTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PropertiesRefusedTest, ShowsTheMessageAndKeepsAValidValue)
{
    const RefusedCase& c = GetParam();
    project.Prompt = true;
    project.PromptTimeout = c.storedTimeout;
    Open();
    Commit(c.item, QString::fromUtf16(c.committed));
    EXPECT_EQ(Shown(c.item), QString::fromUtf16(c.shown));
    // This must stop the test on failure, since the next line reads the first message.
    ASSERT_EQ(answers.Messages().size(), 1U);
    EXPECT_EQ(answers.Messages()[0], QString::fromUtf16(c.message));
    // The same check serves the timeout cases, where the range was never touched, and the version
    // cases, where the refused part must not reach it.
    EXPECT_EQ(Stored().Osver, std::u16string_view(u"5.0-6.0"));
    // This matters most for the case that starts with 0 stored: the refusal has to leave 10 in the
    // project, not the 0 it began with.
    EXPECT_GE(Stored().PromptTimeout, 10U);
    EXPECT_LE(Stored().PromptTimeout, 300U);
}

// The timeouts 5 and 301 fall on either side of the range from 10 to 300, and empty text counts as
// out of range. For versions, 0 and 0.5 are refused although they are numbers, and so is a blank
// or tab between digits, even though letters after a leading number are accepted.
INSTANTIATE_TEST_SUITE_P(
    Items, PropertiesRefusedTest,
    ::testing::Values(
        RefusedCase{"TimeoutBackToStored", ItemTimeout, 30, u"5", u"30", u"Timeout value must be between 10 and 300."},
        RefusedCase{"TimeoutBackToTen", ItemTimeout, 0, u"5", u"10", u"Timeout value must be between 10 and 300."},
        RefusedCase{"TimeoutTooLong", ItemTimeout, 45, u"301", u"45", u"Timeout value must be between 10 and 300."},
        RefusedCase{"TimeoutEmpty", ItemTimeout, 45, u"", u"45", u"Timeout value must be between 10 and 300."},
        RefusedCase{"MaximumZero", ItemMaximumVersion, 30, u"0", u"6.0", kInvalidVersion},
        RefusedCase{"MinimumFraction", ItemMinimumVersion, 30, u"0.5", u"5.0", kInvalidVersion},
        RefusedCase{"MinimumWord", ItemMinimumVersion, 30, u"abc", u"5.0", kInvalidVersion},
        RefusedCase{"MaximumEmpty", ItemMaximumVersion, 30, u"", u"6.0", kInvalidVersion},
        RefusedCase{"MinimumWithASpaceInside", ItemMinimumVersion, 30, u"4 2", u"5.0", kInvalidVersion},
        RefusedCase{"MaximumWithATabInside", ItemMaximumVersion, 30, u"7\t1", u"6.0", kInvalidVersion}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// There is no expected text here, because the item must go back to whatever it showed before the
// commit.
struct KeptCase {
    const char* name;
    int item;
    const char16_t* committed;
    const char16_t* message;
};

class PropertiesKeptTest : public PropertiesViewTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(PropertiesKeptTest, ARefusedValueLeavesTheItemAndTheProjectAsTheyWere)
{
    // The version string needs a value of its own, so that the cases committing an empty or blank
    // one have something to restore.
    project.VersionStr = std::u16string_view(u"1.0");
    Open();
    const KeptCase& c = GetParam();
    const QString before = Shown(c.item);
    // The copy is essential: a reference would follow the commit, and the comparisons below would
    // then compare the project with itself.
    const model::CProject stored = Stored();
    Commit(c.item, QString::fromUtf16(c.committed));
    EXPECT_EQ(Shown(c.item), before);
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(Stored().File, stored.File.str());
    EXPECT_EQ(Stored().WrapDir, stored.WrapDir.str());
    EXPECT_EQ(Stored().Processor, stored.Processor.str());
    EXPECT_EQ(Stored().Platform, stored.Platform.str());
    EXPECT_EQ(Stored().VersionStr, stored.VersionStr.str());
    ASSERT_EQ(answers.Messages().size(), 1U);
    EXPECT_EQ(answers.Messages()[0], QString::fromUtf16(c.message));
    EXPECT_EQ(answers.Icons()[0], qtkit::MessageIcon::Error);
}

// The upper limit comes from storing bytes: 4194303 * 1024 = 4294966272 is the last whole kilobyte
// below 2^32, while 4194304 * 1024 is exactly 2^32.
constexpr const char16_t* kExtraSpaceForm = u"Extra space is a number of kilobytes from 0 to 4194303, with a point or "
                                            u"a comma before any decimals, such as 1.5.";
constexpr const char16_t* kFolderInName = u"The package file name cannot contain a folder or a drive.";

// Text made only of blanks is treated as empty. The folder cases cover both slashes, a drive colon
// and the bare "..". For extra space, an exponent, a second decimal mark or a mark without digits
// is refused, while a single comma or point is fine.
INSTANTIATE_TEST_SUITE_P(
    Items, PropertiesKeptTest,
    ::testing::Values(
        KeptCase{"EmptyBuildDirectory", ItemBuildDirectory, u"", u"Build Directory cannot be left empty."},
        KeptCase{"BlankBuildDirectory", ItemBuildDirectory, u"   ", u"Build Directory cannot be left empty."},
        KeptCase{"EmptyPackageFile", ItemPackageFile, u"", u"Package File Name cannot be left empty."},
        KeptCase{"EmptyProcessor", ItemProcessor, u"", u"Processor cannot be left empty."},
        KeptCase{"EmptyPlatform", ItemPlatform, u"", u"Platform cannot be left empty."},
        KeptCase{"EmptyVersionString", ItemVersionString, u"", u"Version String cannot be left empty."},
        KeptCase{"BlankVersionString", ItemVersionString, u"  ", u"Version String cannot be left empty."},
        KeptCase{"NameClimbingOut", ItemPackageFile, u"../escaped", kFolderInName},
        KeptCase{"NameWithSlash", ItemPackageFile, u"a/b", kFolderInName},
        KeptCase{"NameWithBackslash", ItemPackageFile, u"a\\b", kFolderInName},
        KeptCase{"NameWithDrive", ItemPackageFile, u"c:x", kFolderInName},
        KeptCase{"NameOfTheParentFolder", ItemPackageFile, u"..", kFolderInName},
        KeptCase{"NegativeExtraSpace", ItemExtraSpace, u"-1", kExtraSpaceForm},
        KeptCase{"WordForExtraSpace", ItemExtraSpace, u"abc", kExtraSpaceForm},
        KeptCase{"ExtraSpaceWithExponent", ItemExtraSpace, u"1e3", kExtraSpaceForm},
        KeptCase{"ExtraSpaceWithTwoMarks", ItemExtraSpace, u"1.2,3", kExtraSpaceForm},
        KeptCase{"ExtraSpaceOfOnlyAMark", ItemExtraSpace, u".", kExtraSpaceForm},
        KeptCase{"EmptyExtraSpace", ItemExtraSpace, u"", kExtraSpaceForm},
        KeptCase{"ExtraSpaceBeyondItsField", ItemExtraSpace, u"4194304", kExtraSpaceForm}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// The refused empty directory must not leak out through the later comment commit, which writes all
// the items back, and end up in the saved file. Opening that file again proves that it did not.
TEST_F(PropertiesViewTest, AProjectWhoseBuildDirectoryWasRefusedEmptyOpensAgain)
{
    Open();
    Commit(ItemBuildDirectory, QString());
    Commit(ItemComment, QStringLiteral("saved"));
    ASSERT_TRUE(document.Save());
    // The view goes first, so closing and reopening involve the document alone.
    view.reset();
    document.Close();
    EXPECT_TRUE(document.Open(platform::FromFsPath(projectPath)));
    EXPECT_EQ(Stored().CommentStr, std::u16string_view(u"saved"));
}

TEST_F(PropertiesViewTest, ATypedNameAtTheLimitStillEndsWithTheExtension)
{
    Open();
    // The editor stops at 125 characters, which leaves room for the four of ".pcg" within 129.
    EXPECT_EQ(Type(ItemPackageFile, QString(130, QLatin1Char('n'))), QString(125, QLatin1Char('n')));
    view->CommitEdit();
    EXPECT_EQ(Stored().File, QString(125, QLatin1Char('n')).toStdU16String() + u".pcg");

    // A longer name from anywhere else loses characters before its extension.
    Commit(ItemPackageFile, QString(200, QLatin1Char('m')) + QStringLiteral(".PCG"));
    // 204 characters are cut to 129 by shortening the stem: 125 letters remain, and the extension
    // keeps its upper case.
    EXPECT_EQ(Stored().File, QString(125, QLatin1Char('m')).toStdU16String() + u".PCG");
}

// Complements the refused cases, which check the fallback value but not the modified flag.
TEST_F(PropertiesViewTest, RefusedVersionLeavesTheDocumentUnmodified)
{
    Open();
    Commit(ItemMinimumVersion, QStringLiteral("abc"));
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(answers.Icons().at(0), qtkit::MessageIcon::Error);
}

// `held` is the text left in the open editor; nothing is committed in these cases.
struct TypingCase {
    const char* name;
    int item;
    QString typed;
    QString held;
};

class PropertiesTypingTest : public PropertiesViewTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(PropertiesTypingTest, TheEditorRefusesWhatCannotBeStored)
{
    // With the prompt off, the message and timeout items are read-only, and their cases would find
    // no editor to type into.
    project.Prompt = true;
    Open();
    EXPECT_EQ(Type(GetParam().item, GetParam().typed), GetParam().held);
}

// Refused keys are dropped one by one while the rest stay, so "-20" leaves "20" and "1e2" leaves
// "12". A hyphen cannot go into a version part because the stored range uses it to separate
// minimum from maximum.
INSTANTIATE_TEST_SUITE_P(
    Items, PropertiesTypingTest,
    ::testing::Values(
        TypingCase{"NameLeavesRoomForTheExtension", ItemPackageFile, QString(130, QLatin1Char('n')),
                   QString(125, QLatin1Char('n'))},
        TypingCase{"CommentFitsItsField", ItemComment, QString(300, QLatin1Char('c')), QString(259, QLatin1Char('c'))},
        TypingCase{"VendorFitsItsField", ItemVendor, QString(200, QLatin1Char('v')), QString(129, QLatin1Char('v'))},
        TypingCase{"MessageFitsItsField", ItemMessage, QString(200, QLatin1Char('m')), QString(129, QLatin1Char('m'))},
        TypingCase{"NegativeTimeoutTurnsPositive", ItemTimeout, QStringLiteral("-20"), QStringLiteral("20")},
        TypingCase{"TimeoutTakesNoExponent", ItemTimeout, QStringLiteral("1e2"), QStringLiteral("12")},
        TypingCase{"VersionPartTakesNoHyphen", ItemMinimumVersion, QStringLiteral("4-2"), QStringLiteral("42")},
        TypingCase{"VersionPartFitsRange", ItemMaximumVersion, QStringLiteral("123456789"), QStringLiteral("1234567")}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

TEST_F(PropertiesViewTest, AValueCutByItsCellShowsWholeInItsTooltipAShortOneItsDescription)
{
    Open();
    // The pane is narrow enough for the long comment to be cut in its cell while "Acme" still
    // fits.
    view->resize(320, 400);
    const QString longComment = QStringLiteral("A comment far too long for the value column of a narrow pane, ") +
                                QString(80, QLatin1Char('x'));
    Commit(ItemComment, longComment);
    Commit(ItemVendor, QStringLiteral("Acme"));
    const CPropertyGridModel& items = view->Items();
    const QString tip = view->Grid().ToolTipOf(items.ValueIndex(ItemComment));
    EXPECT_TRUE(tip.contains(longComment)) << tip.toStdString(); // as shown, isolated from the text around it
    // The tip is the cell's own display text, which carries more than the bare comment; that is
    // why the check above looks for containment and not equality.
    EXPECT_EQ(tip, items.ValueIndex(ItemComment).data().toString());
    EXPECT_EQ(view->Grid().ToolTipOf(items.ValueIndex(ItemVendor)), QStringLiteral("Vendor of the package"));
    // The captions keep their description, however the split falls.
    EXPECT_EQ(view->Grid().ToolTipOf(items.ValueIndex(ItemVendor).siblingAtColumn(0)),
              QStringLiteral("Vendor of the package"));

    // Only the width changes here, with no new commit, so the choice between value and description
    // has to follow the current column width.
    view->resize(2400, 400); // wide enough: the description again
    EXPECT_EQ(view->Grid().ToolTipOf(items.ValueIndex(ItemComment)),
              items.ValueIndex(ItemComment).data(Qt::ToolTipRole));
}

TEST_F(PropertiesViewTest, ExtraSpaceTypedInItsEditorIsKeptAsTypedAndRefusedWithItsFormWhenNotANumber)
{
    Open();
    const QString before = Shown(ItemExtraSpace);
    for (const QString& typed : {QStringLiteral("-5"), QStringLiteral("1,5,0")}) {
        // Unlike the timeout editor, this one lets wrong characters in, so the check happens on
        // commit and the user gets a message explaining the expected form.
        ASSERT_EQ(Type(ItemExtraSpace, typed), typed); // nothing dropped while typing
        view->CommitEdit();
        guitest::RunQueuedWork();
        EXPECT_EQ(Shown(ItemExtraSpace), before);
    }
    EXPECT_FALSE(document.IsModified());
    // One message for each of the two refused values; a value checked twice would show up here as
    // extra messages.
    ASSERT_EQ(answers.Messages().size(), 2U);
    EXPECT_EQ(answers.Messages()[1], QString::fromUtf16(kExtraSpaceForm));

    // The comma is taken as the decimal mark, so 1,5 is shown as 1.50, and its whole part gives 1
    // * 1024 bytes.
    ASSERT_EQ(Type(ItemExtraSpace, QStringLiteral("1,5")), QStringLiteral("1,5"));
    view->CommitEdit();
    guitest::RunQueuedWork();
    EXPECT_EQ(Shown(ItemExtraSpace), QStringLiteral("1.50"));
    EXPECT_EQ(Stored().ExtraSize, 1024U); // the grid stores whole kilobytes
}

TEST_F(PropertiesViewTest, CommitEditCommitsTheOpenEditorBeforeASave)
{
    Open();
    EXPECT_EQ(Type(ItemPackageFile, QStringLiteral("Shipping")), QStringLiteral("Shipping"));
    // Typed text stays in the editor until it is committed. A save without CommitEdit() would
    // therefore miss it.
    EXPECT_FALSE(document.IsModified());
    view->CommitEdit();
    EXPECT_EQ(view->Grid().OpenEditor(), nullptr);
    EXPECT_EQ(Shown(ItemPackageFile), QStringLiteral("Shipping.pcg"));
    ASSERT_TRUE(document.Save());
    // This checks the saved project and not the one in memory, which would match even if the save
    // had written nothing.
    EXPECT_EQ(SavedProject().File, std::u16string_view(u"Shipping.pcg"));
}

TEST_F(PropertiesViewTest, AnEditorLeftUnchangedCommitsNothing)
{
    Open();
    // No keys are typed, so this just opens the comment editor and leaves it open while another
    // item is committed below.
    Type(ItemComment, QString());
    Commit(ItemPlatform, QStringLiteral("Windows Mobile")); // the value it already has
    view->CommitEdit();
    EXPECT_FALSE(document.IsModified());
}

TEST_F(PropertiesViewTest, DeviceMemoryCheckSwitchesExtraSpace)
{
    project.ExtraSize = 4096;
    project.TotalFileSize = 700;
    Open();
    // Turning the check off clears the extra space and locks the item, whereas a project opened
    // with the check already off still shows its stored size.
    Commit(ItemCheckDeviceMemory, QStringLiteral("False"));
    EXPECT_EQ(Shown(ItemExtraSpace), QStringLiteral("0.00"));
    EXPECT_TRUE(view->Items().IsReadOnly(ItemExtraSpace));
    EXPECT_FALSE(view->Items().flags(view->Items().ValueIndex(ItemExtraSpace)) & Qt::ItemIsEditable);
    EXPECT_EQ(Stored().ExtraSize, 0U);
    // The total is recomputed without the extra space: 700 + 0.
    EXPECT_EQ(Stored().TotalPackageSize, 700U);
    EXPECT_EQ(Stored().Type & model::PACKAGE_TYPE_NO_MEMORY_CHECK, model::PACKAGE_TYPE_NO_MEMORY_CHECK);

    Commit(ItemCheckDeviceMemory, QStringLiteral("True"));
    // Turning the check back on unlocks the item but does not bring back the earlier 4096 bytes.
    EXPECT_EQ(Shown(ItemExtraSpace), QStringLiteral("0.00"));
    EXPECT_FALSE(view->Items().IsReadOnly(ItemExtraSpace));
    EXPECT_EQ(Stored().Type & model::PACKAGE_TYPE_NO_MEMORY_CHECK, 0);
}

TEST_F(PropertiesViewTest, TheGridKeepsTypedValuesAndWritesThemBackUnrounded)
{
    project.ExtraSize = 2047; // shown as 2.00 kilobytes
    project.Prompt = true;
    project.PromptTimeout = 45;
    Open();
    // The model keeps a bool, an integer and a fraction, not their display texts. The write-back
    // depends on this, as the extra space shows.
    EXPECT_EQ(view->Items().Value(ItemPrompt), QVariant(true));
    EXPECT_EQ(view->Items().Value(ItemTimeout), QVariant(qlonglong{45}));
    EXPECT_EQ(view->Items().Value(ItemExtraSpace), QVariant(2047 / 1024.0));
    EXPECT_EQ(Shown(ItemExtraSpace), QStringLiteral("2.00"));

    // Another item's commit writes the extra space back from its value, not
    // from the rounded text: the fraction of a kilobyte is dropped.
    Commit(ItemComment, QStringLiteral("x"));
    // 2047 / 1024 is just under 2, so one whole kilobyte is stored. Reading the shown "2.00" back
    // would have given 2048.
    EXPECT_EQ(Stored().ExtraSize, 1024U);
}

TEST_F(PropertiesViewTest, TheYesNoEditorShowsAndCommitsTheValue)
{
    project.Prompt = true;
    Open();
    const QModelIndex index = view->Items().ValueIndex(ItemPrompt);
    view->Grid().setCurrentIndex(index);
    view->Grid().edit(index);
    auto* box = qobject_cast<QComboBox*>(view->Grid().OpenEditor());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), QStringLiteral("True"));
    // Setting the index from code is not a user's choice and does not emit activated(), so the
    // commit is made explicitly below.
    box->setCurrentIndex(box->findText(QStringLiteral("False")));
    view->CommitEdit();
    guitest::RunQueuedWork();
    EXPECT_EQ(view->Items().Value(ItemPrompt), QVariant(false));
    EXPECT_FALSE(Stored().Prompt);
    EXPECT_TRUE(view->Items().IsReadOnly(ItemTimeout));
}

TEST_F(PropertiesViewTest, PromptSwitchesMessageAndTimeout)
{
    Open();
    Commit(ItemPrompt, QStringLiteral("True"));
    EXPECT_FALSE(view->Items().IsReadOnly(ItemMessage));
    EXPECT_FALSE(view->Items().IsReadOnly(ItemTimeout));
    EXPECT_TRUE(Stored().Prompt);
    Commit(ItemPrompt, QStringLiteral("False"));
    EXPECT_TRUE(view->Items().IsReadOnly(ItemMessage));
    EXPECT_TRUE(view->Items().IsReadOnly(ItemTimeout));
}

TEST_F(PropertiesViewTest, PickListsOfferTheCatalogueWithoutTyping)
{
    Open();
    for (int item : {ItemProcessor, ItemPlatform}) {
        const QModelIndex index = view->Items().ValueIndex(item);
        view->Grid().setCurrentIndex(index);
        view->Grid().edit(index);
        auto* box = qobject_cast<QComboBox*>(view->Grid().OpenEditor());
        ASSERT_NE(box, nullptr);
        // A fixed list keeps names outside the catalogue from being typed in.
        EXPECT_FALSE(box->isEditable());
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        if (item == ItemProcessor)
            EXPECT_EQ(offered,
                      QStringList({QStringLiteral("ALL"), QStringLiteral("STRONGARM"), QStringLiteral("ARM720"),
                                   QStringLiteral("ARM820"), QStringLiteral("ARM920"), QStringLiteral("X86")}));
        else {
            // The placeholder entry is not a platform that can be stored, so it must not be on
            // offer.
            EXPECT_FALSE(offered.contains(QStringLiteral("(Please select)")));
            EXPECT_EQ(offered.size(), 10);
            EXPECT_EQ(offered.front(), QStringLiteral("ALL"));
        }
        // Closes the list without committing, so the next item starts with no editor open.
        view->Grid().DiscardOpenEditor();
    }
}

// Codes outside the catalogue have no name to show, so both items are empty. The next commit of
// any item writes them back as the "not in catalogue" code with an empty name, and 42 and 77 are
// lost. An empty text typed into these items is refused, but one that was there from the start
// does not stop the commit.
TEST_F(PropertiesViewTest, NamesTheCatalogueDoesNotKnowAreStoredAsUnknown)
{
    project.ProcessorType = 42;
    project.PlatformType = 77;
    Open();
    EXPECT_EQ(Shown(ItemProcessor), QString());
    EXPECT_EQ(Shown(ItemPlatform), QString());
    Commit(ItemVendor, QStringLiteral("Tarvik"));
    EXPECT_EQ(Stored().ProcessorType, model::CODE_NOT_IN_CATALOGUE);
    EXPECT_TRUE(Stored().Processor.empty());
    EXPECT_EQ(Stored().PlatformType, model::CODE_NOT_IN_CATALOGUE);
    EXPECT_TRUE(Stored().Platform.empty());
}

TEST_F(PropertiesViewTest, BrowseButtonSetsAndCommitsTheBuildDirectory)
{
    Open();
    const QString chosen = QString::fromStdString((folder / "elsewhere").string());
    // The answer must be set before the button is triggered, as the chooser takes it from here.
    answers.Choose({chosen});
    const QModelIndex index = view->Items().ValueIndex(ItemBuildDirectory);
    view->Grid().setCurrentIndex(index);
    view->Grid().edit(index);
    auto* edit = qobject_cast<QLineEdit*>(view->Grid().OpenEditor());
    ASSERT_NE(edit, nullptr);
    // The browse button is the editor's only action; the size is asserted because front() on an
    // empty list is undefined.
    ASSERT_EQ(edit->actions().size(), 1);
    edit->actions().front()->trigger();
    // No CommitEdit() is needed: choosing a folder commits by itself.
    EXPECT_EQ(Shown(ItemBuildDirectory), chosen);
    EXPECT_EQ(QString::fromStdU16String(Stored().WrapDir.str()), chosen);

    // Cancelling the chooser changes nothing.
    answers.Choose({});
    // Saving clears the modified flag left by the first choice, so the last check can only fail
    // because of the cancelled chooser.
    document.Save();
    view->Grid().edit(index);
    qobject_cast<QLineEdit*>(view->Grid().OpenEditor())->actions().front()->trigger();
    EXPECT_FALSE(document.IsModified());
}

TEST_F(PropertiesViewTest, ANewProjectRefillsTheGridAndNoProjectDisablesIt)
{
    Open();
    Commit(ItemComment, QStringLiteral("old"));
    document.Close();
    EXPECT_FALSE(view->isEnabled());
    project.CommentStr = std::u16string_view(u"reloaded");
    // OpenProject() is called directly because Open() would build a new view, and the point is
    // that the existing one refills itself and becomes enabled again.
    OpenProject();
    EXPECT_TRUE(view->isEnabled());
    EXPECT_EQ(Shown(ItemComment), QStringLiteral("reloaded"));
}

TEST_F(PropertiesViewTest, EveryItemHasADescriptionUnderTheGrid)
{
    Open();
    // The loop relies on the item constants being consecutive from the package file to the
    // timeout; an item added outside that span would not be checked.
    for (int item = ItemPackageFile; item <= ItemTimeout; ++item) {
        const QModelIndex index = view->Items().ValueIndex(item);
        EXPECT_FALSE(index.data(CPropertyGridModel::DescriptionRole).toString().isEmpty()) << item;
        EXPECT_FALSE(index.siblingAtColumn(0).data().toString().isEmpty()) << item;
    }
}

} // namespace
