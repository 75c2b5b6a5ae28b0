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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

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

namespace {

void ReplaceInProject(const fs::path& project, const std::string& from, const std::string& to)
{
    std::string text = testsupport::ReadFile(project);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    testsupport::WriteFile(project, text.replace(at, from.size(), to));
}

// Entries 6 and on: enough programs started after the install that the main
// script outgrows its chunk.
std::string ManyStartedPrograms()
{
    std::string lines;
    for (int i = 6; i < 4506; ++i) {
        const std::string key = "File" + std::to_string(i);
        lines += key + "Src=files\\DemoApp.exe\r\n" + key + "Path=\\Program Files\\t" + std::to_string(i) + ".exe\r\n" +
                 key + "Flags=25\r\n" + key + "Type=5\r\n" + key + "Params=\r\n" + key + "Uninst=\r\n";
    }
    return lines;
}

} // namespace

TEST(BatchCommand, ARefusalBeforePackingNamesTheEntryAndTheReasonEvenQuietly)
{
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        std::vector<std::string> named; // in the stderr line and the report's cause alike
    };
    const Case cases[] = {
        {"quote in a device path",
         "File1Path=\\Program Files\\Demo\\readme.txt",
         "File1Path=\\Program Files\\De\"mo\\readme.txt",
         {"Entry 1 (files", "has a double quote in its device path"}},
        {"control character in a command",
         "File2Params=%file% /install",
         "File2Params=%file% \x1B/install",
         {"The command that entry files", "DemoApp.exe", "main.cmd", "U+001B"}},
        {"device path without a file name",
         "File1Path=\\Program Files\\Demo\\readme.txt",
         "File1Path=\\Program Files\\Demo\\",
         {"Entry 1 (files", "has no device file name"}},
        {"main script over its limit",
         "File5Uninst=\r\n",
         "File5Uninst=\r\n" + ManyStartedPrograms(),
         {"The generated script main.cmd would hold ", "more than the limit of 64000 bytes"}},
    };
    for (const Case& c : cases) {
        const fs::path folder = CopyExample();
        ReplaceInProject(folder / "Demo.vtp", c.from, c.to);
        const fs::path report = testsupport::MakeTempFolder("refused") / "r.json";
        const Ran run = RunCommand({u"-q", u"-b", u"--report", U16(report), U16(folder / "Demo.vtp")});
        EXPECT_EQ(run.status, app::BATCH_BUILD_FAILED) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_TRUE(run.err.starts_with("crateloom: ") && run.err.ends_with("\n")) << c.what << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        const std::string json = testsupport::ReadFile(report);
        EXPECT_TRUE(Has(json, "\"message\": \"Error compiling project!\",")) << c.what << "\n" << json;
        const std::size_t cause = json.find("\"cause\": \"");
        ASSERT_NE(cause, std::string::npos) << c.what << "\n" << json;
        const std::string causeLine = json.substr(cause, json.find('\n', cause) - cause);
        for (const std::string& part : c.named) {
            EXPECT_TRUE(Has(run.err, part)) << c.what << ": " << part << "\n" << run.err;
            EXPECT_TRUE(Has(causeLine, part)) << c.what << ": " << part << "\n" << causeLine;
        }
        EXPECT_FALSE(fs::exists(folder / "built" / "Demo.pcg")) << c.what;

        // Said without -q too, and without a file error for a source that is fine.
        const Ran told = RunCommand({u"-b", U16(folder / "Demo.vtp")});
        EXPECT_FALSE(Has(told.out, "File error")) << c.what << ": " << told.out;
        EXPECT_TRUE(Has(told.out, "\nError compiling project!\n" + c.named.front())) << c.what << ": " << told.out;
    }
}

TEST(BatchCommand, ASourceThatIsNoRegularFileIsNamedForWhatItIs)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& source)> make;
        std::string reason;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& source) { fs::create_directory(source); }, "a folder, not a file"},
        {"named pipe", [](const fs::path& source) { testsupport::MakeFifo(source); },
         "a named pipe (FIFO), not a regular file"},
        {"device", [](const fs::path& source) { fs::create_symlink("/dev/zero", source); },
         "a device, not a regular file"},
        {"loop of symbolic links", [](const fs::path& source) { fs::create_symlink(source.filename(), source); },
         "a loop of symbolic links"},
    };
    for (const Case& c : cases) {
        const fs::path folder = CopyExample();
        fs::remove(folder / "files" / "readme.txt");
        c.make(folder / "files" / "readme.txt");
        const Ran run = RunCommand({u"-b", U16(folder / "Demo.vtp")});
        EXPECT_EQ(run.status, app::BATCH_BUILD_FAILED) << c.what;
        EXPECT_EQ(run.err, "crateloom: files/readme.txt: " + c.reason + "\n") << c.what;
        EXPECT_TRUE(Has(run.out, "\nError compiling project!\nfiles/readme.txt: " + c.reason + "\n"))
            << c.what << ": " << run.out;
    }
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
