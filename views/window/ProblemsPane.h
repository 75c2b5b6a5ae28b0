#pragma once
// The Problems pane: what would stop or spoil a build of the project, listed
// as the project changes. The rules are checked on the UI thread after the
// document's updates, at most once per turn of the event loop; the sources
// are looked at on a pool thread, since a project may hold many thousands.
// Enter or a double click on a problem asks for its entry.

#include "app/CrateloomDoc.h"
#include "app/DocumentObserver.h"
#include "app/editing/ProjectProblems.h"

#include <QListWidget>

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
    // True while a check of the sources is still out.
    bool Checking() const { return m_sourcesOut; }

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
    void Check();
    void CheckSources();
    void SourcesChecked(unsigned generation, std::vector<app::ProjectProblem> sources);
    void Show();
    void Activate(QListWidgetItem* item);

    app::CCrateloomDoc& m_document;
    std::vector<app::ProjectProblem> m_rules;
    std::vector<app::ProjectProblem> m_sources;
    std::vector<app::ProjectProblem> m_shown;
    unsigned m_generation = 0; // of the project as last checked
    bool m_scheduled = false;
    bool m_sourcesOut = false;   // a check of the sources is running
    bool m_sourcesAgain = false; // the project changed while it ran
};

} // namespace views
