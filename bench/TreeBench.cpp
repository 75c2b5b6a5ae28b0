// Times two edits of a big project in the main window: deleting every file
// entry selected in the tree (the Delete key), and adding a folder of files
// (the attributes dialog accepted as it comes). Each is timed until the
// window is idle again. Run it on the offscreen platform with throwaway
// settings (bench/tree_bench.sh does both).
//
//     crateloom_tree_bench delete PROJECT.vtp
//     crateloom_tree_bench add-folder PROJECT.vtp FOLDER

#include "app/CrateloomDoc.h"
#include "gui/CrateloomApp.h"
#include "gui/Workspace.h"
#include "platform/Path.h"
#include "views/tree/ProjectTreeView.h"
#include "views/window/MainWindow.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelection>
#include <QKeyEvent>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop until what was posted is done. Not the application's
// loop: quitting that one would close the window, and the project with it.
void RunUntilIdle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs `work`, then the event loop until what it posted is done.
void Timed(const char* what, std::size_t before, const std::function<void()>& work, const app::CCrateloomDoc& document)
{
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = CpuSeconds();
    work();
    RunUntilIdle();
    std::printf("%s entries_before=%zu entries_after=%zu seconds=%.3f cpu_seconds=%.3f\n", what, before,
                document.Project().Files.size(), static_cast<double>(clock.elapsed()) / 1000.0,
                CpuSeconds() - cpuBefore);
}

void SelectEveryFileEntry(views::CProjectTreeView& tree)
{
    const QModelIndex files = tree.Model().FolderIndex(false);
    QItemSelection every;
    every.select(tree.model()->index(0, 0, files), tree.model()->index(tree.model()->rowCount(files) - 1, 0, files));
    tree.setCurrentIndex(tree.model()->index(0, 0, files));
    tree.selectionModel()->select(every, QItemSelectionModel::ClearAndSelect);
    tree.setFocus(Qt::OtherFocusReason);
}

} // namespace

int main(int argc, char** argv)
{
    const bool deleting = argc == 3 && std::strcmp(argv[1], "delete") == 0;
    const bool adding = argc == 4 && std::strcmp(argv[1], "add-folder") == 0;
    if (!deleting && !adding) {
        std::fprintf(stderr, "usage: crateloom_tree_bench delete PROJECT.vtp | add-folder PROJECT.vtp FOLDER\n");
        return 2;
    }
    // The program's own arguments would be taken for a project to open.
    int programArgc = 1;
    gui::CCrateloomApp application(programArgc, argv);
    gui::CWorkspace workspace;
    views::CMainWindow& window = workspace.Window();
    window.show();
    if (!window.OpenProject(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    RunUntilIdle();
    app::CCrateloomDoc& document = workspace.Document();
    const std::size_t before = document.Project().Files.size();
    auto* tree = window.findChild<views::CProjectTreeView*>();
    if (!tree || tree->model()->rowCount() != 1) {
        std::fprintf(stderr, "no project tree\n");
        return 1;
    }
    if (deleting) {
        SelectEveryFileEntry(*tree);
        QApplication::processEvents();
        Timed(
            "delete", before,
            [tree] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                QApplication::sendEvent(tree, &press);
            },
            document);
    } else {
        const std::u16string folder = platform::FromFsPath(std::filesystem::path(argv[3]));
        Timed(
            "add-folder", before,
            [&document, &folder] {
                // The attributes dialog is accepted as it opens.
                QTimer::singleShot(0, [] {
                    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                        dialog->accept();
                });
                document.AddFolder(folder);
            },
            document);
    }
    return 0;
}
