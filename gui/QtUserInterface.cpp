/*
 * Answers the document's questions by calling the main window, the dialogs and the choosers, and
 * turns their results back into app types and UTF-16 text. It rests on two borrowed pointers that
 * Attach sets together. The window pointer clears itself when the window is destroyed, so methods
 * that reach into the window test it first; the document pointer does not, so the document must
 * outlive the calls that use it. Work to be done later goes through Post to the Qt event loop, and
 * ProcessPosted runs what already waits there.
 */
#include "gui/QtUserInterface.h"

#include "app/CrateloomDoc.h"
#include "dialogs/AddScriptDialog.h"
#include "dialogs/FileAttributesDialog.h"
#include "platform/DisplayText.h"
#include "qtkit/FrameworkProfile.h"
#include "qtkit/ProjectChoosers.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "res/StringTable.h"
#include "views/properties/PropertiesView.h"
#include "views/window/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

using qtkit::ToQString;

namespace gui {

// A separate step because the workspace hands this object to the constructors of both the document
// and the window, before either exists.
void CQtUserInterface::Attach(views::CMainWindow& window, app::CCrateloomDoc& document)
{
    m_window = &window;
    m_document = &document;
}

void CQtUserInterface::Post(std::function<void()> task)
{
    // Queued even for a caller on the application's own thread, so the task never runs inside this
    // call; the application object as target puts it on that thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

// With no receiver named, waiting calls to any object run, not just the tasks given to Post, so
// state may have changed when this returns.
void CQtUserInterface::ProcessPosted()
{
    // Posted calls only: no input, no timers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

bool CQtUserInterface::IsMainWindowVisible() const
{
    return m_window && m_window->isVisible();
}

void CQtUserInterface::ShowMessage(std::u16string_view text)
{
    qtkit::ShowMessage(m_window, ToQString(text), qtkit::MessageIcon::Information);
}

app::SaveAnswer CQtUserInterface::AskSaveChanges(std::u16string_view title)
{
    const QString question = ToQString(res::FormatString(res::IDS_SAVE_CHANGES, std::u16string(title)));
    switch (qtkit::AskYesNoCancel(m_window, question)) {
    case qtkit::PromptAnswer::Yes: return app::SaveAnswer::Yes;
    case qtkit::PromptAnswer::No: return app::SaveAnswer::No;
    // A dismissed or unexpected answer counts as Cancel, never as leave to drop the changes.
    default: return app::SaveAnswer::Cancel;
    }
}

app::FileBehindAnswer CQtUserInterface::AskFileBehind(std::u16string_view path, app::FileBehind what)
{
    const bool changed = what == app::FileBehind::Changed;
    const std::u16string name = platform::DisplayName(path);
    const QString question = ToQString(changed ? res::FormatString(res::IDS_PROJECT_CHANGED_BEHIND, name)
                                               : res::FormatString(res::IDS_PROJECT_VANISHED_BEHIND, name));
    switch (qtkit::AskReloadOverwriteCancel(m_window, question, changed)) {
    case qtkit::PromptAnswer::Reload: return app::FileBehindAnswer::Reload;
    case qtkit::PromptAnswer::Overwrite: return app::FileBehindAnswer::Overwrite;
    default: return app::FileBehindAnswer::Cancel;
    }
}

std::vector<std::u16string> CQtUserInterface::ChooseFiles(app::AttributesDialog command, std::u16string_view title,
                                                          std::u16string_view filter)
{
    const qtkit::ProjectChooser chooser = command == app::AttributesDialog::AndroidApplications
                                              ? qtkit::ProjectChooser::AddAndroidApplications
                                              : qtkit::ProjectChooser::AddFiles;
    const QString projectFolder = m_document ? ToQString(m_document->ProjectFolder()) : QString();
    std::vector<std::u16string> paths;
    // Qt writes paths with forward slashes; the document gets the host's separator, so
    // C:/work/a.cab becomes C:\work\a.cab on Windows.
    for (const QString& path :
         qtkit::ChooseProjectFiles(m_window, chooser, projectFolder, ToQString(title), qtkit::QtFileFilter(filter)))
        paths.push_back(QDir::toNativeSeparators(path).toStdU16String());
    return paths;
}

std::optional<std::u16string> CQtUserInterface::ChooseFolder(std::u16string_view projectFolder)
{
    const QString folder =
        qtkit::ChooseProjectFolder(m_window, qtkit::ProjectChooser::AddFolder, ToQString(projectFolder), QString());
    // Tested before the conversion, so that no choice reaches the caller as nullopt and not as an
    // empty path.
    if (folder.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(folder).toStdU16String();
}

std::optional<app::FileAttributes> CQtUserInterface::AskFileAttributes(app::AttributesDialog dialog,
                                                                       const std::vector<std::u16string>& paths)
{
    return dialogs::RunFileAttributesDialog(m_window, dialog, paths);
}

std::optional<app::ScriptChoice> CQtUserInterface::AskScript(bool honeywellScanner, std::uint8_t scriptsPresent)
{
    const std::u16string folder = m_document ? m_document->ProjectFolder() : std::u16string();
    return dialogs::RunAddScriptDialog(m_window, folder, honeywellScanner, scriptsPresent);
}

// Gives null without a window, so a caller must test the result.
app::IEntryView* CQtUserInterface::CreateEntryView(app::EntryEditor editor, app::Position position)
{
    return m_window ? m_window->OpenEntryWindow(editor, position) : nullptr;
}

void CQtUserInterface::CommitPropertiesEdit()
{
    if (m_window)
        m_window->PropertiesView().CommitEdit();
}

void CQtUserInterface::ProjectClosing()
{
    // The editors open with a project come back when it is opened again.
    if (m_window)
        m_window->RememberOpenEditors();
}

std::vector<app::TreeSelection> CQtUserInterface::SelectedEntries() const
{
    return m_window ? m_window->ProjectTree().SelectedEntries() : std::vector<app::TreeSelection>();
}

// Needs neither pointer, so it works before Attach too.
void CQtUserInterface::RememberLastBuildPackage(std::u16string_view path)
{
    qtkit::CFrameworkProfile::SetLastBuildPackage(ToQString(path));
}

} // namespace gui
