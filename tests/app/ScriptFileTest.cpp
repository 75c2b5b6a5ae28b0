#include "app/ScriptFile.h"

#include "model/Project.h"
#include "platform/Path.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using app::ScriptFileResult;
using platform::FromFsPath;

namespace {

std::string Utf16Le(std::string_view ascii)
{
    std::string bytes;
    for (const char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

const std::string kSemicolons(63, ';');

std::string ExpectedFile(std::string_view name, std::string_view date)
{
    return "\xFF\xFE" + Utf16Le(kSemicolons + "\r\n;\r\n; " + std::string(name) + " Script File\r\n; Date Created: " +
                                std::string(date) + "\r\n;\r\n" + kSemicolons + "\r\n");
}

} // namespace

TEST(ScriptFile, NewFileHasByteOrderMarkAndTheHeaderOfItsKind)
{
    const fs::path folder = testsupport::MakeTempFolder("scripts");
    const struct {
        std::uint8_t kind;
        const char* name;
    } cases[] = {
        {model::KIND_PRE_INSTALL, "Pre-Install"},
        {model::KIND_POST_INSTALL, "Post-Install"},
        {model::KIND_PRE_UNINSTALL, "Pre-UnInstall"},
        {model::KIND_POST_UNINSTALL, "Post-Uninstall"},
        {model::KIND_MAIN, ""},
    };
    for (const auto& c : cases) {
        const fs::path path = folder / (std::to_string(c.kind) + ".cmd");
        ASSERT_EQ(app::CreateScriptFile(FromFsPath(path), c.kind, u"Friday, 5 March 2027"),
                  ScriptFileResult::Created);
        EXPECT_EQ(testsupport::ReadFile(path), ExpectedFile(c.name, "Friday, 5 March 2027")) << c.name;
    }
}

TEST(ScriptFile, AnExistingFileIsNeverRewritten)
{
    const fs::path path = testsupport::MakeTempFolder("scripts") / "posti.cmd";
    ASSERT_EQ(app::CreateScriptFile(FromFsPath(path), model::KIND_POST_INSTALL, u"today"),
              ScriptFileResult::Created);
    testsupport::WriteFile(path, "edited by the user");
    EXPECT_EQ(app::CreateScriptFile(FromFsPath(path), model::KIND_POST_INSTALL, u"tomorrow"),
              ScriptFileResult::Existing);
    EXPECT_EQ(testsupport::ReadFile(path), "edited by the user");
}

TEST(ScriptFile, WhatCannotBeAScriptFileFailsAndLeavesNothing)
{
    const fs::path folder = testsupport::MakeTempFolder("scripts");
    fs::create_directory(folder / "a folder");
    testsupport::WriteFile(folder / "a file", "x");
    for (const fs::path& path : {fs::path(), folder / "missing" / "posti.cmd", folder / "a folder",
                                 folder / "a file" / "posti.cmd"})
        EXPECT_EQ(app::CreateScriptFile(FromFsPath(path), model::KIND_POST_INSTALL, u"today"),
                  ScriptFileResult::Failed)
            << path;
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST(ScriptFile, AnUnreadableFileIsReportedNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads everything";
    const fs::path path = testsupport::MakeTempFolder("scripts") / "prei.cmd";
    testsupport::WriteFile(path, "secret");
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::remove);
    EXPECT_EQ(app::CreateScriptFile(FromFsPath(path), model::KIND_PRE_INSTALL, u"today"), ScriptFileResult::Failed);
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(testsupport::ReadFile(path), "secret");
}
