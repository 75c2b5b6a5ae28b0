#pragma once
// The status bar's message pane: "Ready", or while a build runs the package
// it builds and a bar with the share of its source bytes done.
//
// The build thread only counts (packager::CBuildProgress); this pane reads the
// count a few times a second while it shows a build. Neither side waits for
// the other, and the window gets no message per chunk however fast the build.

#include "packager/build/BuildProgress.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;

namespace views {

class CBuildStatus final : public QWidget {
    Q_OBJECT

public:
    using ReadProgress = std::function<packager::BuildProgressSnapshot()>;

    CBuildStatus(ReadProgress read, QWidget* parent);

    // "Building NAME" and the bar; nothing changes while a build is shown.
    void ShowBuild(const QString& packageName);
    void ShowReady();
    // "Build failed", until the next build or "Ready".
    void ShowFailed();
    bool ShowsBuild() const;

    const QLabel& Message() const { return *m_message; }
    const QProgressBar& Bar() const { return *m_bar; }

private:
    void SetMessage(const QString& text);
    void Poll();

    ReadProgress m_read;
    QLabel* m_message;
    QProgressBar* m_bar;
    QTimer m_poll;
};

} // namespace views
