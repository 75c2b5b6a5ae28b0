#include "app/BuildSession.h"

#include "app/BuildPaths.h"
#include "app/BuildSettings.h"
#include "app/CrateloomDoc.h"
#include "app/WizardProject.h"
#include "app/editing/BuildRefusal.h"
#include "app/editing/ProjectLimits.h"
#include "platform/ExclusiveFileLock.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <cerrno>

namespace app {

CBuildSession::CBuildSession(CCrateloomDoc& document, IUserInterface& ui, IOutputSink& output)
    : m_document(document), m_ui(ui), m_output(output), m_builder(output)
{}

model::CProject& CBuildSession::Project()
{
    return m_document.m_project;
}

CBuildSession::~CBuildSession()
{
    m_lifetime.reset();
}

bool CBuildSession::Start(bool wrap, BuildEntries entries)
{
    return Start(wrap, entries, BuildOptions{});
}

bool CBuildSession::Start(bool wrap, BuildEntries entries, const BuildOptions& options)
{
    if (!m_document.HasProject() || IsBuilding())
        return false;
    m_projectBusy = false;
    // Nothing is saved or written for a project that cannot give a package.
    if (const auto refusal = BuildRefusal(Project())) {
        m_document.ClearOutput();
        m_document.AppendOutput(*refusal);
        return false;
    }
    platform::CExclusiveFileLock projectLock;
    const std::u16string lockPath =
        options.saveProject ? ProjectLockPath(m_document.PathName()) : ReadOnlyProjectLockPath(m_document.PathName());
    if (!projectLock.TryAcquire(platform::ToFsPath(lockPath))) {
        const int error = errno;
        m_document.ClearOutput();
        // Only a lock someone holds means another build; anything else (a
        // folder or a dangling link in the lock's place) would never clear.
        m_projectBusy = error == EWOULDBLOCK;
        if (m_projectBusy)
            m_document.AppendOutput(res::FormatString(res::IDS_PROJECT_BUSY, m_document.PathName()));
        else
            m_document.AppendOutput(res::FormatString(res::IDS_PROJECT_LOCK_FAILED, m_document.PathName(), lockPath,
                                                      platform::ErrorText(error)));
        return false;
    }
    // The check folder is always named "checked"; changed before the save,
    // so the project file holds the folder the package is built in.
    if (!Project().BuildDir.empty()) {
        const auto checked = model::CheckFolderFor(platform::WithTrailingSeparator(Project().BuildDir));
        if (!checked) {
            m_document.ClearOutput();
            m_document.AppendOutput(u"\r\n" + std::u16string(res::LoadString(res::IDS_BUILD_DIR_TOO_LONG)));
            return false;
        }
        if (*checked != Project().BuildDir.str()) {
            Project().BuildDir = *checked;
            m_document.m_modified = true;
            m_document.UpdateAllViews(HINT_PROPERTIES);
        }
    }
    if (options.saveProject && !m_document.SaveCommand()) {
        // Counters written after the build would not reach the file either.
        m_document.ClearOutput();
        m_document.AppendOutput(u"\r\n" + m_document.SaveFailureText());
        return false;
    }
    m_document.ClearOutput();

    // The build's own copy of the properties: where its packages go.
    model::CProject target;
    target.CopyPropertiesFrom(Project());
    if (!options.package.empty() && !AimPackagesAt(target, options.package)) {
        m_document.AppendOutput(res::FormatString(res::IDS_PACKAGE_PATH_TOO_LONG, options.package,
                                                  static_cast<unsigned>(decltype(target.WrapDir)::kMaxLength),
                                                  static_cast<unsigned>(decltype(target.File)::kMaxLength)));
        return false;
    }
    const BuildPaths paths = ResolveBuildPaths(target, m_document.ProjectFolder());
    if (!MakeFolder(paths.checkFolder))
        m_document.Message(res::LoadString(res::IDS_DISK_WRITE_ERROR));
    // A hand-written project may name an output folder that does not exist
    // yet; make it, and let the wrap report it if that fails.
    if (wrap && !target.WrapDir.empty())
        MakeFolder(paths.outputFolder);
    m_savesProject = options.saveProject;
    m_lastBuildPackage = paths.finishedPackage;

    BuildRequest request;
    if (entries == BuildEntries::LENT) {
        request.project = std::make_unique<model::CProject>();
        request.project->CopyPropertiesFrom(target);
        request.project->Files = std::move(Project().Files);
        Project().Files.clear(); // a moved-from list is only valid, not surely empty
        request.returnsEntries = true;
        m_entriesLent = true;
    } else {
        request.project = std::make_unique<model::CProject>(Project());
        request.project->CopyPropertiesFrom(target);
    }
    request.projectFolder = m_document.ProjectFolder();
    request.wrap = wrap;
    request.projectPath = m_document.PathName();
    ReadBuildSettings(request);
    request.projectLock = std::move(projectLock);
    request.onEnded = [this, alive = std::weak_ptr<int>(m_lifetime)](const BuildOutcome& outcome) {
        // On the build thread: hand the outcome to the user-interface thread,
        // which alone touches the document.
        m_ui.Post([this, alive, outcome] {
            if (!alive.lock())
                return;
            ApplyOutcome(outcome);
            // Sent for every outcome: a failed or stopped build changes
            // nothing in the project, yet the views must learn it is over.
            m_document.UpdateAllViews(HINT_BUILD_ENDED);
        });
    };
    m_awaitingOutcome = m_builder.Start(std::move(request));
    return m_awaitingOutcome;
}

// The build worked on a copy; the document takes only what the build changed
// (its counters and sizes), so whatever the user did meanwhile stays.
void CBuildSession::ApplyOutcome(const BuildOutcome& outcome)
{
    m_awaitingOutcome = false;
    if (outcome.lentEntries) {
        // Back before anything writes the project file, which lists them.
        Project().Files = std::move(*outcome.lentEntries);
        m_entriesLent = false;
    }
    if (!outcome.packageBuilt) {
        if (outcome.projectLock)
            outcome.projectLock->Release();
        return;
    }
    Project().Build = outcome.build;
    Project().Wrap = outcome.wrapCount;
    Project().TotalFileSize = outcome.totalFileSize;
    Project().TotalPackageSize = outcome.totalPackageSize;
    if (!m_savesProject) {
        m_output.Append(u"\r\n" + CBuildRunner::Summary(Project().TotalFileSize, Project().TotalPackageSize));
        m_output.Append(
            res::FormatString(res::IDS_PROJECT_NOT_WRITTEN, Project().Build, Project().Wrap, m_document.PathName()));
        m_output.Append(res::LoadString(res::IDS_DEPLOY_HINT));
    } else if (m_document.WriteBackCounters()) {
        m_output.Append(CBuildRunner::SummaryOfProjectFile(m_document.PathName()));
        m_output.Append(res::LoadString(res::IDS_DEPLOY_HINT));
    } else {
        m_output.Append(u"\r\n" + m_document.SaveErrorText());
        m_builder.MarkProjectNotSaved(m_document.SaveErrorText());
        m_document.m_modified = true; // the file on disk is behind the package
    }
    if (outcome.projectLock)
        outcome.projectLock->Release(); // the counters are where they go: another build may start
    m_document.UpdateAllViews(HINT_PROPERTIES);
}

bool CBuildSession::BuildPackage()
{
    if (!Start(true))
        return false;
    m_ui.RememberLastBuildPackage(ResolveBuildPaths(Project(), m_document.ProjectFolder()).finishedPackage);
    return true;
}

bool CBuildSession::StartAndWait(bool wrap, unsigned timeoutMs)
{
    return Start(wrap) && Wait(timeoutMs);
}

bool CBuildSession::Wait(unsigned timeoutMs)
{
    return m_builder.Wait(timeoutMs, [this] { m_ui.ProcessPosted(); });
}

void CBuildSession::Stop()
{
    m_builder.Stop([this] { m_ui.ProcessPosted(); });
}

} // namespace app
