/*
 * Checks which command lines IsAcceptedCommand allows for each type of file to execute, and how
 * CommandPreview and JoinDevicePath put their texts together. The rules are a table of type,
 * finished command line and expected answer, run as one parameterized test against the same device
 * path.
 */
#include "app/editing/ExecuteCommand.h"

#include "model/FileKinds.h"
#include "model/ProjectFile.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// ---- the command rules --------------------------------------------------------

struct CommandCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    int type;
    const char16_t* preview;
    bool accepted;
};

class ExecuteCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ExecuteCommandTest, AcceptsWhatTheCategoryCanRun)
{
    // The file's path is fixed to \Windows\app.exe; the rows vary only the type and the command
    // line around it.
    EXPECT_EQ(IsAcceptedCommand(GetParam().type, GetParam().preview, u"\\Windows\\app.exe"), GetParam().accepted);
}

// EXEC_PROGRAM wants the path first, quoted or not, in either case. EXEC_CAB wants it after the
// loader and as a whole word, so x\Windows\app.exe and app.exe2 both fail. EXEC_OTHER takes it
// after another word too, EXEC_EXM takes any text but an empty one, and EXEC_REGISTRY passes even
// when empty.
INSTANTIATE_TEST_SUITE_P(
    Categories, ExecuteCommandTest,
    ::testing::Values(CommandCase{"ProgramItself", model::EXEC_PROGRAM, u"\\Windows\\app.exe", true},
                      CommandCase{"ProgramQuotedWithOption", model::EXEC_PROGRAM, u"\"\\Windows\\app.exe\" /s", true},
                      CommandCase{"ProgramOtherCase", model::EXEC_PROGRAM, u"\\WINDOWS\\APP.EXE -x", true},
                      CommandCase{"ProgramAfterAnotherWord", model::EXEC_PROGRAM, u"run \\Windows\\app.exe", false},
                      CommandCase{"ProgramEmpty", model::EXEC_PROGRAM, u"", false},
                      CommandCase{"CabAlone", model::EXEC_CAB, u"\\Windows\\app.exe", false},
                      CommandCase{"CabWithLoader", model::EXEC_CAB, u"wceload.exe \\Windows\\app.exe", true},
                      CommandCase{"CabQuoted", model::EXEC_CAB, u"wceload.exe \"\\Windows\\app.exe\" /s", true},
                      CommandCase{"CabGlued", model::EXEC_CAB, u"wceload.exe x\\Windows\\app.exe", false},
                      CommandCase{"CabFollowedByMore", model::EXEC_CAB, u"wceload.exe \\Windows\\app.exe2", false},
                      CommandCase{"RegistryAlways", model::EXEC_REGISTRY, u"", true},
                      CommandCase{"UpgradeAlways", model::EXEC_UPGRADE, u"", true},
                      CommandCase{"ExmNotEmpty", model::EXEC_EXM, u"x", true},
                      CommandCase{"ExmEmpty", model::EXEC_EXM, u"", false},
                      CommandCase{"XmlEmpty", model::EXEC_XML, u"", false},
                      CommandCase{"LnkNotEmpty", model::EXEC_LNK, u"shellexecute x", true},
                      CommandCase{"OtherAnywhere", model::EXEC_OTHER, u"open \\Windows\\app.exe now", true},
                      CommandCase{"OtherWithout", model::EXEC_OTHER, u"open", false}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(ExecuteCommandTest, PreviewReplacesEveryFileTokenOfExactCase)
{
    // The token is matched by exact case: both %file% are replaced, %FILE% stays as text.
    EXPECT_EQ(CommandPreview(u"%file% %file% %FILE%", u"\\a\\b"), u"\\a\\b \\a\\b %FILE%");
    EXPECT_EQ(model::JoinDevicePath(u"\\temp", u"x.exe"), u"\\temp\\x.exe");
    // An empty folder still gives a leading backslash, so the result is a path from the root.
    EXPECT_EQ(model::JoinDevicePath(u"", u"x.exe"), u"\\x.exe");
}

} // namespace
