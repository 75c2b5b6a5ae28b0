#include "BatchBuild.h"

#include "app/BuildRunner.h"
#include "app/CrateloomDoc.h"
#include "app/UserInterface.h"
#include "app/editing/ProjectProblems.h"
#include "packager/format/ChunkEncoder.h"
#include "platform/FileFailure.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "settings/SettingsStore.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

namespace {

std::u16string OneLine(std::u16string text)
{
    std::erase(text, u'\r');
    while (!text.empty() && text.front() == u'\n')
        text.erase(text.begin());
    for (auto& c : text)
        if (c == u'\n')
            c = u' ';
    return text;
}

// Why the project file could not be opened: the system's reason when it
// cannot be read at all, else nothing (it was read and is no project).
std::string UnreadableCause(const std::u16string& projectPath)
{
    const fs::path path = platform::ToFsPath(projectPath);
    const int fd = platform::OpenRegularFileForReading(path);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    return platform::Describe({path, errno});
}

std::u16string EncoderName()
{
    const auto compressor = packager::ParseChunkCompressor(settings::Get<settings::Key::Compressor>());
    return std::u16string(packager::ChunkCompressorName(compressor.value_or(packager::ChunkCompressor::CHUNK_DEFAULT)));
}

// The package's facts: its size from the disk, its chunks as the build wrote them.
void DescribePackage(const CCrateloomDoc& document, BatchSummary& summary)
{
    const model::CProject& project = document.Project();
    summary.build = project.Build;
    summary.wrap = project.Wrap;
    summary.sourceBytes = project.TotalFileSize;
    if (summary.result != 0)
        return;
    const fs::path folder = platform::ToFsPath(document.ProjectFolder());
    summary.package = folder / platform::ToFsPath(document.LastBuildPackage());
    summary.package = summary.package.lexically_normal();
    std::error_code ec;
    summary.packageBytes = fs::file_size(summary.package, ec);
    summary.chunks = document.LastBuildChunkCount();
    summary.packageBuilt = !ec;
}

// Passes the output on and keeps its last line of words, which tells why a
// build did not start.
class CLastLineSink final : public IOutputSink {
public:
    explicit CLastLineSink(IOutputSink& inner) : m_inner(inner) {}
    void Append(std::u16string_view text) override
    {
        m_inner.Append(text);
        std::u16string line = OneLine(std::u16string(text));
        if (line.empty() || line == u".")
            return;
        std::lock_guard lock(m_mutex);
        m_last = std::move(line);
    }
    void Clear() override { m_inner.Clear(); }
    std::u16string LastLine() const
    {
        std::lock_guard lock(m_mutex);
        return m_last;
    }

private:
    IOutputSink& m_inner;
    mutable std::mutex m_mutex;
    std::u16string m_last;
};

// Waits for the build as long as `timeLimitMs` allows, without end for none.
bool WaitForBuild(CCrateloomDoc& document, std::optional<unsigned> timeLimitMs)
{
    if (timeLimitMs)
        return document.WaitForBuild(*timeLimitMs);
    while (!document.WaitForBuild(60'000)) {
    }
    return true;
}

// What the window's problems list would show, said before the build; the
// build's own refusal still decides.
void PrintProblems(const CCrateloomDoc& document, IOutputSink& output)
{
    const std::vector<ProjectProblem> problems = ProjectProblems(document.Project(), document.ProjectFolder());
    if (problems.empty())
        return;
    output.Append(res::FormatString(res::IDS_PROBLEMS_BEFORE_BUILD, static_cast<unsigned>(problems.size())));
    for (const ProjectProblem& problem : problems)
        output.Append(problem.text);
    output.Append(u"\r\n");
}

} // namespace

void CStreamOutputSink::Append(std::u16string_view text)
{
    std::string line = platform::ToUtf8(text);
    std::erase(line, '\r');
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), m_stream) != line.size() && m_error == 0)
        m_error = errno != 0 ? errno : EIO;
    // Never within a line: a build of many files reports a dot per chunk.
    if (line.find('\n') == std::string::npos)
        return;
    const auto now = m_clock();
    if (!m_lastFlush || now - *m_lastFlush >= m_flushInterval) {
        m_lastFlush = now;
        Flush();
    }
}

void CStreamOutputSink::Flush()
{
    errno = 0;
    if (std::fflush(m_stream) != 0 && m_error == 0)
        m_error = errno != 0 ? errno : EIO;
}

int CStreamOutputSink::Finish()
{
    Flush();
    if (std::ferror(m_stream) && m_error == 0)
        m_error = EIO;
    return m_error;
}

BatchSummary BuildInBatch(const std::u16string& projectPath, IOutputSink& output, unsigned timeLimitMs,
                          const BeforeBuild& beforeBuild)
{
    BatchOptions options;
    options.timeLimitMs = timeLimitMs;
    return BuildInBatch(projectPath, output, options, beforeBuild);
}

BatchSummary BuildInBatch(const std::u16string& projectPath, IOutputSink& output, const BatchOptions& options,
                          const BeforeBuild& beforeBuild)
{
    const auto started = std::chrono::steady_clock::now();
    BatchSummary summary;
    summary.encoder = EncoderName();
    CSilentUserInterface silent;
    CLastLineSink seen(output);
    CCrateloomDoc document(silent, seen);
    if (!document.Open(projectPath)) {
        // The message box is not shown in batch mode; say it on the output.
        summary.message = std::u16string(res::LoadString(res::IDS_INVALID_PROJECT));
        output.Append(u"\r\n" + summary.message + u" (" + projectPath + u")\r\n");
        summary.cause = UnreadableCause(projectPath);
        if (summary.cause.empty())
            summary.cause = platform::ToUtf8(document.OpenRefusal());
        summary.exitCode = BATCH_OPEN_FAILED;
        return summary;
    }
    summary.notes = OneLine(document.OpenNotes());
    summary.entries = document.Project().Files.size();
    if (beforeBuild)
        if (const auto refusal = beforeBuild(document)) {
            summary.message = *refusal;
            summary.cause = platform::ToUtf8(*refusal);
            summary.exitCode = BATCH_USAGE;
            return summary;
        }
    PrintProblems(document, output);
    CCrateloomDoc::BuildOptions build;
    build.saveProject = options.saveProject;
    build.package = options.package;
    if (!document.StartBuild(true, CCrateloomDoc::Entries::LENT, build)) {
        // Another program builds it, or the project file cannot be written.
        output.Append(u"\r\n");
        summary.message = seen.LastLine();
        summary.build = document.Project().Build;
        summary.wrap = document.Project().Wrap;
        summary.exitCode = document.ProjectWasBusy() ? BATCH_BUSY : BATCH_BUILD_FAILED;
        return summary;
    }
    const bool ended = WaitForBuild(document, options.timeLimitMs);
    if (ended) {
        summary.result = document.LastBuildResult();
        summary.projectSaved = options.saveProject && summary.result == 0;
        DescribePackage(document, summary);
    }
    // Sources resolve against the project folder; the cause names them as the
    // project does, relative to it.
    const std::u16string projectFolder = document.ProjectFolder();
    // Closing stops a build still running, which ends with "Terminated by user".
    document.Close();
    output.Append(u"\r\n");
    if (!summary.result)
        summary.result = document.LastBuildResult();
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (*summary.result != 0)
        summary.cause = platform::ToUtf8(OneLine(CBuildRunner::Cause(document.LastBuildError(), projectFolder)));
    if (*summary.result == 0)
        summary.message = OneLine(res::FormatString(res::IDS_PACKAGE_BUILT, platform::FromFsPath(summary.package)));
    else
        summary.message = OneLine(CBuildRunner::ResultText(*summary.result));
    if (!ended)
        summary.exitCode = BATCH_TIMED_OUT;
    else if (*summary.result != 0)
        summary.exitCode = BATCH_BUILD_FAILED;
    return summary;
}

int RunBatchBuild(const std::u16string& projectPath, IOutputSink& output, unsigned timeLimitMs)
{
    return BuildInBatch(projectPath, output, timeLimitMs).exitCode;
}

} // namespace app
