#pragma once
// The text editor of one install or uninstall script. The text lives in the
// script file only; the project names the file. The editor reads it when it
// opens and writes it, when its text changed, on the project's save or when
// asked on closing.

#include "app/DocumentObserver.h"
#include "app/editing/ScriptText.h"
#include "views/entries/EntryEditor.h"

#include <filesystem>

class QPlainTextEdit;

namespace views {
class CFindBar;
class CScriptEdit;
class CScriptHighlighter;
} // namespace views

namespace views {

class CScriptView final : public CEntryEditor, public app::IDocumentObserver {
    Q_OBJECT
public:
    CScriptView(app::CCrateloomDoc& document, app::Position position, QWidget* parent);
    ~CScriptView() override;

    bool IsModified() const override;
    bool QueryClose() override;
    QString Title() const override;
    // The project's save: writes the script when its text changed.
    bool Commit() override;
    // HINT_SAVED: the text counts as saved.
    void OnUpdate(app::Hint hint, const app::HintObject& object) override;
    void ApplyAppearance() override;

    QPlainTextEdit& Editor() const;
    CScriptEdit& ScriptEdit() const { return *m_edit; }
    CFindBar& FindBar() const { return *m_findBar; }
    CScriptHighlighter& Highlighter() const { return *m_highlighter; }
    // A file this editor cannot show faithfully is shown read-only and never written.
    bool IsLocked() const { return m_locked; }

protected:
    void DropChanges() override;

private:
    std::u16string_view HelpTopic() const override { return u"addscriptsdialog"; }
    void Load();
    void LoadMissingFile();
    void LockFile(app::ScriptReadStatus status);
    void ReportChange(bool modified);
    // Writes the editor's text; on failure tells the user and returns false.
    bool WriteScript(bool utf16Allowed);
    std::u16string WriteFailureText(int error) const;
    std::filesystem::path ScriptPath() const;

    void CreateFindCommands();

    CScriptEdit* m_edit;
    CScriptHighlighter* m_highlighter;
    CFindBar* m_findBar;
    std::u16string m_source;
    std::uint8_t m_kind;
    // The project's Type word when the editor opened: a project save keeps a
    // UTF-16 script UTF-16 only when it is 0.
    std::uint16_t m_projectType;
    bool m_reported = false;
    bool m_locked = false;
    bool m_lastWriteFailed = false;
    // The file ended with a line break, which the editor does not show.
    bool m_finalLineBreak = false;
};

} // namespace views
