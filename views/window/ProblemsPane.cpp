#include "views/window/ProblemsPane.h"

#include "qtkit/ContextHelp.h"
#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QKeyEvent>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace views {

CProblemsPane::CProblemsPane(app::CCrateloomDoc& document, QWidget* parent) : QListWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("ProblemsList"));
    setAccessibleName(qtkit::LoadText(res::IDS_PANE_PROBLEMS));
    qtkit::SetHelpTopic(*this, u"problems");
    setWordWrap(true);
    setUniformItemSizes(false);
    connect(this, &QListWidget::itemDoubleClicked, this, &CProblemsPane::Activate);
    m_document.AddObserver(*this);
    ScheduleCheck();
}

CProblemsPane::~CProblemsPane()
{
    m_document.RemoveObserver(*this);
}

void CProblemsPane::OnUpdate(app::Hint hint, const app::HintObject&)
{
    // A save or a build's end changes nothing a problem is made of, but a
    // build may follow a change to the sources on disk: look again.
    if (hint == app::HINT_SAVED)
        return;
    ScheduleCheck();
}

void CProblemsPane::ScheduleCheck()
{
    ++m_generation;
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Many hints in one turn (an Add Folder of thousands) give one check.
    QTimer::singleShot(0, this, &CProblemsPane::Check);
}

void CProblemsPane::Check()
{
    m_scheduled = false;
    if (!m_document.HasProject()) {
        m_rules.clear();
        m_sources.clear();
        Show();
        Q_EMIT ProblemsChecked();
        return;
    }
    m_rules = app::ProjectRuleProblems(m_document.Project());
    // The sources' list stays until its next check comes back, but never
    // names an entry that is no longer there.
    const auto entries = static_cast<int>(m_document.Project().Files.size());
    std::erase_if(m_sources, [entries](const app::ProjectProblem& problem) { return problem.entry >= entries; });
    Show();
    if (m_sourcesOut) {
        m_sourcesAgain = true;
        return;
    }
    CheckSources();
}

void CProblemsPane::CheckSources()
{
    m_sourcesOut = true;
    m_sourcesAgain = false;
    QPointer<CProblemsPane> pane(this);
    const unsigned generation = m_generation;
    QThreadPool::globalInstance()->start([pane, generation, sources = app::EntrySources(m_document.Project()),
                                          folder = m_document.ProjectFolder()]() mutable {
        std::vector<app::ProjectProblem> found = app::SourceProblems(sources, folder);
        // Back on the UI thread; the pane may be gone by then.
        QMetaObject::invokeMethod(
            QThreadPool::globalInstance(),
            [pane, generation, found = std::move(found)]() mutable {
                if (pane)
                    pane->SourcesChecked(generation, std::move(found));
            },
            Qt::QueuedConnection);
    });
}

void CProblemsPane::SourcesChecked(unsigned generation, std::vector<app::ProjectProblem> sources)
{
    m_sourcesOut = false;
    if (m_sourcesAgain || generation != m_generation) {
        // Stale: the entries may have moved since.
        if (m_document.HasProject() && !m_scheduled)
            CheckSources();
        return;
    }
    m_sources = std::move(sources);
    Show();
    Q_EMIT ProblemsChecked();
}

void CProblemsPane::Show()
{
    m_shown = app::MergeProblems(m_rules, m_sources);
    clear();
    for (const app::ProjectProblem& problem : m_shown) {
        // The texts start with the output's line break.
        QString text = qtkit::ToQString(problem.text).trimmed();
        auto* item = new QListWidgetItem(text, this);
        item->setData(Qt::UserRole, problem.entry);
        item->setToolTip(text);
    }
    Q_EMIT ProblemsShown();
}

void CProblemsPane::Activate(QListWidgetItem* item)
{
    if (item)
        Q_EMIT ProblemActivated(item->data(Qt::UserRole).toInt());
}

void CProblemsPane::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Activate(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace views
