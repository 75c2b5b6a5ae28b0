#pragma once
// Runs one build of a project copy on a worker thread and reports its
// progress and outcome to the output sink: the progress texts, the result
// table, the summary line, the clean-up of the check folder. At most one build
// runs at a time; stopping is cooperative through an atomic flag that the
// progress callback reads.

#include "app/OutputSink.h"
#include "model/Project.h"
#include "packager/PackagerError.h"
#include "packager/build/BuildProgress.h"
#include "packager/format/ChunkEncoder.h"
#include "platform/ExclusiveFileLock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace app {

// How a build ended, handed from the build thread to the user-interface
// thread, which applies it to the document and writes the project file.
struct BuildOutcome {
    int result = 0; // 0, a packager result code, or one of the BUILD_E_ codes below
    // How it failed (code as `result`): the file and the system's reason, the
    // entry, the detail of a refusal; every front end says it from this.
    packager::PackagerError error;
    bool wrap = false;
    bool packageBuilt = false; // build (and wrap) returned 0: the counters below are new
    std::uint32_t build = 0;
    std::uint32_t wrapCount = 0;
    std::uint32_t totalFileSize = 0;
    std::uint32_t totalPackageSize = 0;
    // The project's lock, held until whoever applies the outcome has written
    // the counters (released when the last copy of the outcome goes).
    std::shared_ptr<platform::CExclusiveFileLock> projectLock;
    // The entries the starter lent to the build (BuildRequest::returnsEntries),
    // handed back whatever the result; shared, since the outcome is copied.
    std::shared_ptr<model::CProject::EntryList> lentEntries;
};

// The package was built but the project file could not be written, so its
// counters on disk are behind the package: a failed build all the same.
inline constexpr int BUILD_E_PROJECT_NOT_SAVED = -1000;
// A package would have been written over the project file, its lock or a
// source: refused before anything was written.
inline constexpr int BUILD_E_OVERWRITES_INPUT = -1001;

struct BuildRequest {
    std::unique_ptr<model::CProject> project; // the copy the build works on
    bool returnsEntries = false;              // its entries are lent: they go back in the outcome
    std::u16string projectFolder;             // its relative paths are this folder's
    bool wrap = false;                        // Build Package (true) or Check Package
    std::u16string projectPath;               // the project file, which no package may replace
    std::uint8_t scrambleKey = 0;             // read from the settings by the caller
    unsigned buildThreads = 1;                // likewise
    // Held from the start until the project file has its new counters, so a
    // second build of the same project (another program, or a batch run)
    // cannot interleave its package or its counters with this one.
    platform::CExclusiveFileLock projectLock;
    // Called on the build thread once everything is written and reported and
    // IsRunning() is false. It must not block on the user-interface thread;
    // post the outcome there.
    std::function<void(const BuildOutcome&)> onEnded;
    packager::ChunkCompressor compressor = packager::ChunkCompressor::CHUNK_DEFAULT; // likewise
    std::uint64_t cacheBytes = 0; // likewise ("CacheSize"); 0: no chunk cache
    bool trustFileStatus = false; // likewise ("TrustFileStatus")
};

class CBuildRunner final {
public:
    explicit CBuildRunner(IOutputSink& output);
    ~CBuildRunner();
    CBuildRunner(const CBuildRunner&) = delete;
    CBuildRunner& operator=(const CBuildRunner&) = delete;

    // Starts the build thread; false (and nothing happens) while one runs.
    bool Start(BuildRequest request);
    bool IsRunning() const;
    // Waits for the running build at most `timeoutMs`, calling `pump` every
    // few milliseconds so that work the build posted to the user-interface
    // thread is done; true when no build is running any more.
    bool Wait(unsigned timeoutMs, const std::function<void()>& pump = {});
    // Sets the stop flag and waits for the build to end.
    void Stop(const std::function<void()>& pump = {});
    void RequestStop();
    bool StopRequested() const { return m_stop.load(); }
    // The source bytes the running (or last) build has packed, readable from
    // any thread at any time; nothing is known before its pre-scan.
    const packager::CBuildProgress& Progress() const { return m_progress; }
    // The result code of the last build that ended (0 = success).
    int LastResult() const { return m_lastResult.load(); }
    // How the last build that ended failed; read once it has ended (Wait).
    const packager::PackagerError& LastError() const { return m_lastError; }
    // The chunks in the package the last build wrote; 0 after a failed build.
    std::uint64_t LastChunkCount() const { return m_lastChunkCount.load(); }
    // The project file could not take the counters of the last build.
    // `why` says what could not be saved and why.
    void MarkProjectNotSaved(std::u16string why)
    {
        m_lastResult.store(BUILD_E_PROJECT_NOT_SAVED);
        m_lastError = packager::PackagerError{BUILD_E_PROJECT_NOT_SAVED, {}, 0, std::move(why), -1};
    }

    // Test seam: while held, every build waits before its first step until
    // released or stopped, so a test can look at a build that surely runs.
    static void HoldBuildsForTests(bool hold);

    // The progress callback the packager calls on the build thread: appends
    // the code's text and returns 1 once a stop was requested.
    // `entry`: the position of the entry the report is about, or -1.
    int OnProgress(unsigned code, std::u16string_view text, int entry);

    // The text appended for a packager result code (empty for 0).
    static std::u16string ResultText(int code);
    // Why a build failed, as every front end says it, after "\r\n":
    // "files/readme.txt: No such file or directory" (a file inside the
    // project's folder relative to it), else the refusal naming the entry;
    // empty when the error says no more than its code.
    static std::u16string Cause(const packager::PackagerError& error, std::u16string_view projectFolder);
    // The text appended for a progress code and its argument.
    static std::u16string ProgressText(unsigned code, std::u16string_view argument);
    // "Source File(s) = ..KB, Output Package File = ..KB, Compression Ratio = ..%".
    static std::u16string Summary(std::uint32_t sourceBytes, std::uint32_t packageBytes);
    // The summary line for the sizes the project file at `projectPath` holds,
    // after "\r\n".
    static std::u16string SummaryOfProjectFile(const std::u16string& projectPath);

private:
    void Run(BuildRequest request);
    void WaitWhileHeldForTests();
    BuildOutcome Finish(const BuildRequest& request, const packager::PackagerError& error);
    void Join();

    IOutputSink& m_output;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_lastResult{0};
    // Written by the build thread before it ends, read after a wait for it.
    packager::PackagerError m_lastError;
    packager::CBuildProgress m_progress;
    std::atomic<std::uint64_t> m_lastChunkCount{0};
    std::mutex m_mutex;
    std::condition_variable m_ended;
};

} // namespace app
