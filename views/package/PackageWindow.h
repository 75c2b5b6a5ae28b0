#pragma once
// A package file opened read-only in a window of its own, beside the
// project: its information, its files (sortable and filterable), and its
// install and uninstall scripts, and what another package carries
// differently (Compare With). Verify, Extract and Compare run on a thread of
// their own, one at a time, and the window shows their result when they end; the
// reading of the package on opening does too, so a large or damaged package
// never holds up the workspace.

#include "app/PackageComparison.h"
#include "app/PackageContents.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QThread;
class QTreeWidget;

namespace views {

class CPackageFileModel;

class CPackageWindow final : public QMainWindow {
    Q_OBJECT
public:
    CPackageWindow(const QString& path, std::uint8_t scrambleKey, QWidget* parent = nullptr);
    ~CPackageWindow() override;

    // Starts reading the package; ContentsShown follows.
    void Load();
    // As the commands do; ExtractSelected and ExtractAll ask for the folder.
    void Verify();
    void ExtractSelected();
    void ExtractAll();
    // Compare With: asks for the other package, then compares with it.
    void ChooseAndCompare();
    // Compares this package (before) with `other` (after); CompareFinished
    // follows, the findings in Comparison().
    void CompareWith(const QString& other);

    const QString& PackagePath() const { return m_path; }
    // Whether a reading, check or extraction is running.
    bool IsBusy() const { return m_worker != nullptr; }
    // The line that says how the package was read, checked or extracted.
    QString StatusText() const;

    QTabWidget& Tabs() const { return *m_tabs; }
    QTreeWidget& Information() const { return *m_information; }
    QTableView& FileList() const { return *m_fileList; }
    QLineEdit& Filter() const { return *m_filter; }
    QPlainTextEdit& InstallScript() const { return *m_installScript; }
    QPlainTextEdit& UninstallScript() const { return *m_uninstallScript; }
    QPlainTextEdit& Comparison() const { return *m_comparison; }
    QAction& VerifyAction() const { return *m_verify; }
    QAction& ExtractSelectedAction() const { return *m_extractSelected; }
    QAction& ExtractAllAction() const { return *m_extractAll; }
    QAction& CompareAction() const { return *m_compare; }

Q_SIGNALS:
    void ContentsShown();
    void VerifyFinished();
    void ExtractFinished();
    void CompareFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    QWidget* CreateFilesPage();
    QPlainTextEdit* CreateScriptPage(unsigned nameId);
    void UpdateActions();

    // Runs `work` on a thread of its own, then `done` with its result on the
    // user-interface thread. At most one at a time.
    template <typename Result>
    void RunInBackground(std::function<Result()> work, std::function<void(const Result&)> done);

    void ShowContents(const app::PackageContents& contents);
    void ShowInformation(const app::PackageContents& contents);
    void ShowScript(QPlainTextEdit& view, const app::PackageScript& script);
    void ShowVerification(const app::PackageVerification& verification);
    void Extract(std::vector<int> entries);
    void ShowExtraction(const app::ExtractionOutcome& outcome, const QString& folder);
    void ShowComparison(const app::PackageComparison& comparison, const QString& other);
    void SetStatus(const QString& text);

    QString m_path;
    std::uint8_t m_scrambleKey;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_status = nullptr;
    QTreeWidget* m_information = nullptr;
    CPackageFileModel* m_files = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
    QTableView* m_fileList = nullptr;
    QLineEdit* m_filter = nullptr;
    QPlainTextEdit* m_installScript = nullptr;
    QPlainTextEdit* m_uninstallScript = nullptr;
    QPlainTextEdit* m_comparison = nullptr;
    QAction* m_verify = nullptr;
    QAction* m_extractSelected = nullptr;
    QAction* m_extractAll = nullptr;
    QAction* m_compare = nullptr;
    QThread* m_worker = nullptr;
    bool m_closeWhenDone = false;
};

// Whether `path` names a package file (by its extension).
bool IsPackagePath(const QString& path);

// Opens the package at `path` in a window of its own beside `owner`, or
// raises the one that shows it already; a file that is not there is
// reported and opens nothing (null then).
CPackageWindow* OpenPackageWindow(QWidget& owner, const QString& path);

} // namespace views
