/*
 * Runs the cabinet reader against real cabinets that gcab makes on the spot, and checks the
 * application and provider names it finds and the uninstall command built from them. Each test
 * packs members with MakeCab, sometimes cuts or patches the resulting bytes, then passes the path
 * to InspectCab, AddCabUninstall or ExtractSetupMember. Tests on the CabInspection fixture also
 * compare the temporary folder before and after, so an inspection that leaves a file there fails.
 * Without gcab the tests are skipped.
 */
#include "packager/build/CabInspector.h"

#include "CabFixture.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace packager;
using cabfixture::Listing;
using cabfixture::MakeCab;
using cabfixture::Member;
using cabfixture::SetupMember;
namespace fs = std::filesystem;

namespace {

class CabInspection : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cabfixture::HaveGcab())
            GTEST_SKIP() << "gcab is not installed";
        // The listing is recursive and holds paths, not contents. MakeCab does not remove its
        // staging folder, so the folders the tests make have to lie outside TempDirectory() for
        // the comparison in TearDown to hold.
        m_tempBefore = Listing(platform::TempDirectory());
    }

    // Whatever the outcome, an inspection leaves the temporary folder as it found it.
    void TearDown() override
    {
        // GoogleTest calls TearDown even after SetUp has skipped the test. Without this check the
        // real listing would be compared with an m_tempBefore that was never filled.
        if (cabfixture::HaveGcab()) {
            EXPECT_EQ(Listing(platform::TempDirectory()), m_tempBefore);
        }
    }

    static std::u16string PathText(const fs::path& path) { return platform::FromFsPath(path); }

    fs::path m_folder = testsupport::MakeTempFolder("cab");

private:
    std::set<fs::path> m_tempBefore;
};

// The rows below fill this by position, so a new or moved field means changing each row.
struct IdentityCase {
    const char* label;
    std::vector<Member> members;
    bool compress;
    std::u16string application;
    std::u16string provider;
};

TEST_F(CabInspection, ReadsApplicationAndProviderFromTheSetupMember)
{
    // The setup member is recognised by its .000 ending, whatever stands before it. In "M\xFCller"
    // the hex escape ends at the l only because l is no hex digit; a letter from a to f there
    // would be swallowed into the escape. Empty names still give an identity, unlike a cabinet
    // with no setup member.
    const std::vector<IdentityCase> cases = {
        {"compressed", {{"_setup.000", SetupMember("Tool", "Acme")}}, true, u"Tool", u"Acme"},
        {"stored", {{"x.000", SetupMember("Tool", "Acme")}}, false, u"Tool", u"Acme"},
        {"among other members",
         {{"app.exe", std::string(5000, 'e')},
          {"setup.000", SetupMember("Scanner Kit", "Big Co")},
          {"readme.txt", "hello"}},
         true,
         u"Scanner Kit",
         u"Big Co"},
        {"the last of several setup members wins",
         {{"a.000", SetupMember("First", "One")}, {"b.000", SetupMember("Second", "Two")}},
         true,
         u"Second",
         u"Two"},
        {"names in the ANSI code page",
         {{"s.000", SetupMember("Caf\xE9", "M\xFCller")}},
         true,
         u"Caf\u00E9",
         u"M\u00FCller"},
        {"empty names", {{"s.000", SetupMember("", "")}}, true, u"", u""},
    };
    for (const IdentityCase& test : cases) {
        SCOPED_TRACE(test.label);
        const fs::path cab = MakeCab(testsupport::MakeTempFolder("cab"), "t.cab", test.members, test.compress);
        const std::optional<CabIdentity> identity = InspectCab(PathText(cab));
        // Ends the whole test at the first cabinet without an identity, since the next lines
        // dereference it.
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->application, test.application);
        EXPECT_EQ(identity->provider, test.provider);
    }
}

TEST_F(CabInspection, FailsQuietlyOnFilesThatGiveNoIdentity)
{
    // Shares only its first byte with the signature MSCF that opens a cabinet.
    const fs::path notCab = m_folder / "fake.cab";
    testsupport::WriteFile(notCab, std::string(4096, 'M'));

    const fs::path whole = MakeCab(m_folder, "whole.cab", {{"_setup.000", SetupMember("Tool", "Acme")}});
    const std::string bytes = testsupport::ReadFile(whole);
    // 30 bytes are fewer than the 36 of a cabinet's fixed header.
    const fs::path truncatedHeader = m_folder / "header.cab";
    testsupport::WriteFile(truncatedHeader, bytes.substr(0, 30));
    // The data blocks come last in a cabinet, so the header and the file table stay whole and only
    // the member's data is cut.
    const fs::path truncatedData = m_folder / "data.cab";
    testsupport::WriteFile(truncatedData, bytes.substr(0, bytes.size() - 20));

    // setup.001 is a near miss: the name fits, the ending does not.
    const fs::path noSetup = MakeCab(m_folder, "nosetup.cab", {{"app.exe", "program"}, {"setup.001", "x"}});
    // 90 bytes end just before offset 0x5A, the last header field, so this is one byte short of
    // the smallest member that is accepted.
    const fs::path shortSetup = MakeCab(m_folder, "short.cab", {{"s.000", std::string(90, 'A')}});

    for (const fs::path& path :
         {m_folder / "missing.cab", notCab, truncatedHeader, truncatedData, noSetup, shortSetup}) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_FALSE(InspectCab(PathText(path)).has_value());
        // Starting from text that is not empty shows both a cleared and an extended script on
        // failure.
        std::u16string text = u"keep";
        EXPECT_FALSE(AddCabUninstall(text, PathText(path)));
        EXPECT_EQ(text, u"keep");
    }
}

TEST_F(CabInspection, AnEarlierInspectionDoesNotLeakIntoTheNext)
{
    const fs::path good = MakeCab(m_folder, "good.cab", {{"_setup.000", SetupMember("Tool", "Acme")}});
    const fs::path noSetup = MakeCab(m_folder, "nosetup.cab", {{"app.exe", "program"}});
    // Has to succeed first: only then is there an identity that could carry over to the second
    // cabinet.
    ASSERT_TRUE(InspectCab(PathText(good)).has_value());
    EXPECT_FALSE(InspectCab(PathText(noSetup)).has_value());
}

TEST_F(CabInspection, ReadsBareHeadersAndStopsNamesAtTheMemberEnd)
{
    // A member of exactly the 91 header bytes, names inside it.
    std::string tight(91, '\0');
    // The application name takes 5 bytes with its NUL from 0x40, so the provider starts at 0x45.
    // The field at 0x58 stays zero, so the provider has to be found from the application's offset
    // and length.
    tight[0x54] = 0x40;
    tight[0x56] = 5;
    tight[0x5A] = 5;
    // The explicit length of 10 takes in the inner and the final NUL; without it the string would
    // end after "Tool".
    tight.replace(0x40, 10, std::string("Tool\0Acme", 10));

    // The application name runs into the end of the member, the provider lies beyond it.
    std::string cut(0x5F, '\0');
    // The member is 95 bytes long and "Tool" fills 91 to 94, so the fifth byte its length
    // promises, the NUL, is missing. The provider would start at 91 + 5 = 96, past the end, and is
    // read as empty. The T also lies where the high byte of the length at 0x5A would be.
    cut[0x54] = 0x5B;
    cut[0x56] = 5;
    cut[0x5A] = 7;
    cut.replace(0x5B, 4, "Tool");

    for (const auto& [member, provider] :
         std::vector<std::pair<std::string, std::u16string>>{{tight, u"Acme"}, {cut, u""}}) {
        const fs::path cab = MakeCab(testsupport::MakeTempFolder("cab"), "bare.cab", {{"s.000", member}});
        const std::optional<CabIdentity> identity = InspectCab(PathText(cab));
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->application, u"Tool");
        EXPECT_EQ(identity->provider, provider);
    }
}

TEST_F(CabInspection, NamesThatWouldBreakOutOfTheScriptLineAreRefused)
{
    // Both names end up between the quotes of one uninstall line, where a quote or a line break
    // would end the argument early. One bad name is enough to refuse the whole identity.
    for (const auto& [application, provider] : std::vector<std::pair<std::string, std::string>>{
             {"Tool\" Instl\r\nstart evil.exe", "Acme"}, {"Tool", "Ac\nme"}, {"Tool", "\"Acme"}}) {
        const fs::path cab = MakeCab(testsupport::MakeTempFolder("cab"), "bad.cab",
                                     {{"_setup.000", SetupMember(application, provider)}});
        EXPECT_FALSE(InspectCab(PathText(cab)).has_value()) << application << " / " << provider;
    }
}

TEST_F(CabInspection, AddCabUninstallAppendsTheUninstallCommand)
{
    const fs::path cab = MakeCab(m_folder, "tool.cab", {{"_setup.000", SetupMember("Tool", "Acme")}});

    // Empty text gets no leading line break, while text that is already there is separated by CR
    // LF. The provider comes before the application.
    std::u16string empty;
    EXPECT_TRUE(AddCabUninstall(empty, PathText(cab)));
    EXPECT_EQ(empty, u"uninstall /w \"Acme Tool\"");

    std::u16string oneLine = u"start /wait remove.exe";
    EXPECT_TRUE(AddCabUninstall(oneLine, PathText(cab)));
    EXPECT_EQ(oneLine, u"start /wait remove.exe\r\nuninstall /w \"Acme Tool\"");

    // With both names empty, the space that joins them is still written.
    const fs::path unnamed = MakeCab(m_folder, "unnamed.cab", {{"_setup.000", SetupMember("", "")}});
    std::u16string text;
    EXPECT_TRUE(AddCabUninstall(text, PathText(unnamed)));
    EXPECT_EQ(text, u"uninstall /w \" \"");
}

TEST_F(CabInspection, ARelativeSourceIsResolvedAgainstTheCurrentFolder)
{
    // A project written on Windows names its sources with backslashes.
    fs::create_directories(m_folder / "data");
    MakeCab(m_folder / "data", "rel.cab", {{"_setup.000", SetupMember("Tool", "Acme")}});
    const fs::path previous = fs::current_path();
    fs::current_path(m_folder);
    const std::optional<CabIdentity> slash = InspectCab(u"data/rel.cab");
    const std::optional<CabIdentity> backslash = InspectCab(u"data\\rel.cab");
    // The current folder belongs to the whole process, so it is restored before the assertions,
    // which may leave the test early.
    fs::current_path(previous);
    ASSERT_TRUE(slash.has_value());
    EXPECT_EQ(slash->provider, u"Acme");
    ASSERT_TRUE(backslash.has_value());
    EXPECT_EQ(backslash->provider, u"Acme");
}

// Calls the extraction directly with a target folder, without the fixture, so the check for gcab
// is repeated here.
TEST(ExtractSetupMember, WritesOnlyToANameOfItsOwnInTheTargetFolder)
{
    if (!cabfixture::HaveGcab())
        GTEST_SKIP() << "gcab is not installed";
    const fs::path folder = testsupport::MakeTempFolder("climb");
    const fs::path target = folder / "a" / "b";
    fs::create_directories(target);
    const fs::path cab = MakeCab(folder, "climb.cab", {{"abc.000", SetupMember("Tool", "Acme")}}, false);

    // Rename the member in the cabinet's file table so that its name climbs
    // out of the target folder. File names are not covered by any checksum.
    std::string bytes = testsupport::ReadFile(cab);
    const std::size_t at = bytes.find("abc.000");
    ASSERT_NE(at, std::string::npos);
    // The new name also has seven characters, so the offsets stored in the cabinet stay right, and
    // it still ends in .000, so it still counts as the setup member. Followed literally from a/b
    // it would land at a/.000.
    bytes.replace(at, 7, "../.000");
    testsupport::WriteFile(cab, bytes);

    const std::optional<fs::path> member = ExtractSetupMember(cab, target);
    ASSERT_TRUE(member.has_value());
    EXPECT_EQ(member->parent_path(), target);
    EXPECT_EQ(testsupport::ReadFile(*member), SetupMember("Tool", "Acme"));
    // Listing returns folders too, so the target itself is expected beside the one extracted file.
    EXPECT_EQ(Listing(folder / "a"), (std::set<fs::path>{target, *member}));
    EXPECT_FALSE(fs::exists(folder / "a" / ".000"));
}

TEST(ExtractSetupMember, LeavesNothingBehindWhenThereIsNoSetupMember)
{
    if (!cabfixture::HaveGcab())
        GTEST_SKIP() << "gcab is not installed";
    const fs::path folder = testsupport::MakeTempFolder("nomember");
    // Kept apart from the cabinet's folder, so that it is empty unless the extraction writes to
    // it.
    const fs::path target = testsupport::MakeTempFolder("target");
    const fs::path cab = MakeCab(folder, "n.cab", {{"app.exe", "program"}});
    EXPECT_FALSE(ExtractSetupMember(cab, target).has_value());
    EXPECT_TRUE(fs::is_empty(target));
}

} // namespace
