#pragma once
// The document's builds: Check Package and Build Package on the build thread,
// the project's lock while one runs, and its outcome (the counters) taken
// back into the project on the user-interface thread.

#include "app/BuildRunner.h"
#include "app/OutputSink.h"
#include "app/UserInterface.h"
#include "model/Project.h"

#include <cstdint>
#include <memory>
#include <string>

namespace app {

class CCrateloomDoc;

// The build works on a copy of the entries, since the user may edit them
// meanwhile; a batch build, where nobody edits, lends them instead and gets
// them back with the outcome (one copy less of a large project).
enum class BuildEntries { COPIED, LENT };

// What a build does with the project file and where its package goes. A
// build that does not save the project only reads it: the package still
// carries the counters a saving build would write, the document takes them,
// and the file is left as it was (a checkout stays clean).
struct BuildOptions {
    bool saveProject = true;
    std::u16string package; // the finished package's absolute path; empty: the project's output folder
};

class CBuildSession final {
public:
    CBuildSession(CCrateloomDoc& document, IUserInterface& ui, IOutputSink& output);
    // The document stops and awaits a running build before it goes.
    ~CBuildSession();
    CBuildSession(const CBuildSession&) = delete;
    CBuildSession& operator=(const CBuildSession&) = delete;

    // Check Package (wrap = false) and Build Package (wrap = true); false
    // when no build started (one runs already, or the project could not be
    // saved).
    bool Start(bool wrap, BuildEntries entries, const BuildOptions& options);
    bool Start(bool wrap, BuildEntries entries = BuildEntries::COPIED);
    // Build Package from the menu: starts the build and remembers the package.
    bool BuildPackage();
    // Starts a build and waits for it at most `timeoutMs`, processing the
    // user interface's posted work meanwhile; false on time out or no start.
    bool StartAndWait(bool wrap, unsigned timeoutMs);
    // Waits for a running build at most `timeoutMs`, processing the user
    // interface's posted work; false when it is still running.
    bool Wait(unsigned timeoutMs);
    // Sets the stop flag and waits for the build, processing posted work.
    void Stop();

    // Until its outcome is applied (the counters written back), a build is
    // still running for the document.
    bool IsBuilding() const { return m_builder.IsRunning() || m_awaitingOutcome; }
    // A build holds the entries until its outcome.
    bool EntriesLent() const { return m_entriesLent; }
    // The last Start was refused because another program builds the project.
    bool ProjectWasBusy() const { return m_projectBusy; }
    // Where the last build's finished package went.
    const std::u16string& LastPackage() const { return m_lastBuildPackage; }
    CBuildRunner& Builder() { return m_builder; }
    const CBuildRunner& Builder() const { return m_builder; }

private:
    model::CProject& Project();
    void ApplyOutcome(const BuildOutcome& outcome);

    CCrateloomDoc& m_document;
    IUserInterface& m_ui;
    IOutputSink& m_output;
    bool m_projectBusy = false;
    bool m_savesProject = true; // the running build's counters go into the project file
    std::u16string m_lastBuildPackage;
    bool m_awaitingOutcome = false;
    bool m_entriesLent = false;
    // Work posted to the user-interface thread checks this before it touches
    // a document that may be gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    CBuildRunner m_builder;
};

} // namespace app
