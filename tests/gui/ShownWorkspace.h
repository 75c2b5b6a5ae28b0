#pragma once

// What the tests of the whole program window share: a profile of their own,
// prompts that fail the test unless it meant to answer them, the workspace
// shown, and copies of the example project to open.

#include "gui/Workspace.h"
#include "qtkit/Prompts.h"
#include "support/TestEnvironment.h"
#include "views/window/MainWindow.h"

#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace guitest {

// A copy of the example project, so that saves touch nothing tracked.
inline std::filesystem::path CopyOfDemo()
{
    const std::filesystem::path folder = testsupport::MakeTempFolder("demo");
    std::filesystem::copy(std::filesystem::path(CRATELOOM_EXAMPLES) / "demo", folder,
                          std::filesystem::copy_options::recursive);
    return folder / "Demo.vtp";
}

inline QString QtPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

class ShownWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Crateloom")).clear();
        qtkit::CPromptHooks::Reset();
        qtkit::CPromptHooks::SetUnattended(true);
    }

    void TearDown() override
    {
        // Every question a test caused was one it meant to answer.
        EXPECT_EQ(qtkit::CPromptHooks::TakeUnanswered(), 0);
        qtkit::CPromptHooks::Reset();
    }

    static std::unique_ptr<gui::CWorkspace> ShownWorkspace()
    {
        auto workspace = std::make_unique<gui::CWorkspace>();
        workspace->Window().show();
        return workspace;
    }
};

} // namespace guitest
