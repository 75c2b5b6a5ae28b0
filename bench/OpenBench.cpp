// Opens a project in the main window, as a start with a project named on the
// command line does, and reports the time until the window is idle again and
// the peak memory of the process. Run it on the offscreen platform with
// throwaway settings (bench/open_bench.sh does both).

#include "gui/CrateloomApp.h"
#include "gui/Workspace.h"
#include "views/window/MainWindow.h"

#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: crateloom_open_bench PROJECT.vtp\n");
        return 2;
    }
    gui::CCrateloomApp application(argc, argv);
    gui::CWorkspace workspace;
    views::CMainWindow& window = workspace.Window();
    window.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = CpuSeconds();
    const bool opened = window.OpenProject(QString::fromLocal8Bit(argv[1]));
    // What the open posted (layout, paint, hints) belongs to its cost too.
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    application.exec();
    const qint64 elapsed = clock.elapsed();
    const double cpu = CpuSeconds() - cpuBefore;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("opened=%d seconds=%.2f cpu_seconds=%.2f peak_rss_mib=%.1f\n", opened ? 1 : 0,
                static_cast<double>(elapsed) / 1000.0, cpu, static_cast<double>(usage.ru_maxrss) / 1024.0);
    return opened ? 0 : 1;
}
