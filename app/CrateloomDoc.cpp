#include "CrateloomDoc.h"

#include "app/BuildPaths.h"
#include "app/BuildSettings.h"
#include "app/FolderFiles.h"
#include "app/WizardProject.h"
#include "app/editing/BuildRefusal.h"
#include "app/editing/ProjectFileProblems.h"
#include "app/editing/ProjectLimits.h"
#include "model/Catalogue.h"
#include "model/FileKinds.h"
#include "model/ProjectFile.h"
#include "platform/DisplayText.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "settings/Log.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;
using model::FILELIST;

namespace {

bool IsOptionalScript(std::uint8_t kind)
{
    return model::ScriptPresenceBit(kind) != 0;
}

unsigned UnheldReason(std::u16string_view value)
{
    switch (model::WhyProjectFileCannotHold(value)) {
    case model::UnheldText::LineBreak: return res::IDS_UNHELD_LINE_BREAK;
    case model::UnheldText::Nul: return res::IDS_UNHELD_NUL;
    case model::UnheldText::EdgeBlank: return res::IDS_UNHELD_EDGE_BLANK;
    case model::UnheldText::Quotes: return res::IDS_UNHELD_QUOTES;
    case model::UnheldText::None: break;
    }
    return 0;
}

// Why the file `path` cannot become the entry `stored` (in the form the
// project keeps it): the project file would give another source or device
// path back, or cut it. Empty when it can.
std::u16string WhyEntryCannotBeKept(std::u16string_view path, const FILELIST& stored)
{
    constexpr std::size_t kLimit = decltype(FILELIST::Src)::kMaxLength;
    const std::u16string shown = platform::DisplayName(path);
    if (path.size() > kLimit)
        return res::FormatString(res::IDS_NOT_ADDED_UNHELD_NAME, shown,
                                 res::FormatString(res::IDS_UNHELD_TOO_LONG, static_cast<unsigned>(kLimit)));
    for (const std::u16string& value : {std::u16string(path), stored.Src.str(), model::DevicePathOf(stored)})
        if (const unsigned reason = UnheldReason(value))
            return res::FormatString(res::IDS_NOT_ADDED_UNHELD_NAME, shown, std::u16string(res::LoadString(reason)));
    return {};
}

} // namespace

CCrateloomDoc::CCrateloomDoc(IUserInterface& ui, IOutputSink& output) : m_ui(ui), m_output(output), m_builder(output)
{
    m_project.RelativeSources = 1;
}

CCrateloomDoc::~CCrateloomDoc()
{
    StopBuild();
    m_lifetime.reset();
}

void CCrateloomDoc::AddObserver(IDocumentObserver& observer)
{
    m_observers.push_back(&observer);
}

void CCrateloomDoc::RemoveObserver(IDocumentObserver& observer)
{
    std::erase(m_observers, &observer);
}

void CCrateloomDoc::UpdateAllViews(Hint hint, const HintObject& object)
{
    const auto observers = m_observers; // a view may unregister while notified
    for (IDocumentObserver* observer : observers)
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->OnUpdate(hint, object);
}

model::CProject::Position CCrateloomDoc::Mutable(Position position)
{
    // An empty erase turns the read-only position into a writable one.
    return m_project.Files.erase(position, position);
}

void CCrateloomDoc::Message(std::u16string_view text)
{
    if (m_ui.IsMainWindowVisible())
        m_ui.ShowMessage(text);
}

// --- file -------------------------------------------------------------------

bool CCrateloomDoc::Open(const std::u16string& path)
{
    // Read into a record of its own: a file that is refused leaves the open
    // project (and the path a later save writes to) exactly as it was.
    model::CProject read;
    read.RelativeSources = 1;
    std::optional<platform::ContentFingerprint> bytes;
    model::ProjectReadReport report;
    model::ReadProjectFile(platform::ToFsPath(path), read, &bytes, &report);
    m_openNotes.clear();
    if (const auto refusal = ProjectOpenRefusal(path, read, report, bytes.has_value())) {
        m_openRefusal = *refusal;
        Message(std::u16string(res::LoadString(res::IDS_INVALID_PROJECT)) + u"\n\n" + m_openRefusal);
        return false;
    }
    m_openRefusal.clear();
    m_openNotes = MissingEntriesNote(path, report);
    StopBuild();
    CloseAllEntryViews(); // their positions die with the old entries
    m_project.ClearEntries();
    m_project.CopyPropertiesFrom(read);
    m_project.Files.splice(m_project.Files.end(), read.Files);
    m_project.Cursor = m_project.Files.end();
    std::error_code ec;
    m_path = platform::FromFsPath(fs::absolute(platform::ToFsPath(path), ec));
    m_modified = false;
    m_viewsPending = false;
    m_undo.Clear();
    m_justCreated = false;
    m_fileAsHeld = StateOf(m_path, bytes);
    m_diskBytes = bytes;
    UpdateAllViews(HINT_RELOAD);
    MarkOpen(); // its message may run the event loop: the views show the new project by then
    return true;
}

void CCrateloomDoc::MarkOpen()
{
    if (!m_marksOpenProjects || m_path == m_markedPath)
        return;
    m_markedPath = m_path;
    const auto others = m_openMarker.Acquire(platform::ToFsPath(m_path + u".open"));
    if (others == platform::COpenMarker::Others::Present) {
        const std::u16string text = res::FormatString(res::IDS_PROJECT_OPEN_ELSEWHERE, m_path);
        AppendOutput(text + u"\r\n");
        Message(text);
    }
}

std::optional<CCrateloomDoc::FILESTATE> CCrateloomDoc::StateOf(const std::u16string& path,
                                                               const std::optional<platform::ContentFingerprint>& bytes)
{
    const std::int64_t taken = platform::WallClockNs();
    const std::optional<platform::FileStatus> status = platform::StatusOf(platform::ToFsPath(path));
    if (!status || !bytes)
        return std::nullopt;
    return FILESTATE{*status, taken, *bytes};
}

// An unchanged project whose file is still the one this document read or
// wrote, and could be written again: a save would only write the same
// project once more (a project of many entries takes a while to write).
bool CCrateloomDoc::NothingToSave() const
{
    if (IsModified() || !FileIsAsHeld())
        return false;
    const fs::path path = platform::ToFsPath(m_path);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return ::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The project file is still the one this document last read or wrote.
bool CCrateloomDoc::FileIsAsHeld() const
{
    if (!m_fileAsHeld)
        return false;
    const fs::path path = platform::ToFsPath(m_path);
    if (platform::StatusOf(path) != m_fileAsHeld->status)
        return false;
    // A file changed just before its status was taken could have changed
    // again since without its status showing it: then only its bytes tell
    // (reading them costs far less than writing the project to compare).
    const bool settled = m_fileAsHeld->status.changedNs <= m_fileAsHeld->takenNs - platform::kStatusSettledNs;
    return settled || platform::FingerprintOfFile(path) == m_fileAsHeld->bytes;
}

bool CCrateloomDoc::FileVanished() const
{
    std::error_code ec;
    return m_diskBytes && fs::symlink_status(platform::ToFsPath(m_path), ec).type() == fs::file_type::not_found;
}

// What another program did to the file since this document read or wrote
// it. A file that cannot be read now is left to the write to report.
std::optional<FileBehind> CCrateloomDoc::FileBehindNow() const
{
    if (!m_diskBytes)
        return std::nullopt; // never read or written here: nobody else's
    if (FileVanished())
        return FileBehind::Vanished;
    if (FileIsAsHeld())
        return std::nullopt;
    const auto now = platform::FingerprintOfFile(platform::ToFsPath(m_path));
    if (now && *now != *m_diskBytes)
        return FileBehind::Changed;
    return std::nullopt;
}

void CCrateloomDoc::NoticeFileVanished()
{
    if (HasProject() && !IsModified() && FileVanished())
        m_modified = true;
}

// Asks before a save writes over what another program did to the file.
bool CCrateloomDoc::MayWriteFile()
{
    const auto behind = FileBehindNow();
    if (!behind)
        return true;
    switch (m_ui.AskFileBehind(m_path, *behind)) {
    case FileBehindAnswer::Overwrite: return true;
    case FileBehindAnswer::Reload: {
        const std::u16string path = m_path;
        if (*behind == FileBehind::Changed && Open(path)) {
            m_saveStop = SaveStop::Reloaded;
            return false;
        }
        break;
    }
    case FileBehindAnswer::Cancel: break;
    }
    m_saveStop = SaveStop::Cancelled;
    return false;
}

bool CCrateloomDoc::SaveCommand()
{
    m_ui.CommitPropertiesEdit();
    return Save();
}

bool CCrateloomDoc::Save()
{
    if (!HasProject())
        return false;
    m_saveStop = SaveStop::None;
    m_lastSaveUnsavedEntries = CommitEntryViews();
    const bool committed = m_lastSaveUnsavedEntries.empty();
    if (committed && NothingToSave()) {
        m_viewsPending = false;
        m_saveError = 0;
        m_lastSaveWroteProject = true;
        UpdateAllViews(HINT_SAVED);
        return true;
    }
    if (!MayWriteFile()) {
        m_saveError = 0;
        m_lastSaveWroteProject = false;
        m_lastSaveUnsavedEntries.clear();
        return false;
    }
    const bool wasModified = m_modified;
    m_modified = false;
    platform::ContentFingerprint written;
    const bool saved = model::WriteProjectFile(platform::ToFsPath(m_path), m_project, &written);
    m_fileAsHeld = saved ? StateOf(m_path, written) : std::nullopt;
    if (saved) {
        m_diskBytes = written;
        m_undo.SetClean();
        if (committed)
            m_viewsPending = false;
    }
    m_saveError = saved ? 0 : errno;
    m_lastSaveWroteProject = saved;
    if (!saved || !committed)
        m_modified = wasModified || !committed; // the changes are still only in memory
    UpdateAllViews(HINT_SAVED);
    return saved && committed;
}

std::u16string CCrateloomDoc::SaveFailureText() const
{
    if (m_saveStop == SaveStop::Cancelled)
        return res::FormatString(res::IDS_PROJECT_NOT_SAVED_BEHIND, m_path);
    if (m_saveStop == SaveStop::Reloaded)
        return res::FormatString(res::IDS_PROJECT_RELOADED_BEHIND, m_path);
    std::u16string entries;
    for (const std::u16string& source : m_lastSaveUnsavedEntries)
        entries += (entries.empty() ? u"" : u", ") + source;
    if (m_lastSaveWroteProject)
        return res::FormatString(res::IDS_PROJECT_SAVED_ENTRIES_NOT, m_path, entries);
    std::u16string text = SaveErrorText();
    if (!entries.empty())
        text += u" " + res::FormatString(res::IDS_ENTRIES_NOT_SAVED_EITHER, entries);
    return text;
}

std::vector<std::u16string> CCrateloomDoc::CommitEntryViews()
{
    std::vector<std::u16string> failed;
    for (const auto& [position, view] : m_views.Entries())
        if (!view->Commit())
            failed.emplace_back(position->Src.str());
    return failed;
}

bool CCrateloomDoc::SaveCommandAndTell()
{
    if (!HasProject() || IsBuilding())
        return false;
    if (SaveCommand())
        return true;
    // The user who answered a question about the file knows why nothing was
    // written; a question answered is someone there to read the message.
    if (!LastSaveStoppedByUser())
        m_ui.ShowMessage(SaveFailureText());
    return false;
}

bool CCrateloomDoc::SaveModified()
{
    // A value still open in the grid is a change like any other.
    if (HasProject())
        m_ui.CommitPropertiesEdit();
    NoticeFileVanished();
    if (!HasProject() || !IsModified())
        return true;
    switch (m_ui.AskSaveChanges(Title())) {
    case SaveAnswer::Yes:
        // The project goes anyway; a running build must not overwrite the
        // file with its older copy after this save.
        if (IsBuilding())
            StopBuild();
        return SaveCommandAndTell();
    case SaveAnswer::No: return true;
    case SaveAnswer::Cancel: return false;
    }
    return false;
}

bool CCrateloomDoc::CloseCommand()
{
    if (!SaveModified())
        return false;
    if (HasProject())
        m_ui.ProjectClosing();
    Close();
    return true;
}

void CCrateloomDoc::Close()
{
    StopBuild();
    CloseAllEntryViews();
    const bool hadProject = HasProject();
    model::CProject empty;
    m_project = empty;
    m_project.RelativeSources = 1;
    m_path.clear();
    m_modified = false;
    m_viewsPending = false;
    m_undo.Clear();
    m_justCreated = false;
    m_fileAsHeld.reset();
    m_diskBytes.reset();
    m_openMarker.Release();
    m_markedPath.clear();
    if (hadProject)
        UpdateAllViews(HINT_RELOAD);
}

void CCrateloomDoc::CloseAllEntryViews()
{
    for (IEntryView* view : m_views.Views())
        view->CloseWithoutPrompt();
    m_views = CEntryViewRegistry{}; // a view that did not report its closing is forgotten all the same
}

std::u16string CCrateloomDoc::ProjectFolder() const
{
    return platform::FolderOf(m_path);
}

std::u16string CCrateloomDoc::Title() const
{
    return std::u16string(res::DocumentStringPart(res::DOC_WINDOW_TITLE)) + u" - " +
           platform::DisplayName(m_project.Name.str());
}

std::u16string CCrateloomDoc::SaveErrorText() const
{
    std::u16string text = res::FormatString(res::IDS_ERROR_SAVING_PROJECT, m_path);
    if (m_saveError != 0)
        text += u" " + platform::ErrorText(m_saveError) + u".";
    return text;
}

// --- entries ----------------------------------------------------------------

// The changes themselves, each a command on the undo stack, are in
// DocumentChanges.cpp.

// --- commands ---------------------------------------------------------------

bool CCrateloomDoc::IsScannerOrPrinter() const
{
    return m_project.Platform == model::PlatformDisplayName(model::PLATFORM_HONEYWELL_SCANNER) ||
           m_project.Platform == model::PlatformDisplayName(model::PLATFORM_PRINTER);
}

std::optional<FileAttributes> CCrateloomDoc::ChooseAttributes(AttributesDialog dialog,
                                                              const std::vector<std::u16string>& paths)
{
    if (IsScannerOrPrinter())
        return DefaultFileAttributes();
    return m_ui.AskFileAttributes(dialog, paths);
}

void CCrateloomDoc::AddChosenFiles(AttributesDialog dialog, std::u16string_view title, std::u16string_view filter)
{
    AddFiles(dialog, m_ui.ChooseFiles(dialog, title, filter));
}

void CCrateloomDoc::AddFiles(AttributesDialog dialog, const std::vector<std::u16string>& paths)
{
    if (paths.empty())
        return;
    const auto attributes = ChooseAttributes(dialog, paths);
    if (!attributes)
        return;

    const unsigned autoExecuteBits = settings::GetAutoExecute();
    std::vector<FILELIST> kept;
    std::uint32_t addedSize = 0;
    for (const std::u16string& path : paths) {
        auto made = model::MakeFileEntry(platform::UniversalPath(path), attributes->destination, attributes->flags);
        if (const std::u16string refused =
                WhyEntryCannotBeKept(path, m_project.StoredForm(made.entry, ProjectFolder()));
            !refused.empty()) {
            Message(refused);
            continue;
        }
        if (!made.found) {
            Message(res::FormatString(res::IDS_ERROR_OPENING_FILE, path));
            continue;
        }
        if (attributes->autoExecute)
            model::ApplyAutoExecuteDefault(made.entry, true, autoExecuteBits);
        addedSize += made.entry.Size; // counted even for a file the project holds already
        kept.push_back(std::move(made.entry));
    }
    AddCountedEntries(kept, true, addedSize);
}

void CCrateloomDoc::OnAddFiles()
{
    AddChosenFiles(AttributesDialog::Files, res::LoadString(res::IDS_SELECT_FILES),
                   res::LoadString(res::IDS_FILTER_ALL_FILES));
}

void CCrateloomDoc::OnAddAndroidApplications()
{
    AddChosenFiles(AttributesDialog::AndroidApplications, res::LoadString(res::IDS_SELECT_FILES),
                   res::LoadString(res::IDS_FILTER_ANDROID));
}

void CCrateloomDoc::OnAddFolder()
{
    if (const auto folder = m_ui.ChooseFolder(ProjectFolder()))
        AddFolder(*folder);
}

void CCrateloomDoc::AddFolder(const std::u16string& folder)
{
    if (folder.empty())
        return;
    const auto attributes = ChooseAttributes(AttributesDialog::Folder, {folder});
    if (!attributes)
        return;

    const unsigned autoExecuteBits = settings::GetAutoExecute();
    const fs::path root = platform::ToFsPath(platform::UniversalPath(folder));
    const std::u16string destination = attributes->destination;
    std::vector<FILELIST> kept;
    std::uint32_t addedSize = 0;
    for (const fs::path& file : FilesOfFolderTree(root)) {
        const std::u16string path = platform::UniversalPath(platform::FromFsPath(file));
        auto made = model::MakeFileEntry(path, destination, attributes->flags | model::FL_AUTO_EXECUTE);
        const std::u16string deviceFolder = DeviceFolderOf(destination, root, file);
        FILELIST placed = m_project.StoredForm(made.entry, ProjectFolder());
        placed.DestDir = deviceFolder;
        if (const std::u16string refused = WhyEntryCannotBeKept(path, placed); !refused.empty()) {
            Message(refused);
            continue;
        }
        if (!made.found || deviceFolder.size() > decltype(made.entry.DestDir)::kMaxLength) {
            // An unreadable file, or one whose device folder would not fit:
            // cutting the folder would put the file somewhere else.
            Message(res::FormatString(res::IDS_ERROR_OPENING_FILE, path));
            continue;
        }
        model::ApplyAutoExecuteDefault(made.entry, attributes->autoExecute, autoExecuteBits);
        addedSize += made.entry.Size; // counted even for a file the project holds already
        made.entry.DestDir = deviceFolder;
        kept.push_back(std::move(made.entry));
    }
    AddCountedEntries(kept, true, addedSize);
}

void CCrateloomDoc::OnAddScript()
{
    const bool honeywell = m_project.Platform == model::PlatformDisplayName(model::PLATFORM_HONEYWELL_SCANNER);
    const auto choice = m_ui.AskScript(honeywell, ScriptsPresent());
    if (!choice || choice->path.empty() || choice->kind == 0)
        return;
    OpenEntryView(AddScriptEntry(choice->path, choice->kind));
}

void CCrateloomDoc::OnOpenSelectedEntry()
{
    const auto selection = m_ui.SelectedEntries();
    if (selection.empty() || selection.front().fixedItem)
        return;
    OpenEntryView(selection.front().position);
}

void CCrateloomDoc::OpenEntryView(Position position)
{
    if (IEntryView* open = m_views.Find(position)) {
        open->Activate();
        return;
    }
    if (IEntryView* view = m_ui.CreateEntryView(EditorForKind(position->Type), position))
        m_views.Add(position, *view);
}

void CCrateloomDoc::EntryViewClosed(Position position)
{
    m_views.Remove(position);
}

std::u16string CCrateloomDoc::OwnScriptFile(const FILELIST& entry) const
{
    // Only a script kept in the project's own "scripts" folder is ours to
    // delete; one the user chose elsewhere stays where it is.
    if (!IsOptionalScript(entry.Type))
        return {};
    std::error_code ec;
    fs::path script = platform::ToFsPath(entry.Src);
    if (script.is_relative())
        script = platform::ToFsPath(ProjectFolder()) / script;
    const fs::path scriptsFolder = platform::ToFsPath(ProjectFolder()) / "scripts";
    const fs::path scriptFolder = fs::weakly_canonical(script, ec).parent_path();
    if (!ec && scriptFolder == fs::weakly_canonical(scriptsFolder, ec) && !ec)
        return platform::FromFsPath(script);
    return {};
}

std::u16string CCrateloomDoc::OnDelete()
{
    std::vector<Position> positions;
    for (const TreeSelection& item : m_ui.SelectedEntries()) {
        if (item.fixedItem)
            break; // the project root or a folder: nothing after it is removed
        positions.push_back(item.position);
    }
    // Entries walked before a fixed item are removed all the same, and the
    // views are told, so none keeps an item for an entry that is gone.
    if (positions.empty())
        return {};
    const std::u16string text =
        positions.size() == 1
            ? res::FormatString(res::IDS_DELETED_ONE, platform::DisplayName(positions.front()->FileName.str()))
            : res::FormatString(res::IDS_DELETED_MANY, static_cast<unsigned>(positions.size()));
    DeleteEntries(positions);
    return text;
}

// --- new project ------------------------------------------------------------

bool CCrateloomDoc::CreateFromWizard(const NewProjectValues& values)
{
    // A new project starts from nothing, whatever this document held.
    Close();
    AddEntries(values.files, false);

    const CWizardProject wizard(values, [this](std::u16string_view text) { Message(text); });
    m_path = wizard.ProjectPath();
    wizard.FillProperties(m_project);
    for (const NewProjectScript& script : wizard.ScriptsInOrder())
        AddScriptEntry(script.path, script.kind);

    m_undo.Clear(); // a new project starts without history
    m_modified = true;
    if (!Save()) {
        Message(SaveErrorText());
        m_modified = true;
        return false;
    }
    UpdateAllViews(HINT_RELOAD);
    MarkOpen();
    m_justCreated = true;
    return true;
}

// --- build ------------------------------------------------------------------

bool CCrateloomDoc::StartBuild(bool wrap, Entries entries)
{
    return StartBuild(wrap, entries, BuildOptions{});
}

bool CCrateloomDoc::StartBuild(bool wrap, Entries entries, const BuildOptions& options)
{
    if (!HasProject() || IsBuilding())
        return false;
    m_projectBusy = false;
    // Nothing is saved or written for a project that cannot give a package.
    if (const auto refusal = BuildRefusal(m_project)) {
        ClearOutput();
        AppendOutput(*refusal);
        return false;
    }
    platform::CExclusiveFileLock projectLock;
    const std::u16string lockPath = options.saveProject ? ProjectLockPath(m_path) : ReadOnlyProjectLockPath(m_path);
    if (!projectLock.TryAcquire(platform::ToFsPath(lockPath))) {
        const int error = errno;
        ClearOutput();
        // Only a lock someone holds means another build; anything else (a
        // folder or a dangling link in the lock's place) would never clear.
        m_projectBusy = error == EWOULDBLOCK;
        if (m_projectBusy)
            AppendOutput(res::FormatString(res::IDS_PROJECT_BUSY, m_path));
        else
            AppendOutput(res::FormatString(res::IDS_PROJECT_LOCK_FAILED, m_path, lockPath, platform::ErrorText(error)));
        return false;
    }
    // The check folder is always named "checked"; changed before the save,
    // so the project file holds the folder the package is built in.
    if (!m_project.BuildDir.empty()) {
        const auto checked = model::CheckFolderFor(platform::WithTrailingSeparator(m_project.BuildDir));
        if (!checked) {
            ClearOutput();
            AppendOutput(u"\r\n" + std::u16string(res::LoadString(res::IDS_BUILD_DIR_TOO_LONG)));
            return false;
        }
        if (*checked != m_project.BuildDir.str()) {
            m_project.BuildDir = *checked;
            m_modified = true;
            UpdateAllViews(HINT_PROPERTIES);
        }
    }
    if (options.saveProject && !SaveCommand()) {
        // Counters written after the build would not reach the file either.
        ClearOutput();
        AppendOutput(u"\r\n" + SaveFailureText());
        return false;
    }
    ClearOutput();

    // The build's own copy of the properties: where its packages go.
    model::CProject target;
    target.CopyPropertiesFrom(m_project);
    if (!options.package.empty() && !AimPackagesAt(target, options.package)) {
        AppendOutput(res::FormatString(res::IDS_PACKAGE_PATH_TOO_LONG, options.package,
                                       static_cast<unsigned>(decltype(target.WrapDir)::kMaxLength),
                                       static_cast<unsigned>(decltype(target.File)::kMaxLength)));
        return false;
    }
    const BuildPaths paths = ResolveBuildPaths(target, ProjectFolder());
    if (!MakeFolder(paths.checkFolder))
        Message(res::LoadString(res::IDS_DISK_WRITE_ERROR));
    // A hand-written project may name an output folder that does not exist
    // yet; make it, and let the wrap report it if that fails.
    if (wrap && !target.WrapDir.empty())
        MakeFolder(paths.outputFolder);
    m_savesProject = options.saveProject;
    m_lastBuildPackage = paths.finishedPackage;

    BuildRequest request;
    if (entries == Entries::LENT) {
        request.project = std::make_unique<model::CProject>();
        request.project->CopyPropertiesFrom(target);
        request.project->Files = std::move(m_project.Files);
        m_project.Files.clear(); // a moved-from list is only valid, not surely empty
        m_project.Cursor = m_project.Files.end();
        request.returnsEntries = true;
        m_entriesLent = true;
    } else {
        request.project = std::make_unique<model::CProject>(m_project);
        request.project->CopyPropertiesFrom(target);
    }
    request.projectFolder = ProjectFolder();
    request.wrap = wrap;
    request.projectPath = m_path;
    ReadBuildSettings(request);
    request.projectLock = std::move(projectLock);
    request.onEnded = [this, alive = std::weak_ptr<int>(m_lifetime)](const BuildOutcome& outcome) {
        // On the build thread: hand the outcome to the user-interface thread,
        // which alone touches the document.
        m_ui.Post([this, alive, outcome] {
            if (!alive.lock())
                return;
            ApplyBuildOutcome(outcome);
            // Sent for every outcome: a failed or stopped build changes
            // nothing in the project, yet the views must learn it is over.
            UpdateAllViews(HINT_BUILD_ENDED);
        });
    };
    m_awaitingOutcome = m_builder.Start(std::move(request));
    return m_awaitingOutcome;
}

// The build worked on a copy; the document takes only what the build changed
// (its counters and sizes), so whatever the user did meanwhile stays.
void CCrateloomDoc::ApplyBuildOutcome(const BuildOutcome& outcome)
{
    m_awaitingOutcome = false;
    if (outcome.lentEntries) {
        // Back before anything writes the project file, which lists them.
        m_project.Files = std::move(*outcome.lentEntries);
        m_project.Cursor = m_project.Files.end();
        m_entriesLent = false;
    }
    if (!outcome.packageBuilt) {
        if (outcome.projectLock)
            outcome.projectLock->Release();
        return;
    }
    m_project.Build = outcome.build;
    m_project.Wrap = outcome.wrapCount;
    m_project.TotalFileSize = outcome.totalFileSize;
    m_project.TotalPackageSize = outcome.totalPackageSize;
    if (!m_savesProject) {
        m_output.Append(u"\r\n" + CBuildRunner::Summary(m_project.TotalFileSize, m_project.TotalPackageSize));
        m_output.Append(res::FormatString(res::IDS_PROJECT_NOT_WRITTEN, m_project.Build, m_project.Wrap, m_path));
        m_output.Append(res::LoadString(res::IDS_DEPLOY_HINT));
    } else if (WriteBackCounters()) {
        m_output.Append(CBuildRunner::SummaryOfProjectFile(m_path));
        m_output.Append(res::LoadString(res::IDS_DEPLOY_HINT));
    } else {
        m_output.Append(u"\r\n" + SaveErrorText());
        m_builder.MarkProjectNotSaved(SaveErrorText());
        m_modified = true; // the file on disk is behind the package
    }
    if (outcome.projectLock)
        outcome.projectLock->Release(); // the counters are where they go: another build may start
    UpdateAllViews(HINT_PROPERTIES);
}

// A project without unsaved changes is written whole, as it is now (edits
// saved during the build included). Unsaved changes stay unsaved, waiting
// for the user's own save: then only the counters go into the file as it is.
// So do they into a file another program changed meanwhile, which keeps that
// change for the next save to ask about.
bool CCrateloomDoc::WriteBackCounters()
{
    const fs::path path = platform::ToFsPath(m_path);
    const bool changedBehind = FileBehindNow().has_value();
    bool saved = false;
    platform::ContentFingerprint written;
    if (!IsModified() && !changedBehind) {
        saved = model::WriteProjectFile(path, m_project, &written);
        m_fileAsHeld = saved ? StateOf(m_path, written) : std::nullopt;
        if (saved)
            m_diskBytes = written;
    } else {
        model::CProject onDisk;
        model::ProjectReadReport report;
        model::ReadProjectFile(path, onDisk, nullptr, &report);
        errno = EINVAL;
        // A file that no longer reads whole would lose what it holds beyond the record.
        if (onDisk.IsComplete() && report.IsWhole()) {
            onDisk.Build = m_project.Build;
            onDisk.Wrap = m_project.Wrap;
            onDisk.TotalFileSize = m_project.TotalFileSize;
            onDisk.TotalPackageSize = m_project.TotalPackageSize;
            saved = model::WriteProjectFile(path, onDisk, &written);
            m_fileAsHeld.reset(); // the file is behind the project held here
            if (saved && !changedBehind)
                m_diskBytes = written; // only our own counters differ from what was known
        }
    }
    m_saveError = saved ? 0 : errno;
    return saved;
}

bool CCrateloomDoc::OnBuildPackage()
{
    if (!StartBuild(true))
        return false;
    m_ui.RememberLastBuildPackage(ResolveBuildPaths(m_project, ProjectFolder()).finishedPackage);
    return true;
}

bool CCrateloomDoc::BuildAndWait(bool wrap, unsigned timeoutMs)
{
    return StartBuild(wrap) && WaitForBuild(timeoutMs);
}

bool CCrateloomDoc::WaitForBuild(unsigned timeoutMs)
{
    return m_builder.Wait(timeoutMs, [this] { ProcessPostedWork(); });
}

void CCrateloomDoc::StopBuild()
{
    m_builder.Stop([this] { ProcessPostedWork(); });
}

} // namespace app
