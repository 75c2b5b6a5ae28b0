/*
 * Runs the batch build, the document's build and the build runner's text functions on throwaway
 * copies of the demo project. Most tests copy the example, edit one line of its project file or
 * one source, start a build that reports into a recording sink, and then compare the exit code,
 * the recorded text, the saved project file and what is left on disk. The later tests give the
 * stream sink real files, because when text reaches the file matters there as much as what it
 * says. The compressor settings are shared by the whole process, so a test that changes them puts
 * the default back at its end.
 */
#include "app/BatchBuild.h"
#include "app/BuildRunner.h"
#include "app/CrateloomDoc.h"

#include "RecordingUserInterface.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include "packager/build/Packager.h"
#include "packager/format/PackageFormat.h"
#include "packager/read/PackageReader.h"
#include "settings/SettingsStore.h"

#include <zlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::FromFsPath;
using testsupport::RecordingOutput;

namespace {

bool Contains(const std::u16string& text, std::u16string_view part)
{
    return text.find(part) != std::u16string::npos;
}

// Counts the direct entries of a folder, a subfolder being one. The error_code overloads keep it
// from throwing: a folder that cannot be opened gives 0, and an error midway ends the loop with
// the count reached so far. Its callers compare the temporary folder before and after a build, so
// the difference matters and not the number itself.
std::size_t FilesIn(const fs::path& folder)
{
    std::error_code ec;
    std::size_t count = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        ++count;
    return count;
}

// A copy of the example project in a fresh folder.
fs::path CopyExample(const std::string& folderName = "example")
{
    // u8path takes the name as UTF-8, which lets a test ask for a folder with non-ASCII letters.
    const fs::path folder = testsupport::MakeTempFolder("batch") / fs::u8path(folderName);
    fs::create_directories(folder);
    // The target folder exists already, so the copy puts the contents of demo straight into it and
    // Demo.vtp lies at folder / "Demo.vtp", not one level deeper.
    fs::copy(CRATELOOM_EXAMPLES "/demo", folder, fs::copy_options::recursive);
    return folder;
}

// Changes the first match only. The ASSERT needs a void function and leaves just this helper: when
// `from` is not in the file, the test is marked as failed, the file stays as it was and the caller
// goes on.
void ReplaceInFile(const fs::path& file, const std::string& from, const std::string& to)
{
    std::string text = testsupport::ReadFile(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    testsupport::WriteFile(file, text);
}

// The project file's Files section, which a build never changes.
std::string FilesSection(const std::string& project)
{
    // Takes everything from the section's header to the end of the file. Without the header it
    // gives an empty string, and two projects without a section would then compare as equal. That
    // is why the first test also looks for a known entry in the result.
    const std::size_t at = project.find("[Files]");
    return at == std::string::npos ? std::string() : project.substr(at);
}

} // namespace

TEST(BatchBuild, BuildsAndWrapsTheExampleAndWritesTheCountersBack)
{
    const fs::path folder = CopyExample();
    RecordingOutput output;
    // Counted after the example has been copied, so that a temporary folder made for the copy is
    // in the number already and cannot pass for something the build left behind.
    const std::size_t tempFilesBefore = FilesIn(fs::temp_directory_path());
    const std::string projectBefore = testsupport::ReadFile(folder / "Demo.vtp");

    EXPECT_EQ(app::RunBatchBuild(FromFsPath(folder / "Demo.vtp"), output), app::BATCH_SUCCESS);

    EXPECT_TRUE(fs::exists(folder / "built" / "Demo.pcg"));
    EXPECT_FALSE(fs::exists(folder / "checked")); // emptied by the wrap, then removed
    EXPECT_EQ(FilesIn(fs::temp_directory_path()), tempFilesBefore);
    const std::string project = testsupport::ReadFile(folder / "Demo.vtp");
    // A batch build counts as a wrap: Wrap goes from 0 to 1 while Build stays at 0. The line break
    // in the searched text keeps a value such as 10 from matching as 1.
    EXPECT_NE(project.find("Wrap=1\r\n"), std::string::npos);
    EXPECT_NE(project.find("Build=0\r\n"), std::string::npos);
    // The entries the build was lent are back in the project it wrote.
    EXPECT_EQ(FilesSection(project), FilesSection(projectBefore));
    EXPECT_NE(FilesSection(project).find("File5Src=scripts\\posti.cmd"), std::string::npos);
    // The size written back has to be the length of the finished package on disk, so it can be
    // known only after the last byte has been written.
    EXPECT_NE(project.find("TotalPackageSize=" + std::to_string(fs::file_size(folder / "built" / "Demo.pcg"))),
              std::string::npos);
    EXPECT_TRUE(Contains(output.text, u"\r\nCompilation successful!\r\nAdding file files\\readme.txt."));
    EXPECT_TRUE(Contains(output.text, u"\r\nPackage built successfully!\r\nPackage saved at: built/Demo.pcg"));
    EXPECT_TRUE(Contains(output.text, u"\r\nSource File(s) = 30KB, Output Package File = 20KB"));
    EXPECT_TRUE(Contains(output.text, u"using the Veltrac web console."));

    // A second run wraps again.
    EXPECT_EQ(app::RunBatchBuild(FromFsPath(folder / "Demo.vtp"), output), app::BATCH_SUCCESS);
    // The second run starts from the counter the first one saved, so 2 shows that the value was
    // read from the file and raised, not set to a fixed 1.
    EXPECT_NE(testsupport::ReadFile(folder / "Demo.vtp").find("Wrap=2\r\n"), std::string::npos);
}

TEST(BatchBuild, ProjectsThatCannotBeOpenedAreLeftAlone)
{
    const fs::path folder = testsupport::MakeTempFolder("bad");
    // The length is given because the text begins with a zero byte, where the plain string
    // constructor would stop. Two control bytes, seven letters, 0xFF and the literal's own
    // terminating zero make 11.
    testsupport::WriteFile(folder / "notaproject.vtp", std::string("\x00\x01garbage\xFF", 11));
    fs::create_directory(folder / "folder.vtp");
    // An absent file, a folder and a file of other content share one status and one message. Each
    // gets its own sink, so the message of one case cannot satisfy the check of the next.
    for (const fs::path& path : {folder / "missing.vtp", folder / "folder.vtp", folder / "notaproject.vtp"}) {
        RecordingOutput output;
        EXPECT_EQ(app::RunBatchBuild(FromFsPath(path), output), app::BATCH_OPEN_FAILED) << path;
        EXPECT_TRUE(Contains(output.text, u"The selected file is not a valid Veltrac Crateloom project file."));
    }
    // Trying to open a project must not create it.
    EXPECT_FALSE(fs::exists(folder / "missing.vtp"));
    EXPECT_EQ(testsupport::ReadFile(folder / "notaproject.vtp"), std::string("\x00\x01garbage\xFF", 11));
}

// Breaks the project in one place per case and checks that each failure leaves the same state: the
// counters at 0, no wrapped package and no new temporary entries. The cases fail at different
// stages, two of them on folders whose path runs through a regular file, where no folder can be
// made whatever the user's rights are.
TEST(BatchBuild, AFailedBuildKeepsTheProjectAndLeavesNothingBehind)
{
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        std::u16string_view expected;
        // The wrap comes after the check package has been made. When just the wrap fails, that
        // package stays in "checked"; when the build fails earlier, there is none.
        bool checkCopyKept = false; // a failed wrap keeps the built package
    };
    const Case cases[] = {
        {"missing source", "File2Src=files\\DemoApp.exe", "File2Src=files\\Missing.exe",
         u"\r\nFile error (file not found or corrupted): files\\Missing.exe\r\nError compiling project!"},
        {"name equals file", "Name=Demo", "Name=Demo.pcg", u"\r\nA file was repeated in the project."},
        // A regular file where a folder should be: the folders cannot be made.
        {"check folder unusable", "BuildDir=checked/", "BuildDir=files/readme.txt/checked/",
         u"\r\nError creating destination."},
        {"output folder unusable", "WrapDir=built/", "WrapDir=files/readme.txt/built/",
         u"\r\nError creating destination.", true},
    };
    // Each case edits a fresh copy, since the edits would otherwise add up and a later case could
    // fail for an earlier one's reason.
    for (const auto& c : cases) {
        const fs::path folder = CopyExample();
        ReplaceInFile(folder / "Demo.vtp", c.from, c.to);
        const std::size_t tempFilesBefore = FilesIn(fs::temp_directory_path());
        RecordingOutput output;

        EXPECT_EQ(app::RunBatchBuild(FromFsPath(folder / "Demo.vtp"), output), app::BATCH_BUILD_FAILED) << c.name;

        EXPECT_TRUE(Contains(output.text, c.expected)) << c.name << ": " << platform::ToUtf8(output.text);
        // The size summary belongs to a finished build, so a failed one must not print it.
        EXPECT_FALSE(Contains(output.text, u"Source File(s)")) << c.name;
        EXPECT_FALSE(fs::exists(folder / "built" / "Demo.pcg")) << c.name;
        EXPECT_EQ(fs::exists(folder / "checked" / "Demo.pcg"), c.checkCopyKept) << c.name;
        EXPECT_EQ(FilesIn(fs::temp_directory_path()), tempFilesBefore) << c.name;
        const std::string project = testsupport::ReadFile(folder / "Demo.vtp");
        // Both counters are matched as neighbouring lines, in the order the project file has them,
        // and both still hold 0: a failed build counts neither as a build nor as a wrap.
        EXPECT_NE(project.find("Wrap=0\r\nBuild=0\r\n"), std::string::npos) << c.name;
    }
}

// Opening a FIFO for reading normally blocks until some process opens it for writing, so a build
// that opened one like a plain file would hang. Here a FIFO stands first for the project and then
// for a source. Each run has to come back by itself and refuse it, with the open status in the
// first case and the build status in the second.
TEST(BatchBuild, APipeAsProjectOrSourceIsRefusedAndNothingWaits)
{
    const fs::path folder = CopyExample();
    testsupport::MakeFifo(folder / "Pipe.vtp");
    // The readme has to go first, because a FIFO cannot be made under a name that is taken.
    fs::remove(folder / "files" / "readme.txt");
    testsupport::MakeFifo(folder / "files" / "readme.txt");

    RecordingOutput project;
    // Starts at a value that neither check expects, so a run that did not store its result cannot
    // pass.
    int result = app::BATCH_SUCCESS;
    EXPECT_TRUE(testsupport::EndsWithoutAWriter(
        folder / "Pipe.vtp", [&] { result = app::RunBatchBuild(FromFsPath(folder / "Pipe.vtp"), project); }));
    EXPECT_EQ(result, app::BATCH_OPEN_FAILED);
    EXPECT_TRUE(Contains(project.text, u"The selected file is not a valid Veltrac Crateloom project file."));

    RecordingOutput source;
    EXPECT_TRUE(testsupport::EndsWithoutAWriter(folder / "files" / "readme.txt", [&] {
        result = app::RunBatchBuild(FromFsPath(folder / "Demo.vtp"), source);
    }));
    EXPECT_EQ(result, app::BATCH_BUILD_FAILED);
    EXPECT_TRUE(Contains(source.text, u"\r\nFile error (file not found or corrupted): files\\readme.txt"))
        << platform::ToUtf8(source.text);
    EXPECT_FALSE(fs::exists(folder / "built" / "Demo.pcg"));
    // The refused FIFO is still a FIFO and was not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(folder / "Pipe.vtp"));
}

// The same letter exists in two encodings here: on disk é is the UTF-8 pair C3 A9, in the project
// file it is the single byte E9 of the ANSI code page, whose default is 1252. The build has to
// convert the entry's name to find the file, and saving has to turn it back into the one byte.
TEST(BatchBuild, UnicodeNamesSurviveOpenBuildAndSave)
{
    const fs::path folder = CopyExample("Pr\xC3\xB6jekt \xE6\x97\xA5\xE6\x9C\xAC");
    // The literal is split after \xA9 because a hex escape takes every hex digit that follows, and
    // the "a" of "ame" is one. The split after \xE9 below has the same reason, while "D\xE9mo"
    // needs none, as m is no hex digit.
    fs::rename(folder / "files" / "readme.txt", folder / "files" /
                                                    "l\xC3\xA9"
                                                    "ame.txt");
    ReplaceInFile(folder / "Demo.vtp", "File1Src=files\\readme.txt",
                  "File1Src=files\\l\xE9"
                  "ame.txt");
    ReplaceInFile(folder / "Demo.vtp", "Name=Demo", "Name=D\xE9mo");
    RecordingOutput output;

    EXPECT_EQ(app::RunBatchBuild(FromFsPath(folder / "Demo.vtp"), output), app::BATCH_SUCCESS)
        << platform::ToUtf8(output.text);

    const std::string project = testsupport::ReadFile(folder / "Demo.vtp");
    EXPECT_NE(project.find("Name=D\xE9mo\r\n"), std::string::npos); // still ANSI, unchanged
    EXPECT_NE(project.find("File1Src=files\\l\xE9"
                           "ame.txt\r\n"),
              std::string::npos);
    // The package is still called Demo.pcg although Name was changed, so its file name does not
    // come from that value.
    EXPECT_TRUE(fs::exists(folder / "built" / "Demo.pcg"));
}

// With a time limit of 0 the build must give the status for a timeout, while its text is the same
// "Terminated by user." that code -16 gives. The large source makes sure there is work left to
// stop.
TEST(BatchBuild, TheTimeLimitStopsTheBuild)
{
    const fs::path folder = CopyExample();
    // The fixed seed gives the same 8,388,608 bytes in each run. Random bytes hardly compress, so
    // the encoder gets no shortcut as it would with repeated ones.
    std::mt19937 random(1);
    std::string big(8 << 20, '\0');
    for (auto& c : big)
        c = static_cast<char>(random());
    testsupport::WriteFile(folder / "files" / "DemoApp.exe", big);
    RecordingOutput output;

    EXPECT_EQ(app::RunBatchBuild(FromFsPath(folder / "Demo.vtp"), output, 0), app::BATCH_TIMED_OUT);

    EXPECT_TRUE(Contains(output.text, u"\r\nTerminated by user.")) << platform::ToUtf8(output.text);
    EXPECT_FALSE(fs::exists(folder / "built" / "Demo.pcg"));
}

// Builds through the document, without the batch layer. StartBuild(false) makes a check package
// only: Build rises to 1, Wrap stays at 0, and the package and its folder are gone afterwards. The
// project asks for another check folder, "out", but the build uses "checked" beside the project
// and saves that choice.
TEST(BuildRunner, CheckPackageForcesTheCheckFolderAndRemovesItsPackage)
{
    const fs::path folder = CopyExample();
    ReplaceInFile(folder / "Demo.vtp", "BuildDir=checked/", "BuildDir=" + (folder / "out").string() + "/");
    testsupport::RecordingUserInterface ui;
    RecordingOutput output;
    app::CCrateloomDoc document(ui, output);
    ASSERT_TRUE(document.Open(FromFsPath(folder / "Demo.vtp")));

    ASSERT_TRUE(document.StartBuild(false));
    // Asked again before WaitForBuild has been called for the first build; the refusal must not
    // disturb that build, whose result is checked below.
    EXPECT_FALSE(document.StartBuild(false)); // one build at a time
    ASSERT_TRUE(document.WaitForBuild(60'000));

    EXPECT_EQ(document.LastBuildResult(), 0) << platform::ToUtf8(output.text);
    EXPECT_EQ(document.Project().BuildDir, FromFsPath(folder / "checked") + u"/");
    EXPECT_EQ(document.Project().Build, 1U);
    EXPECT_EQ(document.Project().Wrap, 0U);
    EXPECT_FALSE(fs::exists(folder / "checked"));
    // The folder the project named is not made even for a moment that leaves a trace; the
    // replacement of BuildDir has to come before any folder is created.
    EXPECT_FALSE(fs::exists(folder / "out"));
    EXPECT_NE(testsupport::ReadFile(folder / "Demo.vtp").find("BuildDir=" + (folder / "checked").string() + "/\r\n"),
              std::string::npos);
}

TEST(BuildRunner, SummaryLine)
{
    struct Case {
        std::uint32_t source;
        std::uint32_t package;
        std::u16string_view line;
    };
    // Sizes are cut down to whole KB, but something above zero shows at least 1: 2000 bytes give
    // 1KB, 500 bytes also 1KB, 0 bytes 0KB. The ratio is the share saved: 1 - 1024000 / 4096000 is
    // 75%. A package larger than its source gives 0.00% and no negative number, and so does an
    // empty package, where the plain formula would say 100%.
    const Case cases[] = {
        {1000, 500, u"Source File(s) = 1KB, Output Package File = 1KB, Compression Ratio = 50.00%"},
        {1000, 2000, u"Source File(s) = 1KB, Output Package File = 1KB, Compression Ratio = 0.00%"},
        {4096, 0, u"Source File(s) = 4KB, Output Package File = 0KB, Compression Ratio = 0.00%"},
        {4096000, 1024000, u"Source File(s) = 4000KB, Output Package File = 1000KB, Compression Ratio = 75.00%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::CBuildRunner::Summary(c.source, c.package), c.line);

    // Sizes past 2 GiB are counted in full, as the project file holds them.
    const fs::path project = testsupport::MakeTempFolder("summary") / "Big.vtp";
    // 4294967295 is the largest unsigned 32-bit value and would read as -1 if it were signed. Cut
    // to KB it is 4194303, the package is 3145728KB, and three quarters of the size remain, hence
    // 25.00%.
    testsupport::WriteFile(project, "[Info]\r\nTotalFileSize=4294967295\r\nTotalPackageSize=3221225472\r\n");
    EXPECT_EQ(app::CBuildRunner::SummaryOfProjectFile(platform::FromFsPath(project)),
              u"\r\nSource File(s) = 4194303KB, Output Package File = 3145728KB, Compression Ratio = 25.00%");
}

TEST(BuildRunner, ResultAndProgressTexts)
{
    EXPECT_EQ(app::CBuildRunner::ResultText(-16), u"\r\nTerminated by user.");
    EXPECT_EQ(app::CBuildRunner::ResultText(-1), u"\r\nStream error.");
    EXPECT_EQ(app::CBuildRunner::ResultText(0), u"");
    EXPECT_FALSE(app::CBuildRunner::ResultText(-15).empty()); // no row, still a failure
    EXPECT_EQ(app::CBuildRunner::ProgressText(3, u"a.exe"), u"\r\nAdding file a.exe");
    // 0x100 | 4 is 260. Its low 8 bits are 4, the code that prints one dot; the higher bits and
    // the name do not show in the text.
    EXPECT_EQ(app::CBuildRunner::ProgressText(0x100 | 4, u"a.exe"), u"."); // low 8 bits select
    EXPECT_EQ(app::CBuildRunner::ProgressText(104, u"/p/x.pcg"),
              u"\r\nPackage built successfully!\r\nPackage saved at: /p/x.pcg");
    // An unknown progress code is silent, whereas an unknown result code above still gives a text,
    // so that a failure cannot pass unnoticed.
    EXPECT_EQ(app::CBuildRunner::ProgressText(99, u"x"), u"");
}

// The lists of codes come from the packager itself. A code added there without a text in
// CBuildRunner therefore fails this test and need not be listed here by hand. The fallback text is
// recognised by its bracketed number, so " (" may not occur in the text of a listed failure.
TEST(BuildRunner, EveryResultAndProgressCodeHasItsOwnText)
{
    // A code without a row once fell back to "Error compiling project! (-15)",
    // which hides what went wrong.
    const struct {
        int code;
        std::u16string_view text;
    } results[] = {
        {packager::PKG_E_BAD_FORMAT, u"\r\nThe file is not a package: its format is unknown."},
        {packager::PKG_E_NO_VERSION, u"\r\nThe package has no version string."},
        {packager::PKG_E_MEMORY, u"\r\nNot enough memory for the package header."},
    };
    for (const auto& row : results)
        EXPECT_EQ(app::CBuildRunner::ResultText(row.code), row.text) << row.code;
    // Every failure has a row of its own: the fallback "(code)" never shows.
    for (const int code : packager::kPackagerFailures)
        EXPECT_EQ(app::CBuildRunner::ResultText(code).find(u" ("), std::u16string::npos) << code;
    for (const unsigned code : packager::kProgressCodes)
        EXPECT_FALSE(app::CBuildRunner::ProgressText(code, u"x").empty()) << code;
}

TEST(BatchBuild, AnEntryWithAnEmptyDevicePathIsRefusedWithAClearMessage)
{
    // "File1Path=" empty: no device file name. Once a build said 0 and glued
    // the entry's chunks to the file before it.
    const fs::path folder = CopyExample();
    ReplaceInFile(folder / "Demo.vtp", "File2Path=\\Program Files\\Demo\\DemoApp.exe", "File2Path=");
    RecordingOutput output;

    EXPECT_EQ(app::RunBatchBuild(FromFsPath(folder / "Demo.vtp"), output), app::BATCH_BUILD_FAILED);

    EXPECT_TRUE(Contains(output.text, u"\r\nError compiling project!\r\nEntry 2 (files\\DemoApp.exe) has no device "
                                      u"file name: its device path \"\" names no file."))
        << platform::ToUtf8(output.text);
    EXPECT_FALSE(fs::exists(folder / "built" / "Demo.pcg"));
    // The refusal leaves no check folder either, unlike a failed wrap, which keeps the check
    // package.
    EXPECT_FALSE(fs::exists(folder / "checked"));
}

// What a batch build writes to standard output, which keeps every line.
std::string BatchOutput(const fs::path& project, int& exitCode)
{
    // The log lies beside the project, in the copy made for the test.
    const fs::path log = project.parent_path() / "output.txt";
    std::FILE* out = std::fopen(log.c_str(), "w");
    app::CStreamOutputSink sink(out);
    exitCode = app::RunBatchBuild(FromFsPath(project), sink);
    // Finish writes out what the sink still holds and needs the stream open, so it comes before
    // fclose. The file is read after both, when nothing is left in a buffer.
    sink.Finish();
    std::fclose(out);
    return testsupport::ReadFile(log);
}

TEST(BatchBuild, TheProblemsAreListedBeforeTheBuildRefusesThem)
{
    // One check for the window and batch mode: the list comes first, every
    // problem in it, and the build's own refusal still decides.
    const fs::path folder = CopyExample();
    // Two separate faults, in entries 2 and 1. The list must count both and name them in the order
    // of the entries, not stop at the first one found.
    ReplaceInFile(folder / "Demo.vtp", "File2Path=\\Program Files\\Demo\\DemoApp.exe", "File2Path=");
    fs::remove(folder / "files" / "readme.txt");
    int exitCode = 0;

    const std::string output = BatchOutput(folder / "Demo.vtp", exitCode);

    EXPECT_EQ(exitCode, app::BATCH_BUILD_FAILED);
    const std::size_t list = output.find("\nProblems found before the build: 2\nEntry 1: its source files\\readme.txt "
                                         "is not there.\nEntry 2 (files\\DemoApp.exe) has no device file name");
    EXPECT_NE(list, std::string::npos) << output;
    EXPECT_GT(output.find("Error compiling project!"), list) << output;
    EXPECT_FALSE(fs::exists(folder / "built" / "Demo.pcg"));
}

TEST(BatchBuild, ABuildableProjectListsNoProblems)
{
    const fs::path folder = CopyExample();
    int exitCode = 0;

    const std::string output = BatchOutput(folder / "Demo.vtp", exitCode);

    EXPECT_EQ(exitCode, app::BATCH_SUCCESS);
    EXPECT_EQ(output.find("Problems found"), std::string::npos) << output;
}

TEST(BatchBuild, AFileSizeLimitEndsTheBuildWithAWriteError)
{
    // As "ulimit -f" leaves it: a limit, and SIGXFSZ at its default action,
    // which once killed the program (exit 153) instead of failing the write.
    const fs::path folder = CopyExample();
    const fs::path log = folder / "output.txt";
    // The limit is set in a child process because it holds for the whole process: in the test
    // program itself it would also cut off the files of later tests.
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered. It applies to each file by itself, so the log and the
        // project file stay below 8192 bytes while the package, about 20KB for this example, runs
        // into it.
        limit.rlim_cur = 8192; // the project file fits, the package does not
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::FILE* out = std::fopen(log.c_str(), "w");
        app::CStreamOutputSink sink(out);
        const app::BatchSummary summary = app::BuildInBatch(FromFsPath(folder / "Demo.vtp"), sink);
        // The child shares no memory with the test, so the cause travels through the log, where
        // the parent looks for it.
        std::fprintf(out, "\ncause: %s\n", summary.cause.c_str());
        // The stream has to be closed here because _exit writes out no buffers. _exit is still
        // needed: a normal return would let the child go on with the remaining tests.
        std::fclose(out);
        ::_exit(summary.exitCode);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by the signal has no exit status, so this is settled before WEXITSTATUS is
    // read; the message then names the signal.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), app::BATCH_BUILD_FAILED);
    EXPECT_NE(testsupport::ReadFile(log).find("Error writing to destination."), std::string::npos)
        << testsupport::ReadFile(log);
    // The cause names the file and the system's reason, for standard error and the report.
    EXPECT_NE(testsupport::ReadFile(log).find(": File too large\n"), std::string::npos) << testsupport::ReadFile(log);
    EXPECT_FALSE(fs::exists(folder / "built" / "Demo.pcg"));
    EXPECT_FALSE(fs::exists(folder / "checked"));
}

TEST(BatchBuild, StandardOutputIsFlushedAtLineBreaks)
{
    // Dots go out with the line they belong to, not with a write each; a log
    // gets its lines in bunches, everything by the end.
    const fs::path folder = testsupport::MakeTempFolder("sink");
    // The files are read back by name while the streams are still open, so a check sees just what
    // the sink has flushed, not what sits in the stream's buffer.
    std::FILE* watched = std::fopen((folder / "terminal.txt").c_str(), "w");
    std::FILE* logged = std::fopen((folder / "log.txt").c_str(), "w");
    ASSERT_NE(watched, nullptr);
    ASSERT_NE(logged, nullptr);
    app::CStreamOutputSink lineByLine(watched);
    // With an interval of one hour no second flush can fall due during the test, so whatever
    // appears later in log.txt comes from Finish.
    app::CStreamOutputSink bunched(logged, std::chrono::hours(1));
    for (app::CStreamOutputSink* sink : {&lineByLine, &bunched})
        sink->Append(u"\r\nAdding file a");
    EXPECT_EQ(testsupport::ReadFile(folder / "terminal.txt"), "\nAdding file a");
    EXPECT_EQ(testsupport::ReadFile(folder / "log.txt"), "\nAdding file a");
    for (app::CStreamOutputSink* sink : {&lineByLine, &bunched}) {
        // A dot has no line break, so neither sink may flush it; the next check finds the file
        // unchanged.
        sink->Append(u".");
        sink->Append(u".");
    }
    EXPECT_EQ(testsupport::ReadFile(folder / "terminal.txt"), "\nAdding file a");
    // The break that begins the new line releases the two waiting dots in the first sink. The
    // second sink is still within its hour and keeps both the dots and the line.
    for (app::CStreamOutputSink* sink : {&lineByLine, &bunched})
        sink->Append(u"\r\nAdding file b");
    EXPECT_EQ(testsupport::ReadFile(folder / "terminal.txt"), "\nAdding file a..\nAdding file b");
    EXPECT_EQ(testsupport::ReadFile(folder / "log.txt"), "\nAdding file a");
    EXPECT_EQ(bunched.Finish(), 0);
    EXPECT_EQ(testsupport::ReadFile(folder / "log.txt"), "\nAdding file a..\nAdding file b");
    std::fclose(watched);
    std::fclose(logged);
}

TEST(BatchBuild, FirstLineIsFlushedWhateverTheClockSays)
{
    // A steady clock may count from the machine's boot: minutes after it,
    // the first line must still go out at once, the next ones in bunches.
    const fs::path folder = testsupport::MakeTempFolder("sink-clock");
    std::FILE* logged = std::fopen((folder / "log.txt").c_str(), "w");
    ASSERT_NE(logged, nullptr);
    // Five minutes is less than the interval of one hour. A sink that took the clock's zero as its
    // last flush would find the hour not yet over and hold back the first line.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::minutes(5);
    // The clock is captured by reference, so moving `now` below moves the time the sink sees.
    app::CStreamOutputSink bunched(logged, std::chrono::hours(1), [&now] { return now; });
    bunched.Append(u"\r\nAdding file a");
    EXPECT_EQ(testsupport::ReadFile(folder / "log.txt"), "\nAdding file a");
    bunched.Append(u"\r\nAdding file b");
    EXPECT_EQ(testsupport::ReadFile(folder / "log.txt"), "\nAdding file a");
    // Exactly one interval after the first flush, which is enough: the next line takes the waiting
    // line b with it.
    now += std::chrono::hours(1);
    bunched.Append(u"\r\nAdding file c");
    EXPECT_EQ(testsupport::ReadFile(folder / "log.txt"), "\nAdding file a\nAdding file b\nAdding file c");
    EXPECT_EQ(bunched.Finish(), 0);
    std::fclose(logged);
}

namespace {

// The first chunk of the example's readme, unscrambled, and the same piece
// compressed by zlib at level 9.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> ReadmeChunkAndZlib9(const fs::path& folder)
{
    // The package was built with the scramble byte from the settings, so the reader needs the same
    // value, and so does the Scramble call below.
    packager::CPackageReader reader(settings::Get<settings::Key::ScrambleKey>());
    EXPECT_EQ(reader.Open(FromFsPath(folder / "built" / "Demo.pcg")), packager::PKG_OK);
    std::vector<packager::pcg::INDEXENTRY> index;
    EXPECT_EQ(reader.ReadIndex(index), packager::PKG_OK);
    EXPECT_FALSE(index.empty());
    // Entry 1 is the readme, so the first index entry leads to its data. Comparing this chunk with
    // the whole compressed file works because the readme fits into a single chunk.
    const packager::pcg::CHUNK chunk = index.front().Chunk;
    const std::string whole = testsupport::ReadFile(folder / "built" / "Demo.pcg");
    // A chunk's offset counts from the start of the data area and not from the start of the file,
    // so DataStart is added to both ends of the range.
    std::vector<std::uint8_t> stored(
        whole.begin() + static_cast<long>(reader.Prefix().DataStart() + chunk.Offset),
        whole.begin() + static_cast<long>(reader.Prefix().DataStart() + chunk.Offset + chunk.PackedSize));
    // Scrambling works in place and undoes itself: running it again with the same byte gives back
    // the encoder's output.
    packager::pcg::Scramble(stored.data(), stored.size(), settings::Get<settings::Key::ScrambleKey>());
    const std::string readme = testsupport::ReadFile(folder / "files" / "readme.txt");
    std::vector<std::uint8_t> zlib9(compressBound(readme.size()));
    // `length` goes in as the room available, compressBound's worst case, and comes out as the
    // bytes used. The resize below drops the rest, without which the vectors could not be equal.
    uLongf length = zlib9.size();
    compress2(zlib9.data(), &length, reinterpret_cast<const Bytef*>(readme.data()), readme.size(), 9);
    zlib9.resize(length);
    return {stored, zlib9};
}

} // namespace

TEST(BatchBuild, TheCompressorSettingChoosesTheChunkEncoder)
{
    const fs::path defaultFolder = CopyExample();
    RecordingOutput output;
    ASSERT_EQ(app::RunBatchBuild(FromFsPath(defaultFolder / "Demo.vtp"), output), app::BATCH_SUCCESS);
    const auto [byDefault, zlib9] = ReadmeChunkAndZlib9(defaultFolder);
    // The two encoders must differ on this text, otherwise the checks below could not tell which
    // one had run.
    EXPECT_NE(byDefault, zlib9);

    ASSERT_TRUE(settings::Set<settings::Key::Compressor>(u"zlib9"));
    const fs::path zlibFolder = CopyExample();
    ASSERT_EQ(app::RunBatchBuild(FromFsPath(zlibFolder / "Demo.vtp"), output), app::BATCH_SUCCESS);
    const auto [byZlib9, expected] = ReadmeChunkAndZlib9(zlibFolder);
    EXPECT_EQ(byZlib9, expected);

    // A name the program does not know builds with the default encoder.
    ASSERT_TRUE(settings::Set<settings::Key::Compressor>(u"fastest"));
    const fs::path unknownFolder = CopyExample();
    ASSERT_EQ(app::RunBatchBuild(FromFsPath(unknownFolder / "Demo.vtp"), output), app::BATCH_SUCCESS);
    EXPECT_EQ(ReadmeChunkAndZlib9(unknownFolder).first, byDefault);
    // The setting outlives the test, and the other builds in this process expect the default.
    ASSERT_TRUE(settings::Set<settings::Key::Compressor>(u"default"));
}
