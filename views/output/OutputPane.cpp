/*
 * Shows the build's text and carries it from the threads that write it to the user-interface
 * thread. Writers append to the queue behind Sink; the queue's callback posts TakeQueue to the
 * pane's thread, which cuts the pending text into stretches and hands them to the text area. The
 * commands for copying, finding, saving and clearing work on what the text area holds, so text
 * still in the queue is not yet part of it. The pane's public methods mostly forward to Impl.
 */
#include "views/output/OutputPane.h"

#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "settings/Log.h"
#include "views/ViewAppearance.h"
#include "views/output/OutputEdit.h"
#include "views/output/OutputFindBar.h"
#include "views/output/OutputQueue.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>

namespace views {

namespace {

constexpr int kOutputView = 3;

QFont OutputFallbackFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter); // where there is no Courier New
    return font;
}

} // namespace

// Owns the queue; the widgets and actions are held as plain pointers, because their Qt parents
// delete them.
class COutputPane::Impl final {
public:
    explicit Impl(COutputPane& pane)
        : m_tabs(new QTabWidget(&pane)), m_edit(new COutputEdit(m_tabs)), m_findBar(new COutputFindBar(*m_edit, &pane)),
          m_queue([&pane, this] { RequestTake(pane); })
    {
        m_tabs->addTab(m_edit, qtkit::LoadText(res::IDS_OUTPUT_TAB));
        m_tabs->setDocumentMode(true);
        m_findBar->hide();
        auto* layout = new QVBoxLayout(&pane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_tabs, 1);
        layout->addWidget(m_findBar);
        CreateCommands(pane);
    }

    void CreateCommands(COutputPane& pane)
    {
        m_copyAll = Command(pane, res::IDS_OUTPUT_COPY_ALL,
                            [this] { QApplication::clipboard()->setText(m_edit->toPlainText()); });
        m_find = Command(pane, res::IDS_OUTPUT_FIND, [this] { m_findBar->Open(); });
        // Ctrl+F wherever the focus is in the pane, and only there.
        m_find->setShortcut(QKeySequence::Find);
        m_find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut works for a widget the action was added to; being the pane's child is not
        // enough.
        pane.addAction(m_find);
        m_saveAs = Command(pane, res::IDS_OUTPUT_SAVE_AS, [this, &pane] { SaveAs(pane); });
        m_clear = Command(pane, res::IDS_OUTPUT_CLEAR, [this] { m_edit->ClearText(); });
        // The list is copied with the pointers as they are now, so the four actions must exist by
        // this line.
        m_edit->SetMoreCommands({m_copyAll, m_find, m_saveAs, m_clear});
        QObject::connect(m_edit, &QPlainTextEdit::textChanged, &pane, [this] { UpdateCommands(); });
        // The text has not changed yet, so no signal has set the commands: this call disables them
        // for the empty output.
        UpdateCommands();
    }

    template <typename Run>
    static QAction* Command(COutputPane& pane, unsigned textId, Run run)
    {
        auto* action = new QAction(qtkit::LoadText(textId), &pane);
        QObject::connect(action, &QAction::triggered, &pane, run);
        return action;
    }

    // The commands that need some text have it to work on.
    void UpdateCommands()
    {
        // A disabled action ignores its shortcut as well, so Ctrl+F does not open the bar over an
        // empty output.
        const bool text = !m_edit->document()->isEmpty();
        for (QAction* command : {m_copyAll, m_find, m_saveAs, m_clear})
            command->setEnabled(text);
    }

    void SaveAs(COutputPane& pane)
    {
        const QString path = qtkit::ChooseSaveFile(&pane, qtkit::LoadText(res::IDS_OUTPUT_SAVE_TITLE),
                                                   qtkit::QtFileFilter(res::LoadString(res::IDS_OUTPUT_SAVE_FILTER)));
        if (path.isEmpty())
            return;
        // Written whole or not at all: a file that was there stays as it was
        // when the output cannot be written.
        QSaveFile file(path);
        // Each step runs if the one before it succeeded. Without commit the target is left alone
        // and the temporary file is dropped. The text has "\n" between lines and none added at the
        // end, so one is appended; Text mode writes the platform's line ends.
        const bool saved = file.open(QIODevice::WriteOnly | QIODevice::Text) &&
                           file.write(m_edit->toPlainText().toUtf8() + '\n') >= 0 && file.commit();
        if (!saved)
            qtkit::ShowMessage(&pane,
                               qtkit::ToQString(res::FormatString(res::IDS_OUTPUT_SAVE_FAILED,
                                                                  qtkit::ToU16(QDir::toNativeSeparators(path)),
                                                                  qtkit::ToU16(file.errorString()))),
                               qtkit::MessageIcon::Error);
    }

    // Any thread: the pane takes the queue on its own thread. A call still
    // queued when the pane goes is dropped with it.
    void RequestTake(COutputPane& pane)
    {
        // Always queued, even when the caller is on the pane's own thread: the writer returns at
        // once, and more text can join the same take.
        if (!QMetaObject::invokeMethod(
                &pane, [this] { TakeQueue(); }, Qt::QueuedConnection))
            settings::LogError("The output pane could not be given new text");
    }

    void TakeQueue()
    {
        COutputQueue::Pending pending = m_queue.Take();
        // The clear comes first because the pending text was queued after it; the queue dropped
        // what came before.
        if (pending.clear)
            m_edit->ClearText();
        // The text between the marks, and each marked stretch with its entry.
        const std::u16string_view text = pending.text;
        // With 10 characters and one mark at 4 of length 3, the stretches are 0 to 4 without an
        // entry, 4 to 7 with the mark's entry and 7 to 10 without one. This relies on marks that
        // are in text order and do not overlap.
        std::vector<COutputEdit::Stretch> stretches;
        std::size_t done = 0;
        for (const COutputQueue::EntryMark& mark : pending.marks) {
            // A mark at the very start, or right behind another, has no plain text before it.
            if (mark.begin > done)
                stretches.push_back({qtkit::ToQString(text.substr(done, mark.begin - done)), -1});
            stretches.push_back({qtkit::ToQString(text.substr(mark.begin, mark.length)), mark.entry});
            done = mark.begin + mark.length;
        }
        if (text.size() > done)
            stretches.push_back({qtkit::ToQString(text.substr(done)), -1});
        // One call for all stretches, so the text area trims and scrolls once. After a clear with
        // no new text the list is empty and nothing is appended.
        m_edit->AppendAtEnd(stretches);
    }

    // Members are built in this order: the text area needs the tabs as its parent, and the find
    // bar needs the text area.
    QTabWidget* m_tabs;
    COutputEdit* m_edit;
    COutputFindBar* m_findBar;
    QAction* m_copyAll = nullptr;
    QAction* m_find = nullptr;
    QAction* m_saveAs = nullptr;
    QAction* m_clear = nullptr;
    COutputQueue m_queue;
};

COutputPane::COutputPane(QWidget* parent) : QWidget(parent), m_impl(std::make_unique<Impl>(*this))
{
    // F6 and the pane toggle give the pane the focus; the keys belong to its
    // text, where they select, scroll and copy.
    setFocusProxy(m_impl->m_edit);
    connect(m_impl->m_edit, &COutputEdit::EntryActivated, this, &COutputPane::EntryActivated);
    ApplyAppearance();
}

// Defined here, where Impl is complete, as its unique_ptr needs. Impl goes first; the child
// widgets follow in the QWidget destructor.
COutputPane::~COutputPane() = default;

app::IOutputSink& COutputPane::Sink()
{
    return m_impl->m_queue;
}

QString COutputPane::Text() const
{
    // Leaves out text that is still queued; that arrives when the event loop runs TakeQueue.
    return m_impl->m_edit->toPlainText();
}

void COutputPane::ApplyAppearance()
{
    const settings::ViewSettings view = settings::GetViewSettings(kOutputView);
    m_impl->m_edit->setFont(FontOf(view, OutputFallbackFont()));
    ApplyColors(*m_impl->m_edit, kOutputView, view);
    ApplyColors(*m_impl->m_tabs, kOutputView, view);
    ApplyColors(*this, kOutputView, view);
    update();
}

bool COutputPane::CanCopy() const
{
    return m_impl->m_edit->CanCopy();
}

void COutputPane::Copy()
{
    m_impl->m_edit->copy();
}

QAction& COutputPane::CopyAllAction() const
{
    return *m_impl->m_copyAll;
}

QAction& COutputPane::FindAction() const
{
    return *m_impl->m_find;
}

QAction& COutputPane::SaveAsAction() const
{
    return *m_impl->m_saveAs;
}

QAction& COutputPane::ClearAction() const
{
    return *m_impl->m_clear;
}

COutputFindBar& COutputPane::FindBar() const
{
    return *m_impl->m_findBar;
}

qsizetype COutputPane::TextLimit() const
{
    return m_impl->m_edit->TextLimit();
}

void COutputPane::ForgetEntries()
{
    // The shown text is not rewritten: the text area raises its generation number, and lines
    // marked under an older one no longer lead to an entry.
    m_impl->m_edit->ForgetEntries();
}

} // namespace views
