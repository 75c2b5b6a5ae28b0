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
    // A check under way looks at entries that may have changed: it starts
    // again over the project as it is now.
    ++m_generation;
    m_rulesCheck.reset();
    PostCheck();
}

void CProblemsPane::PostCheck()
{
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
        m_rulesCheck.reset();
        m_sourcesToCheck.reset();
        m_rules.clear();
        m_sources.clear();
        Show();
        Q_EMIT ProblemsChecked();
        return;
    }
    if (!m_rulesCheck && m_rulesGeneration == m_generation)
        return; // finished meanwhile, for a build
    if (!m_rulesCheck)
        m_rulesCheck = std::make_unique<app::CRuleCheck>(m_document.Project(), app::CRuleCheck::Sources::Gather);
    if (!m_rulesCheck->Step(kEntriesPerTurn)) {
        PostCheck();
        return;
    }
    RulesChecked();
}

void CProblemsPane::RulesChecked()
{
    m_rules = m_rulesCheck->TakeProblems();
    m_sourcesToCheck = m_rulesCheck->TakeSources();
    m_rulesCheck.reset();
    m_rulesGeneration = m_generation;
    // The sources' list stays until its next check comes back, but never
    // names an entry that is no longer there.
    const auto entries = static_cast<int>(m_document.Project().Files.size());
    std::erase_if(m_sources, [entries](const app::ProjectProblem& problem) { return problem.entry >= entries; });
    Show();
    // A check still running comes back stale and starts this one.
    if (!m_sourcesOut)
        CheckSources();
}

void CProblemsPane::CheckSources()
{
    m_sourcesOut = true;
    QPointer<CProblemsPane> pane(this);
    const unsigned generation = m_generation;
    std::vector<std::u16string> sources = std::move(*m_sourcesToCheck);
    m_sourcesToCheck.reset();
    QThreadPool::globalInstance()->start(
        [pane, generation, sources = std::move(sources), folder = m_document.ProjectFolder()]() mutable {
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
    if (generation != m_generation) {
        // Stale: the entries may have moved since. The sources of the
        // project as it is now go next, once its rules' check has them.
        if (m_sourcesToCheck && m_document.HasProject())
            CheckSources();
        return;
    }
    m_sources = std::move(sources);
    Show();
    Q_EMIT ProblemsChecked();
}

const std::vector<app::ProjectProblem>& CProblemsPane::CurrentProblems()
{
    if (!m_document.HasProject())
        return m_shown;
    const bool rulesCurrent = !m_rulesCheck && m_rulesGeneration == m_generation;
    const bool sourcesCurrent = rulesCurrent && !m_sourcesOut && !m_sourcesToCheck;
    if (rulesCurrent && sourcesCurrent)
        return m_shown;
    if (!rulesCurrent) {
        if (!m_rulesCheck)
            m_rulesCheck = std::make_unique<app::CRuleCheck>(m_document.Project(), app::CRuleCheck::Sources::Skip);
        m_rulesCheck->Step(m_document.Project().Files.size());
        m_rules = m_rulesCheck->TakeProblems();
        m_rulesCheck.reset();
        m_rulesGeneration = m_generation;
    }
    // The sources' check on the other thread may be far from done: the
    // question waits for a check of its own. What the other one brings
    // back is then stale and dropped.
    m_sourcesToCheck.reset();
    m_sources = app::SourceProblems(m_document.Project(), m_document.ProjectFolder());
    ++m_generation;
    m_rulesGeneration = m_generation;
    Show();
    Q_EMIT ProblemsChecked();
    return m_shown;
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
