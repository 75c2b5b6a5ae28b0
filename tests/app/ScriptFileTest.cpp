/*
 * Checks how app::CreateScriptFile writes a new script, keeps one that is already there and
 * refuses a path it cannot open. The fixture gives the tests a temporary folder and sends the log
 * to a file inside it, so the refusal test can search for the error text after a failed call.
 * Expected contents are built by Header and Utf16Le and compared byte for byte with the file on
 * disk.
 */
#include "app/ScriptFile.h"

#include "model/Project.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "settings/Log.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using platform::FromFsPath;

namespace {

// Parentheses matter here: they ask for 63 semicolons, while braces would make a string of two
// characters.
const std::string kRule(63, ';');

// The bytes a new script must hold: FF FE, then the header in UTF-16LE.
std::string Utf16Le(const std::string& ascii)
{
    std::string bytes{'\xFF', '\xFE'};
    // A zero high byte is right for ASCII input only: 'P' becomes 50 00.
    for (const char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

std::string Header(const std::string& name, const std::string& date)
{
    // With the empty name of KIND_MAIN the title line keeps both spaces and reads ";  Script
    // File".
    return kRule + "\r\n;\r\n; " + name + " Script File\r\n; Date Created: " + date + "\r\n;\r\n" + kRule + "\r\n";
}

class ScriptFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::MakeTempFolder("scripts");
        settings::LogOptions options;
        options.file = folder / "test.log";
        settings::SetLogOptionsForTests(options);
    }
    // The log options outlive the fixture, so they are reset here; otherwise later tests would go
    // on logging into this folder.
    void TearDown() override { settings::SetLogOptionsForTests(std::nullopt); }

    std::string LogText() const
    {
        // A log that was not written yet reads as empty text, so a missing entry shows up as a
        // failed search.
        return fs::exists(folder / "test.log") ? testsupport::ReadFile(folder / "test.log") : std::string();
    }

    fs::path folder;
};

struct NewScriptCase {
    std::uint8_t kind;
    const char* name;
};

} // namespace

TEST_F(ScriptFileTest, NewScriptHasTheMarkAndTheHeaderOfItsKind)
{
    const NewScriptCase cases[] = {
        {model::KIND_PRE_INSTALL, "Pre-Install"},
        {model::KIND_POST_INSTALL, "Post-Install"},
        {model::KIND_PRE_UNINSTALL, "Pre-UnInstall"},
        {model::KIND_POST_UNINSTALL, "Post-Uninstall"},
        {model::KIND_MAIN, ""},
    };
    for (const NewScriptCase& c : cases) {
        // The kind's number keeps the five names apart. A shared name would fail from the second
        // case on, because an existing script is not rewritten.
        const fs::path path = folder / ("kind" + std::to_string(c.kind) + ".cmd");
        ASSERT_TRUE(app::CreateScriptFile(FromFsPath(path), c.kind, u"Tuesday, 5 March 2024")) << c.name;
        EXPECT_EQ(testsupport::ReadFile(path), Utf16Le(Header(c.name, "Tuesday, 5 March 2024"))) << c.name;
    }
    // Nothing but the scripts is left behind: no temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 5);
}

TEST_F(ScriptFileTest, AnExistingScriptIsKeptAsItIs)
{
    const fs::path path = folder / "posti.cmd";
    testsupport::WriteFile(path, "echo mine\r\n");
    EXPECT_TRUE(app::CreateScriptFile(FromFsPath(path), model::KIND_POST_INSTALL, u"today"));
    EXPECT_EQ(testsupport::ReadFile(path), "echo mine\r\n");
    // A file of zero bytes counts as existing as well: it gets neither the mark nor a header.
    const fs::path empty = folder / "empty.cmd";
    testsupport::WriteFile(empty, "");
    EXPECT_TRUE(app::CreateScriptFile(FromFsPath(empty), model::KIND_POST_INSTALL, u"today"));
    EXPECT_EQ(testsupport::ReadFile(empty), "");
}

TEST_F(ScriptFileTest, RefusesWhatCannotBeAScriptAndLogsIt)
{
    const fs::path unreadable = folder / "locked.cmd";
    testsupport::WriteFile(unreadable, "keep me");
    fs::permissions(unreadable, fs::perms::none);
    const bool root = std::ifstream(unreadable).is_open(); // root reads everything
    struct Case {
        std::u16string path;
        const char* logged;
    };
    std::vector<Case> cases = {
        {FromFsPath(folder / "missing" / "prei.cmd"), "Error (2) opening file "},
        {FromFsPath(folder), "Error (21) opening file "},
        {u"", "Error (2) opening file "},
    };
    if (!root)
        cases.push_back({FromFsPath(unreadable), "Error (13) opening file "});
    for (const Case& c : cases) {
        EXPECT_FALSE(app::CreateScriptFile(c.path, model::KIND_PRE_INSTALL, u"today")) << platform::ToUtf8(c.path);
        EXPECT_NE(LogText().find(std::string("WFIO::CreateFile: ") + c.logged + platform::ToUtf8(c.path)),
                  std::string::npos)
            << LogText();
    }
    // A refused path must not leave its parent folder behind.
    EXPECT_FALSE(fs::exists(folder / "missing"));
    // The permissions have to come back before the contents can be read and compared.
    fs::permissions(unreadable, fs::perms::owner_all);
    EXPECT_EQ(testsupport::ReadFile(unreadable), "keep me");
}
