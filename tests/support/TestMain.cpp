#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

void PointAt(const char* variable, const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    ::setenv(variable, folder.c_str(), 1);
}

class SandboxEnvironment final : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::error_code ec;
        if (!std::getenv("CRATELOOM_KEEP_TEST_FILES"))
            std::filesystem::remove_all(testsupport::SandboxRoot(), ec);
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS(); // test discovery at build time: no sandbox needed
    const auto& root = testsupport::SandboxRoot();
    PointAt("HOME", root / "home");
    PointAt("XDG_CONFIG_HOME", root / "config");
    PointAt("XDG_STATE_HOME", root / "state");
    PointAt("XDG_DATA_HOME", root / "data");
    PointAt("XDG_DOCUMENTS_DIR", root / "documents");
    PointAt("TMPDIR", root / "tmp");
    ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);
    return RUN_ALL_TESTS();
}
