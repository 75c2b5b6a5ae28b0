// Opens a project in the main window, as a start with a project named on the
// command line does, and reports the time until the window is idle again,
// the time until the Problems pane has checked the project (its rules a slice
// per turn of the event loop, its sources on a pool thread) and the peak
// memory of the process. Run it on the offscreen platform with
// throwaway settings (bench/open_bench.sh does both).
//
// With --peer it measures a floor instead: the same file read by the same
// reader, then shown by a plain QTreeView over a QStandardItemModel of its
// own, one item per entry under a File Info and a Scripts folder. With
// --peer-model the QTreeView shows a list model over the record read, one row
// per entry and nothing else: the lowest floor.

#include "gui/CrateloomApp.h"
#include "gui/Workspace.h"
#include "views/window/MainWindow.h"
#include "views/window/ProblemsPane.h"

#include "model/ProjectFile.h"
#include "qtkit/QtText.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Processor time of this process so far, in seconds: on a busy machine the
// wall clock says more about the other programs.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The peer: the project read into a record, and a tree of items made from it.
bool OpenInPlainView(const char* path, QTreeView& view, std::unique_ptr<QStandardItemModel>& items)
{
    model::CProject project;
    if (!model::ReadProjectFile(std::filesystem::path(path), project) || !project.IsComplete())
        return false;
    items = std::make_unique<QStandardItemModel>();
    auto* root = new QStandardItem(qtkit::ToQString(project.Name.str()));
    auto* files = new QStandardItem(QStringLiteral("File Info"));
    auto* scripts = new QStandardItem(QStringLiteral("Scripts"));
    QList<QStandardItem*> fileRows;
    QList<QStandardItem*> scriptRows;
    for (const model::FILELIST& entry : project.Files)
        ((entry.Flags & model::FL_SCRIPT) ? scriptRows : fileRows)
            .append(new QStandardItem(qtkit::ToQString(entry.FileName.str())));
    files->appendRows(fileRows);
    scripts->appendRows(scriptRows);
    root->appendRow(files);
    root->appendRow(scripts);
    items->appendRow(root);
    view.setModel(items.get());
    view.expandAll();
    return true;
}

// The lowest floor's model: the entries as read, each name made when shown.
class CEntryListModel final : public QAbstractListModel {
public:
    model::CProject project;
    std::vector<const model::FILELIST*> rows;

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return qtkit::ToQString(rows[static_cast<std::size_t>(index.row())]->FileName.str());
    }
};

bool OpenInListModel(const char* path, QTreeView& view, std::unique_ptr<CEntryListModel>& list)
{
    list = std::make_unique<CEntryListModel>();
    if (!model::ReadProjectFile(std::filesystem::path(path), list->project) || !list->project.IsComplete())
        return false;
    list->rows.reserve(list->project.Files.size());
    for (const model::FILELIST& entry : list->project.Files)
        list->rows.push_back(&entry);
    view.setModel(list.get());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool items = argc == 3 && std::strcmp(argv[1], "--peer") == 0;
    const bool listModel = argc == 3 && std::strcmp(argv[1], "--peer-model") == 0;
    const bool peer = items || listModel;
    if (argc != 2 && !peer) {
        std::fprintf(stderr, "usage: crateloom_open_bench [--peer | --peer-model] PROJECT.vtp\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    int programArgc = 1; // the project is opened below, not by the program
    gui::CCrateloomApp application(programArgc, argv);
    gui::CWorkspace workspace;
    views::CMainWindow& window = workspace.Window();
    QTreeView plainView;
    std::unique_ptr<QStandardItemModel> plainItems;
    std::unique_ptr<CEntryListModel> plainList;
    plainView.setUniformRowHeights(true);
    if (peer)
        plainView.show();
    else
        window.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = CpuSeconds();
    const bool opened = items       ? OpenInPlainView(path, plainView, plainItems)
                        : listModel ? OpenInListModel(path, plainView, plainList)
                                    : window.OpenProject(QString::fromLocal8Bit(path));
    // What the open posted (layout, paint, hints) belongs to its cost too.
    // A loop of its own: quitting the application would close the window,
    // and with it the project, inside the time measured.
    QEventLoop idle;
    QTimer::singleShot(0, &idle, &QEventLoop::quit);
    idle.exec();
    const qint64 elapsed = clock.elapsed();
    const double cpu = CpuSeconds() - cpuBefore;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long idlePeakKib = usage.ru_maxrss;
    // The checks go on while the window answers; their end is told apart.
    auto* problems = peer ? nullptr : window.findChild<views::CProblemsPane*>();
    while (problems && problems->Checking())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 checked = clock.elapsed();

    getrusage(RUSAGE_SELF, &usage);
    std::printf("opened=%d seconds=%.2f cpu_seconds=%.2f", opened ? 1 : 0, static_cast<double>(elapsed) / 1000.0, cpu);
    std::printf(" peak_rss_mib=%.1f", static_cast<double>(idlePeakKib) / 1024.0);
    if (problems)
        std::printf(" problems_checked_seconds=%.2f peak_rss_mib_then=%.1f", static_cast<double>(checked) / 1000.0,
                    static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf("\n");
    return opened ? 0 : 1;
}
