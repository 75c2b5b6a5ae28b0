/*
 * Checks the settings store from its typed keys down to the bytes of the hive file. Values go in
 * through Set, SetString, SetNumber or SaveList and come back through the matching reads; where
 * the stored form matters, the test opens the hive itself with CIniFile or ReadFile, because the
 * reads apply defaults, ranges and a length limit that would hide it. The rule for remembered
 * destinations works on plain lists in memory and is tested apart from the file. The fixture gives
 * each test a hive that does not exist yet, so each starts from the defaults.
 */
#include "SettingsFixture.h"

#include "platform/Path.h"
#include "settings/RememberedDestinations.h"
#include "settings/SettingsStore.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"

#include <regex>
#include <type_traits>

using namespace settings;
namespace fs = std::filesystem;

TEST_F(SettingsTest, EmptyStoreGivesTheDefaults)
{
    // Colours, face and size depend on the view's number, so three views with different defaults
    // are compared.
    EXPECT_EQ(GetViewSettings(3), (ViewSettings{Rgb(235, 255, 255), Rgb(0, 0, 0), u"Courier New", 10}));
    EXPECT_EQ(GetViewSettings(0), (ViewSettings{Rgb(255, 255, 255), Rgb(0, 0, 128), u"MS Sans Serif", 0}));
    EXPECT_EQ(GetViewSettings(7), (ViewSettings{Rgb(255, 255, 255), Rgb(0, 0, 0), u"MS Sans Serif", 0}));
    EXPECT_EQ(Get<Key::AutoExecute>(), 255u);
    EXPECT_EQ(Get<Key::ProjectPath>(), u"");
    EXPECT_EQ(Get<Key::CodePage>(), 1252u);
    EXPECT_EQ(Get<Key::ScrambleKey>(), 165);
    // The stored default is 0, as the table of keys below shows; GetBuildThreads() turns that into
    // a real number of threads.
    EXPECT_GE(GetBuildThreads(), 1u);
    EXPECT_EQ(Get<Key::CacheSize>(), 2048u);
    EXPECT_FALSE(Get<Key::TrustFileStatus>());
    EXPECT_TRUE(platform::StartsWith(Get<Key::HelpBaseUrl>(), u"file:///"));
    EXPECT_TRUE(LoadList(u"destinations").empty());
    // The untyped read gives no value for a missing name, where Get<Key::ProjectPath>() above
    // gives an empty string.
    EXPECT_FALSE(GetString(u"prjPath").has_value());
    EXPECT_FALSE(fs::exists(m_sources.userRegistryFile)) << "reads must not create the hive";
}

TEST_F(SettingsTest, StringsRoundTripExactly)
{
    // Blanks at the ends and paired quotes are what a reader of INI files commonly strips, so
    // these values show that the store keeps them. The last one has 174 characters, the longest
    // that can still be read.
    const std::u16string values[] = {
        u"",
        u"plain",
        u"  blanks around  ",
        u"\"quoted\"",
        u"'single'",
        u"\"",
        u"a=b;c",
        u"caf\u00E9 \u65E5\u672C",
        std::u16string(174, u'x'),
    };
    for (const std::u16string& value : values) {
        ASSERT_TRUE(SetString(u"Preferences\\Test", u"value", value));
        // Key path and name are written in another case than above: both are matched without
        // regard to case. A missing value would not equal an empty one, so the empty case is a
        // real check too.
        EXPECT_EQ(GetString(u"preferences\\TEST", u"VALUE"), value) << platform::ToUtf8(value);
    }
    // Without a key path the value goes to the store's main section.
    ASSERT_TRUE(SetNumber(u"n", -42));
    EXPECT_EQ(GetNumber(u"n", 7), -42);
    ASSERT_TRUE(SetString(u"n", u""));
    EXPECT_EQ(GetNumber(u"n", 7), 7) << "an empty value gives the default";
}

TEST_F(SettingsTest, ValuesLongerThan174CharactersReadAsAbsent)
{
    // 175 is the first length past the limit. The write succeeds, and the read gives nothing
    // instead of a shortened text.
    for (std::size_t length : {175u, 200u, 5000u}) {
        ASSERT_TRUE(SetString(u"long", std::u16string(length, u'y')));
        EXPECT_FALSE(GetString(u"long").has_value()) << length;
    }
}

TEST_F(SettingsTest, HiveFileHoldsOneSectionPerKeyPath)
{
    ASSERT_TRUE(Set<Key::ProjectPath>(u"/home/u/Veltrac Packages/"));
    ASSERT_TRUE(Set<Key::AutoExecute>(3));
    // A colour is stored as one decimal number with red in the lowest byte: Rgb(1, 2, 3) is 1 + 2
    // * 256 + 3 * 65536 = 197121, and Rgb(0, 0, 255) is 255 * 65536 = 16711680.
    ASSERT_TRUE(SetViewSettings(1, {Rgb(1, 2, 3), Rgb(0, 0, 255), u"Mono", 12}));
    // The whole file is compared, so the order of sections and values, the spelling of the names
    // and the CR LF line ends are fixed as well.
    EXPECT_EQ(testsupport::ReadFile(m_sources.userRegistryFile), "[Software\\Tarvik\\Crateloom]\r\n"
                                                                 "prjPath=/home/u/Veltrac Packages/\r\n"
                                                                 "AutoExecute=3\r\n"
                                                                 "[Software\\Tarvik\\Crateloom\\Preferences\\View1]\r\n"
                                                                 "Bk Color=197121\r\n"
                                                                 "Text Color=16711680\r\n"
                                                                 "facename=Mono\r\n"
                                                                 "size=12\r\n");
    EXPECT_EQ(Get<Key::ProjectPath>(), u"/home/u/Veltrac Packages/");
    EXPECT_EQ(Get<Key::AutoExecute>(), 3u);
    EXPECT_EQ(GetViewSettings(1), (ViewSettings{Rgb(1, 2, 3), Rgb(0, 0, 255), u"Mono", 12}));
}

TEST_F(SettingsTest, FaceAndSizeAreTakenOnlyTogether)
{
    // A size without a face name: the 14 is passed over and the default 8 is used with the default
    // face.
    ASSERT_TRUE(SetNumber(u"Preferences\\View2", u"size", 14));
    // The text colour does not depend on the other values and is taken although the background
    // colour is missing.
    ASSERT_TRUE(SetNumber(u"Preferences\\View2", u"Text Color", static_cast<std::int32_t>(Rgb(9, 9, 9))));
    EXPECT_EQ(GetViewSettings(2), (ViewSettings{Rgb(255, 255, 255), Rgb(9, 9, 9), u"MS Sans Serif", 8}));
    // Once the face is there, the size stored earlier counts too.
    ASSERT_TRUE(SetString(u"Preferences\\View2", u"facename", u"Arial"));
    EXPECT_EQ(GetViewSettings(2).face, u"Arial");
    EXPECT_EQ(GetViewSettings(2).size, 14);
}

TEST_F(SettingsTest, SavingAShorterListRemovesTheOlderItems)
{
    // Item i is kept in a section of its own, lists\destinations\i, as a value that is also named
    // i.
    ASSERT_TRUE(SaveList(u"destinations", {u"\\a\\", u"\\b\\", u"\\c\\", u"\\d\\", u"\\e\\"}));
    // This list's name begins with the name of the list saved next. Removing old items by a bare
    // text prefix would take it along.
    ASSERT_TRUE(SetString(u"lists\\destinations2\\0", u"0", u"sibling"));
    // Five items become three, so the sections 3 and 4 have to go; left behind, they would join
    // the list again as soon as it grew to reach them.
    ASSERT_TRUE(SaveList(u"destinations", {u"\\x\\", u"\\y\\", u"\\z\\"}));
    EXPECT_EQ(LoadList(u"destinations"), (std::vector<std::u16string>{u"\\x\\", u"\\y\\", u"\\z\\"}));

    platform::CIniFile hive;
    // Read afresh from the disk, since LoadList() alone could not show a leftover section that
    // lies past a gap.
    ASSERT_TRUE(hive.Load(m_sources.userRegistryFile));
    EXPECT_TRUE(hive.HasSection(u"Software\\Tarvik\\Crateloom\\lists\\destinations\\2"));
    EXPECT_FALSE(hive.HasSection(u"Software\\Tarvik\\Crateloom\\lists\\destinations\\3"));
    EXPECT_FALSE(hive.HasSection(u"Software\\Tarvik\\Crateloom\\lists\\destinations\\4"));
    EXPECT_EQ(LoadList(u"destinations2"), std::vector<std::u16string>{u"sibling"});

    // Takes the whole branch below the key, both lists included.
    ASSERT_TRUE(DeleteSubkey(u"lists"));
    EXPECT_TRUE(LoadList(u"destinations").empty());
    EXPECT_TRUE(LoadList(u"destinations2").empty());
}

TEST_F(SettingsTest, LoadingAListStopsAtTheFirstMissingItem)
{
    // Item 2 is missing, so item 3 is out of reach although it is in the file.
    testsupport::WriteFile(m_sources.userRegistryFile, "[Software\\Tarvik\\Crateloom\\lists\\d\\0]\n0=first\n"
                                                       "[Software\\Tarvik\\Crateloom\\lists\\d\\1]\n1=second\n"
                                                       "[Software\\Tarvik\\Crateloom\\lists\\d\\3]\n3=fourth\n");
    EXPECT_EQ(LoadList(u"d"), (std::vector<std::u16string>{u"first", u"second"}));
}

TEST_F(SettingsTest, EveryListItemIsSavedUnderItsOwnNumberEvenAnOverlongOne)
{
    // Save list: every item is written; only a failing write stops
    // it. An item too long to be read ends a later load at its position.
    const std::u16string overlong(300, u'x');
    // 300 characters are past the read limit of 174, yet saving reports success.
    ASSERT_TRUE(SaveList(u"d", {u"first", overlong, u"third"}));

    platform::CIniFile hive;
    ASSERT_TRUE(hive.Load(m_sources.userRegistryFile));
    // The limit of 1024 given here lets the 300 characters through, which the store's own read
    // would refuse.
    EXPECT_EQ(hive.Get(u"Software\\Tarvik\\Crateloom\\lists\\d\\0", u"0", 1024), u"first");
    EXPECT_EQ(hive.Get(u"Software\\Tarvik\\Crateloom\\lists\\d\\1", u"1", 1024), overlong);
    EXPECT_EQ(hive.Get(u"Software\\Tarvik\\Crateloom\\lists\\d\\2", u"2", 1024), u"third");
    // Item 1 reads as absent and ends the list, so "third" is not given either, though it is
    // stored.
    EXPECT_EQ(LoadList(u"d"), std::vector<std::u16string>{u"first"});
}

TEST_F(SettingsTest, DestinationUpdateRule)
{
    // The rule both destination boxes keep their list by: an offered folder
    // (an entry's own) joins the top unless an entry equals it, the last one
    // leaving first when the list is over twenty; a confirmed one moves to
    // the top, the last one leaving after when the list is then over twenty.
    std::vector<std::u16string> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(u"\\d" + platform::ToU16(i) + u"\\");
    std::vector<std::u16string> twentyOne = twenty;
    twentyOne.push_back(u"\\left over from the properties view\\");
    // Builds an expected list: the first `keep` entries of `rest` with `first` put before them.
    // With twenty entries and a `keep` of 19 the result has 20, the old last one gone.
    const auto with = [](std::u16string first, std::vector<std::u16string> rest, std::size_t keep) {
        rest.resize(keep);
        rest.insert(rest.begin(), std::move(first));
        return rest;
    };

    enum class Rule { Offer, Confirm };
    // The two rules check the length at different moments. Offering to 20 entries drops nothing,
    // since 20 is not over twenty, and ends at 21; offering to 21 drops one and ends at 21 again.
    // Confirming a new folder adds first: 20 become 21 and lose one, while 21 become 22, lose just
    // one and stay at 21. Entries are compared without regard to case, and an empty folder changes
    // nothing.
    const struct {
        Rule rule;
        std::vector<std::u16string> before;
        std::u16string folder;
        std::vector<std::u16string> after;
    } cases[] = {
        {Rule::Confirm, {}, u"\\Windows\\", {u"\\Windows\\"}},
        {Rule::Confirm, {u"\\a\\", u"\\windows\\"}, u"\\Windows\\", {u"\\Windows\\", u"\\a\\"}},
        {Rule::Confirm, {u"\\a\\"}, u"", {u"\\a\\"}},
        {Rule::Confirm, twenty, u"\\new\\", with(u"\\new\\", twenty, 19)},
        {Rule::Confirm, twentyOne, u"\\new\\", with(u"\\new\\", twenty, 20)}, // 21 kept
        {Rule::Confirm, twenty, u"\\D19\\", with(u"\\D19\\", twenty, 19)},
        {Rule::Offer, {u"\\a\\", u"\\windows\\"}, u"\\Windows\\", {u"\\a\\", u"\\windows\\"}},
        {Rule::Offer, {u"\\a\\"}, u"", {u"\\a\\"}},
        {Rule::Offer, twenty, u"\\new\\", with(u"\\new\\", twenty, 20)}, // 21 kept
        {Rule::Offer, twentyOne, u"\\new\\", with(u"\\new\\", twenty, 20)},
    };
    for (const auto& c : cases) {
        // Both functions change the list in place, so each case works on a copy.
        std::vector<std::u16string> list = c.before;
        if (c.rule == Rule::Offer)
            OfferDestination(list, c.folder);
        else
            ConfirmDestination(list, c.folder);
        EXPECT_EQ(list, c.after) << (c.rule == Rule::Offer ? "offer " : "confirm ") << platform::ToUtf8(c.folder)
                                 << " into " << c.before.size();
    }

    // An entry that is already there is not added a second time, while a new one goes to the end.
    // The expected list shows both.
    std::vector<std::u16string> fixed = {u"\\TEMP\\"};
    AppendFixedDestination(fixed, kDeviceTempFolder);
    AppendFixedDestination(fixed, u"%sdcard%\\");
    EXPECT_EQ(fixed, (std::vector<std::u16string>{u"\\TEMP\\", u"%sdcard%\\"}));

    ASSERT_TRUE(SaveDestinations({u"\\temp\\", u"\\Windows\\"}));
    EXPECT_EQ(LoadList(u"destinations"), (std::vector<std::u16string>{u"\\temp\\", u"\\Windows\\"}));
    // The typed functions and the general list functions share the one list named "destinations".
    EXPECT_EQ(LoadDestinations(), LoadList(u"destinations"));
}

namespace {

// A value as Get gives it, as text: numbers in decimal, a switch "on" or "off".
template <Key K>
std::u16string Shown()
{
    const ValueOf<K> value = Get<K>();
    // The branches must be chosen at compile time: with a plain `if`, each would have to compile
    // for each value type, and a string can neither be a condition nor be written as a number.
    if constexpr (std::is_same_v<ValueOf<K>, std::u16string>)
        return value;
    else if constexpr (std::is_same_v<ValueOf<K>, bool>)
        return value ? u"on" : u"off";
    else
        return platform::ToU16Unsigned(value);
}

} // namespace

TEST_F(SettingsTest, EachKeyHasItsNameDefaultAndRangeAndRoundTripsThroughTheFile)
{
    // Names, defaults and ranges are written out here rather than taken from
    // the table: stored files rely on them.
    struct Stored {
        std::u16string text; // put in the file by hand
        // What Get then gives, as Shown() writes it.
        std::u16string shown;
    };
    struct Case {
        Key key;
        // The key is a template argument of Get, so a loop over the cases needs a function made
        // for each key.
        std::u16string (*shown)();
        std::u16string name;
        std::u16string shownDefault;
        bool (*write)();
        std::u16string written; // the value the file holds after `write`
        std::u16string shownWritten;
        std::vector<Stored> stored;
        // Returns true if one of its writes went through; with `||` a false result means that each
        // of them was turned down. Null for a key without such a case.
        bool (*refused)() = nullptr; // a write the row turns down
    };
    // Compared through the function that makes it, unlike the other defaults, which stand here as
    // fixed texts.
    const std::u16string help = DefaultHelpBaseUrl();
    // Keys differ in how they treat a number out of range. BuildThreads and CacheSize lower it to
    // the bound when writing: 300 becomes 256 and 4000000000 becomes 2147483647. CodePage and
    // ScrambleKey refuse the write, and a bad number already in the file reads as the default,
    // such as 256 giving 165. AutoExecute takes all 32 bits: 0xFFFFFFFF is stored as -1 and reads
    // back as 4294967295.
    const Case cases[] = {
        {Key::ProjectPath,
         Shown<Key::ProjectPath>,
         u"prjPath",
         u"",
         [] { return Set<Key::ProjectPath>(u" /p/ "); },
         u" /p/ ",
         u" /p/ ",
         {{u"", u""}}},
        {Key::AutoExecute,
         Shown<Key::AutoExecute>,
         u"AutoExecute",
         u"255",
         [] { return Set<Key::AutoExecute>(0xFFFFFFFFu); },
         u"-1",
         u"4294967295",
         {{u"", u"255"}, {u"7", u"7"}}},
        {Key::BuildDirs,
         Shown<Key::BuildDirs>,
         u"BuildDirs",
         u"checked",
         [] { return Set<Key::BuildDirs>(u"c"); },
         u"c",
         u"c",
         {}},
        {Key::WrapDirs,
         Shown<Key::WrapDirs>,
         u"WrapDirs",
         u"built",
         [] { return Set<Key::WrapDirs>(u"w"); },
         u"w",
         u"w",
         {}},
        {Key::Scripts,
         Shown<Key::Scripts>,
         u"Scripts",
         u"scripts",
         [] { return Set<Key::Scripts>(u"s"); },
         u"s",
         u"s",
         {}},
        {Key::CodePage,
         Shown<Key::CodePage>,
         u"CodePage",
         u"1252",
         [] { return Set<Key::CodePage>(932); },
         u"932",
         u"932",
         {{u"0", u"1252"}, {u"-1", u"1252"}, {u"500", u"1252"}, {u"1250", u"1250"}},
         [] { return Set<Key::CodePage>(500) || WriteNumber(Key::CodePage, 0); }},
        {Key::ScrambleKey,
         Shown<Key::ScrambleKey>,
         u"ScrambleKey",
         u"165",
         [] { return Set<Key::ScrambleKey>(255); },
         u"255",
         u"255",
         {{u"-1", u"165"}, {u"256", u"165"}, {u"0", u"0"}},
         [] { return WriteNumber(Key::ScrambleKey, 256) || WriteNumber(Key::ScrambleKey, -1); }},
        {Key::BuildThreads,
         Shown<Key::BuildThreads>,
         u"BuildThreads",
         u"0",
         [] { return Set<Key::BuildThreads>(300); },
         u"256",
         u"256",
         {{u"-1", u"0"}, {u"257", u"256"}, {u"256", u"256"}, {u"1", u"1"}}},
        {Key::Compressor,
         Shown<Key::Compressor>,
         u"Compressor",
         u"default",
         [] { return Set<Key::Compressor>(u"zlib9"); },
         u"zlib9",
         u"zlib9",
         {{u"", u"default"}, {u"odd", u"odd"}}},
        {Key::CacheSize,
         Shown<Key::CacheSize>,
         u"CacheSize",
         u"2048",
         [] { return Set<Key::CacheSize>(4000000000u); },
         u"2147483647",
         u"2147483647",
         {{u"-1", u"2048"}, {u"0", u"0"}},
         [] { return WriteNumber(Key::CacheSize, -1); }},
        {Key::TrustFileStatus,
         Shown<Key::TrustFileStatus>,
         u"TrustFileStatus",
         u"off",
         [] { return Set<Key::TrustFileStatus>(true); },
         u"1",
         u"on",
         {{u"2", u"off"}, {u"-1", u"off"}, {u"0", u"off"}}},
        {Key::HelpBaseUrl,
         Shown<Key::HelpBaseUrl>,
         u"HelpBaseUrl",
         help,
         [] { return Set<Key::HelpBaseUrl>(u"https://h/"); },
         u"https://h/",
         u"https://h/",
         {{u"", help}}},
    };
    // A key added to kRows without a case here stops the test at this line.
    ASSERT_EQ(std::size(cases), std::size(kRows)) << "a case for every key";

    const std::u16string mainSection = u"Software\\Tarvik\\Crateloom";
    // Loads the file anew on each call and goes past Get, so that it shows the stored text and not
    // what the key's range makes of it.
    const auto inFile = [&](const std::u16string& name) {
        platform::CIniFile hive;
        EXPECT_TRUE(hive.Load(m_sources.userRegistryFile));
        return hive.Get(mainSection, name, 1024);
    };
    for (const Case& c : cases) {
        const std::string label = platform::ToUtf8(c.name);
        EXPECT_EQ(RowOf(c.key).name, c.name) << label;
        // Has to come before the write, while the key is still missing from the file.
        EXPECT_EQ(c.shown(), c.shownDefault) << label << ": nothing stored";

        ASSERT_TRUE(c.write()) << label;
        EXPECT_EQ(inFile(c.name), c.written) << label;
        EXPECT_EQ(c.shown(), c.shownWritten) << label << ": read back";

        for (const Stored& stored : c.stored) {
            // SetString goes by the name and skips the key's range check, so it can store what a
            // person might type into the file.
            ASSERT_TRUE(SetString(c.name, stored.text));
            EXPECT_EQ(c.shown(), stored.shown) << label << " = " << platform::ToUtf8(stored.text);
        }
        if (c.refused) {
            // Taken right before the attempt, since the loop above has replaced what `write`
            // stored.
            const std::optional<std::u16string> before = inFile(c.name);
            EXPECT_FALSE(c.refused()) << label;
            EXPECT_EQ(inFile(c.name), before) << label << ": a refused write changes nothing";
        }
    }
}

TEST_F(SettingsTest, GeneralSettingsRejectValuesOutOfRange)
{
    // One text is stored under five keys, and each reads it by its own range. "256" is past
    // ScrambleKey's 255 and gives 165, but is BuildThreads' upper bound and is kept. "junk" reads
    // as the number 0: valid for ScrambleKey and CacheSize, no code page, and for BuildThreads the
    // sign to use the default count.
    const struct {
        const char16_t* stored;
        unsigned codePage;
        int scrambleKey;
        unsigned buildThreads;
        std::uint32_t cacheMiB; // 0: the cache is off
        bool trustFileStatus = false;
    } cases[] = {
        {u"0", 1252, 0, DefaultBuildThreads(), 0},
        {u"-5", 1252, 165, DefaultBuildThreads(), NumberDefault<Key::CacheSize>()},
        {u"256", 1252, 165, 256, 256}, // no such code page
        {u"932", 932, 165, 256, 932},
        {u"500", 1252, 165, 256, 500}, // EBCDIC: ASCII is not kept
        {u"7", 1252, 7, 7, 7},
        {u"junk", 1252, 0, DefaultBuildThreads(), 0},
        {u"1", 1252, 1, 1, 1, true},
    };
    for (const auto& c : cases) {
        // Written as plain strings, because Set would refuse or change some of these values. Each
        // case overwrites the one before.
        SetString(u"CodePage", c.stored);
        SetString(u"ScrambleKey", c.stored);
        SetString(u"BuildThreads", c.stored);
        SetString(u"CacheSize", c.stored);
        SetString(u"TrustFileStatus", c.stored);
        EXPECT_EQ(Get<Key::CodePage>(), c.codePage) << platform::ToUtf8(c.stored);
        EXPECT_EQ(Get<Key::CacheSize>(), c.cacheMiB) << platform::ToUtf8(c.stored);
        EXPECT_EQ(Get<Key::ScrambleKey>(), c.scrambleKey) << platform::ToUtf8(c.stored);
        EXPECT_EQ(GetBuildThreads(), c.buildThreads) << platform::ToUtf8(c.stored);
        // Just the number 1 switches it on; 7 and 256 leave it off.
        EXPECT_EQ(Get<Key::TrustFileStatus>(), c.trustFileStatus) << platform::ToUtf8(c.stored);
    }
    EXPECT_FALSE(Set<Key::CodePage>(500));
    EXPECT_TRUE(Set<Key::CodePage>(1250));
    // The refused 500 did not stop the later write from taking effect.
    EXPECT_EQ(Get<Key::CodePage>(), 1250u);
    ASSERT_TRUE(Set<Key::HelpBaseUrl>(u"https://help.example/"));
    EXPECT_EQ(Get<Key::HelpBaseUrl>(), u"https://help.example/");
}

TEST_F(SettingsTest, RegLocalMovesTheStoreToTheMachineHive)
{
    testsupport::WriteFile(m_sources.executableFolder / "Crateloom.ini", "[Settings]\r\nRegLocal=1\r\n");
    // The hive is chosen when the environment is worked out, so the new file counts from here on.
    UseSources();
    ASSERT_TRUE(Set<Key::ProjectPath>(u"/machine/"));
    // SetUp() writes no hive, so a user hive found here could come just from the write above.
    EXPECT_FALSE(fs::exists(m_sources.userRegistryFile));
    // Read straight from the machine's file, without the store, to show where the value went.
    EXPECT_EQ(platform::GetPrivateProfileString(m_sources.machineRegistryFile, u"Software\\Tarvik\\Crateloom",
                                                u"prjPath", u"", 64),
              u"/machine/");
}

TEST_F(SettingsTest, FailedWritesAreLoggedAndLeaveTheHiveAlone)
{
    // The hive's folder cannot be made: a file stands in its way.
    testsupport::WriteFile(m_root / "config", "not a folder");
    EXPECT_FALSE(SetString(u"k", u"v"));
    // The `$` ties the match to the end of the log, so it is the latest line that is checked.
    EXPECT_TRUE(
        std::regex_search(LogText(), std::regex("\tERROR: Error [0-9]+ opening gHKEY\\\\Software for KEY_WRITE\r\n$")));

    EXPECT_EQ(settings::LastWriteFailure().file, platform::FromFsPath(m_sources.userRegistryFile));
    // The error number depends on the system, so it is checked just for not being zero.
    EXPECT_NE(settings::LastWriteFailure().error, 0);

    // The hive is read-only.
    fs::remove(m_root / "config");
    // With the obstacle gone the store makes the missing folder and the hive by itself.
    ASSERT_TRUE(SetString(u"k", u"old"));
    EXPECT_TRUE(settings::LastWriteFailure().file.empty()) << "the last write succeeded";
    ASSERT_TRUE(platform::SetReadOnly(m_sources.userRegistryFile, true));
    // Kept as bytes, so that even a rewrite with the same values in another form would be noticed.
    const std::string before = testsupport::ReadFile(m_sources.userRegistryFile);
    EXPECT_FALSE(SetString(u"Preferences\\View2", u"size", u"9"));
    EXPECT_EQ(testsupport::ReadFile(m_sources.userRegistryFile), before);
    EXPECT_EQ(settings::LastWriteFailure().file, platform::FromFsPath(m_sources.userRegistryFile));
    // The message names the full key path that was to be written, down to View2.
    EXPECT_TRUE(std::regex_search(
        LogText(), std::regex("\tERROR: Error [0-9]+ opening "
                              "gHKEY\\\\Software\\\\Tarvik\\\\Crateloom\\\\Preferences\\\\View2 for KEY_WRITE\r\n$")));
    // Reading still works on a read-only hive, and the earlier value is intact.
    EXPECT_EQ(GetString(u"k"), u"old");
}
