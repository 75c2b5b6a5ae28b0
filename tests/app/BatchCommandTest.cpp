// The batch build as a command: what reaches standard output and standard
// error, the report, the exit status; and the real program's command line.

#include "app/BatchBuild.h"
#include "app/BatchBuildCommand.h"
#include "app/BatchBuildProgress.h"
#include "app/BuildPaths.h"
#include "app/BuildRunner.h"
#include "app/CommandLine.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "packager/build/Packager.h"

#include "platform/ExclusiveFileLock.h"
#include "platform/IniFile.h"
#include "platform/Path.h"
#include "settings/Environment.h"
#include "settings/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Copies the demo into a folder whose name has spaces and double quotes, so the tests that use it
// also check that paths pass unharmed through arguments, messages and the JSON report.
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

// Holds what one run left: its exit status and the text of both streams. The -1 stays when no exit
// status could be had, and no test expects it.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the batch command with its streams in files.
Ran RunCommand(const std::vector<std::u16string>& arguments, bool terminal = false, const char* outPath = nullptr)
{
    const fs::path folder = testsupport::MakeTempFolder("streams");
    // A test can send standard output to a device such as /dev/full; otherwise it goes into a file
    // of this run's own folder.
    const fs::path out = outPath != nullptr ? fs::path(outPath) : folder / "out.txt";
    std::FILE* outStream = std::fopen(out.c_str(), "w");
    std::FILE* errStream = std::fopen((folder / "err.txt").c_str(), "w");
    // One flag says for both streams whether they count as a terminal. They are files in fact, so
    // the progress line can be captured and read.
    app::BatchStreams streams{outStream, errStream, terminal, terminal};
    const app::StartupPlan plan = app::PlanStartup(arguments);
    // Arguments meant to be refused while they are parsed do not belong here: this helper expects
    // a plan for a batch run and marks the test as failed on another one.
    EXPECT_EQ(plan.action, app::StartupPlan::Action::Batch);
    Ran run;
    run.status = app::RunBatchCommand(plan, streams);
    std::fclose(outStream);
    std::fclose(errStream);
    // A device is not read back: it holds no record of what was written, and /dev/full would
    // deliver zero bytes without end. `out` stays empty then.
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
    // Standard error names the file by its system path with a forward slash, while the output text
    // below spells it with a backslash, as the project does.
    EXPECT_EQ(run.err, "crateloom: files/readme.txt: No such file or directory\n");
    // The output pane's text is unchanged.
    EXPECT_TRUE(Has(run.out, "\nFile error (file not found or corrupted): files\\readme.txt\n")) << run.out;

    // A project that is not there has a status of its own, and since it was given as an absolute
    // path the message names it that way.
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
    // Makes the path just too long: "\Program Files\" has 15 characters, the folder 240 and
    // "\a.exe" 6, together 261 against a limit of 259.
    const std::string d240(240, 'D');
    // Each case is one replacement, the status it must lead to and a part of the message. Where
    // the fault is found decides the status: what cannot be held as a project fails on opening,
    // what a package must not contain fails in the build. README.TXT against readme.txt shows that
    // device paths are compared without regard to case. The last case is no refusal but a notice.
    const std::vector<Case> cases = {
        {"device path over its field", "File1Path=\\Program Files\\Demo\\readme.txt",
         "File1Path=\\Program Files\\" + d240 + "\\a.exe", app::BATCH_OPEN_FAILED,
         "is not opened: the device path of entry 1 (files\\readme.txt) has 261 characters, more than the limit "
         "of 259 characters"},
        {"too many lines", "[Files]", std::string(model::kProjectFileBounds.lines + 1, '\n') + "[Files]",
         app::BATCH_OPEN_FAILED, "the file has more than 16,777,216 lines"},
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
        // Replaces every match, as a changed entry number occurs in several lines. The search goes
        // on behind the inserted text because the new text may contain the old one: "\nFile33"
        // begins with "\nFile3" and would be found again without end.
        for (std::size_t at = text.find(c.from); at != std::string::npos; at = text.find(c.from, at + c.to.size()))
            text.replace(at, c.from.size(), c.to);
        testsupport::WriteFile(project, text);

        const Ran run = RunCommand({u"-b", U16(project)});
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
        // Refusals of the packer are told on standard output; the others on standard error.
        EXPECT_TRUE(Has(run.err + run.out, c.told)) << c.what << "\n" << run.err << run.out;
        // Entry 3 has become entry 33, so the numbers 3 and 6 to 32 are missing. Its source
        // settings.reg must still be packed, which shows that reading does not stop at the first
        // gap. The checks for an untouched project do not apply to this build, which saves its
        // counters.
        if (c.status == app::BATCH_SUCCESS) {
            EXPECT_TRUE(Has(run.out, "settings.reg")) << c.what << "\n" << run.out;
            continue;
        }
        // Compared with the edited text as it was written, so even a rewrite that changed nothing
        // but line ends or order would be noticed.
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
    // The path holds the double quotes of the folder name, which JSON has to escape. The expected
    // field is therefore the path up to the first quote, followed by \"Best\" with its
    // backslashes.
    const std::string package = (folder / "built" / "Demo.pcg").string();
    for (const std::string& field :
         {std::string("\"result\": 0,"), "\"package\": \"" + package.substr(0, package.find('"')) + "\\\"Best\\\"",
          "\"packageBytes\": " + std::to_string(fs::file_size(folder / "built" / "Demo.pcg")) + ",",
          std::string("\"sourceBytes\": 31421,"), std::string("\"entries\": 5,"), std::string("\"chunks\": 6,"),
          std::string("\"encoder\": \"default\","), std::string("\"build\": 0,"), std::string("\"wrap\": 1,"),
          std::string("\"cause\": null,"), std::string("\"seconds\": "), std::string("\"exitCode\": 0\n}")})
        EXPECT_TRUE(Has(json, field)) << field << "\n" << json;

    fs::remove(folder / "files" / "readme.txt");
    // The same report file is used again, so the new report has to replace the old one completely.
    // The option stands after the project this time, which must be accepted as well.
    const Ran failed = RunCommand({u"-b", U16(folder / "Demo.vtp"), u"--report", U16(report)});
    EXPECT_EQ(failed.status, app::BATCH_BUILD_FAILED);
    json = testsupport::ReadFile(report);
    // Values without meaning after a failure are null and not 0. The wrap counter is still 1 from
    // the first build, since a failed build does not count.
    for (const char* field : {"\"result\": -17,", "\"message\": \"Error compiling project!\",",
                              "\"cause\": \"files/readme.txt: No such file or directory\",", "\"package\": null,",
                              "\"packageBytes\": null,", "\"chunks\": null,", "\"wrap\": 1,", "\"exitCode\": 1\n}"})
        EXPECT_TRUE(Has(json, field)) << field << "\n" << json;
    // Nothing else is left beside the report.
    EXPECT_EQ(std::distance(fs::directory_iterator(report.parent_path()), fs::directory_iterator()), 1);
}

TEST(BatchCommand, ARefusedProjectIsNamedAndItsLinesEnd)
{
    const fs::path folder = CopyExample();
    testsupport::WriteFile(folder / "Bad.vtp", std::string(4000, '\x01'));
    const Ran damaged = RunCommand({u"-b", U16(folder / "Bad.vtp")});
    EXPECT_EQ(damaged.status, app::BATCH_OPEN_FAILED);
    EXPECT_TRUE(damaged.out.ends_with("project file. (" + (folder / "Bad.vtp").string() + ")\n")) << damaged.out;
    // One line that names the file and why it is no project.
    EXPECT_EQ(damaged.err, "crateloom: " + (folder / "Bad.vtp").string() +
                               " is not opened: the file gives no value for Name, BuildDir, WrapDir, File, Osver, "
                               "Platform, Processor.\n");
    // A report never replaces it, though the project cannot be opened.
    const Ran overIt = RunCommand({u"-b", u"--report", U16(folder / "Bad.vtp"), U16(folder / "Bad.vtp")});
    EXPECT_EQ(overIt.status, app::BATCH_USAGE);
    EXPECT_TRUE(overIt.err.starts_with("crateloom: The report ")) << overIt.err;
    EXPECT_EQ(testsupport::ReadFile(folder / "Bad.vtp"), std::string(4000, '\x01'));

    // Another program builds the project: the report keeps its counters.
    const fs::path report = testsupport::MakeTempFolder("busy") / "r.json";
    // A complete build first, so that wrap is 1 and the report below can be told from one that
    // knows no counters.
    ASSERT_EQ(RunCommand({u"-b", U16(folder / "Demo.vtp")}).status, app::BATCH_SUCCESS);
    platform::CExclusiveFileLock other;
    // Takes the lock file that a build of this project uses. It stays held to the end of the test,
    // as `other` lives that long.
    ASSERT_TRUE(other.TryAcquire(folder / "Demo.vtp.lock"));
    const Ran busy = RunCommand({u"-b", u"--report", U16(report), U16(folder / "Demo.vtp")});
    EXPECT_EQ(busy.status, app::BATCH_BUSY);
    EXPECT_TRUE(busy.out.ends_with("\n")) << busy.out;
    const std::string json = testsupport::ReadFile(report);
    // No build took place, so these numbers can come only from the project file, which is read
    // although the build is refused.
    for (const char* field : {"\"build\": 0,", "\"wrap\": 1,"})
        EXPECT_TRUE(Has(json, field)) << field << "\n" << json;
}

TEST(BatchCommand, AnUnknownCompressorIsSaidOnStandardError)
{
    const fs::path folder = CopyExample();
    ASSERT_TRUE(settings::Set<settings::Key::Compressor>(u"fastest"));
    // Quiet mode drops the normal output but not this warning: the setting is wrong even though
    // the build goes through.
    const Ran run = RunCommand({u"-q", u"-b", U16(folder / "Demo.vtp")});
    // Put back before the checks, so the value is the default again whatever they find.
    ASSERT_TRUE(settings::Set<settings::Key::Compressor>(u"default"));
    EXPECT_EQ(run.status, app::BATCH_SUCCESS); // built with the default
    EXPECT_EQ(run.err, "crateloom: The \"Compressor\" setting \"fastest\" is none of default, smallest and "
                       "zlib9; the default is used\n");
}

TEST(BatchCommand, AReportOverWhatTheBuildReadsOrWritesIsRefusedBeforeTheBuild)
{
    struct Case {
        const char* what;
        fs::path report; // relative to the project's folder
        // Whether a normal build runs first. With it the file at risk or its neighbours exist
        // already and must stay as they are; without it the report has to be refused for a path
        // that the build would only create later.
        bool builtBefore;
        fs::path output = {}; // --output, relative to the project's folder
    };
    // Covers what a build reads and what it writes. Comparing the paths as text is not enough:
    // "built/../built/Demo.pcg" spells the same file in another way, and the linked readme has a
    // different name altogether.
    const Case cases[] = {
        {"the project", "Demo.vtp", false},
        {"its lock", "Demo.vtp.lock", true},
        {"the package not made yet", "built/Demo.pcg", false},
        {"the package, spelled another way", "built/../built/Demo.pcg", true},
        {"the check package", "checked/Demo.pcg", true},
        {"a source", "files/readme.txt", false},
        {"a source under another name", "files/readme-link.txt", false},
        {"the package named by --output", "out/Chosen.pcg", false, "out/Chosen.pcg"},
    };
    for (const Case& c : cases) {
        const fs::path folder = CopyExample();
        // A hard link is a second name for the same file, so it can be recognised only by asking
        // the file system and not by resolving the path.
        fs::create_hard_link(folder / "files" / "readme.txt", folder / "files" / "readme-link.txt");
        if (c.builtBefore) {
            ASSERT_EQ(RunCommand({u"-b", U16(folder / "Demo.vtp")}).status, app::BATCH_SUCCESS) << c.what;
        }
        const fs::path report = folder / c.report;
        // The target's content is kept to compare later. For a target that does not exist the
        // string is empty and the comparison is skipped, unless the run has created the file.
        const std::string before = fs::exists(report) ? testsupport::ReadFile(report) : std::string();
        const auto packageTime =
            c.builtBefore ? fs::last_write_time(folder / "built" / "Demo.pcg") : fs::file_time_type();
        std::vector<std::u16string> arguments = {u"-b", u"--report", U16(report), U16(folder / "Demo.vtp")};
        if (!c.output.empty())
            arguments.insert(arguments.end(), {u"--output", U16(folder / c.output)});
        const Ran run = RunCommand(arguments);
        EXPECT_EQ(run.status, app::BATCH_USAGE) << c.what;
        // The message repeats the report's path as it was given, including the ".." of one case.
        EXPECT_TRUE(run.err.starts_with("crateloom: The report " + report.string() + " would be written over "))
            << c.what << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        if (fs::exists(report)) {
            EXPECT_EQ(testsupport::ReadFile(report), before) << c.what;
        }
        // No build ran.
        if (c.builtBefore) {
            // An unchanged time shows that the package was not written again, where looking for
            // the file alone would prove nothing after the first build.
            EXPECT_EQ(fs::last_write_time(folder / "built" / "Demo.pcg"), packageTime) << c.what;
        } else {
            EXPECT_FALSE(fs::exists(folder / "built" / "Demo.pcg")) << c.what;
        }
    }
}

TEST(BatchCommand, AReportOntoADeviceOrAFifoIsWrittenInPlace)
{
    const fs::path folder = CopyExample();
    // A report moved into place as a finished file would put a regular file where the device is.
    // The check below sees that /dev/null is still a device.
    const Ran toNull = RunCommand({u"-b", u"--report", u"/dev/null", U16(folder / "Demo.vtp")});
    EXPECT_EQ(toNull.status, app::BATCH_SUCCESS) << toNull.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A reader is there before the build, so the report's write never waits.
    const fs::path fifo = testsupport::MakeTempFolder("fifo") / "report";
    testsupport::MakeFifo(fifo);
    // Opening the reading end with O_NONBLOCK returns at once though no writer is there. From then
    // on the program's own open for writing does not block either.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const Ran toFifo = RunCommand({u"-b", u"--report", U16(fifo), U16(folder / "Demo.vtp")});
    EXPECT_EQ(toFifo.status, app::BATCH_SUCCESS) << toFifo.err;
    // Nothing reads while the build runs, so the report has to fit into the pipe's own buffer, and
    // one read of up to 65536 bytes then fetches it whole.
    std::string json(65536, '\0');
    const ssize_t got = ::read(reader, json.data(), json.size());
    ::close(reader);
    // A failed or empty read leaves an empty string, so the checks below fail and do not look at
    // the zero bytes of the buffer.
    json.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_TRUE(json.starts_with("{\n  \"result\": 0,")) << json;
    EXPECT_TRUE(json.ends_with("\"exitCode\": 0\n}\n")) << json;
    EXPECT_TRUE(fs::is_fifo(fifo));
    // Nothing was made beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fifo.parent_path()), fs::directory_iterator()), 1);
}

TEST(BatchCommand, ASettingsFileThatCannotBeReadIsNamedWithItsReason)
{
    const fs::path folder = CopyExample();
    const fs::path registry = settings::CurrentEnvironment().registryFile;
    const std::string before = fs::exists(registry) ? testsupport::ReadFile(registry) : std::string();
    // The section header and the one value are two lines already, so a further kMaxLines line
    // breaks take the file over the limit. The content before them is valid: the file is turned
    // down for its size alone.
    testsupport::WriteFile(registry, "[Software\\Tarvik\\Crateloom]\r\nScrambleKey=7\r\n" +
                                         std::string(platform::CIniFile::kMaxLines, '\n'));
    const Ran run = RunCommand({u"-q", u"-b", U16(folder / "Demo.vtp")});
    // Restored before the checks, because the other tests of this process use the same settings
    // file.
    testsupport::WriteFile(registry, before);
    // Settings that cannot be read are no reason to fail: the build runs with the defaults and
    // says so once, even in quiet mode.
    EXPECT_EQ(run.status, app::BATCH_SUCCESS);
    EXPECT_EQ(run.err, "crateloom: The settings file " + registry.string() +
                           " cannot be read: it holds more than the 1000000 lines or 16777216 characters a settings "
                           "file may have. The program goes on without the settings in it.\n");
}

namespace {

// Replaces the first match and stops there. A text that is not found fails the test but returns to
// the caller, with the project unchanged.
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
    // Entries 6 to 4505, so 4500 of them. The limit of 64000 bytes leaves about 14 bytes for each,
    // less than a line that starts a program needs.
    for (int i = 6; i < 4506; ++i) {
        // All entries share one source, but each gets a device path of its own, t6.exe, t7.exe and
        // so on, because two entries with the same device path would be refused for that reason
        // first.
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
        // The parts are chosen to read the same in plain text and in JSON. They stop before a
        // backslash or a quote, which the report escapes: "Entry 1 (files" ends just before the
        // backslash of files\readme.txt.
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
        // Quiet mode and a report together: standard output must stay empty, while standard error
        // and the report both carry the reason.
        const Ran run = RunCommand({u"-q", u"-b", u"--report", U16(report), U16(folder / "Demo.vtp")});
        EXPECT_EQ(run.status, app::BATCH_BUILD_FAILED) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_TRUE(run.err.starts_with("crateloom: ") && run.err.ends_with("\n")) << c.what << ": " << run.err;
        // One line per failure, so that a script can take standard error as a single message.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        const std::string json = testsupport::ReadFile(report);
        EXPECT_TRUE(Has(json, "\"message\": \"Error compiling project!\",")) << c.what << "\n" << json;
        // The opening quote is part of the search, so a cause of null is not taken for a text.
        const std::size_t cause = json.find("\"cause\": \"");
        ASSERT_NE(cause, std::string::npos) << c.what << "\n" << json;
        // Cut at the end of the line, so that a part found in the "message" field or elsewhere in
        // the report does not count. The ASSERT before it matters, as substr throws for a start
        // beyond the end.
        const std::string causeLine = json.substr(cause, json.find('\n', cause) - cause);
        for (const std::string& part : c.named) {
            EXPECT_TRUE(Has(run.err, part)) << c.what << ": " << part << "\n" << run.err;
            EXPECT_TRUE(Has(causeLine, part)) << c.what << ": " << part << "\n" << causeLine;
        }
        EXPECT_FALSE(fs::exists(folder / "built" / "Demo.pcg")) << c.what;

        // Said without -q too, and without a file error for a source that is fine.
        const Ran told = RunCommand({u"-b", U16(folder / "Demo.vtp")});
        EXPECT_FALSE(Has(told.out, "File error")) << c.what << ": " << told.out;
        // The reason has to follow the general message directly on the next line, hence one search
        // for both together.
        EXPECT_TRUE(Has(told.out, "\nError compiling project!\n" + c.named.front())) << c.what << ": " << told.out;
    }
}

TEST(BatchCommand, ASourceThatIsNoRegularFileIsNamedForWhatItIs)
{
    struct Case {
        const char* what;
        // Puts something other than a regular file at the path of the source, which has been
        // removed before the call.
        std::function<void(const fs::path& source)> make;
        std::string reason;
    };
    // The device is reached through a link to /dev/zero, which never comes to an end: a build that
    // read it to the end would not return. The loop is a link whose target is its own name, so it
    // cannot be resolved at all.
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
        // The sources differ only in what they are, so the whole line is compared: the path, then
        // the reason, and nothing after it.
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
    // The folder "missing" is not created, so the report has no place to go and writing it must
    // not make one.
    const fs::path nowhere = testsupport::MakeTempFolder("nowhere") / "missing" / "r.json";
    // /dev/full accepts being opened and fails each write with "No space left on device". The
    // failure may therefore show only when the buffered output is flushed, after the package is
    // finished.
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
        // The package stays although the status is a failure: the status tells the caller that
        // something asked for was not delivered, not that the build was undone.
        EXPECT_TRUE(fs::exists(folder / "built" / "Demo.pcg")) << c.what; // the build itself ran
    }
}

TEST(BatchCommand, QuietLeavesOnlyErrors)
{
    const fs::path folder = CopyExample();
    // Both streams count as a terminal here, the one condition under which a progress line would
    // appear, so the empty standard error shows that -q suppresses it.
    const Ran built = RunCommand({u"-q", u"-b", U16(folder / "Demo.vtp")}, true);
    EXPECT_EQ(built.status, app::BATCH_SUCCESS);
    EXPECT_EQ(built.out, "");
    EXPECT_EQ(built.err, ""); // no progress line either

    fs::remove(folder / "files" / "readme.txt");
    // The option is accepted after the project as well as before it, and the error line is the
    // same as without it.
    const Ran failed = RunCommand({u"-b", U16(folder / "Demo.vtp"), u"-q"});
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "crateloom: files/readme.txt: No such file or directory\n");
}

TEST(BatchCommand, ATerminalShowsOneProgressLineAndLosesNoOutput)
{
    const fs::path plainFolder = CopyExample();
    const Ran plain = RunCommand({u"-b", U16(plainFolder / "Demo.vtp")});
    const fs::path folder = CopyExample();
    // Both copies get the same bytes, from the same size and seed, so that the two outputs can be
    // compared as a whole. At 64,000 bytes a chunk this source makes 47 chunks and so a long row
    // of dots.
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
    // \r goes back to the first column and ESC [K clears from there to the end of the line, which
    // leaves the terminal as if no progress had been shown.
    EXPECT_TRUE(shown.err.ends_with("\r\033[K")) << shown.err;       // and erased at the end
}

TEST(BatchCommand, TheProgressLineFollowsEntriesAndChunks)
{
    // Two sources of two chunks and one; the line is drawn each time a line
    // of output is complete. Sources named relative to the project are
    // measured in the project's folder, not the current one.
    for (const bool relative : {false, true}) {
        const fs::path folder = testsupport::MakeTempFolder("progress");
        testsupport::WriteFile(folder / "a.bin", std::string(128'000, 'a'));
        testsupport::WriteFile(folder / "b.bin", std::string(64'000, 'b'));
        // Builds the name used both in the project and in the progress text. The two must agree,
        // because a finished entry is recognised by the source named there.
        const auto source = [&](const char* name) {
            return relative ? platform::FromFsPath(name) : platform::FromFsPath(folder / name);
        };
        model::CProject project;
        for (const char* name : {"a.bin", "b.bin"}) {
            model::FILELIST entry;
            entry.Src = source(name);
            project.Files.push_back(entry);
        }
        const fs::path terminalFile = folder / "terminal";
        std::FILE* terminal = std::fopen(terminalFile.c_str(), "w");
        // Takes the place of the output pane and gathers what the progress object passes on, so
        // the test can see what is still held back.
        struct Collect final : app::IOutputSink {
            std::u16string text;
            void Append(std::u16string_view more) override { text += more; }
            void Clear() override {}
        } output;
        app::CTerminalProgress progress(&output, terminal, true);
        // Measures the sources in advance, 128,000 and 64,000 bytes, for a total of 192,000. It
        // has to come before the first Append, since the percentages depend on the total.
        progress.Expect(project, platform::FromFsPath(folder));
        const auto entry = [&](const char* name) {
            return app::CBuildRunner::ProgressText(packager::PROGRESS_ENTRY, source(name));
        };
        progress.Append(entry("a.bin"));
        progress.Append(u".");
        progress.Append(u".");
        EXPECT_EQ(output.text, u"\r\n"); // "Adding file a.bin.." is not complete yet
        // The line break at the start of this text completes the line of a.bin. At that point
        // 128,000 of 192,000 bytes are done, which is 66.7 percent and is shown cut down as 66.
        progress.Append(entry("b.bin"));
        progress.Append(u".");
        progress.Append(u"\r\nDone");
        progress.Finish();
        std::fclose(terminal);
        // After Finish the sink has the full text in its original order, so holding lines back has
        // lost and repeated nothing.
        EXPECT_EQ(output.text, entry("a.bin") + u".." + entry("b.bin") + u".\r\nDone");
        const std::string drawn = testsupport::ReadFile(terminalFile);
        EXPECT_TRUE(Has(drawn, "\r 66%  ")) << relative << drawn; // a.bin done when b.bin begins
        EXPECT_TRUE(Has(drawn, "\r100%  ")) << relative << drawn;
        EXPECT_TRUE(drawn.ends_with("\r\033[K")) << relative << drawn;
    }
}

// The fourth constructor argument, not given in the test above, selects a terminal without escape
// sequences. The line then has to be erased by writing spaces over it, so its exact width matters.
TEST(BatchCommand, ATerminalThatKnowsNoEscapesHasItsLineBlankedWithSpaces)
{
    const fs::path folder = testsupport::MakeTempFolder("dumb");
    testsupport::WriteFile(folder / "a.bin", std::string(64'000, 'a'));
    model::CProject project;
    model::FILELIST entry;
    entry.Src = platform::FromFsPath(folder / "a.bin");
    project.Files.push_back(entry);
    std::FILE* terminal = std::fopen((folder / "terminal").c_str(), "w");
    struct Ignore final : app::IOutputSink {
        void Append(std::u16string_view) override {}
        void Clear() override {}
    } output;
    // Output in whole lines: the line is drawn at each line break.
    app::CTerminalProgress progress(&output, terminal, true, true);
    progress.Expect(project, platform::FromFsPath(folder));
    progress.Append(app::CBuildRunner::ProgressText(packager::PROGRESS_ENTRY, entry.Src));
    progress.Append(u".");
    progress.Append(u"\r\nDone");
    progress.Finish();
    std::fclose(terminal);
    const std::string drawn = testsupport::ReadFile(folder / "terminal");
    EXPECT_EQ(drawn.find('\033'), std::string::npos) << drawn;
    // The last drawing of the line is the one that is on the screen when Finish erases it.
    const std::size_t last = drawn.rfind("\r100%  ");
    ASSERT_NE(last, std::string::npos) << drawn;
    // The width is taken from what was drawn, from behind one \r to the next. The speed in the
    // line depends on the machine, so a fixed number would not do.
    const std::size_t width = drawn.find('\r', last + 1) - last - 1;
    // Goes back, covers the line with as many spaces as it had characters and goes back again. One
    // space fewer would leave the end of the old line standing.
    EXPECT_TRUE(drawn.ends_with("\r" + std::string(width, ' ') + "\r")) << drawn; // erased in full
}

TEST(BatchCommand, ProgressLine)
{
    struct Case {
        std::uint64_t done;
        std::uint64_t total;
        std::chrono::duration<double> elapsed;
        const char* line;
    };
    // A megabyte is 1,000,000 bytes. 25 MB in 2 s is 12.5 MB/s, and the other 75 MB take 6 s more.
    // 1 MB in 1 s leaves 9,999 MB, so 9,999 s, written 2:46:39 with hours. No time is told when
    // all is done, at the start or after only half a second. A total of 0 counts as finished, and
    // an elapsed time of 0 shows a speed of 0.0.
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

// `environment` is put before the program as env's arguments ("-u HOME X=1").
Ran RunProgram(const std::string& arguments, const std::string& stdoutTo = {}, const std::string& environment = {})
{
    const fs::path folder = testsupport::MakeTempFolder("program");
    // Standard output goes to a file of this run unless the caller names a target such as
    // /dev/full.
    const std::string out = stdoutTo.empty() ? (folder / "out").string() : stdoutTo;
    // No display: none of these may need one.
    const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment +
                             " '" CRATELOOM_BINARY "' " + arguments + " >'" + out + "' 2>'" +
                             (folder / "err").string() + "' </dev/null";
    // The command passes through the shell. Paths stand in single quotes, so spaces and double
    // quotes arrive unchanged; a path with a single quote in it would end the quoting and cannot
    // be used here. Input comes from /dev/null, so a program that tried to read would meet the end
    // at once.
    const int raw = std::system(line.c_str());
    Ran run;
    // The status stays -1 when the shell did not end normally, so such a run equals none of the
    // expected codes.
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
    // The first three ask for information and end with 0, their text on standard output. The
    // others are wrong command lines: status 2 and a single line on standard error that points to
    // --help. An empty `out` matches whatever was printed, so it sets no condition.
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
    // Even the help text counts as failed when it cannot be written, here because the device takes
    // no byte.
    EXPECT_EQ(RunProgram("--help", "/dev/full").status, 1);
}

TEST(BatchCommand, TheWindowWithoutADisplayIsRefusedAndNamesBatchMode)
{
    if (!CRATELOOM_HAS_DESKTOP)
        GTEST_SKIP() << "built without the desktop program";
    // No arguments asks for the window. RunProgram removes the display variables, so the program
    // has to notice this itself and end with a hint to batch mode.
    const Ran run = RunProgram("");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("crateloom: no display")) << run.err;
    EXPECT_TRUE(run.err.ends_with("crateloom -b PROJECT.vtp\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(BatchCommand, TheProgramBuildsAProjectWhosePathHasQuotesAndSpaces)
{
    const fs::path folder = CopyExample(); // ".../My "Best" Projects/"
    const std::string project = (folder / "Demo.vtp").string();
    // The single quotes protect the path from the shell, and the program receives it as one
    // argument with its spaces and double quotes.
    const Ran run = RunProgram("-b '" + project + "'");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(folder / "built" / "Demo.pcg"));
    // The package can be built again, but its output is lost, which alone makes the status 1.
    EXPECT_EQ(RunProgram("-b '" + project + "'", "/dev/full").status, 1);
}

TEST(BatchCommand, ABuildWithAHomeThatCannotBeMadeSaysNothingAndMakesNothingElse)
{
    // The home folder would be below a file: nothing can be made there, not
    // even by an administrator. The build needs none of it.
    const fs::path folder = CopyExample();
    const fs::path blocked = testsupport::MakeTempFolder("home") / "a-file";
    // With a regular file in the middle of the path, creating a folder below it fails for every
    // user, unlike a folder that is merely write-protected, which would not stop root.
    testsupport::WriteFile(blocked, "x");
    // The XDG variables name folders outside the home, and the test environment may have set them.
    // Without them the standard places are all looked for below HOME, the one that cannot be made.
    const std::string environment = "-u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME "
                                    "-u XDG_DOCUMENTS_DIR HOME='" +
                                    (blocked / "home").string() + "'";
    const Ran run = RunProgram("-q -b '" + (folder / "Demo.vtp").string() + "'", {}, environment);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::exists(folder / "built" / "Demo.pcg"));

    // With a home that can be made, a build makes no folder for new projects.
    const fs::path home = testsupport::MakeTempFolder("home") / "fresh";
    const Ran fresh = RunProgram("-q -b '" + (folder / "Demo.vtp").string() + "'", {},
                                 "-u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR HOME='" + home.string() + "'");
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_FALSE(fs::exists(home / "Documents"));
    EXPECT_FALSE(fs::exists(home / ".config"));
}

TEST(BatchCommand, NamesThatAreNotUtf8AreTakenAsTheSystemGivesThem)
{
    // The folder, the project, the report and a source carry the Latin-1 byte
    // 0xE9; the project names that source in UTF-16, the byte as U+DCE9.
    const fs::path folder = testsupport::MakeTempFolder("bytes") / "d\xE9";
    fs::create_directories(folder);
    fs::copy(CRATELOOM_EXAMPLES "/demo", folder, fs::copy_options::recursive);
    fs::rename(folder / "files" / "readme.txt", folder / "files" / "caf\xE9.txt");
    std::u16string text = platform::FromUtf8(testsupport::ReadFile(folder / "Demo.vtp"));
    const std::u16string named = u"File1Src=files\\readme.txt";
    ASSERT_NE(text.find(named), std::u16string::npos);
    // U+DCE9 is 0xDC00 plus the byte E9, a lone low surrogate that stands for a byte that could
    // not be decoded. It has no partner, so it cannot be mistaken for a real character, and it can
    // be turned back into the same byte.
    text.replace(text.find(named), named.size(), u"File1Src=files\\caf\xDCE9.txt");
    fs::remove(folder / "Demo.vtp");
    // FF FE is the mark of UTF-16 in little-endian order. The project needs this form because a
    // lone surrogate has no place in an ANSI file.
    testsupport::WriteFile(folder / "T\xE9.vtp", "\xFF\xFE" + testsupport::Utf16LeBytes(text));

    const std::string project = (folder / "T\xE9.vtp").string();
    const std::string report = (folder / "r\xE9.json").string();
    for (int build = 0; build < 2; ++build) { // the second reads what the first saved
        const Ran run = RunProgram("-b --report '" + report + "' '" + project + "'");
        ASSERT_EQ(run.status, 0) << build << ": " << run.out << run.err;
        // EF BF BD is U+FFFD in UTF-8. Output replaces the undecodable byte, while opening the
        // file uses the real one; the status 0 shows that the source was found.
        EXPECT_TRUE(Has(run.out, "caf\xEF\xBF\xBD.txt")) << run.out; // shown with a replacement character
        EXPECT_FALSE(Has(run.out, "\xE9")) << run.out;
    }
    EXPECT_TRUE(fs::exists(folder / "built" / "Demo.pcg"));
    const std::string json = testsupport::ReadFile(report);
    EXPECT_TRUE(Has(json, "\"package\": \"")) << json;
    EXPECT_FALSE(Has(json, "\xE9")) << json; // the report is UTF-8 throughout
    // The replacement character stands in the report's path too, so a reader cannot use that path
    // to open the package, but the JSON stays valid UTF-8.
    EXPECT_TRUE(Has(json, "d\xEF\xBF\xBD/built/Demo.pcg")) << json;
    EXPECT_TRUE(Has(json, "\"exitCode\": 0")) << json;
}

TEST(BatchCommand, NoSaveOnlyReadsTheProjectAndOutputPutsThePackageExactlyThere)
{
    const fs::path folder = CopyExample();
    const fs::path project = folder / "Demo.vtp";
    // A check folder the build would rename, which a saving build writes back.
    std::string text = testsupport::ReadFile(project);
    // 17 is the length of "BuildDir=checked/": 9 characters for the key with its sign and 8 for
    // the value.
    text.replace(text.find("BuildDir=checked/"), 17, "BuildDir=out/");
    testsupport::WriteFile(project, text);
    // Read back after the edit, as the state the project must still have after both builds that do
    // not save.
    const std::string before = testsupport::ReadFile(project);
    const fs::path elsewhere = testsupport::MakeTempFolder("output");
    const fs::path report = elsewhere / "r.json";

    // The project says wrap 0 and the package carries 1: the counter is raised for the package and
    // the report although the file keeps the old value.
    const Ran first = RunCommand({u"-b", u"--no-save", U16(project), u"--report", U16(report)});
    ASSERT_EQ(first.status, app::BATCH_SUCCESS) << first.err;
    EXPECT_TRUE(Has(first.out, "The project file was only read: build 0 and wrap 1 are in the package")) << first.out;
    const std::string json = testsupport::ReadFile(report);
    for (const char* field : {"\"projectSaved\": false,", "\"wrap\": 1,", "\"exitCode\": 0\n}"})
        EXPECT_TRUE(Has(json, field)) << field << "\n" << json;

    // Again, into a file of its own name: the same counters, so the same bytes.
    const fs::path chosen = elsewhere / "deep" / "Chosen name.pcg";
    const Ran second = RunCommand({u"-b", U16(project), u"--no-save", u"-o", U16(chosen), u"--report", U16(report)});
    ASSERT_EQ(second.status, app::BATCH_SUCCESS) << second.err;
    // Since the first build saved nothing, the second starts from the same counters and must give
    // the same bytes. This also means that neither the package's own file name nor the time of the
    // build goes into it.
    EXPECT_EQ(testsupport::ReadFile(chosen), testsupport::ReadFile(folder / "built" / "Demo.pcg"));
    EXPECT_TRUE(Has(testsupport::ReadFile(report), "\"package\": \"" + chosen.string() + "\",")) << chosen;
    // Only the package beside the report; nothing written into the project's folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(chosen.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(testsupport::ReadFile(project), before);
    // Once the build is over, no lock file may remain in the project's folder, as that would be a
    // change to it.
    EXPECT_FALSE(fs::exists(app::ProjectLockPath(U16(project))));

    // A saving build writes the counters the package carries, as before.
    const Ran saved = RunCommand({u"-b", U16(project), u"--output=" + U16(elsewhere / "saved.pcg")});
    ASSERT_EQ(saved.status, app::BATCH_SUCCESS) << saved.err;
    // The saving build begins at wrap 0 as well, so its package is the same; the difference is
    // that the project now says Wrap=1.
    EXPECT_EQ(testsupport::ReadFile(elsewhere / "saved.pcg"), testsupport::ReadFile(chosen));
    EXPECT_TRUE(Has(testsupport::ReadFile(project), "Wrap=1"));
}

TEST(BatchCommand, ABuildRefusedForAnotherProgramsBuildHasItsOwnStatus)
{
    const fs::path folder = CopyExample();
    const fs::path project = folder / "Demo.vtp";
    platform::CExclusiveFileLock other;
    // Held through the function the build itself uses for the path, so the test stays right if the
    // lock's name changes.
    ASSERT_TRUE(other.TryAcquire(platform::ToFsPath(app::ProjectLockPath(U16(project)))));
    // A build that only reads the project meets the same lock.
    for (const char16_t* option : {u"--quiet", u"--no-save"}) {
        // A build that does not save would not damage the project, but it could pack sources or
        // use a check folder that the other build is just working on, so it must wait its turn
        // too.
        const Ran run = RunCommand({u"-b", option, U16(project)});
        EXPECT_EQ(run.status, app::BATCH_BUSY) << platform::ToUtf8(std::u16string_view(option));
        EXPECT_TRUE(Has(run.err, "is being built by another program")) << run.err;
    }
}

TEST(BatchCommand, AReadOnlyBuildLocksInTheRuntimeFolderWhenTheProjectsFolderCannotTakeIt)
{
    const fs::path folder = CopyExample();
    // Where the project's folder can take the lock, both kinds of build use the same path. With
    // different ones they would not shut each other out.
    EXPECT_EQ(app::ReadOnlyProjectLockPath(U16(folder / "Demo.vtp")), app::ProjectLockPath(U16(folder / "Demo.vtp")));

    const fs::path runtime = testsupport::MakeTempFolder("runtime");
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // A folder that does not exist stands for one that cannot be written to, which root could
    // write to in spite of its permissions.
    const std::u16string missing = U16(folder / "no such folder" / "Demo.vtp");
    // The path is worked out while the variable is set, and the variable is removed right after,
    // so that a failed check does not leave it to later tests.
    const std::u16string lock = app::ReadOnlyProjectLockPath(missing);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::ToFsPath(lock).parent_path(), runtime);
    // One project, one lock; another project, another.
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Asked a second time, the path must be the same, otherwise two builds of one project would
    // each get a lock of their own. It must also differ by project, as the runtime folder is
    // shared by all of them.
    EXPECT_EQ(app::ReadOnlyProjectLockPath(missing), lock);
    EXPECT_NE(app::ReadOnlyProjectLockPath(U16(folder / "no such folder" / "Other.vtp")), lock);
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(BatchCommand, SetOverridesASettingForOneRunWithoutWritingTheSettingsFile)
{
    const fs::path folder = CopyExample();
    const fs::path report = testsupport::MakeTempFolder("set") / "r.json";
    // Used as the tail of each command line below, with the report at the same place, so every
    // successful run replaces the report of the one before.
    const std::string project = "'" + (folder / "Demo.vtp").string() + "' --report '" + report.string() + "'";
    ASSERT_EQ(RunProgram("-b " + project).status, 0); // the first run seeds the settings file
    // XDG_CONFIG_HOME has to be set in the test environment. The program is started as a child and
    // inherits it, so both mean the same settings file.
    const fs::path settingsFile = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Tarvik" / "Crateloom" / "registry.ini";
    const std::string before = testsupport::ReadFile(settingsFile);
    EXPECT_TRUE(Has(testsupport::ReadFile(report), "\"encoder\": \"default\""));

    // Gives both spellings of the option, with a space and with an equals sign, and the setting's
    // name in small letters, which must be accepted as well.
    const Ran run = RunProgram("-b --set compressor=zlib9 --set=BuildThreads=1 " + project);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(testsupport::ReadFile(report), "\"encoder\": \"zlib9\"")) << testsupport::ReadFile(report);
    // Compared as a whole, so not even the seeded defaults may be written again in another form.
    EXPECT_EQ(testsupport::ReadFile(settingsFile), before);

    // The same unknown name only causes a warning when it is stored in the settings. Given on the
    // command line it is a usage error, and no build starts.
    const Ran refused = RunProgram("-b --set Compressor=fastest " + project);
    EXPECT_EQ(refused.status, app::BATCH_USAGE);
    EXPECT_EQ(
        refused.err,
        "crateloom: --set Compressor: 'fastest' is none of default, smallest and zlib9 (see 'crateloom --help')\n");
}
