/*
 * Pins down the rules of the new-package wizard: the checks on its information page, the choices
 * and default paths it offers, the making and taking back of the project folder, and the prompt
 * timeout. The page checks work on plain values and stop at the first problem, giving a message
 * and the field to focus. The folder tests use real temporary folders and the shared ProjectPath
 * setting, passing a CWizardCleanup from MakeProjectFolder on to TakeBackWizard when the wizard is
 * left.
 */
#include "app/NewPackageRules.h"

#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "settings/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using app::InformationField;
using app::InformationProblem;
using app::InformationValues;
using platform::FromFsPath;

namespace {

// Must pass every check, so that a case which changes one field fails for that field alone. The OS
// range 2.0 to 10.0 also shows that versions are not compared as text, where "2.0" would sort
// after "10.0".
InformationValues GoodValues()
{
    InformationValues values;
    values.name = u"Demo";
    values.location = u"/projects/Demo";
    values.processor = u"ALL";
    values.platform = u"Windows CE";
    values.minimumOs = u"2.0";
    values.maximumOs = u"10.0";
    values.version = u"1.0";
    return values;
}

// One deviation from the good values and the first problem it should give. With message 0 the
// focus is not compared.
struct CheckCase {
    const char* what;
    std::function<void(InformationValues&)> change;
    unsigned message; // 0: passes
    InformationField focus;
};

} // namespace

TEST(NewPackageInformation, ChecksRunInOrderWithTheirMessageAndFocus)
{
    // The longest name accepted and the first one refused, counted after blanks at both ends are
    // trimmed.
    const std::u16string name129(129, u'n');
    const std::u16string name130(130, u'n');
    const CheckCase cases[] = {
        {"good values pass", [](InformationValues&) {}, 0, InformationField::None},
        {"no processor", [](InformationValues& v) { v.processor.clear(); }, res::IDS_SELECT_PROCESSOR,
         InformationField::None},
        {"a processor's short name is not a choice", [](InformationValues& v) { v.processor = u"PENTIUM"; },
         res::IDS_SELECT_PROCESSOR, InformationField::None},
        {"the processor comes before the platform",
         [](InformationValues& v) {
             // Both fields are wrong here, so the message reveals which check runs first.
             v.processor.clear();
             v.platform = u"(Please select)";
         },
         res::IDS_SELECT_PROCESSOR, InformationField::None},
        {"platform not chosen, before any name check",
         [](InformationValues& v) {
             v.platform = u"(Please select)";
             v.name.clear();
         },
         res::IDS_SELECT_PLATFORM, InformationField::None},
        {"name of 129 characters", [&](InformationValues& v) { v.name = name129; }, 0, InformationField::None},
        {"name of 130 characters", [&](InformationValues& v) { v.name = name130; }, res::IDS_NAME_TOO_LONG,
         InformationField::None},
        {"blanks around a long name do not count", [&](InformationValues& v) { v.name = u"  " + name129 + u"\t"; }, 0,
         InformationField::None},
        {"length is checked before characters", [&](InformationValues& v) { v.name = name130 + u"."; },
         res::IDS_NAME_TOO_LONG, InformationField::None},
        {"a space inside the name is fine", [](InformationValues& v) { v.name = u"  My Pkg  "; }, 0,
         InformationField::None},
        {"blank name", [](InformationValues& v) { v.name = u" \t "; }, res::IDS_ENTER_PROJECT_NAME,
         InformationField::Name},
        {"empty location", [](InformationValues& v) { v.location.clear(); }, res::IDS_LOCATION_EMPTY,
         InformationField::Location},
        {"empty version", [](InformationValues& v) { v.version.clear(); }, res::IDS_ENTER_VERSION,
         InformationField::Version},
        {"minimum 4a", [](InformationValues& v) { v.minimumOs = u"4a"; }, res::IDS_INVALID_MIN_OS_VERSION,
         InformationField::MinimumOs},
        {"empty minimum", [](InformationValues& v) { v.minimumOs.clear(); }, res::IDS_INVALID_MIN_OS_VERSION,
         InformationField::MinimumOs},
        {"empty maximum", [](InformationValues& v) { v.maximumOs.clear(); }, res::IDS_INVALID_MAX_OS_VERSION,
         InformationField::MaximumOs},
        {"minimum 4.2 above maximum 4.11",
         [](InformationValues& v) {
             // The part after the dot counts as a decimal fraction: 4.2 is above 4.11, although 2
             // is less than 11, and 4.2 equals 4.20 in the next case. Comparing the parts as whole
             // numbers would let this range through.
             v.minimumOs = u"4.2";
             v.maximumOs = u"4.11";
         },
         res::IDS_MIN_OS_ABOVE_MAX, InformationField::MinimumOs},
        {"minimum 4.2 up to 4.20",
         [](InformationValues& v) {
             v.minimumOs = u"4.2";
             v.maximumOs = u"4.20";
         },
         0, InformationField::None},
        {"the version is checked before the OS versions",
         [](InformationValues& v) {
             v.version.clear();
             v.minimumOs = u"x";
         },
         res::IDS_ENTER_VERSION, InformationField::Version},
    };
    for (const CheckCase& c : cases) {
        // A fresh copy for each case keeps one change from leaking into the next.
        InformationValues values = GoodValues();
        c.change(values);
        const auto problem = app::CheckInformation(values);
        if (c.message == 0) {
            EXPECT_FALSE(problem.has_value()) << c.what;
        } else {
            // Stops here when there is no problem, since the next line dereferences the optional.
            ASSERT_TRUE(problem.has_value()) << c.what;
            EXPECT_EQ(*problem, (InformationProblem{c.message, c.focus})) << c.what;
        }
    }
}

TEST(NewPackageInformation, EachRefusedCharacterMakesTheNameInvalid)
{
    // Fixes the size of the set, because the loop below would still pass if a character were
    // dropped from it.
    EXPECT_EQ(app::kRefusedNameCharacters.size(), 20u);
    for (const char16_t refused : app::kRefusedNameCharacters) {
        InformationValues values = GoodValues();
        // The character sits in the middle of the name, where trimming the ends cannot remove it.
        values.name = std::u16string(u"My") + refused + u"Pkg";
        // Comparing the optional itself with a value fails cleanly when no problem is returned, so
        // no check is needed before it.
        EXPECT_EQ(app::CheckInformation(values),
                  (InformationProblem{res::IDS_INVALID_PROJECT_NAME, InformationField::Name}))
            << static_cast<int>(refused);
    }
}

TEST(NewPackageInformation, MessagesReadAsTheUserSeesThem)
{
    EXPECT_EQ(res::LoadString(res::IDS_INVALID_PROJECT_NAME), u"Invalid project name");
    EXPECT_EQ(res::LoadString(res::IDS_ENTER_PROJECT_NAME), u"Please enter a name for this project.");
    EXPECT_EQ(res::LoadString(res::IDS_LOCATION_EMPTY), u"Package filename cannot be left empty.");
    EXPECT_EQ(res::LoadString(res::IDS_ENTER_VERSION), u"\"Please enter a version for this project\"");
}

TEST(NewPackageInformation, ChoiceListsAreSortedAndOfferNoScanner)
{
    EXPECT_EQ(app::ProcessorChoices(),
              (std::vector<std::u16string>{u"ALL", u"ARM720", u"ARM820", u"ARM920", u"STRONGARM", u"X86"}));
    const auto platforms = app::PlatformChoices();
    ASSERT_FALSE(platforms.empty());
    // The placeholder is a list entry like the others, and it is the text CheckInformation refuses
    // as a platform not chosen. It comes first because "(" sorts before letters.
    EXPECT_EQ(platforms.front(), u"(Please select)");
    EXPECT_EQ(std::count(platforms.begin(), platforms.end(), u"Honeywell Scanner"), 0);
    EXPECT_EQ(std::count(platforms.begin(), platforms.end(), u"Printer"), 1);
    // Order ignores case, so both sides are lowered before comparing; a plain comparison would put
    // all capitals ahead of small letters.
    EXPECT_TRUE(std::is_sorted(platforms.begin(), platforms.end(), [](const auto& a, const auto& b) {
        return platform::ToLower(a) < platform::ToLower(b);
    }));
}

TEST(NewPackageInformation, NameLimitLeavesRoomForTheProjectFile)
{
    // The limit is 248 less the base length, held between 0 and 125: a base of 123 still leaves
    // 125, 200 leaves 48 and 247 leaves 1. From 248 on it stays 0, where an unsigned subtraction
    // would wrap round to a huge limit.
    struct {
        std::size_t baseLength;
        std::size_t limit;
    } const cases[] = {
        {0, 125}, {1, 125}, {123, 125}, {200, 48}, {247, 1}, {248, 0}, {249, 0}, {252, 0}, {300, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::ProjectNameLimit(std::u16string(c.baseLength, u'b')), c.limit) << c.baseLength;
}

TEST(NewPackageInformation, LocationAndPackageFileFollowTheTrimmedName)
{
    EXPECT_EQ(app::LocationForName(u"/projects/", u"  My Pkg  "), u"/projects/My Pkg");
    EXPECT_EQ(app::PackageFileForName(u"  My Pkg  "), u"My Pkg.pcg");
    // An empty base still gives a root, and a base that already ends in a slash does not get a
    // second one.
    EXPECT_EQ(app::InitialLocation(u""), u"/");
    EXPECT_EQ(app::InitialLocation(u"/projects"), u"/projects/");
    EXPECT_EQ(app::InitialLocation(u"/projects/"), u"/projects/");
    EXPECT_EQ(app::LocationForName(u"/", u"Foo"), u"/Foo");
    // 250 characters and the name together make at least 253, and the result must come out at
    // exactly the maximum length.
    EXPECT_EQ(app::LocationForName(std::u16string(250, u'b'), u"Foo").size(), app::kMaxLocationLength);
}

TEST(NewPackageInformation, DefaultProjectFolderIsTheParentOfTheLocation)
{
    const struct {
        std::u16string_view location;
        std::u16string_view setting;
    } cases[] = {
        {u"C:\\Projects\\Foo\\", u"C:\\Projects"},
        {u"C:\\Projects\\Foo", u"C:\\Projects"},
        {u"C:\\Foo", u"C:"},
        {u"Foo\\", u"Foo"},
        {u"Foo", u""},
        {u"/home/u/Projects/Foo/", u"/home/u/Projects"},
        {u"/Foo", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::ProjectPathSetting(c.location), c.setting) << platform::ToUtf8(c.location);
}

// ---- the project folder ------------------------------------------------------------

TEST(NewPackageProjectFolder, MakesTheFolderStoresItsParentAndFindsAnExistingProject)
{
    const fs::path base = testsupport::MakeTempFolder("wizard");
    app::CWizardCleanup made;
    // Neither "new" nor the folder below it exists yet, so missing parents have to be made too.
    const auto step = app::MakeProjectFolder(FromFsPath(base / "new" / "My Pkg"), u"My Pkg", made);
    EXPECT_EQ(step.outcome, app::ProjectFolderOutcome::Ready);
    EXPECT_TRUE(fs::is_directory(base / "new" / "My Pkg"));
    // The folder comes back with a slash at its end, although the location was given without one.
    EXPECT_EQ(step.folder, FromFsPath(base / "new" / "My Pkg") + u"/");
    EXPECT_EQ(step.projectFile, FromFsPath(base / "new" / "My Pkg" / "My Pkg.vtp"));
    EXPECT_EQ(settings::Get<settings::Key::ProjectPath>(), FromFsPath(base / "new"));

    // An existing folder alone is no obstacle; it is the project file in it that turns the outcome
    // into ProjectExists.
    testsupport::WriteFile(base / "new" / "My Pkg" / "My Pkg.vtp", "[Info]\r\n");
    app::CWizardCleanup again;
    EXPECT_EQ(app::MakeProjectFolder(FromFsPath(base / "new" / "My Pkg") + u"/", u"My Pkg", again).outcome,
              app::ProjectFolderOutcome::ProjectExists);
}

TEST(NewPackageProjectFolder, RefusesWhatCannotBeAFolderAndKeepsTheSetting)
{
    const fs::path base = testsupport::MakeTempFolder("wizard");
    testsupport::WriteFile(base / "a file", "keep me");
    ASSERT_TRUE(settings::Set<settings::Key::ProjectPath>(u"/kept"));
    // The first location is itself a file, the second would need that file to be a folder.
    for (const fs::path& location : {base / "a file", base / "a file" / "below"}) {
        app::CWizardCleanup made;
        EXPECT_EQ(app::MakeProjectFolder(FromFsPath(location), u"x", made).outcome,
                  app::ProjectFolderOutcome::InvalidPath)
            << location;
        // A refused location must leave nothing recorded for the clean-up to remove.
        EXPECT_TRUE(made.Empty());
    }
    EXPECT_EQ(testsupport::ReadFile(base / "a file"), "keep me");
    EXPECT_EQ(settings::Get<settings::Key::ProjectPath>(), u"/kept");
}

TEST(NewPackageProjectFolder, RefusesAFolderItMayNotWriteIn)
{
    // Permission bits do not stop the superuser, so the folder would be made and the expectation
    // would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write anywhere";
    const fs::path base = testsupport::MakeTempFolder("wizard");
    fs::permissions(base, fs::perms::owner_write, fs::perm_options::remove);
    app::CWizardCleanup made;
    EXPECT_EQ(app::MakeProjectFolder(FromFsPath(base / "Demo"), u"Demo", made).outcome,
              app::ProjectFolderOutcome::InvalidPath);
    // Gives the write permission back so the temporary folder can be changed or emptied again. The
    // check above is an EXPECT, so this line runs even when it fails.
    fs::permissions(base, fs::perms::owner_write, fs::perm_options::add);
}

TEST(NewPackageProjectFolder, ProjectFilePathOf260CharactersIsTooLong)
{
    const fs::path base = testsupport::MakeTempFolder("wizard");
    const std::u16string prefix = FromFsPath(base) + u"/";
    // folder + "/" + name + ".vtp": exactly 259 passes, 260 does not.
    const std::size_t room = 259 - prefix.size() - 4;
    // The room is shared between folder and file name, which keeps each below the usual 255-byte
    // limit for a single name. With a prefix of 59 characters, room is 196, the folder gets 98 and
    // the name 97: 59 + 98 + 1 + 97 + 4 = 259.
    const std::u16string folderName(room / 2, u'f');
    const std::u16string fits(room - folderName.size() - 1, u'n');
    app::CWizardCleanup made;
    EXPECT_EQ(app::MakeProjectFolder(prefix + folderName, fits, made).outcome, app::ProjectFolderOutcome::Ready);
    // The folder exists by now but holds no project file, so the one extra character alone decides
    // the outcome.
    EXPECT_EQ(app::MakeProjectFolder(prefix + folderName, fits + u"n", made).outcome,
              app::ProjectFolderOutcome::FileNameTooLong);
}

TEST(NewPackageProjectFolder, LeavingForgetsADefaultFolderThatWentWithTheCleanUp)
{
    const fs::path base = testsupport::MakeTempFolder("wizard");
    // Only a remembered text; the folder itself is never created.
    const std::u16string before = FromFsPath(base / "earlier");
    struct Case {
        const char* what;
        fs::path location;
        bool userFileInside;
        // The ProjectPath expected after leaving. The earlier value returns only if the newly
        // stored parent vanished with the clean-up; a parent that was there before, or that
        // survives because of the user's file, stays remembered.
        std::u16string remembered;
    };
    const Case cases[] = {
        {"a parent made on the way", base / "new parent" / "Fresh", false, before},
        {"a parent that was there", base / "Fresh", false, FromFsPath(base)},
        {"a parent kept by the user's file", base / "new parent" / "Fresh", true, FromFsPath(base / "new parent")},
    };
    for (const Case& c : cases) {
        // MakeProjectFolder overwrites this setting with the new parent, so it is put back before
        // each case.
        ASSERT_TRUE(settings::Set<settings::Key::ProjectPath>(before));
        app::CWizardCleanup made;
        ASSERT_EQ(app::MakeProjectFolder(FromFsPath(c.location), u"Fresh", made).outcome,
                  app::ProjectFolderOutcome::Ready);
        // The clean-up must not delete what the wizard did not make, so this file keeps its folder
        // and the parent above it.
        if (c.userFileInside)
            testsupport::WriteFile(c.location / "mine.txt", "the user's");
        app::TakeBackWizard(made, before);
        EXPECT_EQ(fs::exists(c.location), c.userFileInside) << c.what;
        EXPECT_EQ(settings::Get<settings::Key::ProjectPath>(), c.remembered) << c.what;
        std::error_code ec;
        // Removes what the case left so the parent is missing again for another one. The error
        // code overload reports a failure without throwing.
        fs::remove_all(base / "new parent", ec);
    }
}

// ---- size page -----------------------------------------------------------------------

TEST(NewPackageTimeout, OnlyWholeSecondsFromTenToThreeHundredPass)
{
    // Digits alone that fall outside 10 to 300 get the range message; anything else that is not a
    // plain number gets the other one. Thus -20 is invalid, not out of range, and 99999999999999
    // is out of range even though it would overflow a 32-bit integer.
    const std::u16string range = u"Timeout value must be between 10 and 300.";
    const std::u16string invalid = u"Invalid timeout value.";
    const struct {
        std::u16string_view text;
        std::u16string message;
    } cases[] = {
        {u"10", u""},      {u" 45 ", u""},    {u"300", u""},      {u"\t060", u""},
        {u"9", range},     {u"301", range},   {u"0", range},      {u"99999999999999", range},
        {u"1e2", invalid}, {u"-20", invalid}, {u"", invalid},     {u"   ", invalid},
        {u"+20", invalid}, {u"4 5", invalid}, {u"12.5", invalid}, {u"\u0661\u0662", invalid},
    };
    // An empty message means the text passes. Blanks around the number and a leading zero are
    // accepted, but a blank inside it, a sign and digits outside ASCII are not.
    for (const auto& c : cases)
        EXPECT_EQ(app::CheckPromptTimeout(c.text), c.message) << platform::ToUtf8(c.text);
}
