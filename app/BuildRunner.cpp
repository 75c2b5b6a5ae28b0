#include "BuildRunner.h"

#include "app/BuildPaths.h"
#include "model/ProjectFile.h"
#include "packager/build/Packager.h"
#include "packager/cache/ChunkCache.h"
#include "platform/IniFile.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <chrono>
#include <filesystem>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr auto kPumpInterval = std::chrono::milliseconds(10);

// The test seam's gate; a stop request wakes the builds that wait at it.
struct TestHold {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
};

TestHold& Hold()
{
    static auto* hold = new TestHold; // never destroyed: a stop may come while the program exits
    return *hold;
}

void RemoveQuietly(const std::u16string& path)
{
    std::error_code ec;
    fs::remove(platform::ToFsPath(path), ec);
}

void RemoveFolderIfEmpty(const std::u16string& folder)
{
    std::error_code ec;
    const fs::path path = platform::ToFsPath(folder);
    if (fs::is_directory(path, ec) && fs::is_empty(path, ec))
        fs::remove(path, ec);
}

} // namespace

CBuildRunner::CBuildRunner(IOutputSink& output) : m_output(output) {}

CBuildRunner::~CBuildRunner()
{
    Stop();
}

bool CBuildRunner::Start(BuildRequest request)
{
    if (IsRunning())
        return false;
    Join(); // the previous, ended build
    m_stop.store(false);
    m_progress.Reset(); // what the last build counted is not this one's
    m_running.store(true);
    m_thread = std::thread([this, request = std::move(request)]() mutable { Run(std::move(request)); });
    return true;
}

bool CBuildRunner::IsRunning() const
{
    return m_running.load();
}

bool CBuildRunner::Wait(unsigned timeoutMs, const std::function<void()>& pump)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsRunning()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        {
            std::unique_lock lock(m_mutex);
            m_ended.wait_until(lock, std::min(deadline, now + kPumpInterval), [this] { return !IsRunning(); });
        }
        if (pump)
            pump();
    }
    Join();
    if (pump)
        pump(); // what the build posted last, its outcome among it
    return true;
}

void CBuildRunner::Stop(const std::function<void()>& pump)
{
    RequestStop();
    while (!Wait(60'000, pump)) {
        // A build always reaches its next progress report; keep waiting.
    }
}

void CBuildRunner::RequestStop()
{
    m_stop.store(true);
    std::lock_guard lock(Hold().mutex);
    Hold().changed.notify_all();
}

void CBuildRunner::HoldBuildsForTests(bool hold)
{
    std::lock_guard lock(Hold().mutex);
    Hold().held = hold;
    Hold().changed.notify_all();
}

void CBuildRunner::WaitWhileHeldForTests()
{
    std::unique_lock lock(Hold().mutex);
    Hold().changed.wait(lock, [this] { return !Hold().held || StopRequested(); });
}

void CBuildRunner::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

int CBuildRunner::OnProgress(unsigned code, std::u16string_view text, int entry)
{
    if (StopRequested())
        return 1;
    const std::u16string line = ProgressText(code, text);
    if (line.empty())
        return 0;
    if (entry >= 0)
        m_output.AppendAbout(line, entry);
    else
        m_output.Append(line);
    return 0;
}

std::u16string CBuildRunner::ProgressText(unsigned code, std::u16string_view argument)
{
    const std::u16string arg(argument);
    switch (code & 0xFF) {
    case packager::PROGRESS_PRESCAN_FAILED: return res::FormatString(res::IDS_FILE_ERROR, arg);
    case packager::PROGRESS_PRESCANNED: return std::u16string(res::LoadString(res::IDS_COMPILATION_SUCCESSFUL));
    case packager::PROGRESS_ENTRY: return res::FormatString(res::IDS_ADDING_FILE, arg);
    case packager::PROGRESS_CHUNK: return u".";
    case packager::PROGRESS_COPY: return u"."; // the data area goes into the package, piece by piece
    case packager::PROGRESS_WRAP_HEADER: return std::u16string(res::LoadString(res::IDS_UPDATING_HEADER));
    case packager::PROGRESS_WRAP_COPY: return std::u16string(res::LoadString(res::IDS_WRAP_PROGRESS));
    case packager::PROGRESS_WRAP_CLOSED: return std::u16string(res::LoadString(res::IDS_DELETING_BUILD_FILE));
    case packager::PROGRESS_WRAP_DONE: return res::FormatString(res::IDS_PACKAGE_BUILT, arg);
    default: return {};
    }
}

std::u16string CBuildRunner::ResultText(int code)
{
    // The refusal that follows names the two files.
    if (code == BUILD_E_OVERWRITES_INPUT)
        return std::u16string(res::LoadString(res::IDS_COMPILE_ERROR));
    return packager::BuildResultText(code);
}

namespace {

// A file inside the project's folder as the project names it, relative to
// the folder; any other as it is.
std::u16string AsTheProjectNamesIt(const std::u16string& path, std::u16string_view projectFolder)
{
    const fs::path file = platform::ToFsPath(path);
    const fs::path relative = file.lexically_relative(platform::ToFsPath(projectFolder));
    if (!projectFolder.empty() && !relative.empty() && *relative.begin() != "..")
        return platform::FromFsPath(relative);
    return platform::FromFsPath(file);
}

} // namespace

std::u16string CBuildRunner::Cause(const packager::PackagerError& error, std::u16string_view projectFolder)
{
    if (error.NamesAFile())
        return res::FormatString(res::IDS_FILE_FAILURE_REASON, AsTheProjectNamesIt(error.path, projectFolder),
                                 packager::FileReason(error));
    return error.detail;
}

std::u16string CBuildRunner::Summary(std::uint32_t sourceBytes, std::uint32_t packageBytes)
{
    double ratio = 0;
    std::uint32_t sourceKb = sourceBytes / 1024;
    std::uint32_t packageKb = packageBytes / 1024;
    if (sourceBytes != 0 && packageBytes != 0) {
        ratio = (1.0 - static_cast<double>(packageBytes) / static_cast<double>(sourceBytes)) * 100.0;
        sourceKb = std::max<std::uint32_t>(sourceKb, 1);
        packageKb = std::max<std::uint32_t>(packageKb, 1);
        if (ratio < 0 || ratio >= 100)
            ratio = 0;
    }
    return res::FormatString(res::IDS_BUILD_SUMMARY, static_cast<int>(sourceKb), static_cast<int>(packageKb), ratio);
}

std::u16string CBuildRunner::SummaryOfProjectFile(const std::u16string& projectPath)
{
    // Two keys of [Info]; the entries are not even kept.
    platform::CIniFile ini(model::kProjectFileBounds);
    ini.Load(platform::ToFsPath(projectPath), {model::PROJECT_SECTION_FILES, {}, {}});
    const std::optional<std::u16string> values[] = {ini.Get(model::PROJECT_SECTION_INFO, u"TotalFileSize", 32),
                                                    ini.Get(model::PROJECT_SECTION_INFO, u"TotalPackageSize", 32)};
    const auto number = [](const std::optional<std::u16string>& value) {
        return platform::ParseUnsigned32(value.value_or(u"0"));
    };
    return u"\r\n" + Summary(number(values[0]), number(values[1]));
}

void CBuildRunner::Run(BuildRequest request)
{
    // The starter cleared the output before the thread began; clearing here
    // again could wipe a line the user-interface thread queued meanwhile.
    WaitWhileHeldForTests();

    packager::CPackager packager(request.scrambleKey);
    packager.SetBuildThreads(request.buildThreads);
    packager.SetChunkCompressor(request.compressor);
    packager.SetProjectFolder(request.projectFolder);
    packager.SetChunkCache(packager::CChunkCache::DefaultFolder(), request.cacheBytes);
    packager.SetTrustFileStatus(request.trustFileStatus);
    packager.SetProgress(&m_progress);
    // Reports about an entry say which: entries are reported in order, and a
    // source the pre-scan refuses is in the packager's error by then.
    int entriesReported = 0;
    const auto progress = [this, &packager, &entriesReported](unsigned code, std::u16string_view text) {
        int entry = -1;
        if ((code & 0xFF) == packager::PROGRESS_ENTRY)
            entry = entriesReported++;
        else if ((code & 0xFF) == packager::PROGRESS_PRESCAN_FAILED) {
            // An entry refused for what it says, not for its source: the
            // refusal follows, and "File error" would be untrue.
            if (!packager.LastError().NamesAFile())
                return StopRequested() ? 1 : 0;
            entry = packager.LastError().entry;
        }
        return OnProgress(code, text, entry);
    };
    model::CProject& project = *request.project;
    // What the build reads and writes, as the file system will see it.
    const BuildPaths paths = ResolveBuildPaths(project, request.projectFolder);
    // Checked on what the pre-scan found, which looks at every source anyway,
    // and before the build writes or removes anything.
    std::optional<std::u16string> overwritten;
    packager.SetSourcesCheck([&](std::span<const packager::SOURCESTATUS> sources) {
        overwritten = FindOverwrittenInput(project, paths, request.projectPath, request.wrap, sources);
        if (overwritten)
            return false;
        RemoveStalePartialPackages(paths, request.wrap);
        return true;
    });
    int result = request.wrap ? packager.BuildAndWrap(project, progress) : packager.Build(project, progress);
    packager::PackagerError error = packager.LastError();
    if (overwritten) {
        result = BUILD_E_OVERWRITES_INPUT;
        error = packager::PackagerError{result, {}, 0, std::move(*overwritten), -1};
    }
    error.code = result;

    BuildOutcome outcome = Finish(request, error);

    // A check package that names an input is that input: never deleted.
    if (!request.wrap && result != BUILD_E_OVERWRITES_INPUT)
        RemoveQuietly(paths.checkPackage);
    RemoveFolderIfEmpty(paths.checkFolder);

    if (request.returnsEntries)
        outcome.lentEntries = std::make_shared<model::CProject::EntryList>(std::move(request.project->Files));
    request.project.reset();
    outcome.projectLock = std::make_shared<platform::CExclusiveFileLock>(std::move(request.projectLock));
    m_lastResult.store(outcome.result);
    m_lastError = outcome.error;
    // Counted as written, so that nobody has to read the package's index back.
    m_lastChunkCount.store(result == 0 ? packager.ChunkCount() : 0);
    {
        std::lock_guard lock(m_mutex);
        m_running.store(false);
    }
    m_ended.notify_all();
    // Last, so that whoever handles the outcome already sees no build running;
    // a wait for this build joins the thread and so sees the outcome posted.
    if (request.onEnded)
        request.onEnded(outcome);
}

// Reports a failure: the result line, then why (the cause). After a good
// build hands on the new counters and sizes, which the project file gets on
// the user-interface thread.
BuildOutcome CBuildRunner::Finish(const BuildRequest& request, const packager::PackagerError& error)
{
    const model::CProject& project = *request.project;
    BuildOutcome outcome;
    outcome.result = error.code;
    outcome.wrap = request.wrap;
    if (error.code < 0) {
        outcome.error = error;
        const auto append = [this, &error](const std::u16string& text) {
            if (error.entry >= 0)
                m_output.AppendAbout(text, error.entry);
            else
                m_output.Append(text);
        };
        append(ResultText(error.code));
        if (const std::u16string cause = Cause(error, request.projectFolder); !cause.empty())
            append(cause);
        return outcome;
    }
    outcome.packageBuilt = true;
    outcome.build = project.Build;
    outcome.wrapCount = project.Wrap;
    outcome.totalFileSize = project.TotalFileSize;
    outcome.totalPackageSize = project.TotalPackageSize;
    return outcome;
}

} // namespace app
