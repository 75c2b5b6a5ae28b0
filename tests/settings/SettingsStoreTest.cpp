#include "SettingsFixture.h"

#include "platform/Path.h"
#include "settings/SettingsStore.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"

#include <regex>

using namespace settings;
namespace fs = std::filesystem;

TEST_F(SettingsTest, EmptyStoreGivesTheDefaults)
{
    EXPECT_EQ(GetViewSettings(3), (ViewSettings{Rgb(235, 255, 255), Rgb(0, 0, 0), u"Courier New", 10}));
    EXPECT_EQ(GetViewSettings(0), (ViewSettings{Rgb(255, 255, 255), Rgb(0, 0, 128), u"MS Sans Serif", 0}));
    EXPECT_EQ(GetViewSettings(7), (ViewSettings{Rgb(255, 255, 255), Rgb(0, 0, 0), u"MS Sans Serif", 0}));
    EXPECT_EQ(GetAutoExecute(), 255u);
    EXPECT_EQ(GetProjectPath(), u"");
    EXPECT_EQ(GetCodePage(), 1252u);
    EXPECT_EQ(GetScrambleKey(), 165);
    EXPECT_GE(GetBuildThreads(), 1u);
    EXPECT_EQ(GetCacheSizeMiB(), 2048u);
    EXPECT_FALSE(GetTrustFileStatus());
    EXPECT_TRUE(platform::StartsWith(GetHelpBaseUrl(), u"file:///"));
    EXPECT_TRUE(LoadList(u"destinations").empty());
    EXPECT_FALSE(GetString(u"prjPath").has_value());
    EXPECT_FALSE(fs::exists(m_sources.userRegistryFile)) << "reads must not create the hive";
}

TEST_F(SettingsTest, StringsRoundTripExactly)
{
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
        EXPECT_EQ(GetString(u"preferences\\TEST", u"VALUE"), value) << platform::ToUtf8(value);
    }
    ASSERT_TRUE(SetNumber(u"n", -42));
    EXPECT_EQ(GetNumber(u"n", 7), -42);
    ASSERT_TRUE(SetString(u"n", u""));
    EXPECT_EQ(GetNumber(u"n", 7), 7) << "an empty value gives the default";
}

TEST_F(SettingsTest, ValuesLongerThan174CharactersReadAsAbsent)
{
    for (std::size_t length : {175u, 200u, 5000u}) {
        ASSERT_TRUE(SetString(u"long", std::u16string(length, u'y')));
        EXPECT_FALSE(GetString(u"long").has_value()) << length;
    }
}

TEST_F(SettingsTest, HiveFileHoldsOneSectionPerKeyPath)
{
    ASSERT_TRUE(SetProjectPath(u"/home/u/Veltrac Packages/"));
    ASSERT_TRUE(SetAutoExecute(3));
    ASSERT_TRUE(SetViewSettings(1, {Rgb(1, 2, 3), Rgb(0, 0, 255), u"Mono", 12}));
    EXPECT_EQ(testsupport::ReadFile(m_sources.userRegistryFile), "[Software\\Tarvik\\Crateloom]\r\n"
                                                                 "prjPath=/home/u/Veltrac Packages/\r\n"
                                                                 "AutoExecute=3\r\n"
                                                                 "[Software\\Tarvik\\Crateloom\\Preferences\\View1]\r\n"
                                                                 "Bk Color=197121\r\n"
                                                                 "Text Color=16711680\r\n"
                                                                 "facename=Mono\r\n"
                                                                 "size=12\r\n");
    EXPECT_EQ(GetProjectPath(), u"/home/u/Veltrac Packages/");
    EXPECT_EQ(GetAutoExecute(), 3u);
    EXPECT_EQ(GetViewSettings(1), (ViewSettings{Rgb(1, 2, 3), Rgb(0, 0, 255), u"Mono", 12}));
}

TEST_F(SettingsTest, FaceAndSizeAreTakenOnlyTogether)
{
    ASSERT_TRUE(SetNumber(u"Preferences\\View2", u"size", 14));
    ASSERT_TRUE(SetNumber(u"Preferences\\View2", u"Text Color", static_cast<std::int32_t>(Rgb(9, 9, 9))));
    EXPECT_EQ(GetViewSettings(2), (ViewSettings{Rgb(255, 255, 255), Rgb(9, 9, 9), u"MS Sans Serif", 8}));
    ASSERT_TRUE(SetString(u"Preferences\\View2", u"facename", u"Arial"));
    EXPECT_EQ(GetViewSettings(2).face, u"Arial");
    EXPECT_EQ(GetViewSettings(2).size, 14);
}

TEST_F(SettingsTest, SavingAShorterListRemovesTheOlderItems)
{
    ASSERT_TRUE(SaveList(u"destinations", {u"\\a\\", u"\\b\\", u"\\c\\", u"\\d\\", u"\\e\\"}));
    ASSERT_TRUE(SetString(u"lists\\destinations2\\0", u"0", u"sibling"));
    ASSERT_TRUE(SaveList(u"destinations", {u"\\x\\", u"\\y\\", u"\\z\\"}));
    EXPECT_EQ(LoadList(u"destinations"), (std::vector<std::u16string>{u"\\x\\", u"\\y\\", u"\\z\\"}));

    platform::CIniFile hive;
    ASSERT_TRUE(hive.Load(m_sources.userRegistryFile));
    EXPECT_TRUE(hive.HasSection(u"Software\\Tarvik\\Crateloom\\lists\\destinations\\2"));
    EXPECT_FALSE(hive.HasSection(u"Software\\Tarvik\\Crateloom\\lists\\destinations\\3"));
    EXPECT_FALSE(hive.HasSection(u"Software\\Tarvik\\Crateloom\\lists\\destinations\\4"));
    EXPECT_EQ(LoadList(u"destinations2"), std::vector<std::u16string>{u"sibling"});

    ASSERT_TRUE(DeleteSubkey(u"lists"));
    EXPECT_TRUE(LoadList(u"destinations").empty());
    EXPECT_TRUE(LoadList(u"destinations2").empty());
}

TEST_F(SettingsTest, LoadingAListStopsAtTheFirstMissingItem)
{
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
    ASSERT_TRUE(SaveList(u"d", {u"first", overlong, u"third"}));

    platform::CIniFile hive;
    ASSERT_TRUE(hive.Load(m_sources.userRegistryFile));
    EXPECT_EQ(hive.Get(u"Software\\Tarvik\\Crateloom\\lists\\d\\0", u"0", 1024), u"first");
    EXPECT_EQ(hive.Get(u"Software\\Tarvik\\Crateloom\\lists\\d\\1", u"1", 1024), overlong);
    EXPECT_EQ(hive.Get(u"Software\\Tarvik\\Crateloom\\lists\\d\\2", u"2", 1024), u"third");
    EXPECT_EQ(LoadList(u"d"), std::vector<std::u16string>{u"first"});
}

TEST_F(SettingsTest, DestinationUpdateRule)
{
    std::vector<std::u16string> numbered;
    for (int i = 0; i < 20; ++i)
        numbered.push_back(u"\\d" + platform::ToU16(i) + u"\\");

    const struct {
        std::vector<std::u16string> before;
        std::u16string folder;
        std::u16string stored;
        std::vector<std::u16string> after;
    } cases[] = {
        {{}, u"\\Windows", u"\\Windows\\", {u"\\Windows\\"}},
        {{u"\\a\\", u"\\windows\\"}, u"\\Windows\\", u"\\Windows\\", {u"\\Windows\\", u"\\a\\"}},
        {{u"\\a\\"}, u"", u"", {u"\\a\\"}},
    };
    for (const auto& c : cases) {
        std::vector<std::u16string> list = c.before;
        EXPECT_EQ(UpdateDestinations(list, c.folder), c.stored);
        EXPECT_EQ(list, c.after);
    }

    std::vector<std::u16string> full = numbered;
    full.push_back(u"\\left over from the properties view\\"); // 21 items
    UpdateDestinations(full, u"\\new");
    ASSERT_EQ(full.size(), 20u);
    EXPECT_EQ(full.front(), u"\\new\\");
    EXPECT_EQ(full.back(), u"\\d18\\");

    ASSERT_TRUE(RememberDestination(u"\\Temp"));
    ASSERT_TRUE(RememberDestination(u"\\Windows"));
    ASSERT_TRUE(RememberDestination(u"\\temp\\"));
    EXPECT_EQ(LoadList(u"destinations"), (std::vector<std::u16string>{u"\\temp\\", u"\\Windows\\"}));
}

TEST_F(SettingsTest, GeneralSettingsRejectValuesOutOfRange)
{
    const struct {
        const char16_t* stored;
        unsigned codePage;
        int scrambleKey;
        unsigned buildThreads;
        std::uint32_t cacheMiB; // 0: the cache is off
        bool trustFileStatus = false;
    } cases[] = {
        {u"0", 1252, 0, DefaultBuildThreads(), 0},
        {u"-5", 1252, 165, DefaultBuildThreads(), kDefaultCacheSizeMiB},
        {u"256", 1252, 165, 256, 256}, // no such code page
        {u"932", 932, 165, 256, 932},
        {u"500", 1252, 165, 256, 500}, // EBCDIC: ASCII is not kept
        {u"7", 1252, 7, 7, 7},
        {u"junk", 1252, 0, DefaultBuildThreads(), 0},
        {u"1", 1252, 1, 1, 1, true},
    };
    for (const auto& c : cases) {
        SetString(u"CodePage", c.stored);
        SetString(u"ScrambleKey", c.stored);
        SetString(u"BuildThreads", c.stored);
        SetString(u"CacheSize", c.stored);
        SetString(u"TrustFileStatus", c.stored);
        EXPECT_EQ(GetCodePage(), c.codePage) << platform::ToUtf8(c.stored);
        EXPECT_EQ(GetCacheSizeMiB(), c.cacheMiB) << platform::ToUtf8(c.stored);
        EXPECT_EQ(GetScrambleKey(), c.scrambleKey) << platform::ToUtf8(c.stored);
        EXPECT_EQ(GetBuildThreads(), c.buildThreads) << platform::ToUtf8(c.stored);
        EXPECT_EQ(GetTrustFileStatus(), c.trustFileStatus) << platform::ToUtf8(c.stored);
    }
    EXPECT_FALSE(SetCodePage(500));
    EXPECT_TRUE(SetCodePage(1250));
    EXPECT_EQ(GetCodePage(), 1250u);
    ASSERT_TRUE(SetHelpBaseUrl(u"https://help.example/"));
    EXPECT_EQ(GetHelpBaseUrl(), u"https://help.example/");
}

TEST_F(SettingsTest, RegLocalMovesTheStoreToTheMachineHive)
{
    testsupport::WriteFile(m_sources.executableFolder / "Crateloom.ini", "[Settings]\r\nRegLocal=1\r\n");
    UseSources();
    ASSERT_TRUE(SetProjectPath(u"/machine/"));
    EXPECT_FALSE(fs::exists(m_sources.userRegistryFile));
    EXPECT_EQ(platform::GetPrivateProfileString(m_sources.machineRegistryFile, u"Software\\Tarvik\\Crateloom",
                                                u"prjPath", u"", 64),
              u"/machine/");
}

TEST_F(SettingsTest, FailedWritesAreLoggedAndLeaveTheHiveAlone)
{
    // The hive's folder cannot be made: a file stands in its way.
    testsupport::WriteFile(m_root / "config", "not a folder");
    EXPECT_FALSE(SetString(u"k", u"v"));
    EXPECT_TRUE(
        std::regex_search(LogText(), std::regex("\tERROR: Error [0-9]+ opening gHKEY\\\\Software for KEY_WRITE\r\n$")));

    EXPECT_EQ(settings::LastWriteFailure().file, platform::FromFsPath(m_sources.userRegistryFile));
    EXPECT_NE(settings::LastWriteFailure().error, 0);

    // The hive is read-only.
    fs::remove(m_root / "config");
    ASSERT_TRUE(SetString(u"k", u"old"));
    EXPECT_TRUE(settings::LastWriteFailure().file.empty()) << "the last write succeeded";
    ASSERT_TRUE(platform::SetReadOnly(m_sources.userRegistryFile, true));
    const std::string before = testsupport::ReadFile(m_sources.userRegistryFile);
    EXPECT_FALSE(SetString(u"Preferences\\View2", u"size", u"9"));
    EXPECT_EQ(testsupport::ReadFile(m_sources.userRegistryFile), before);
    EXPECT_EQ(settings::LastWriteFailure().file, platform::FromFsPath(m_sources.userRegistryFile));
    EXPECT_TRUE(std::regex_search(
        LogText(), std::regex("\tERROR: Error [0-9]+ opening "
                              "gHKEY\\\\Software\\\\Tarvik\\\\Crateloom\\\\Preferences\\\\View2 for KEY_WRITE\r\n$")));
    EXPECT_EQ(GetString(u"k"), u"old");
}
