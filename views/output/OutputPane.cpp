#include "views/output/OutputPane.h"

#include "qtkit/QtText.h"
#include "settings/Log.h"
#include "views/ViewAppearance.h"
#include "views/output/OutputEdit.h"
#include "views/output/OutputQueue.h"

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

class COutputPane::Impl final {
public:
    explicit Impl(COutputPane& pane)
        : m_tabs(new QTabWidget(&pane)), m_edit(new COutputEdit(m_tabs)), m_queue([&pane, this] { RequestTake(pane); })
    {
        m_tabs->addTab(m_edit, qtkit::LoadText(res::IDS_OUTPUT_TAB));
        m_tabs->setDocumentMode(true);
        auto* layout = new QVBoxLayout(&pane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_tabs);
    }

    // Any thread: the pane takes the queue on its own thread. A call still
    // queued when the pane goes is dropped with it.
    void RequestTake(COutputPane& pane)
    {
        if (!QMetaObject::invokeMethod(
                &pane, [this] { TakeQueue(); }, Qt::QueuedConnection))
            settings::LogError("The output pane could not be given new text");
    }

    void TakeQueue()
    {
        COutputQueue::Pending pending = m_queue.Take();
        if (pending.clear)
            m_edit->ClearText();
        // The text between the marks, and each marked stretch with its entry.
        const std::u16string_view text = pending.text;
        std::vector<COutputEdit::Stretch> stretches;
        std::size_t done = 0;
        for (const COutputQueue::EntryMark& mark : pending.marks) {
            if (mark.begin > done)
                stretches.push_back({qtkit::ToQString(text.substr(done, mark.begin - done)), -1});
            stretches.push_back({qtkit::ToQString(text.substr(mark.begin, mark.length)), mark.entry});
            done = mark.begin + mark.length;
        }
        if (text.size() > done)
            stretches.push_back({qtkit::ToQString(text.substr(done)), -1});
        m_edit->AppendAtEnd(stretches);
    }

    QTabWidget* m_tabs;
    COutputEdit* m_edit;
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

COutputPane::~COutputPane() = default;

app::IOutputSink& COutputPane::Sink()
{
    return m_impl->m_queue;
}

QString COutputPane::Text() const
{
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

qsizetype COutputPane::TextLimit() const
{
    return m_impl->m_edit->TextLimit();
}

void COutputPane::ForgetEntries()
{
    m_impl->m_edit->ForgetEntries();
}

} // namespace views
