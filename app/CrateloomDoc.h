#pragma once
// The open project: the project record and its modified state, its commands
// (add files, folders, Android applications and scripts, delete, open an
// entry's view) and its close-and-save flow. It composes the project file's
// state (ProjectFileState.h), the wizard's new project (WizardProject.h) and
// the build session (BuildSession.h), and forwards what the views use.
//
// The document is the only writer of the project: views read it through
// Project() and change it through the operations below, each of which is one
// command on the document's undo stack and tells every view.

#include "app/BuildRunner.h"
#include "app/BuildSession.h"
#include "app/DocumentObserver.h"
#include "app/EntryViews.h"
#include "app/NewProjectValues.h"
#include "app/OutputSink.h"
#include "app/ProjectFileState.h"
#include "app/UndoStack.h"
#include "app/UserInterface.h"
#include "app/editing/EntryFields.h"
#include "model/Project.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class CCrateloomDoc final {
public:
    CCrateloomDoc(IUserInterface& ui, IOutputSink& output);
    ~CCrateloomDoc();
    CCrateloomDoc(const CCrateloomDoc&) = delete;
    CCrateloomDoc& operator=(const CCrateloomDoc&) = delete;

    void AddObserver(IDocumentObserver& observer);
    void RemoveObserver(IDocumentObserver& observer);
    void UpdateAllViews(Hint hint, const HintObject& object = {});

    const model::CProject& Project() const { return m_project; }

    // --- file ---------------------------------------------------------------
    // Reads the project file. A file that cannot be read, that holds a value
    // longer than its field or whose record is not complete is refused
    // (message 106, then the file and the reason) and the document stays as
    // it was. Relative paths of the project are taken from its folder, never
    // from the process's current folder, which the document leaves alone.
    bool Open(const std::u16string& path);
    // Why the last Open refused its file ("FILE is not opened: ..."); empty
    // after one that succeeded.
    const std::u16string& OpenRefusal() const { return m_openRefusal; }
    // What the front ends tell about the project the last Open read: the
    // entry numbers its file skips. Empty when there is nothing to tell.
    const std::u16string& OpenNotes() const { return m_openNotes; }
    // The save command: commits the value being edited, then saves.
    bool SaveCommand();
    // Every save: open entry views commit, then the project file is written.
    // A file another program changed or removed since this document read or
    // wrote it is written only when the user says Overwrite; on Reload the
    // document reads it again and nothing is written (false either way).
    bool Save();
    // The last save that returned false wrote nothing because the user chose
    // Cancel or Reload when asked about the file: nothing more to say.
    bool LastSaveStoppedByUser() const { return m_saveStop != SaveStop::None; }
    // The message for the last save that returned false: whether the
    // project file was written (and why not), and the entries whose open
    // windows could not save their changes.
    std::u16string SaveFailureText() const;
    // File > Save: SaveCommand, and a message with SaveFailureText when it
    // fails for another reason than the user's answer. Refused while a build
    // runs, which writes the file from its own copy when it ends.
    bool SaveCommandAndTell();
    // Before the project goes (Close, Open, New, closing the window): commits
    // the value being edited, asks "Save changes to %1?" when modified and
    // saves on Yes (stopping a running build first); false when the user
    // cancelled or the save failed, so the caller must not close.
    bool SaveModified();
    // Close Package Project and closing the main window: the save question,
    // then the user interface hears the project is closing, then Close.
    // False (and nothing closed) when the user cancelled.
    bool CloseCommand();
    // Stops and awaits a running build, closes every entry view and leaves an
    // empty document with no project.
    void Close();
    // Fills the document, from empty, with the wizard's values and saves it.
    bool CreateFromWizard(const NewProjectValues& values);

    bool HasProject() const { return !m_file.Path().empty(); }
    const std::u16string& PathName() const { return m_file.Path(); }
    std::u16string ProjectFolder() const;
    // "Veltrac - Crateloom - " and the project's name, in the form names
    // are shown (platform::DisplayName): the save question names it.
    std::u16string Title() const;
    // Changed since the file was read or written: the undo stack is away from
    // its clean place, an entry view holds changes, or something the stack
    // does not hold (a failed save, a build's counters, a vanished file).
    bool IsModified() const { return m_modified || m_viewsPending || !m_undo.IsClean(); }
    // A project whose file another program removed is held only here: it
    // counts as modified from then on, so Save is offered and Close asks.
    void NoticeFileVanished();
    // The window marks each project it opens (PROJECT.vtp.open, an advisory
    // shared lock), so a second window on the same project says so when it
    // opens it. Batch builds do not mark.
    void MarkOpenProjects() { m_file.MarkOpenProjects(); }
    // "Error saving project file %s." with the reason of the last save that
    // failed ("No space left on device").
    std::u16string SaveErrorText() const;
    // An entry view's unsaved change counts as a change of the project at
    // once, so closing asks to save even before the view has committed.
    void SetModified() { m_viewsPending = true; }
    // One bit per optional script present (Pre-Install 1, Post-Install 2,
    // Pre-UnInstall 4, Post-Uninstall 8), computed from the entries.
    std::uint8_t ScriptsPresent() const { return m_project.ScriptPresenceMask(); }
    bool JustCreated() const { return m_justCreated; }
    void ClearJustCreated() { m_justCreated = false; }

    // Save Project As: commits what is being edited, then writes the project
    // under `path` and goes on with that file. The sources stay where they
    // are: a relative source is written out in full, so the copy finds it
    // from its own folder. Refused (false, with a message) over one of the
    // project's own sources; the history of changes starts anew.
    bool SaveAs(const std::u16string& path);

    // --- undo and redo --------------------------------------------------------
    // Each first commits the open entry views, so their pending changes are
    // one step of the history too; nothing happens when there is nothing to
    // undo or redo, or while a build has the entries.
    void Undo();
    void Redo();
    bool CanUndo() const { return m_undo.CanUndo() && !m_build.EntriesLent(); }
    bool CanRedo() const { return m_undo.CanRedo() && !m_build.EntriesLent(); }
    // The name of the step Undo or Redo would take ("Delete 4 Entries").
    std::u16string UndoText() const { return m_undo.UndoText(); }
    std::u16string RedoText() const { return m_undo.RedoText(); }

    // --- changes --------------------------------------------------------------
    // Writes every package property of `values` (not its entries, counters
    // included) into the project: HINT_PROPERTIES. `edited` names the
    // property the user changed, for the step's name ("Change Comment");
    // without it the step is named by what differs.
    void SetProperties(const model::CProject& values, std::u16string_view edited = {});
    // Replaces an entry: HINT_ENTRY_CHANGED.
    void ChangeEntry(Position position, const model::FILELIST& entry);
    // Sets the fields `changes` holds in every entry at `positions`, the
    // others left as each entry has them: one step ("Change 4 Entries"),
    // none when no entry changes. HINT_ENTRY_CHANGED for each changed entry.
    void ChangeEntries(const std::vector<Position>& positions, const EntryFields& changes);
    // Appends an entry without telling the views.
    Position AddEntry(model::FILELIST entry);
    // Adds a script entry and sends HINT_ENTRY_ADDED.
    Position AddScriptEntry(std::u16string_view path, std::uint8_t kind);
    // Adds the entries not in the project yet, in order; with `notify` the
    // views hear of them in one HINT_ENTRY_ADDED.
    void AddEntries(const std::vector<model::FILELIST>& entries, bool notify);
    // Closes the entries' views, tells the views which entries go (one
    // HINT_ENTRIES_REMOVED), deletes the files of scripts kept in the
    // project's "scripts" folder, and removes the entries.
    void DeleteEntries(const std::vector<Position>& positions);

    // --- commands -----------------------------------------------------------
    void OnAddFiles();
    void OnAddAndroidApplications();
    void OnAddFolder();
    // What Add Files and Add Android Apk do once their chooser gave `paths`,
    // and what a drop of files does: the attributes dialog of `dialog`, then
    // one entry per file that can be read (a message for each other one).
    void AddFiles(AttributesDialog dialog, const std::vector<std::u16string>& paths);
    // What Add Folder does once its chooser gave `folder`, and what a dropped
    // folder does: the folder's attributes dialog, then an entry for every
    // file of its tree.
    void AddFolder(const std::u16string& folder);
    void OnAddScript();
    void OnOpenSelectedEntry();
    // Deletes the selected entries; what the status bar says of it ("Deleted
    // 4 entries. Press Ctrl+Z to undo."), empty when nothing was deleted.
    std::u16string OnDelete();
    // Activates the entry's open view, or opens the editor its kind needs.
    void OpenEntryView(Position position);
    // Called by an entry view when its window closes.
    void EntryViewClosed(Position position);
    bool HasOpenEntryView(Position position) const { return m_views.Find(position) != nullptr; }

    // --- output and build ---------------------------------------------------
    void AppendOutput(std::u16string_view text) { m_output.Append(text); }
    void ClearOutput() { m_output.Clear(); }
    // Check Package (wrap = false) and Build Package (wrap = true), through
    // the document's build session (BuildSession.h).
    using Entries = BuildEntries;
    using BuildOptions = app::BuildOptions;
    bool StartBuild(bool wrap, Entries entries, const BuildOptions& options);
    bool StartBuild(bool wrap, Entries entries = Entries::COPIED);
    bool ProjectWasBusy() const { return m_build.ProjectWasBusy(); }
    const std::u16string& LastBuildPackage() const { return m_build.LastPackage(); }
    bool OnBuildPackage() { return m_build.BuildPackage(); }
    bool OnCheckPackage() { return StartBuild(false); }
    bool BuildAndWait(bool wrap, unsigned timeoutMs) { return m_build.StartAndWait(wrap, timeoutMs); }
    bool WaitForBuild(unsigned timeoutMs) { return m_build.Wait(timeoutMs); }
    bool IsBuilding() const { return m_build.IsBuilding(); }
    void StopBuild() { m_build.Stop(); }
    // The result code of the last build that ended (0 = success).
    int LastBuildResult() const { return m_build.Builder().LastResult(); }
    // How it failed (BuildRunner.h): what every front end names as its cause.
    const packager::PackagerError& LastBuildError() const { return m_build.Builder().LastError(); }
    std::uint64_t LastBuildChunkCount() const { return m_build.Builder().LastChunkCount(); }
    CBuildRunner& Builder() { return m_build.Builder(); }

    // Shows a message box, but only while the main window is visible.
    void Message(std::u16string_view text);

private:
    // The session takes the project's entries for a lent build and writes
    // the outcome's counters back.
    friend class CBuildSession;

    model::CProject::Position Mutable(Position position);
    std::optional<FileAttributes> ChooseAttributes(AttributesDialog dialog, const std::vector<std::u16string>& paths);
    void AddChosenFiles(AttributesDialog dialog, std::u16string_view title, std::u16string_view filter);
    bool WriteBackCounters();
    // The file of a script kept in the project's own "scripts" folder, which
    // deleting its entry deletes; empty for every other entry.
    std::u16string OwnScriptFile(const model::FILELIST& entry) const;
    // The steps undo and redo take; each tells the views.
    struct PLACEDENTRY final {
        std::size_t index; // in the entry list
        model::FILELIST entry;
    };
    Position EntryAt(std::size_t index) const;
    std::size_t IndexOf(Position position) const;
    // Puts `entries` back at their places, in ascending order of place.
    void InsertEntries(const std::vector<PLACEDENTRY>& entries);
    // One HINT_ENTRY_ADDED for the batch (the single entry's form for one).
    void NotifyAdded(CAddedEntries added);
    // The positions of entries at ascending indices, found in one walk.
    std::vector<Position> EntriesAt(const std::vector<std::size_t>& ascending) const;
    // A deleted script file's bytes, written back when its delete is undone.
    struct KEPTFILE final {
        std::u16string path;
        std::string bytes;
    };
    // Removes the entries at `indices` (ascending), their views closed. With
    // `kept`, the files of own scripts are deleted and their bytes kept there.
    void RemoveEntries(const std::vector<std::size_t>& indices, std::vector<KEPTFILE>* kept);
    void CloseEntryView(Position position);
    void ReplaceEntry(std::size_t index, const model::FILELIST& entry, bool closeView);
    static void RestoreFiles(const std::vector<KEPTFILE>& kept);
    // Puts the addition of `added` on the stack, already done; `size` went
    // into the project's total file size with it.
    void PushEntriesAdded(const std::vector<PLACEDENTRY>& added, std::u16string text, std::uint32_t size = 0);
    // AddEntries, with `size` added to the total file size in the same step.
    void AddCountedEntries(const std::vector<model::FILELIST>& entries, bool notify, std::uint32_t size);
    // The sources of the entries whose views could not commit.
    std::vector<std::u16string> CommitEntryViews();
    void CloseAllEntryViews();

    IUserInterface& m_ui;
    IOutputSink& m_output;
    model::CProject m_project;
    std::vector<IDocumentObserver*> m_observers;
    CEntryViewRegistry m_views;
    // Its path, what it held when last read or written, its mark.
    CProjectFileState m_file;
    std::u16string m_openRefusal;
    std::u16string m_openNotes;
    bool m_modified = false;     // changed outside the undo stack
    bool m_viewsPending = false; // an entry view reported a change it has not committed
    CUndoStack m_undo;
    bool m_justCreated = false;
    // What the last save did, for its message.
    bool m_lastSaveWroteProject = false;
    std::vector<std::u16string> m_lastSaveUnsavedEntries;
    bool NothingToSave() const;
    bool MayWriteFile();
    void MarkOpen();
    enum class SaveStop { None, Cancelled, Reloaded };
    SaveStop m_saveStop = SaveStop::None;
    // Last, so that it goes first: no build outlives what it reports to.
    CBuildSession m_build;
};

} // namespace app
