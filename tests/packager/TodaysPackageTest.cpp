// The "zlib9" chunk encoder reproduces the packages of the code before the
// encoder became selectable, byte for byte. The two fixtures in
// tests/packager/data/todays-packages were written by that code (commit "Fixtures:
// packages as today's code writes them") from the project below; the
// project's sources are generated here, deterministically, so the fixtures
// need no source files of their own.
//
// Set CRATELOOM_WRITE_FIXTURES to a folder to write the packages of the
// current code there instead of comparing (only to make new fixtures).

#include "packager/build/Packager.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/PackagerProject.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

using namespace packager;
namespace fs = std::filesystem;

using testsupport::RandomBytes;

namespace {

const fs::path kFixtures = fs::path(CRATELOOM_TEST_DATA) / "todays-packages";

std::string TextBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    static const std::string words[] = {"alpha ",   "beta ",  "gamma\r\n",           "delta ",
                                        "epsilon ", "zeta; ", "#include <vector>\n", "return 0;\n"};
    std::string bytes;
    while (bytes.size() < size) {
        bytes += words[random() % std::size(words)];
        if (random() % 11 == 0)
            bytes += static_cast<char>('a' + random() % 26);
    }
    bytes.resize(size);
    return bytes;
}

// Program-like: few distinct byte values in short runs.
std::string ProgramBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    static const unsigned char values[] = {0x00, 0x00, 0x00, 0xFF, 0x8B, 0x45, 0xE8, 0x48, 0x89, 0xC3};
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size;) {
        const std::size_t run = 1 + random() % 6;
        const char value = static_cast<char>(values[random() % std::size(values)]);
        for (std::size_t j = 0; j < run && i < size; ++j)
            bytes[i++] = value;
    }
    return bytes;
}

using Project = testsupport::PackagerProject;

// Pieces around the 64000-byte boundaries, incompressible and compressible
// data, an empty file, a file without a folder, a program run after copying
// (main and uninstall scripts) and a replace-if-older time.
Project MakeProject(const std::string& hint)
{
    Project p;
    p.Start(testsupport::MakeTempFolder(hint), true, u"Today", u"today.pcg");
    p.sourceTime = 133500000000000000ULL;
    model::CProject& project = p.project;
    project.VersionStr = u"3.2";
    project.CommentStr = u"Reproduced byte for byte";
    project.VendorName = u"Tarvik";
    project.Processor = u"ARM";
    project.Platform = u"PPC";
    project.Osver = u"5.0-6.5";
    project.PromptTimeout = 10;
    project.ProcessorType = 5;
    project.PlatformType = 4;
    project.Options = pcg::OPT_COMPRESS | pcg::OPT_SCRAMBLE;
    project.Wrap = 4;
    project.Build = 11;
    project.ExtraSize = 2048;
    p.AddFile("readme.txt", TextBytes(150000, 1), u"\\Program Files\\Today\\", model::KIND_OTHER, model::FL_FORCE_COPY);
    p.AddFile("noise.bin", RandomBytes(3000, 2), u"\\Program Files\\Today\\", model::KIND_OTHER, model::FL_FORCE_COPY);
    p.AddFile("zeros.bin", std::string(128000, '\0'), u"\\Data\\", model::KIND_OTHER, model::FL_COPY_IF_NOT_EXIST);
    p.AddFile("exact.dll", ProgramBytes(64000, 3), u"\\Windows\\", model::KIND_OTHER, model::FL_REPLACE_IF_OLDER);
    p.AddFile("empty.txt", "", u"\\Data\\", model::KIND_OTHER, model::FL_FORCE_COPY);
    p.AddFile("nodest.ini", "[Today]\r\nKey=1\r\n", u"", model::KIND_OTHER, model::FL_FORCE_COPY);
    p.AddFile("today.exe", ProgramBytes(70000, 4), u"\\Program Files\\Today\\", model::KIND_EXE,
              model::FL_FORCE_COPY | model::FL_AUTO_EXECUTE | model::FL_WAIT | model::FL_REPLACE_IF_OLDER, u"/quiet");
    return p;
}

std::string Read(const fs::path& path)
{
    return fs::exists(path) ? testsupport::ReadFile(path) : std::string();
}

} // namespace

TEST(TodaysPackageTest, Zlib9WritesThePackagesOfTheCodeBeforeIt)
{
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Project p = MakeProject("today");
        CPackager packager(pcg::DEFAULT_SCRAMBLE_KEY);
        packager.SetBuildThreads(threads);
        packager.SetChunkCompressor(ChunkCompressor::CHUNK_ZLIB9);
        ASSERT_EQ(packager.Build(p.project, {}), PKG_OK);
        const std::string checked = Read(p.root / "checked" / "today.pcg");
        ASSERT_EQ(packager.Wrap(p.project, {}), PKG_OK);
        const std::string wrapped = Read(p.root / "built" / "today.pcg");

        if (const char* out = std::getenv("CRATELOOM_WRITE_FIXTURES")) {
            testsupport::WriteFile(fs::path(out) / "checked.pcg", checked);
            testsupport::WriteFile(fs::path(out) / "wrapped.pcg", wrapped);
            continue;
        }
        ASSERT_TRUE(fs::exists(kFixtures / "checked.pcg"));
        EXPECT_TRUE(checked == Read(kFixtures / "checked.pcg")) << "check package of " << checked.size() << " bytes";
        EXPECT_TRUE(wrapped == Read(kFixtures / "wrapped.pcg")) << "finished package of " << wrapped.size() << " bytes";
        EXPECT_EQ(p.project.TotalPackageSize, wrapped.size());
    }
}
