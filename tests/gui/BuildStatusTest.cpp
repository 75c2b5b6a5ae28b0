// The status bar's build pane: the share it shows for what the build thread
// counted.

#include "views/window/BuildStatus.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(BuildStatusTest, TheBarShowsTheShareOfSourceBytesDone)
{
    packager::BuildProgressSnapshot counted;
    views::CBuildStatus status([&counted] { return counted; }, nullptr);
    status.show();
    const QProgressBar& bar = status.Bar();
    status.ShowBuild(QStringLiteral("Demo.pcg"));
    EXPECT_EQ(status.Message().text(), QStringLiteral("Building Demo.pcg"));
    status.ShowBuild(QStringLiteral("Renamed.pcg")); // renamed during the build
    EXPECT_EQ(status.Message().text(), QStringLiteral("Building Demo.pcg")) << "the package being built";

    struct Case {
        const char* what;
        packager::BuildProgressSnapshot counted;
        int maximum; // 0: a busy bar
        int value;
    };
    // Each case differs from the one before, so a bar that was not updated shows.
    const Case cases[] = {
        {"before the pre-scan", {false, 0, 0}, 0, 0},
        {"sources of no bytes at all", {true, 0, 0}, 1000, 1000},
        {"nothing done yet", {true, 0, 4000}, 1000, 0},
        {"a quarter", {true, 1000, 4000}, 1000, 250},
        {"beyond what an int holds", {true, 3 * kGiB, 6 * kGiB}, 1000, 500},
        {"beyond four gigabytes", {true, 9 * kGiB, 10 * kGiB}, 1000, 900},
        {"all of it", {true, 4000, 4000}, 1000, 1000},
    };
    for (const Case& c : cases) {
        counted = c.counted;
        // The pane reads the count by itself, a few times a second.
        const bool shown = QTest::qWaitFor(
            [&] { return bar.maximum() == c.maximum && (c.maximum == 0 || bar.value() == c.value); }, 60000);
        EXPECT_TRUE(shown) << c.what << ": " << bar.value() << " of " << bar.maximum();
    }

    status.ShowReady();
    EXPECT_EQ(status.Message().text(), QStringLiteral("Ready"));
    EXPECT_EQ(status.Message().accessibleName(), QStringLiteral("Ready"));
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(status.ShowsBuild()) << "no reading while no build is shown";
}

} // namespace
