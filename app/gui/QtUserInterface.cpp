/*
 * Carries out the document side's requests to the user with Qt dialogs and the main window. Text
 * arrives as UTF-16 views, becomes QString for the dialogs, and answers go back as app types or
 * standard strings, so callers see no Qt types. Attach supplies the window and document the other
 * methods use; several of them return a neutral result while there is no window.
 */
#include "app/gui/QtUserInterface.h"

#include "app/CrateloomDoc.h"
#include "dialogs/AddScriptDialog.h"
#include "dialogs/FileAttributesDialog.h"
#include "dialogs/Prompts.h"
#include "res/StringTable.h"
#include "views/FrameworkProfile.h"
#include "views/MainWindow.h"
#include "views/PropertiesView.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

namespace gui {

namespace {

QString ToQt(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Keeps plain pointers and takes no ownership: both objects must stay alive as long as calls come
// in here.
void CQtUserInterface::Attach(views::CMainWindow& window, app::CCrateloomDoc& document)
{
    m_window = &window;
    m_document = &document;
}

// Queued even when called from the application's own thread, so the task runs after Post has
// returned, once events are delivered. The application object must exist.
void CQtUserInterface::Post(std::function<void()> task)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

// Runs waiting Post tasks at once, because Qt delivers queued invocations as MetaCall events.
// Queued calls to other objects of this thread run as well.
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
    dialogs::ShowMessage(m_window, ToQt(text), dialogs::MessageIcon::Information);
}

app::SaveAnswer CQtUserInterface::AskSaveChanges(std::u16string_view title)
{
    const QString question = ToQt(res::FormatString(res::IDS_SAVE_CHANGES, std::u16string(title)));
    switch (dialogs::AskYesNoCancel(m_window, question)) {
    case dialogs::PromptAnswer::Yes: return app::SaveAnswer::Yes;
    case dialogs::PromptAnswer::No: return app::SaveAnswer::No;
    // Whatever is neither Yes nor No counts as Cancel.
    default: return app::SaveAnswer::Cancel;
    }
}

std::vector<std::u16string> CQtUserInterface::ChooseFiles(std::u16string_view title, std::u16string_view filter)
{
    std::vector<std::u16string> paths;
    // Qt writes paths with '/'; callers get the platform's separators. No chosen file means an
    // empty vector.
    for (const QString& path : dialogs::ChooseOpenFiles(m_window, ToQt(title), dialogs::QtFileFilter(filter)))
        paths.push_back(QDir::toNativeSeparators(path).toStdU16String());
    return paths;
}

std::optional<std::u16string> CQtUserInterface::ChooseFolder(std::u16string_view startFolder)
{
    const QString folder = dialogs::ChooseFolder(m_window, QString(), ToQt(startFolder));
    // An empty path from the dialog means that no folder was chosen.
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
    // Without a document the dialog gets an empty folder.
    const std::u16string folder = m_document ? m_document->ProjectFolder() : std::u16string();
    return dialogs::RunAddScriptDialog(m_window, folder, honeywellScanner, scriptsPresent);
}

app::IEntryView* CQtUserInterface::CreateEntryView(app::EntryEditor editor, app::Position position)
{
    return m_window ? m_window->OpenEntryWindow(editor, position) : nullptr;
}

void CQtUserInterface::CommitPropertiesEdit()
{
    if (m_window)
        m_window->PropertiesView().CommitEdit();
}

std::vector<app::TreeSelection> CQtUserInterface::SelectedEntries() const
{
    return m_window ? m_window->ProjectTree().SelectedEntries() : std::vector<app::TreeSelection>();
}

void CQtUserInterface::RememberLastBuildPackage(std::u16string_view path)
{
    views::CFrameworkProfile::SetLastBuildPackage(ToQt(path));
}

} // namespace gui
