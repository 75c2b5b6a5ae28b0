/*
 * Edits one device script of the project in a window with find and replace. Load fills the editor
 * from the file, offers a starting header when the file is missing, or locks the view when the
 * content cannot be kept intact. The text document's modified flag is the record of unsaved work:
 * ReportChange passes it on to the project and the title, and Commit and QueryClose write only
 * when it is set. After a Commit the flag stays set until the project reports that it was saved.
 */
#include "views/entries/ScriptView.h"

#include "app/ScriptFile.h"
#include "model/FileKinds.h"
#include "platform/DisplayText.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "settings/SettingsStore.h"
#include "views/ViewAppearance.h"
#include "views/entries/FindBar.h"
#include "views/entries/ScriptEdit.h"
#include "views/entries/ScriptHighlighter.h"

#include <QAction>
#include <QDate>
#include <QFont>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cerrno>
#include <filesystem>

namespace views {

namespace {

using qtkit::LoadText;
using qtkit::ToQString;

// Colours and font must be read from the same settings slot.
constexpr int kScriptSlot = 1;

QString ToEditorText(std::u16string_view fileText)
{
    return ToQString(app::EditorTextOf(fileText));
}

// The raw text separates lines with U+2029 instead of newlines, and FileTextOf receives it in that
// form.
std::u16string ToFileText(const QTextDocument& document, bool finalLineBreak)
{
    // The raw text: the plain-text form would turn no-break spaces into spaces.
    return app::FileTextOf(document.toRawText().toStdU16String(), finalLineBreak);
}

QString ReasonOf(app::ScriptReadStatus status)
{
    switch (status) {
    case app::ScriptReadStatus::TooLarge: return LoadText(res::IDS_SCRIPT_TOO_LARGE);
    case app::ScriptReadStatus::NotText: return LoadText(res::IDS_SCRIPT_NOT_TEXT);
    case app::ScriptReadStatus::InvalidText: return LoadText(res::IDS_SCRIPT_INVALID_TEXT);
    case app::ScriptReadStatus::Unreadable: return LoadText(res::IDS_SCRIPT_UNREADABLE);
    default: return LoadText(res::IDS_CANNOT_OPEN_FILE);
    }
}

} // namespace

CScriptView::CScriptView(app::CCrateloomDoc& document, app::Position position, QWidget* parent)
    : CEntryEditor(document, position, parent), m_edit(new CScriptEdit(this)),
      m_highlighter(new CScriptHighlighter(m_edit->document())), m_findBar(new CFindBar(*m_edit, this)),
      m_source(position->Src.str()), m_kind(position->Type), m_projectType(document.Project().Type)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_findBar);
    // Focus given to the view goes to the text, where typing and the find keys work at once.
    setFocusProxy(m_edit);
    CreateFindCommands();
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setAccessibleName(Title());

    ApplyAppearance();
    // Loading comes before the connection, so filling the editor is not reported as an edit. Only
    // the header made for a missing file leaves the flag set, and that is reported by hand below.
    Load();
    connect(m_edit->document(), &QTextDocument::modificationChanged, this, &CScriptView::ReportChange);
    if (m_edit->document()->isModified())
        ReportChange(true);
    Document().AddObserver(*this);
}

CScriptView::~CScriptView()
{
    Document().RemoveObserver(*this);
}

QPlainTextEdit& CScriptView::Editor() const
{
    return *m_edit;
}

void CScriptView::CreateFindCommands()
{
    auto addKey = [this](const QKeySequence& key, auto handler) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        // The keys work while the focus is in the text or in the find bar, and do not clash with
        // the same keys of another script view in the window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    addKey(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_findBar->Open(CFindBar::Mode::Find); });
    addKey(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { m_findBar->Open(CFindBar::Mode::Replace); });
    addKey(QKeySequence(Qt::CTRL | Qt::Key_G), [this] { m_findBar->Open(CFindBar::Mode::Line); });
    // F3 with nothing to look for yet asks what to look for.
    addKey(QKeySequence(Qt::Key_F3), [this] {
        if (m_findBar->FindField().text().isEmpty())
            m_findBar->Open(CFindBar::Mode::Find);
        else
            m_findBar->FindNext();
    });
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { m_findBar->FindNext(true); });
}

// Worked out at each use, so a relative source follows the document's current project folder.
std::filesystem::path CScriptView::ScriptPath() const
{
    // A relative script is the project folder's.
    return platform::ToFsPath(platform::ResolveAgainst(Document().ProjectFolder(), m_source));
}

void CScriptView::ApplyAppearance()
{
    const settings::ViewSettings values = settings::GetViewSettings(kScriptSlot);
    ApplyColors(*m_edit, kScriptSlot, values);
    // Face and size fall back one by one: a stored face keeps its own name
    // even when no size is stored.
    QFont font(values.face.empty() ? QStringLiteral("Courier New") : ToQString(values.face));
    font.setPointSize(values.size > 0 ? values.size : 10);
    font.setStyleHint(QFont::TypeWriter); // fixed pitch where the face is not installed
    m_edit->setFont(font);
    // Reads the editor's ground, so it has to come after ApplyColors.
    m_highlighter->SetGround(m_edit->palette().color(QPalette::Base));
}

void CScriptView::Load()
{
    const app::ScriptContent content = app::ReadScriptFile(ScriptPath());
    switch (content.status) {
    case app::ScriptReadStatus::Read:
        m_edit->setPlainText(ToEditorText(content.text));
        // A text just read counts as unchanged, so Commit leaves the file alone.
        m_edit->document()->setModified(false);
        m_finalLineBreak = content.finalLineBreak;
        return;
    case app::ScriptReadStatus::Missing: LoadMissingFile(); return;
    // The text that could be decoded is shown for reading, but locked, so it cannot replace the
    // file. The statuses under default lock the editor without loading a text.
    case app::ScriptReadStatus::InvalidText:
        m_edit->setPlainText(ToEditorText(content.text));
        LockFile(content.status);
        return;
    default: LockFile(content.status); return;
    }
}

// The view is not locked here, as there is no content to lose. Marking the header as modified lets
// Commit create the file even when nothing is typed.
void CScriptView::LoadMissingFile()
{
    qtkit::ShowMessage(this,
                       ToQString(res::FormatString(res::IDS_ERROR_OPENING_SCRIPT, m_source,
                                                   res::LoadString(res::IDS_CANNOT_OPEN_FILE))),
                       qtkit::MessageIcon::Warning);
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
    const std::u16string header = app::ScriptHeader(m_kind, today.toStdU16String());
    m_edit->setPlainText(ToEditorText(header));
    m_edit->document()->setModified(true);
}

void CScriptView::LockFile(app::ScriptReadStatus status)
{
    // Whatever the editor could show would not be the file: writing it back
    // would lose the rest. The file stays as it is.
    qtkit::ShowMessage(
        this, ToQString(res::FormatString(res::IDS_ERROR_OPENING_SCRIPT, m_source, ReasonOf(status).toStdU16String())),
        qtkit::MessageIcon::Warning);
    m_locked = true;
    // A read-only editor also makes the find bar hide its replace row and refuse to replace.
    m_edit->setReadOnly(true);
    m_edit->document()->setModified(false);
}

// Comparing with the last reported state keeps the project and the title from being told twice.
// Going back to unmodified refreshes the title but does not touch the project's own mark, since
// other changes may still be unsaved.
void CScriptView::ReportChange(bool modified)
{
    if (modified == m_reported)
        return;
    m_reported = modified;
    if (modified)
        Document().SetModified();
    Q_EMIT titleChanged();
}

bool CScriptView::IsModified() const
{
    return m_edit->document()->isModified();
}

QString CScriptView::Title() const
{
    return ToQString(model::ScriptDisplayName(m_kind).text);
}

bool CScriptView::WriteScript(bool utf16Allowed)
{
    // Cleared first, so an error left by some earlier call is not shown as the reason for this
    // failure.
    errno = 0;
    // The result is kept for OnUpdate. On success the modified flag is not cleared here, so a
    // project save that fails later still leaves the script marked as unsaved.
    m_lastWriteFailed =
        !app::WriteScriptFile(ScriptPath(), ToFileText(*m_edit->document(), m_finalLineBreak), utf16Allowed);
    if (m_lastWriteFailed)
        qtkit::ShowMessage(this, ToQString(WriteFailureText(errno)), qtkit::MessageIcon::Error);
    return !m_lastWriteFailed;
}

// What a failed write left where the script was: only a file still there
// keeps its previous content.
std::u16string CScriptView::WriteFailureText(int error) const
{
    std::error_code ec;
    // Looks at a link itself, not its target, so a dangling link still counts as something there.
    // With the error code, a failed query does not throw and ends in the general message.
    const auto status = std::filesystem::symlink_status(ScriptPath(), ec);
    const std::u16string shown = platform::DisplayName(m_source);
    if (status.type() == std::filesystem::file_type::directory)
        return res::FormatString(res::IDS_SCRIPT_WRITE_FAILED_FOLDER, shown);
    // A failure that left no error number is described as an input/output error.
    if (status.type() == std::filesystem::file_type::not_found)
        return res::FormatString(res::IDS_SCRIPT_WRITE_FAILED_NO_FILE, shown,
                                 platform::ErrorText(error != 0 ? error : EIO));
    return res::FormatString(res::IDS_SCRIPT_WRITE_FAILED, shown);
}

// True means that nothing stands in the way of the save, also when there was nothing to write;
// false comes after WriteScript has shown its message.
bool CScriptView::Commit()
{
    // An unchanged script stays as it is on disk: it may be a file outside
    // the project, and rewriting it could still change its bytes.
    if (m_locked || !IsModified())
        return true;
    return WriteScript(m_projectType == 0);
}

// False keeps the window open. Answering no lets it close and gives up the edits.
bool CScriptView::QueryClose()
{
    if (IsClosingWithoutPrompt() || m_locked || !IsModified())
        return true;
    const QString question = ToQString(res::FormatString(res::IDS_SAVE_CHANGES, Title().toStdU16String()));
    if (!qtkit::AskYesNo(this, question))
        return true;
    // A failed write keeps the window, so the text is not lost with it.
    return WriteScript(true);
}

// After a failed write the text is still not on disk, so the saved project must not clear its
// flag. Clearing it otherwise leads through modificationChanged to ReportChange, which renews the
// title.
void CScriptView::OnUpdate(app::Hint hint, const app::HintObject&)
{
    if (hint != app::HINT_SAVED || m_lastWriteFailed)
        return;
    m_edit->document()->setModified(false);
}

// Once the observer is gone, later project updates no longer reach this view. With the flag
// cleared, Commit and QueryClose return true without writing or asking.
void CScriptView::DropChanges()
{
    Document().RemoveObserver(*this);
    m_edit->document()->setModified(false);
}

} // namespace views
