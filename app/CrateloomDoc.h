#pragma once
// The open project: the project record itself plus its file path, its
// modified state, its commands (add files, folders, Android applications and
// scripts, delete, open an entry's view), its new-project flow and its build.
// At most one exists at a time; it registers itself for the build thread.

#include "app/BuildRunner.h"
#include "app/DocumentObserver.h"
#include "app/NewProjectValues.h"
#include "app/OutputSink.h"
#include "app/UserInterface.h"
#include "model/Project.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

class CCrateloomDoc final : public model::CProject {
public:
    CCrateloomDoc(IUserInterface& ui, IOutputSink& output);
    ~CCrateloomDoc();
    CCrateloomDoc(const CCrateloomDoc&) = delete;
    CCrateloomDoc& operator=(const CCrateloomDoc&) = delete;

    // The document that exists now, or null.
    static CCrateloomDoc* Current();

    void AddObserver(IDocumentObserver& observer);
    void RemoveObserver(IDocumentObserver& observer);
    void UpdateAllViews(Hint hint, const CUpdateDataFileInfo* info = nullptr);

    // --- file ---------------------------------------------------------------
    // Reads the project file; refuses (message 106) a file whose record is not
    // complete. Makes the project folder the current directory.
    bool Open(const std::u16string& path);
    // The save command: commits the value being edited, then saves.
    bool SaveCommand();
    // Every save: open entry views commit, then the project file is written.
    bool Save();
    // Stops and awaits a running build, then forgets the modified state.
    void Close();
    // Fills a fresh document from the wizard's values and saves it.
    bool CreateFromWizard(const NewProjectValues& values);

    const std::u16string& PathName() const { return m_path; }
    std::u16string ProjectFolder() const;
    std::u16string Title() const;
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true) { m_modified = modified; }
    std::uint8_t ScriptsPresent() const { return m_scriptsPresent; }
    bool JustCreated() const { return m_justCreated; }
    void ClearJustCreated() { m_justCreated = false; }

    // --- entries ------------------------------------------------------------
    Position AddEntry(model::FILELIST entry);
    Position AddScriptEntry(std::u16string_view path, std::uint8_t kind);
    void RemoveEntry(Position position);
    void AddEntries(const std::vector<model::FILELIST>& entries, bool notify);

    // --- commands -----------------------------------------------------------
    void OnAddFiles();
    void OnAddAndroidApplications();
    void OnAddFolder();
    void OnAddScript();
    void OnOpenSelectedEntry();
    void OnDelete();
    void OpenEntryView(Position position);

    // --- output and build ---------------------------------------------------
    void AppendOutput(std::u16string_view text) { m_output.Append(text); }
    void ClearOutput() { m_output.Clear(); }
    CBuildRunner& Builder() { return m_builder; }
    // Check Package (wrap = false) and Build Package (wrap = true).
    bool StartBuild(bool wrap);
    // Starts a build and waits for it at most `timeoutMs`; false on time out.
    bool BuildAndWait(bool wrap, unsigned timeoutMs);
    void StopBuild();

    // Shows a message box, but only while the main window is visible.
    void Message(std::u16string_view text);

private:
    struct AddedFile;
    bool IsScannerOrPrinter() const;
    std::unique_ptr<IFileAttributes> ChooseAttributes(AttributesDialog dialog,
                                                      const std::vector<std::u16string>& paths);
    void AddChosenFiles(AttributesDialog dialog, std::u16string_view title, std::u16string_view filter);
    void RestoreCurrentDirectory() const;
    void FillInformation(const NewProjectValues& values);
    void DeleteScriptFile(const model::FILELIST& entry) const;

    IUserInterface& m_ui;
    IOutputSink& m_output;
    std::vector<IDocumentObserver*> m_observers;
    std::u16string m_path;
    bool m_modified = false;
    bool m_justCreated = false;
    std::uint8_t m_scriptsPresent = 0;
    CBuildRunner m_builder;
};

} // namespace app
