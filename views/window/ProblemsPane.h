#pragma once
// The Problems pane: what would stop or spoil a build of the project, listed
// as the project changes. The rules are checked on the UI thread after the
// document's updates, a slice of the entries per turn of the event loop, so
// that a large project shows and answers at once; the sources are looked at
// on a pool thread, since a project may hold many thousands.
// Enter or a double click on a problem asks for its entry.

#include "app/CrateloomDoc.h"
#include "app/DocumentObserver.h"
#include "app/editing/ProjectProblems.h"

#include <QListWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace views {

class CProblemsPane final : public QListWidget, public app::IDocumentObserver {
    Q_OBJECT
public:
    CProblemsPane(app::CCrateloomDoc& document, QWidget* parent = nullptr);
    ~CProblemsPane() override;

    void OnUpdate(app::Hint hint, const app::HintObject& object) override;

    // As last listed, sources included once their check has come back.
    const std::vector<app::ProjectProblem>& Problems() const { return m_shown; }
    // The problems of the project as it is now: a check still under way is
    // finished first, the sources' on this thread.
    const std::vector<app::ProjectProblem>& CurrentProblems();
    // True while a check of the rules or of the sources is still under way.
    bool Checking() const { return m_scheduled || m_rulesCheck || m_sourcesOut || m_sourcesToCheck; }

    // Entries the rules' check looks at in one turn of the event loop.
    static constexpr std::size_t kEntriesPerTurn = 4096;

Q_SIGNALS:
    // entry is a position in the project's entries, or ProjectProblem::kProject.
    void ProblemActivated(int entry);
    // The list changed and every check of it has come back.
    void ProblemsChecked();
    // The list as shown changed (the sources' part may follow).
    void ProblemsShown();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ScheduleCheck();
    void PostCheck();
    void Check();
    void RulesChecked();
    void CheckSources();
    void SourcesChecked(unsigned generation, std::vector<app::ProjectProblem> sources);
    void Show();
    void Activate(QListWidgetItem* item);

    app::CCrateloomDoc& m_document;
    std::vector<app::ProjectProblem> m_rules;
    std::vector<app::ProjectProblem> m_sources;
    std::vector<app::ProjectProblem> m_shown;
    unsigned m_generation = 0;                     // of the project as it is now
    unsigned m_rulesGeneration = 0;                // of the project the rules were last checked for
    bool m_scheduled = false;                      // a turn of the rules' check is posted
    std::unique_ptr<app::CRuleCheck> m_rulesCheck; // under way, over the project as it is now
    // Gathered by the last rules' check, while an earlier check of the
    // sources is still running.
    std::optional<std::vector<std::u16string>> m_sourcesToCheck;
    bool m_sourcesOut = false; // a check of the sources is running
};

} // namespace views
