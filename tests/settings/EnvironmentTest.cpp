/*
 * Checks how the folders, the hive, the log file and the code page are worked out from a set of
 * sources. Most tests change m_sources or write a settings file, call UseSources() to drop the
 * earlier result, and then read CurrentEnvironment(); a change made without that call would not be
 * seen. The remaining tests look at the sources taken from the real system and at the search for a
 * settings file that cannot be read.
 */
#include "SettingsFixture.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "settings/SettingsStore.h"

#include <cerrno>
#include <functional>

#include <cstdlib>

using namespace settings;
namespace fs = std::filesystem;

TEST_F(SettingsTest, EnvironmentUsesTheDataFoldersAndTheUserHive)
{
    const Environment& env = CurrentEnvironment();
    // The state folder is the bare base; the product's own folders are added below it, as the log
    // file shows.
    EXPECT_EQ(env.stateFolder, m_sources.stateBase);
    ASSERT_TRUE(env.userDataFolder.has_value());
    EXPECT_EQ(*env.userDataFolder, m_sources.userDataBase);
    // Working them out makes nothing; the desktop start makes the folders.
    EXPECT_FALSE(fs::exists(m_sources.stateBase));
    EXPECT_FALSE(fs::exists(m_sources.userDataBase));
    // Making the folders is a separate step, so merely asking for the environment leaves the disk
    // as it was.
    CreateDataFolders(env);
    EXPECT_TRUE(fs::is_directory(m_sources.stateBase / "Tarvik" / "Palmrider-Pro"));
    EXPECT_TRUE(fs::is_directory(m_sources.userDataBase / "Tarvik" / "Palmrider-Pro"));
    EXPECT_FALSE(env.machineHive);
    EXPECT_EQ(env.registryFile, m_sources.userRegistryFile);
    EXPECT_EQ(env.logFile, m_sources.stateBase / "Tarvik" / "Crateloom.log");
    EXPECT_EQ(env.localSettingsFile, m_sources.executableFolder / "Crateloom.ini");
}

TEST_F(SettingsTest, SystemFoldersFollowTheXdgVariables)
{
    // Expected values come from the same process variables. The three XDG home variables must be
    // set for this test, since a path cannot be made from the null pointer getenv gives for a
    // missing one.
    const EnvironmentSources system = EnvironmentSources::FromSystem();
    EXPECT_EQ(system.userRegistryFile,
              fs::path(std::getenv("XDG_CONFIG_HOME")) / "Tarvik" / "Crateloom" / "registry.ini");
    EXPECT_EQ(system.machineRegistryFile, fs::path("/etc/xdg/Tarvik/Crateloom/registry.ini"));
    EXPECT_EQ(system.stateBase, fs::path(std::getenv("XDG_STATE_HOME")));
    EXPECT_EQ(system.userDataBase, fs::path(std::getenv("XDG_DATA_HOME")));
}

TEST_F(SettingsTest, RegLocalChoosesTheMachineHiveOnlyForOne)
{
    // Section and key are found whatever their case, and blanks around the value do not count. A
    // value other than 1, a key in another section or an empty file leaves the user's hive in use.
    const struct {
        const char* ini;
        bool machine;
    } cases[] = {
        {"[Settings]\r\nRegLocal=1\r\n", true},
        {"[settings]\nreglocal= 1 \n", true},
        {"[Settings]\nRegLocal=0\n", false},
        {"[Settings]\nRegLocal=2\n", false},
        {"[Settings]\nRegLocal=yes\n", false},
        {"[Other]\nRegLocal=1\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The file has to be in place before UseSources(), because the hive is chosen from it.
        testsupport::WriteFile(m_sources.executableFolder / "Crateloom.ini", c.ini);
        UseSources();
        EXPECT_EQ(CurrentEnvironment().machineHive, c.machine) << c.ini;
        EXPECT_EQ(CurrentEnvironment().registryFile,
                  c.machine ? m_sources.machineRegistryFile : m_sources.userRegistryFile)
            << c.ini;
    }
}

TEST_F(SettingsTest, RegLocalIsReadFromTheConfigurationFoldersFirstThenBesideTheCommand)
{
    const fs::path first = m_root / "etc" / "xdg";
    const fs::path second = m_root / "usr" / "etc";
    m_sources.configDirs = {first, second};
    const struct {
        const char* what;
        const char* first; // nullptr: no file
        const char* second;
        const char* besideCommand;
        bool machine;
        // The folder whose file is expected to be named. With no file anywhere it is still the
        // executable folder, so there is a path to report even then.
        fs::path decides;
    } cases[] = {
        {"installed", "[Settings]\nRegLocal=1\n", nullptr, nullptr, true, first},
        {"portable", nullptr, nullptr, "[Settings]\nRegLocal=1\n", true, m_sources.executableFolder},
        {"the system's folder wins", "[Settings]\nRegLocal=0\n", nullptr, "[Settings]\nRegLocal=1\n", false, first},
        {"in order", nullptr, "[Settings]\nRegLocal=1\n", "[Settings]\nRegLocal=0\n", true, second},
        {"a file without the key", "[Settings]\nOther=1\n", nullptr, "[Settings]\nRegLocal=1\n", true,
         m_sources.executableFolder},
        {"none", nullptr, nullptr, nullptr, false, m_sources.executableFolder},
    };
    for (const auto& c : cases) {
        const auto place = [](const fs::path& folder, const char* text, const fs::path& file) {
            // Removes what the case before left, so that nullptr really means that the file is
            // absent.
            fs::remove(file);
            if (text != nullptr) {
                fs::create_directories(folder);
                testsupport::WriteFile(file, text);
            }
        };
        place(first / "Tarvik", c.first, first / "Tarvik" / "Crateloom.ini");
        place(second / "Tarvik", c.second, second / "Tarvik" / "Crateloom.ini");
        place(m_sources.executableFolder, c.besideCommand, m_sources.executableFolder / "Crateloom.ini");
        UseSources();
        EXPECT_EQ(CurrentEnvironment().machineHive, c.machine) << c.what;
        // In a configuration folder the file lies under "Tarvik"; beside the command it lies
        // directly in the folder.
        const fs::path decides = c.decides == m_sources.executableFolder ? c.decides / "Crateloom.ini"
                                                                         : c.decides / "Tarvik" / "Crateloom.ini";
        EXPECT_EQ(CurrentEnvironment().localSettingsFile, decides) << c.what;
    }
}

TEST(SystemConfigurationFolders, FollowXdgConfigDirsOrAreEtcXdg)
{
    const char* saved = std::getenv("XDG_CONFIG_DIRS");
    // Copied before the first setenv, which may make the pointer from getenv invalid.
    const std::string kept = saved != nullptr ? saved : "";
    ::setenv("XDG_CONFIG_DIRS", "/opt/site/xdg:relative/xdg::/etc/xdg", 1);
    // Of the four entries the relative one and the empty one are dropped, and the other two keep
    // their order.
    EXPECT_EQ(platform::ConfigDirs(), (std::vector<fs::path>{"/opt/site/xdg", "/etc/xdg"}));
    ::setenv("XDG_CONFIG_DIRS", "", 1);
    EXPECT_EQ(platform::ConfigDirs(), std::vector<fs::path>{"/etc/xdg"});
    // An unset variable is not the same as an empty one, so it is restored by unsetting it.
    if (saved != nullptr)
        ::setenv("XDG_CONFIG_DIRS", kept.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_DIRS");
}

TEST_F(SettingsTest, UnusableDataFoldersFallBackToTempThenExecutableFolder)
{
    // A plain file where a folder should be makes the probe fail.
    testsupport::WriteFile(m_root / "blocked", "x");
    // No folder can be made below a plain file, whatever rights the test runs with.
    m_sources.stateBase = m_root / "blocked" / "state";
    UseSources();
    EXPECT_EQ(CurrentEnvironment().stateFolder, m_sources.tempFolder);
    EXPECT_EQ(CurrentEnvironment().logFile, m_sources.tempFolder / "Tarvik" / "Crateloom.log");

    // Now the temp folder is blocked as well, which leaves the executable folder as the last
    // choice.
    m_sources.tempFolder = m_root / "blocked" / "tmp";
    UseSources();
    EXPECT_EQ(CurrentEnvironment().stateFolder, m_sources.executableFolder);
    // The fallback is a full replacement: the product's folders are made below it as they would be
    // below the state base.
    CreateDataFolders(CurrentEnvironment());
    EXPECT_TRUE(fs::is_directory(m_sources.executableFolder / "Tarvik" / "Palmrider-Pro"));
}

TEST_F(SettingsTest, SystemAccountHasNoUserDataFolder)
{
    // This one account name switches the user data folder off; the base path in m_sources is still
    // set.
    m_sources.userName = "SYSTEM";
    UseSources();
    EXPECT_FALSE(CurrentEnvironment().userDataFolder.has_value());
    EXPECT_FALSE(fs::exists(m_sources.userDataBase));
}

TEST_F(SettingsTest, CodePageSettingIsAppliedOnFirstUse)
{
    testsupport::WriteFile(m_sources.userRegistryFile, "[Software\\Tarvik\\Crateloom]\r\nCodePage=1251\r\n");
    UseSources();
    EXPECT_EQ(CurrentEnvironment().codePage, 1251u);
    // The setting reaches the process-wide converter, not just the environment's own field.
    // TearDown() puts 1252 back so that later tests do not convert with 1251.
    EXPECT_EQ(platform::AnsiCodePage(), 1251u);
}

TEST_F(SettingsTest, ACodePageThatDoesNotKeepAsciiIsNotApplied)
{
    testsupport::WriteFile(m_sources.userRegistryFile, "[Software\\Tarvik\\Crateloom]\r\nCodePage=500\r\n");
    UseSources();
    // The environment reports the code page in use, 1252, and not the 500 that the file holds.
    EXPECT_EQ(CurrentEnvironment().codePage, 1252u);
    EXPECT_EQ(platform::AnsiCodePage(), 1252u);
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeReadIsFoundWithItsReason)
{
    struct Case {
        const char* what;
        // Puts the case's file, folder or nothing at the path it is given.
        std::function<void(const fs::path& file)> make;
        std::optional<int> error; // none: the file reads
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, std::nullopt},
        {"small", [](const fs::path& file) { testsupport::WriteFile(file, "[Software\\Tarvik\\Crateloom]\nA=1\n"); },
         std::nullopt},
        {"over the line limit",
         [](const fs::path& file) {
             // Two lines of text and kMaxLines further line breaks put the file past the limit. No
             // system call fails here, so the expected error is 0 and not an errno value.
             testsupport::WriteFile(file, "[Software\\Tarvik\\Crateloom]\nScrambleKey=7\n" +
                                              std::string(platform::CIniFile::kMaxLines, '\n'));
         },
         0},
        {"a folder", [](const fs::path& file) { fs::create_directories(file); }, EISDIR},
    };
    for (const Case& c : cases) {
        // A case may have left a folder here, and remove_all copes with a file, a folder or
        // nothing.
        fs::remove_all(m_sources.userRegistryFile);
        c.make(m_sources.userRegistryFile);
        UseSources();
        const auto unreadable = FindUnreadableSettingsFile();
        // Has to be an ASSERT: the lines below read *c.error, which is valid just when both sides
        // have a value.
        ASSERT_EQ(unreadable.has_value(), c.error.has_value()) << c.what;
        if (unreadable) {
            EXPECT_EQ(unreadable->file, m_sources.userRegistryFile) << c.what;
            EXPECT_EQ(unreadable->error, *c.error) << c.what;
        }
    }
    // The local settings file is looked at too.
    fs::remove_all(m_sources.userRegistryFile);
    // The user's hive was removed above, so the finding can come just from this folder standing
    // where the local file belongs.
    fs::create_directories(m_sources.executableFolder / "Crateloom.ini");
    UseSources();
    const auto local = FindUnreadableSettingsFile();
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->file, m_sources.executableFolder / "Crateloom.ini");
}
