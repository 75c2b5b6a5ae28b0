// The batch build as a command: what reaches standard output and standard
// error, the report, the exit status; and the real program's command line.

#include "app/BatchBuild.h"
#include "app/BatchBuildCommand.h"
#include "app/BatchBuildProgress.h"
#include "app/BuildRunner.h"
#include "app/CommandLine.h"
#include "model/Project.h"
#include "packager/Packager.h"

#include "platform/Path.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path CopyExample()
{
    const fs::path folder = testsupport::MakeTempFolder("command") / "My \"Best\" Projects";
    fs::create_directories(folder);
    fs::copy(CRATELOOM_EXAMPLES "/demo", folder, fs::copy_options::recursive);
    return folder;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the batch command with its streams in files.
Ran RunCommand(const std::vector<std::u16string>& arguments, bool terminal = false, const char* outPath = nullptr)
{
    const fs::path folder = testsupport::MakeTempFolder("streams");
    const fs::path out = outPath != nullptr ? fs::path(outPath) : folder / "out.txt";
    std::FILE* outStream = std::fopen(out.c_str(), "w");
    std::FILE* errStream = std::fopen((folder / "err.txt").c_str(), "w");
    app::BatchStreams streams{outStream, errStream, terminal, terminal};
    const app::StartupPlan plan = app::PlanStartup(arguments);
    EXPECT_EQ(plan.action, app::StartupPlan::Action::Batch);
    Ran run;
    run.status = app::RunBatchCommand(plan, streams);
    std::fclose(outStream);
    std::fclose(errStream);
    if (outPath == nullptr)
        run.out = testsupport::ReadFile(out);
    run.err = testsupport::ReadFile(folder / "err.txt");
    return run;
}

std::u16string U16(const fs::path& path)
{
    return platform::FromFsPath(path);
}

} // namespace

TEST(BatchCommand, AFailedBuildNamesItsCauseOnStandardError)
{
    const fs::path folder = CopyExample();
    fs::remove(folder / "files" / "readme.txt");
    const Ran run = RunCommand({u"-b", U16(folder / "Demo.vtp")});
    EXPECT_EQ(run.status, app::BATCH_BUILD_FAILED);
    EXPECT_EQ(run.err, "crateloom: files/readme.txt: No such file or directory\n");
    // The output pane's text is unchanged.
    EXPECT_TRUE(Has(run.out, "\nFile error (file not found or corrupted): files\\readme.txt\n")) << run.out;

    const Ran missing = RunCommand({u"-b", U16(folder / "Missing.vtp")});
    EXPECT_EQ(missing.status, app::BATCH_OPEN_FAILED);
    EXPECT_EQ(missing.err, "crateloom: " + (folder / "Missing.vtp").string() + ": No such file or directory\n");
}

// What the package reader or the device would refuse, or what the project
// file cannot hold, is refused before anything is written, the project file
// left as it was, and standard error says why; a gap in the entry numbers is
// told and builds every entry.
TEST(BatchCommand, AProjectThatCannotBeBuiltRightIsRefusedWithItsReason)
{
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        int status;
        std::string told; // a part of what the run says
    };
    const std::string d240(240, 'D');
    const std::vector<Case> cases = {
        {"device path over its field", "File1Path=\\Program Files\\Demo\\readme.txt",
         "File1Path=\\Program Files\\" + d240 + "\\a.exe", app::BATCH_OPEN_FAILED,
         "is not opened: the device path of entry 1 (files\\readme.txt) has 261 characters, more than the limit "
         "of 259 characters"},
        {"too many lines", "[Files]", std::string(1'000'001, '\n') + "[Files]", app::BATCH_OPEN_FAILED,
         "the file has more than 1,000,000 lines"},
        {"empty version", "VersionStr=1.0", "VersionStr=", app::BATCH_BUILD_FAILED, "its Version String is empty"},
        {"blank version", "VersionStr=1.0", "VersionStr=  ", app::BATCH_BUILD_FAILED, "its Version String is empty"},
        {"blank in the OS versions", "Osver=5.0-6.0", "Osver=4 2-6.0", app::BATCH_BUILD_FAILED,
         "its OS Versions \"4 2-6.0\" are not two version numbers"},
        {"tab in a command", "File2Params=%file% /install", "File2Params=%file%\t/install", app::BATCH_BUILD_FAILED,
         "holds the control character U+0009"},
        {"bell in a device path", "File4Path=\\Program Files\\Demo\\config.xml",
         "File4Path=\\Program Files\\Demo\\con\afig.xml", app::BATCH_BUILD_FAILED,
         "Entry 4 (files\\config.xml) has the control character U+0007 in its device path"},
        {"one device path twice", "File4Path=\\Program Files\\Demo\\config.xml",
         "File4Path=\\Program Files\\Demo\\README.TXT", app::BATCH_BUILD_FAILED,
         "Entries 1 (files\\readme.txt) and 4 (files\\config.xml) have the same device path"},
        {"a gap in the numbers", "\nFile3", "\nFile33", app::BATCH_SUCCESS,
         "has no entry numbered 3, 6-32. The entries after the gap"},
    };
    for (const Case& c : cases) {
        const fs::path folder = CopyExample();
        const fs::path project = folder / "Demo.vtp";
        std::string text = testsupport::ReadFile(project);
        ASSERT_NE(text.find(c.from), std::string::npos) << c.what;
        for (std::size_t at = text.find(c.from); at != std::string::npos; at = text.find(c.from, at + c.to.size()))
            text.replace(at, c.from.size(), c.to);
        testsupport::WriteFile(project, text);

        const Ran run = RunCommand({u"-b", U16(project)});
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
        // Refusals of the packer are told on standard output; the others on standard error.
        EXPECT_TRUE(Has(run.err + run.out, c.told)) << c.what << "\n" << run.err << run.out;
        if (c.status == app::BATCH_SUCCESS) {
            EXPECT_TRUE(Has(run.out, "settings.reg")) << c.what << "\n" << run.out;
            continue;
        }
        EXPECT_EQ(testsupport::ReadFile(project), text) << c.what;
        EXPECT_FALSE(fs::exists(folder / "built" / "Demo.pcg")) << c.what;
        EXPECT_FALSE(fs::exists(folder / "checked" / "Demo.pcg")) << c.what;
    }
}

TEST(BatchCommand, TheReportTellsTheOutcomeOfEveryRun)
{
    const fs::path folder = CopyExample();
    const fs::path report = testsupport::MakeTempFolder("report") / "r.json";
    const Ran built = RunCommand({u"-b", u"--report", U16(report), U16(folder / "Demo.vtp")});
    ASSERT_EQ(built.status, app::BATCH_SUCCESS) << built.err;
    EXPECT_EQ(built.err, "");
    std::string json = testsupport::ReadFile(report);
    const std::string package = (folder / "built" / "Demo.pcg").string();
    for (const std::string& field :
         {std::string("\"result\": 0,"), "\"package\": \"" + package.substr(0, package.find('"')) + "\\\"Best\\\"",
          "\"packageBytes\": " + std::to_string(fs::file_size(folder / "built" / "Demo.pcg")) + ",",
          std::string("\"sourceBytes\": 31421,"), std::string("\"entries\": 5,"), std::string("\"chunks\": 6,"),
          std::string("\"encoder\": \"default\","), std::string("\"build\": 0,"), std::string("\"wrap\": 1,"),
          std::string("\"cause\": null,"), std::string("\"seconds\": "), std::string("\"exitCode\": 0\n}")})
        EXPECT_TRUE(Has(json, field)) << field << "\n" << json;

    fs::remove(folder / "files" / "readme.txt");
    const Ran failed = RunCommand({u"-b", U16(folder / "Demo.vtp"), u"--report", U16(report)});
    EXPECT_EQ(failed.status, app::BATCH_BUILD_FAILED);
    json = testsupport::ReadFile(report);
    for (const char* field : {"\"result\": -17,", "\"message\": \"Error compiling project!\",",
                              "\"cause\": \"files/readme.txt: No such file or directory\",", "\"package\": null,",
                              "\"packageBytes\": null,", "\"chunks\": null,", "\"wrap\": 1,", "\"exitCode\": 1\n}"})
        EXPECT_TRUE(Has(json, field)) << field << "\n" << json;
    // Nothing else is left beside the report.
    EXPECT_EQ(std::distance(fs::directory_iterator(report.parent_path()), fs::directory_iterator()), 1);
}

TEST(BatchCommand, AReportOrOutputThatCannotBeWrittenFailsABuildThatWorked)
{
    struct Case {
        const char* what;
        std::vector<std::u16string> options;
        const char* outPath;
        const char* error;
    };
    const fs::path nowhere = testsupport::MakeTempFolder("nowhere") / "missing" / "r.json";
    const Case cases[] = {
        {"report in a missing folder", {u"--report", U16(nowhere)}, nullptr, "crateloom: cannot write the report: "},
        {"standard output on a full disk", {}, "/dev/full", "crateloom: write error: No space left on device\n"},
    };
    for (const Case& c : cases) {
        const fs::path folder = CopyExample();
        std::vector<std::u16string> arguments = {u"-b"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(U16(folder / "Demo.vtp"));
        const Ran run = RunCommand(arguments, false, c.outPath);
        EXPECT_EQ(run.status, app::BATCH_BUILD_FAILED) << c.what;
        EXPECT_TRUE(Has(run.err, c.error)) << c.what << ": " << run.err;
        EXPECT_TRUE(fs::exists(folder / "built" / "Demo.pcg")) << c.what; // the build itself ran
    }
}

TEST(BatchCommand, QuietLeavesOnlyErrors)
{
    const fs::path folder = CopyExample();
    const Ran built = RunCommand({u"-q", u"-b", U16(folder / "Demo.vtp")}, true);
    EXPECT_EQ(built.status, app::BATCH_SUCCESS);
    EXPECT_EQ(built.out, "");
    EXPECT_EQ(built.err, ""); // no progress line either

    fs::remove(folder / "files" / "readme.txt");
    const Ran failed = RunCommand({u"-b", U16(folder / "Demo.vtp"), u"-q"});
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "crateloom: files/readme.txt: No such file or directory\n");
}

TEST(BatchCommand, ATerminalShowsOneProgressLineAndLosesNoOutput)
{
    const fs::path plainFolder = CopyExample();
    const Ran plain = RunCommand({u"-b", U16(plainFolder / "Demo.vtp")});
    const fs::path folder = CopyExample();
    testsupport::WriteFile(folder / "files" / "DemoApp.exe", testsupport::RandomBytes(3'000'000, 5));
    testsupport::WriteFile(plainFolder / "files" / "DemoApp.exe", testsupport::RandomBytes(3'000'000, 5));
    const Ran again = RunCommand({u"-b", U16(plainFolder / "Demo.vtp")});
    const Ran shown = RunCommand({u"-b", U16(folder / "Demo.vtp")}, true);
    ASSERT_EQ(shown.status, app::BATCH_SUCCESS) << shown.err;
    EXPECT_EQ(plain.err, ""); // never in a pipe or a file
    // The same text, whole lines held back while the line is drawn.
    EXPECT_EQ(shown.out, again.out);
    EXPECT_TRUE(Has(shown.err, "%  ")) << shown.err;
    EXPECT_EQ(shown.err.find('\n'), std::string::npos) << shown.err; // one line, redrawn in place
    EXPECT_TRUE(shown.err.ends_with("\r\033[K")) << shown.err;       // and erased at the end
}

TEST(BatchCommand, TheProgressLineFollowsEntriesAndChunks)
{
    // Two sources of two chunks and one; the line is drawn each time a line
    // of output is complete.
    const fs::path folder = testsupport::MakeTempFolder("progress");
    testsupport::WriteFile(folder / "a.bin", std::string(128'000, 'a'));
    testsupport::WriteFile(folder / "b.bin", std::string(64'000, 'b'));
    model::CProject project;
    for (const char* name : {"a.bin", "b.bin"}) {
        model::FILELIST entry;
        entry.Src = platform::FromFsPath(folder / name);
        project.Files.push_back(entry);
    }
    const fs::path terminalFile = folder / "terminal";
    std::FILE* terminal = std::fopen(terminalFile.c_str(), "w");
    struct Collect final : app::IOutputSink {
        std::u16string text;
        void Append(std::u16string_view more) override { text += more; }
        void Clear() override {}
    } output;
    app::CTerminalProgress progress(&output, terminal, true);
    progress.Expect(project);
    const auto entry = [&](const char* name) {
        return app::CBuildRunner::ProgressText(packager::PROGRESS_ENTRY, platform::FromFsPath(folder / name));
    };
    progress.Append(entry("a.bin"));
    progress.Append(u".");
    progress.Append(u".");
    EXPECT_EQ(output.text, u"\r\n"); // "Adding file a.bin.." is not complete yet
    progress.Append(entry("b.bin"));
    progress.Append(u".");
    progress.Append(u"\r\nDone");
    progress.Finish();
    std::fclose(terminal);
    EXPECT_EQ(output.text, entry("a.bin") + u".." + entry("b.bin") + u".\r\nDone");
    const std::string drawn = testsupport::ReadFile(terminalFile);
    EXPECT_TRUE(Has(drawn, "\r 66%  ")) << drawn; // a.bin done when b.bin begins
    EXPECT_TRUE(Has(drawn, "\r100%  ")) << drawn;
    EXPECT_TRUE(drawn.ends_with("\r\033[K")) << drawn;
}

TEST(BatchCommand, ProgressLine)
{
    struct Case {
        std::uint64_t done;
        std::uint64_t total;
        std::chrono::duration<double> elapsed;
        const char* line;
    };
    const Case cases[] = {
        {0, 100'000'000, 0s, "  0%  0.0 MB/s"},
        {25'000'000, 100'000'000, 2s, " 25%  12.5 MB/s  0:06 left"},
        {50'000'000, 100'000'000, 100s, " 50%  0.5 MB/s  1:40 left"},
        {1'000'000, 10'000'000'000, 1s, "  0%  1.0 MB/s  2:46:39 left"},
        {100, 100, 1s, "100%  0.0 MB/s"},
        {100, 1000, 500ms, " 10%  0.0 MB/s"}, // too early to tell the time left
        {0, 0, 0s, "100%  0.0 MB/s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::CTerminalProgress::Line(c.done, c.total, c.elapsed), c.line) << c.line;
}

// ---- the real program ------------------------------------------------------------

namespace {

Ran RunProgram(const std::string& arguments, const std::string& stdoutTo = {})
{
    const fs::path folder = testsupport::MakeTempFolder("program");
    const std::string out = stdoutTo.empty() ? (folder / "out").string() : stdoutTo;
    // No display: none of these may need one.
    const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" CRATELOOM_BINARY "' " +
                             arguments + " >'" + out + "' 2>'" + (folder / "err").string() + "' </dev/null";
    const int raw = std::system(line.c_str());
    Ran run;
    if (WIFEXITED(raw))
        run.status = WEXITSTATUS(raw);
    if (stdoutTo.empty())
        run.out = testsupport::ReadFile(out);
    run.err = testsupport::ReadFile(folder / "err");
    return run;
}

} // namespace

TEST(BatchCommand, TheProgramAnswersItsCommandLineWithoutADisplay)
{
    struct Case {
        const char* arguments;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"--help", 0, "Usage: crateloom", ""},
        {"-h", 0, "Exit status of -b:", ""},
        {"--version", 0, "crateloom ", ""},
        {"-b", 2, "", "crateloom: -b needs a project file (see 'crateloom --help')\n"},
        {"--bogus", 2, "", "crateloom: unknown option '--bogus' (see 'crateloom --help')\n"},
        {"-b a.vtp b.vtp", 2, "", "crateloom: unexpected argument 'b.vtp' (see 'crateloom --help')\n"},
        {"-b --report", 2, "", "crateloom: --report needs a file name (see 'crateloom --help')\n"},
    };
    for (const Case& c : cases) {
        const Ran run = RunProgram(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.out.rfind(c.out, 0) == 0 || Has(run.out, c.out), true) << c.arguments << ": " << run.out;
        if (c.status == 0)
            EXPECT_EQ(run.err, c.err) << c.arguments;
        else
            EXPECT_EQ(run.err, c.err) << c.arguments;
    }
    EXPECT_EQ(RunProgram("--help", "/dev/full").status, 1);
}

TEST(BatchCommand, TheProgramBuildsAProjectWhosePathHasQuotesAndSpaces)
{
    const fs::path folder = CopyExample(); // ".../My "Best" Projects/"
    const std::string project = (folder / "Demo.vtp").string();
    const Ran run = RunProgram("-b '" + project + "'");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(folder / "built" / "Demo.pcg"));
    EXPECT_EQ(RunProgram("-b '" + project + "'", "/dev/full").status, 1);
}
