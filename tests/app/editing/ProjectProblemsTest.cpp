/*
 * Checks what is reported as keeping a project from being built, starting from one without
 * problems and spoiling it in known ways. ProjectProblems lists broken rules and unusable source
 * files, ProjectRuleProblems the rules alone, and CRuleCheck goes through the rules in steps of a
 * given size. A problem carries the index of its entry, counted from 0, or kProject, while its
 * text counts entries from 1. The table's cases demand exactly one problem, so each must break one
 * thing and leave the rest valid.
 */
#include "app/editing/ProjectProblems.h"

#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace app;

namespace {

namespace fs = std::filesystem;

model::FILELIST Entry(std::u16string_view source, std::u16string_view destDir, std::u16string_view fileName)
{
    model::FILELIST entry;
    entry.Src = source;
    entry.DestDir = destDir;
    entry.FileName = fileName;
    return entry;
}

// A project a build takes as it stands: its fields filled, two entries with
// readable sources in the project folder.
class ProjectProblemsTest : public ::testing::Test {
public:
    void SetUp() override
    {
        m_folder = testsupport::MakeTempFolder("problems");
        testsupport::WriteFile(m_folder / "a.txt", "a");
        testsupport::WriteFile(m_folder / "b.txt", "b");
        m_project.File = u"demo.pcg";
        m_project.Processor = u"ARM";
        m_project.Platform = u"Pocket";
        m_project.Osver = u"4.20 - 5.10";
        m_project.VersionStr = u"1.0";
        // The sources are relative, so they are found through the folder that Problems passes
        // along with the project.
        m_project.Files.push_back(Entry(u"a.txt", u"\\Apps\\", u"a.txt"));
        m_project.Files.push_back(Entry(u"b.txt", u"\\Apps\\", u"b.txt"));
    }

    std::vector<ProjectProblem> Problems() const { return ProjectProblems(m_project, Folder()); }
    std::u16string Folder() const { return m_folder.u16string() + u"/"; }
    // The entry at index 1, which most cases spoil. The first stays valid there and can serve as
    // the other half of a duplicate.
    model::FILELIST& Second() { return *std::next(m_project.Files.begin()); }

    fs::path m_folder;
    model::CProject m_project;
};

TEST_F(ProjectProblemsTest, ABuildableProjectHasNone)
{
    EXPECT_TRUE(Problems().empty());
}

struct ProblemCase {
    const char* name;
    // Runs in the test body, after SetUp, and may change the project or the files on disk. The
    // fixture is passed so that a case can reach Second.
    std::function<void(ProjectProblemsTest&, model::CProject&, const fs::path&)> spoil;
    int entry;              // where the problem is listed
    std::u16string_view in; // a part of its text
};

// Takes the parameter interface alone, since TestWithParam would bring in a second ::testing::Test
// base beside the fixture's.
class ProblemKindTest : public ProjectProblemsTest, public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(ProblemKindTest, IsListedOnceAtItsEntry)
{
    GetParam().spoil(*this, m_project, m_folder);
    const std::vector<ProjectProblem> problems = Problems();
    // Ends the test when the count is off, as the lines below read the first problem.
    ASSERT_EQ(problems.size(), 1u) << GetParam().name;
    EXPECT_EQ(problems[0].entry, GetParam().entry);
    EXPECT_NE(problems[0].text.find(GetParam().in), std::u16string::npos)
        << std::string(problems[0].text.begin(), problems[0].text.end());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProblemKindTest,
    ::testing::Values(ProblemCase{"MissingSource", [](auto&, auto&, const fs::path& f) { fs::remove(f / "b.txt"); }, 1,
                                  u"is not there"},
                      ProblemCase{"SourceIsAFolder",
                                  [](auto&, auto&, const fs::path& f) {
                                      // A folder of the same name takes the file's place, so the
                                      // source exists but is not a file.
                                      fs::remove(f / "b.txt");
                                      fs::create_directory(f / "b.txt");
                                  },
                                  1, u"b.txt is a folder"},
                      ProblemCase{"QuoteInDevicePath", [](auto& t, auto&, auto&) { t.Second().FileName = u"b\".txt"; },
                                  1, u"b\".txt"},
                      ProblemCase{"ControlCharacterInDevicePath",
                                  [](auto& t, auto&, auto&) { t.Second().DestDir = u"\\A\tB\\"; }, 1, u"Entry 2"},
                      ProblemCase{"NoDeviceFileName", [](auto& t, auto&, auto&) { t.Second().FileName = u""; }, 1,
                                  u"no device file name"},
                      ProblemCase{"SameDevicePathInOtherCase",
                                  [](auto& t, auto&, auto&) { t.Second().FileName = u"A.TXT"; }, 1,
                                  u"Entries 1 (a.txt) and 2 (b.txt)"},
                      ProblemCase{"DevicePathTooLong",
                                  [](auto& t, auto&, auto&) {
                                      // The folder has 252 characters with its backslashes and the
                                      // name 120, so the device path comes to 372.
                                      t.Second().DestDir = u"\\" + std::u16string(250, u'd') + u"\\";
                                      t.Second().FileName = std::u16string(120, u'n');
                                  },
                                  1, u"more than the limit"},
                      ProblemCase{"EmptyVersionString", [](auto&, auto& p, auto&) { p.VersionStr = u" "; },
                                  ProjectProblem::kProject, u"Version String"},
                      ProblemCase{"RefusedVersionRange", [](auto&, auto& p, auto&) { p.Osver = u"4.20 - five"; },
                                  ProjectProblem::kProject, u"4.20 - five"},
                      ProblemCase{"InstallScriptOverItsLimit",
                                  [](auto&, auto& p, auto&) {
                                      // 300 device paths of 212 characters come to 63600 before
                                      // any other script text. They must all differ, or duplicates
                                      // would be listed too: the digits of i go in lowest first,
                                      // so 123 gives run321.exe. The shared source a.txt exists
                                      // and adds no problem.
                                      for (int i = 0; i < 300; ++i) {
                                          model::FILELIST entry =
                                              Entry(u"a.txt", u"\\" + std::u16string(200, u'd') + u"\\",
                                                    u"run" + std::u16string(1, char16_t(u'0' + i % 10)) +
                                                        std::u16string(1, char16_t(u'0' + i / 10 % 10)) +
                                                        std::u16string(1, char16_t(u'0' + i / 100)) + u".exe");
                                          entry.Flags = model::FL_AUTO_EXECUTE;
                                          p.Files.push_back(entry);
                                      }
                                  },
                                  ProjectProblem::kProject, u"64000 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectProblemsTest, AnUnreadableSourceIsListedUnlessTheUserMayReadIt)
{
    // Replaces all permissions with the owner's right to write, so the file is there but closed to
    // ordinary users. A user who can read it anyway must get no problem, which is why the expected
    // result hangs on access.
    fs::permissions(m_folder / "b.txt", fs::perms::owner_write);
    const bool readable = ::access((m_folder / "b.txt").c_str(), R_OK) == 0; // true for root
    const std::vector<ProjectProblem> problems = Problems();
    if (readable) {
        EXPECT_TRUE(problems.empty());
        return;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].entry, 1);
    EXPECT_NE(problems[0].text.find(u"cannot be read"), std::u16string::npos);
}

TEST_F(ProjectProblemsTest, EveryProblemIsListedProjectFirstThenByEntry)
{
    m_project.VersionStr = u"";
    // The first entry gets two faults, a quote in its device name and, by the next line, a missing
    // source. They are listed separately, the name's first.
    m_project.Files.begin()->FileName = u"q\"";
    fs::remove(m_folder / "a.txt");
    Second().FileName = u"";
    const std::vector<ProjectProblem> problems = Problems();
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].entry, ProjectProblem::kProject);
    EXPECT_EQ(problems[1].entry, 0);
    EXPECT_NE(problems[1].text.find(u"q\""), std::u16string::npos);
    EXPECT_EQ(problems[2].entry, 0);
    EXPECT_NE(problems[2].text.find(u"is not there"), std::u16string::npos);
    EXPECT_EQ(problems[3].entry, 1);
    // The rules alone leave the file system out.
    EXPECT_EQ(ProjectRuleProblems(m_project).size(), 3u);
}

// A check in steps finds what one pass finds, whatever the steps' size:
// a device path met again across a step's end included, and the script's
// size, which only the last step can tell.
TEST_F(ProjectProblemsTest, ACheckInStepsListsWhatOnePassLists)
{
    m_project.VersionStr = u"";
    // Entries 0 and 1 come from SetUp, so run0.exe is at index 2 and run299.exe at 301. Together
    // their paths also take the install script over its limit.
    for (int i = 0; i < 300; ++i) {
        const std::u16string number = platform::ToU16(i);
        model::FILELIST entry = Entry(u"a.txt", u"\\" + std::u16string(200, u'd') + u"\\", u"run" + number + u".exe");
        entry.Flags = model::FL_AUTO_EXECUTE;
        m_project.Files.push_back(entry);
    }
    // The same device paths as entries 1, 40 and 299, in another case.
    m_project.Files.push_back(Entry(u"b.txt", u"\\apps\\", u"A.TXT"));
    // Repeats run37.exe from index 39 at index 303, so smaller steps have to remember paths from
    // earlier ones to notice it.
    m_project.Files.push_back(Entry(u"b.txt", u"\\" + std::u16string(200, u'D') + u"\\", u"RUN37.EXE"));
    m_project.Files.push_back(Entry(u"b.txt", u"\\" + std::u16string(200, u'd') + u"\\", u"run297.exe"));
    const std::vector<ProjectProblem> whole = ProjectRuleProblems(m_project);
    // Two for the project, its empty version and the script's size, and one for each of the three
    // repeated paths.
    ASSERT_EQ(whole.size(), 5u);
    EXPECT_EQ(whole[0].entry, ProjectProblem::kProject);
    EXPECT_EQ(whole[1].entry, ProjectProblem::kProject);
    EXPECT_EQ(whole[2].entry, 302);
    EXPECT_EQ(whole[4].entry, 304);

    std::vector<std::u16string> sources;
    for (const model::FILELIST& entry : m_project.Files)
        sources.emplace_back(entry.Src.view());
    // A step of 302 entries ends just before the first repeated path, and steps of 303 and 304 end
    // between the repeats. 1 and 7 spread the entries over many steps, and the full count of 305
    // takes them in one.
    for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{302}, std::size_t{303}, std::size_t{304},
                                   m_project.Files.size()}) {
        CRuleCheck check(m_project, CRuleCheck::Sources::Gather);
        // Starts at 1 because the call that returns true ends the loop without being counted.
        std::size_t steps = 1;
        while (!check.Step(step))
            ++steps;
        // A Step that ignored its size and did everything at once would pass the comparisons
        // below, so smaller sizes must need more than one call.
        EXPECT_TRUE(step >= m_project.Files.size() || steps > 1) << step;
        EXPECT_EQ(check.TakeProblems(), whole) << step;
        // One source for each entry in list order, repeats included.
        EXPECT_EQ(check.TakeSources(), sources) << step;
    }
}

} // namespace
