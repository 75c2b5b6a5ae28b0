#include "views/window/BuildStatus.h"

#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <chrono>

using qtkit::LoadText;

namespace views {

namespace {

// Often enough to look smooth, seldom enough to cost the window nothing.
constexpr auto kPollInterval = std::chrono::milliseconds(200);
// The bar counts in tenths of a percent, not in bytes: source bytes may pass
// what an int holds.
constexpr int kBarSteps = 1000;
constexpr int kBarWidth = 200;

int StepsDone(const packager::BuildProgressSnapshot& progress)
{
    if (progress.totalBytes == 0)
        return kBarSteps; // nothing to pack is all packed
    const double share = static_cast<double>(progress.doneBytes) / static_cast<double>(progress.totalBytes);
    return static_cast<int>(share * kBarSteps);
}

} // namespace

CBuildStatus::CBuildStatus(ReadProgress read, QWidget* parent)
    : QWidget(parent), m_read(std::move(read)), m_message(new QLabel(this)), m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("BuildStatus"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_bar);
    m_bar->setObjectName(QStringLiteral("BuildProgress"));
    m_bar->setAccessibleName(LoadText(res::IDS_BUILD_PROGRESS));
    m_bar->setMaximumWidth(kBarWidth);
    m_bar->setMaximumHeight(m_message->sizeHint().height());
    m_poll.setInterval(kPollInterval);
    connect(&m_poll, &QTimer::timeout, this, &CBuildStatus::Poll);
    ShowReady();
}

void CBuildStatus::ShowBuild(const QString& packageName)
{
    // The build works on a copy of the project: a name changed meanwhile is
    // not the package being built.
    if (ShowsBuild())
        return;
    SetMessage(qtkit::ToQString(res::FormatString(res::IDS_STATUS_BUILDING, qtkit::ToU16(packageName))));
    m_bar->reset();
    m_bar->show();
    Poll();
    m_poll.start();
}

void CBuildStatus::ShowReady()
{
    m_poll.stop();
    m_bar->hide();
    SetMessage(LoadText(res::IDS_STATUS_READY));
}

void CBuildStatus::ShowFailed()
{
    m_poll.stop();
    m_bar->hide();
    SetMessage(LoadText(res::IDS_STATUS_BUILD_FAILED));
}

bool CBuildStatus::ShowsBuild() const
{
    return m_poll.isActive();
}

void CBuildStatus::SetMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setAccessibleName(text);
}

void CBuildStatus::Poll()
{
    const packager::BuildProgressSnapshot progress = m_read();
    if (!progress.totalKnown) {
        m_bar->setRange(0, 0); // busy: the sources are still being measured
        return;
    }
    m_bar->setRange(0, kBarSteps);
    m_bar->setValue(StepsDone(progress));
}

} // namespace views
