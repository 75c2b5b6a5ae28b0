#include "CrateloomDoc.h"

#include "app/FolderFiles.h"
#include "app/WizardProject.h"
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
#include <filesystem>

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

CCrateloomDoc::CCrateloomDoc(IUserInterface& ui, IOutputSink& output)
    : m_ui(ui), m_output(output), m_build(*this, ui, output)
{
    m_project.RelativeSources = 1;
}

CCrateloomDoc::~CCrateloomDoc()
{
    StopBuild();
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
    std::error_code ec;
    const std::u16string absolute = platform::FromFsPath(fs::absolute(platform::ToFsPath(path), ec));
    m_modified = false;
    m_viewsPending = false;
    m_undo.Clear();
    m_justCreated = false;
    m_file.Take(absolute, bytes);
    UpdateAllViews(HINT_RELOAD);
    MarkOpen(); // its message may run the event loop: the views show the new project by then
    return true;
}

void CCrateloomDoc::MarkOpen()
{
    if (!m_file.MarkOpen())
        return;
    const std::u16string text = res::FormatString(res::IDS_PROJECT_OPEN_ELSEWHERE, PathName());
    AppendOutput(text + u"\r\n");
    Message(text);
}

// An unchanged project whose file is still the one this document read or
// wrote, and could be written again: a save would only write the same
// project once more.
bool CCrateloomDoc::NothingToSave() const
{
    return !IsModified() && m_file.CouldBeLeftAsItIs();
}

void CCrateloomDoc::NoticeFileVanished()
{
    if (HasProject() && !IsModified() && m_file.Vanished())
        m_modified = true;
}

// Asks before a save writes over what another program did to the file.
bool CCrateloomDoc::MayWriteFile()
{
    const auto behind = m_file.Behind();
    if (!behind)
        return true;
    switch (m_ui.AskFileBehind(PathName(), *behind)) {
    case FileBehindAnswer::Overwrite: return true;
    case FileBehindAnswer::Reload: {
        const std::u16string path = PathName();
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
        m_file.ClearError();
        m_lastSaveWroteProject = true;
        UpdateAllViews(HINT_SAVED);
        return true;
    }
    if (!MayWriteFile()) {
        m_file.ClearError();
        m_lastSaveWroteProject = false;
        m_lastSaveUnsavedEntries.clear();
        return false;
    }
    const bool wasModified = m_modified;
    m_modified = false;
    const bool saved = m_file.Write(m_project);
    if (saved) {
        m_undo.SetClean();
        if (committed)
            m_viewsPending = false;
    }
    m_lastSaveWroteProject = saved;
    if (!saved || !committed)
        m_modified = wasModified || !committed; // the changes are still only in memory
    UpdateAllViews(HINT_SAVED);
    return saved && committed;
}

std::u16string CCrateloomDoc::SaveFailureText() const
{
    if (m_saveStop == SaveStop::Cancelled)
        return res::FormatString(res::IDS_PROJECT_NOT_SAVED_BEHIND, PathName());
    if (m_saveStop == SaveStop::Reloaded)
        return res::FormatString(res::IDS_PROJECT_RELOADED_BEHIND, PathName());
    std::u16string entries;
    for (const std::u16string& source : m_lastSaveUnsavedEntries)
        entries += (entries.empty() ? u"" : u", ") + source;
    if (m_lastSaveWroteProject)
        return res::FormatString(res::IDS_PROJECT_SAVED_ENTRIES_NOT, PathName(), entries);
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
    m_modified = false;
    m_viewsPending = false;
    m_undo.Clear();
    m_justCreated = false;
    m_file.Forget();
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
    return platform::FolderOf(PathName());
}

std::u16string CCrateloomDoc::Title() const
{
    return std::u16string(res::DocumentStringPart(res::DOC_WINDOW_TITLE)) + u" - " +
           platform::DisplayName(m_project.Name.str());
}

std::u16string CCrateloomDoc::SaveErrorText() const
{
    return m_file.ErrorText();
}

// --- entries ----------------------------------------------------------------

// The changes themselves, each a command on the undo stack, are in
// DocumentChanges.cpp.

// --- commands ---------------------------------------------------------------

std::optional<FileAttributes> CCrateloomDoc::ChooseAttributes(AttributesDialog dialog,
                                                              const std::vector<std::u16string>& paths)
{
    if (model::TakesDefaultFileAttributes(m_project.Platform))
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

    const unsigned autoExecuteBits = settings::Get<settings::Key::AutoExecute>();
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

    const unsigned autoExecuteBits = settings::Get<settings::Key::AutoExecute>();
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
    const auto choice = m_ui.AskScript(model::IsHoneywellScannerPlatform(m_project.Platform), ScriptsPresent());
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
    const fs::path scriptsFolder = platform::ToFsPath(ProjectFolder()) / platform::ToFsPath(model::kScriptsFolderName);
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
    m_file.SetPath(wizard.ProjectPath());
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

// A project without unsaved changes is written whole, as it is now (edits
// saved during the build included); else only the counters go into the file.
bool CCrateloomDoc::WriteBackCounters()
{
    return m_file.WriteCounters(m_project, !IsModified());
}

bool CCrateloomDoc::StartBuild(bool wrap, Entries entries, const BuildOptions& options)
{
    return m_build.Start(wrap, entries, options);
}

bool CCrateloomDoc::StartBuild(bool wrap, Entries entries)
{
    return m_build.Start(wrap, entries);
}

} // namespace app
