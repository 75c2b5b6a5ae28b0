/*
 * Checks the packaging project record: its bounded text fields, its defaults and copying, and how
 * file and script entries are made, stored and compared. The entry tests follow one path.
 * MakeFileEntry or MakeScriptEntry derives name, type and flags from a source path, then AddEntry
 * or AddScript completes the destination, may shorten the source to a relative one, and puts the
 * result in Files. What AddEntry stores depends on RelativeSources and BuildDir, so tests of
 * relative sources set both first. IsNewEntry and CEntryKeys apply the duplicate rule separately,
 * because adding itself accepts repeats. Many tests are tables of cases, where a new rule usually
 * means a new row.
 */
#include "model/Project.h"
#include "model/FileKinds.h"

#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using namespace model;

namespace {

std::u16string Repeat(char16_t c, std::size_t count)
{
    return std::u16string(count, c);
}

// Only the source and destination are filled in; the other fields keep FILELIST's defaults, so
// tests built on this helper cannot say anything about name, type or size.
FILELIST EntryWith(std::u16string_view src, std::u16string_view destDir)
{
    FILELIST entry;
    entry.Src = src;
    entry.DestDir = destDir;
    return entry;
}

} // namespace

TEST(FixedText, EveryAssignmentKeepsWithinTheCapacity)
{
    // The template argument counts one more than the text can hold: FixedText<16> keeps at most 15
    // characters. Assignment and construction cut longer input silently.
    FixedText<16> text;
    text = Repeat(u'x', 40);
    EXPECT_EQ(text.size(), 15u);
    FixedText<16> built(std::u16string_view(u"0123456789abcdefgh"));
    EXPECT_EQ(built.str(), u"0123456789abcde");

    // Append, unlike assignment, refuses what does not fit. Twelve characters plus "cde" fill all
    // 15 places, so the next "f" returns false and the text stays as it was.
    text = u"0123456789ab";
    EXPECT_TRUE(text.Append(u"cde"));
    EXPECT_FALSE(text.Append(u"f"));
    EXPECT_EQ(text.str(), u"0123456789abcde");

    // A cut never leaves half of a surrogate pair behind.
    text = std::u16string(14, u'x') + u"\U0001F600";
    // The emoji takes two UTF-16 units, making 16 in all. A plain cut at 15 would keep its first
    // unit alone, so the text ends after the 14 x's instead.
    EXPECT_EQ(text.str(), std::u16string(14, u'x'));
}

TEST(Project, DefaultRecord)
{
    const CProject project;
    EXPECT_EQ(project.Format, 1);
    EXPECT_EQ(project.Options, 3);
    EXPECT_EQ(project.RelativeSources, 0u);
    EXPECT_EQ(project.PromptTimeout, 0u);
    EXPECT_EQ(project.Type, 0);
    EXPECT_EQ(project.ProcessorType, 0);
    EXPECT_EQ(project.PlatformType, 0);
    EXPECT_FALSE(project.Prompt);
    EXPECT_TRUE(project.Name.empty());
    EXPECT_TRUE(project.Files.empty());
    EXPECT_FALSE(project.IsComplete());
}

TEST(Project, CompleteNeedsEverySevenFields)
{
    // Starts from a record that passes, so that a later failure can only come from the one field a
    // case clears.
    const auto complete = [] {
        CProject p;
        p.Name = u"n";
        p.BuildDir = u"/p/checked/";
        p.WrapDir = u"/p/built/";
        p.File = u"n.pcg";
        p.Osver = u"4.0-5.0";
        p.Platform = u"PPC";
        p.Processor = u"ALL";
        return p;
    };
    EXPECT_TRUE(complete().IsComplete());
    // The position in this list is the number printed on failure: 0 is Name, 3 is File, 6 is
    // Processor. A new required field needs a line here and a value in complete(), or the first
    // expectation fails.
    const std::vector<void (*)(CProject&)> clearOne = {
        [](CProject& p) { p.Name.clear(); },      [](CProject& p) { p.BuildDir.clear(); },
        [](CProject& p) { p.WrapDir.clear(); },   [](CProject& p) { p.File.clear(); },
        [](CProject& p) { p.Osver.clear(); },     [](CProject& p) { p.Platform.clear(); },
        [](CProject& p) { p.Processor.clear(); },
    };
    for (std::size_t i = 0; i < clearOne.size(); ++i) {
        CProject p = complete();
        clearOne[i](p);
        EXPECT_FALSE(p.IsComplete()) << "field " << i;
    }
}

TEST(Project, CopyTakesEverythingButRelativeSources)
{
    CProject original;
    // Set to a value other than the default, since a copy that wrongly carried it over would
    // otherwise look right. BuildDir stays empty, so the sources added below are still stored in
    // full.
    original.RelativeSources = 1;
    original.Name = u"Demo";
    original.Osver = u"4.0-5.0";
    original.Wrap = 3;
    original.Build = 7;
    original.Prompt = true;
    original.Options = 1;
    original.PlatformType = 0xFFFF;
    original.AddEntry(EntryWith(u"/a/one.exe", u"\\Windows\\"));
    original.AddEntry(EntryWith(u"/a/two.exe", u"\\Temp\\"));

    CProject copy(original);
    EXPECT_EQ(copy.RelativeSources, 0u);
    EXPECT_EQ(copy.Name.str(), u"Demo");
    EXPECT_EQ(copy.Osver.str(), u"4.0-5.0");
    EXPECT_EQ(copy.Wrap, 3u);
    EXPECT_EQ(copy.Build, 7u);
    EXPECT_TRUE(copy.Prompt);
    EXPECT_EQ(copy.Options, 1);
    EXPECT_EQ(copy.PlatformType, 0xFFFF);
    ASSERT_EQ(copy.Files.size(), 2u);
    EXPECT_EQ(copy.Files.front().Src.str(), u"/a/one.exe");
    EXPECT_EQ(copy.Files.back().Src.str(), u"/a/two.exe");

    // The copy owns its list.
    copy.Files.front().Src = u"changed";
    EXPECT_EQ(original.Files.front().Src.str(), u"/a/one.exe");

    CProject assigned;
    // The target starts with 1 to show that assignment resets the field to 0, rather than merely
    // leaving the target's own value in place.
    assigned.RelativeSources = 1;
    assigned = original;
    EXPECT_EQ(assigned.RelativeSources, 0u);
    EXPECT_EQ(assigned.Files, original.Files);
}

TEST(Project, PositionsStayValidUntilTheirEntryIsRemoved)
{
    CProject project;
    const auto first = project.AddEntry(EntryWith(u"a", u"\\"));
    const auto second = project.AddEntry(EntryWith(u"b", u"\\"));
    const auto third = project.AddEntry(EntryWith(u"c", u"\\"));
    // RemoveEntry returns the position after the removed one, which lets a caller go on walking
    // the list while removing. From here on `second` must not be used, while `first` and `third`
    // still refer to their entries.
    EXPECT_EQ(project.RemoveEntry(second), third);
    EXPECT_EQ(first->Src.str(), u"a");
    EXPECT_EQ(third->Src.str(), u"c");
    project.ClearEntries();
    EXPECT_TRUE(project.Files.empty());
}

struct MakeFileCase {
    std::u16string src;
    std::u16string dest;
    std::uint32_t flags;
    // Without a value the three-argument MakeFileEntry is called and the name comes from the
    // source path; with one, the given name takes its place.
    std::optional<std::u16string> name;
    std::uint8_t type;
    std::u16string fileName;
    std::u16string destDir;
    // The flags can differ from those passed in: 0x08 stays on the .exe, .cab and .apk rows but is
    // dropped for notes.txt, where 0x09 becomes 0x01.
    std::uint32_t resultFlags;
};

TEST(MakeFileEntry, ClassifiesNamesAndShapesTheDestination)
{
    // The type follows the final name, not the source: x.bin renamed to renamed.exe is KIND_EXE.
    // Both separators end a folder, so "data\sub/conf.xml" gives conf.xml. An empty destination
    // stays empty here, whereas AddEntry would make it a backslash.
    const std::vector<MakeFileCase> cases = {
        {u"C:\\a\\b.EXE", u"\\Windows", 0x08, std::nullopt, KIND_EXE, u"b.EXE", u"\\Windows\\", 0x08},
        {u"notes.txt", u"\\Temp\\", 0x09, std::nullopt, KIND_OTHER, u"notes.txt", u"\\Temp\\", 0x01},
        {u"/home/u/data/setup.cab", u"\\Temp", 0x28, std::nullopt, KIND_CAB, u"setup.cab", u"\\Temp\\", 0x28},
        {u"data\\sub/conf.xml", u"", 0x01, std::nullopt, KIND_XML, u"conf.xml", u"", 0x01},
        {u"/src/x.bin", u"\\Temp", 0x08, std::u16string(u"renamed.exe"), KIND_EXE, u"renamed.exe", u"\\Temp\\", 0x08},
        // Android entries keep the destination as given; AddEntry adds the backslash.
        {u"/apk/app.apk", u"Internal Storage", 0x88, std::nullopt, KIND_APK, u"app.apk", u"Internal Storage", 0x88},
    };
    for (const MakeFileCase& c : cases) {
        const MadeFileEntry made = c.name ? MakeFileEntry(c.src, c.dest, c.flags, std::u16string_view(*c.name))
                                          : MakeFileEntry(c.src, c.dest, c.flags);
        SCOPED_TRACE(platform::ToUtf8(c.src));
        EXPECT_EQ(made.entry.Type, c.type);
        EXPECT_EQ(made.entry.FileName.str(), c.fileName);
        EXPECT_EQ(made.entry.DestDir.str(), c.destDir);
        EXPECT_EQ(made.entry.Flags, c.resultFlags);
        EXPECT_EQ(made.entry.Src.str(), c.src);
    }
}

TEST(MakeFileEntry, ReadsTheSizeOrReportsNotFound)
{
    const auto folder = testsupport::MakeTempFolder("make");
    testsupport::WriteFile(folder / "app.exe", std::string(1234, 'x'));

    const MadeFileEntry found = MakeFileEntry(platform::FromFsPath(folder / "app.exe"), u"\\Windows", 0);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.entry.Size, 1234u);

    // A missing source is reported through `found` and still yields a usable entry. Name and type
    // need only the path, and the size is left at 0.
    const MadeFileEntry missing = MakeFileEntry(platform::FromFsPath(folder / "gone.exe"), u"\\Windows", 0x08);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.entry.Size, 0u);
    EXPECT_EQ(missing.entry.FileName.str(), u"gone.exe");
    EXPECT_EQ(missing.entry.Type, KIND_EXE);
}

TEST(MakeFileEntry, LongTextsAreCutToTheirFields)
{
    // The source has 405 characters and its file name 404, so both exceed their fields: 259 are
    // kept of the path and 129 of the name.
    const std::u16string longSource = u"/" + Repeat(u's', 400) + u".exe";
    const MadeFileEntry made = MakeFileEntry(longSource, Repeat(u'd', 300), 0);
    EXPECT_EQ(made.entry.Src.size(), 259u);
    EXPECT_EQ(made.entry.DestDir.size(), 259u);
    EXPECT_EQ(made.entry.FileName.size(), 129u);

    // 258 characters still take the backslash; 259 cannot.
    EXPECT_EQ(MakeFileEntry(u"x", Repeat(u'd', 258), 0).entry.DestDir.str(), Repeat(u'd', 258) + u"\\");
    // MakeFileEntry leaves a full destination without its backslash rather than lose a character;
    // AddEntry makes the opposite choice.
    EXPECT_EQ(MakeFileEntry(u"x", Repeat(u'd', 259), 0).entry.DestDir.str(), Repeat(u'd', 259));
}

TEST(AddEntry, DestinationAlwaysEndsWithBackslash)
{
    CProject project;
    EXPECT_EQ(project.AddEntry(EntryWith(u"a", u""))->DestDir.str(), u"\\");
    EXPECT_EQ(project.AddEntry(EntryWith(u"a", u"Internal Storage"))->DestDir.str(), u"Internal Storage\\");
    EXPECT_EQ(project.AddEntry(EntryWith(u"a", u"\\Windows\\"))->DestDir.str(), u"\\Windows\\");
    // A full field gives up its last character for the backslash.
    EXPECT_EQ(project.AddEntry(EntryWith(u"a", Repeat(u'd', 259)))->DestDir.str(), Repeat(u'd', 258) + u"\\");
    // The same source was added four times and all four entries are there: AddEntry does not look
    // for duplicates, so callers have to ask first.
    EXPECT_EQ(project.Files.size(), 4u);
}

struct RelativeCase {
    std::uint32_t relativeSources;
    std::u16string buildDir;
    std::u16string src;
    std::u16string stored;
};

TEST(AddEntry, SourcesBelowTheProjectFolderBecomeRelative)
{
    // The project folder is BuildDir with its "checked" part taken out: "C:\Proj\checked\" gives
    // "C:\Proj\", and a source starting with that keeps only "data\x.bin". The comparison minds
    // case, so "c:\proj\" does not match. Taking the first "checked" out of
    // "/d/checked/proj/checked/" leaves "/d/proj/checked/", which is why a source below that
    // folder shrinks to "x.bin". A BuildDir without "checked" leaves sources alone.
    const std::vector<RelativeCase> cases = {
        {1, u"C:\\Proj\\checked\\", u"C:\\Proj\\data\\x.bin", u"data\\x.bin"},
        {1, u"C:\\Proj\\checked\\", u"c:\\proj\\data\\x.bin", u"c:\\proj\\data\\x.bin"},
        {1, u"C:\\Proj\\checked\\", u"D:\\x.bin", u"D:\\x.bin"},
        {0, u"C:\\Proj\\checked\\", u"C:\\Proj\\data\\x.bin", u"C:\\Proj\\data\\x.bin"},
        {1, u"/home/u/proj/checked/", u"/home/u/proj/data/x.bin", u"data/x.bin"},
        {1, u"/home/u/proj/", u"/home/u/proj/data/x.bin", u"/home/u/proj/data/x.bin"},
        // "checked" at the very start gives no project folder.
        {1, u"checked/", u"checked/x.bin", u"checked/x.bin"},
        // The first "checked" (after the first character) is the one removed
        // even when the path holds it twice.
        {1, u"/d/checked/proj/checked/", u"/d/checked/proj/x.bin", u"/d/checked/proj/x.bin"},
        {1, u"/d/checked/proj/checked/", u"/d/proj/checked/x.bin", u"x.bin"},
        {1, u"C:\\d\\checked\\proj\\checked\\", u"C:\\d\\proj\\checked\\x.bin", u"x.bin"},
        // Either separator counts; the earlier occurrence wins.
        {1, u"/d/checked\\proj/checked/", u"/d/proj/checked/x.bin", u"x.bin"},
        // The project folder itself would become an empty source.
        {1, u"/home/u/proj/checked/", u"/home/u/proj/", u"/home/u/proj/"},
    };
    for (const RelativeCase& c : cases) {
        CProject project;
        // Both fields have to be set before AddEntry, which decides on the stored source at the
        // time of adding.
        project.RelativeSources = c.relativeSources;
        project.BuildDir = c.buildDir;
        SCOPED_TRACE(platform::ToUtf8(c.buildDir + u" " + c.src));
        EXPECT_EQ(project.AddEntry(EntryWith(c.src, u"\\"))->Src.str(), c.stored);
    }
}

TEST(AddEntry, ARelativeCheckFolderLivesInTheProjectFolder)
{
    // A check folder written relative ("checked/", as the example project
    // has it) is the project folder's own; a source below that folder is
    // stored relative all the same.
    struct Case {
        std::u16string buildDir;
        // Passed as AddEntry's second argument. With it "checked/" stands for
        // "/home/u/proj/checked/", so the source loses "/home/u/proj/"; without it the same
        // BuildDir gives no project folder at all.
        std::u16string projectFolder;
        std::u16string src;
        std::u16string stored;
    };
    const std::vector<Case> cases = {
        {u"checked/", u"/home/u/proj/", u"/home/u/proj/files/x.bin", u"files/x.bin"},
        {u"checked\\", u"/home/u/proj/", u"/home/u/proj/files/x.bin", u"files/x.bin"},
        {u"./checked/", u"/home/u/proj/", u"/home/u/proj/files/x.bin", u"files/x.bin"},
        {u"checked/", u"/home/u/proj/", u"/elsewhere/x.bin", u"/elsewhere/x.bin"},
        // An absolute check folder is not moved by the project folder.
        {u"/p/checked/", u"/home/u/proj/", u"/p/x.bin", u"x.bin"},
    };
    for (const Case& c : cases) {
        CProject project;
        project.RelativeSources = 1;
        project.BuildDir = c.buildDir;
        SCOPED_TRACE(platform::ToUtf8(c.buildDir + u" " + c.src));
        EXPECT_EQ(project.AddEntry(EntryWith(c.src, u"\\"), c.projectFolder)->Src.str(), c.stored);
    }
}

TEST(CheckFolder, TheLastFolderIsAlwaysNamedChecked)
{
    struct Case {
        std::u16string buildDir;
        // No value means that the folder cannot be given, which is different from a shortened
        // path.
        std::optional<std::u16string> checked;
    };
    // An ordinary last folder is replaced, with or without a closing separator, and the path's own
    // kind of separator is kept. After ".", ".." or the root, "checked" is added instead. The last
    // row is 254 characters long and would reach 262 with "checked/", so it gives nothing.
    const std::vector<Case> cases = {
        {u"/p/checked/", u"/p/checked/"},
        {u"/p/out/", u"/p/checked/"},
        {u"/p/out", u"/p/checked/"},
        {u"C:\\Proj\\out\\", u"C:\\Proj\\checked\\"},
        {u"out/", u"checked/"},
        // Never the project folder, its parent or the root themselves.
        {u"./", u"./checked/"},
        {u".", u"./checked/"},
        {u"../", u"../checked/"},
        {u"/p/./", u"/p/./checked/"},
        {u"/", u"/checked/"},
        // Room for "checked" or nothing.
        {u"/" + std::u16string(250, u'x') + u"/./", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckFolderFor(c.buildDir), c.checked) << platform::ToUtf8(c.buildDir);
}

TEST(PackageSize, ExtraSpaceSaturatesInsteadOfWrappingRound)
{
    struct Case {
        std::uint32_t files;
        std::uint32_t extra;
        std::uint32_t total;
    };
    // 5000 + 4294966272 is 4294971272, past the 32-bit limit; wrapped round it would be a
    // misleading 3976, so the sum stops at 4294967295. The third row reaches that limit exactly
    // without overflowing.
    for (const Case c : {Case{5000, 1024, 6024}, Case{0, 0, 0}, Case{4294967295u, 0, 4294967295u},
                         Case{5000, 4294966272u, 4294967295u}, Case{4294967295u, 4294967295u, 4294967295u}})
        EXPECT_EQ(SizeWithExtraSpace(c.files, c.extra), c.total) << c.files << " + " << c.extra;
}

TEST(IsNewEntry, SameSourceAndFolderWithoutCaseIsADuplicate)
{
    CProject project;
    project.AddEntry(EntryWith(u"c:\\a\\X.EXE", u"\\windows\\"));
    // False means duplicate. Source and destination must both match, ignoring case; the next two
    // lines change one of them each and get a new entry.
    EXPECT_FALSE(IsNewEntry(project, EntryWith(u"C:\\A\\x.exe", u"\\Windows\\")));
    EXPECT_TRUE(IsNewEntry(project, EntryWith(u"C:\\A\\x.exe", u"\\Temp\\")));
    EXPECT_TRUE(IsNewEntry(project, EntryWith(u"C:\\A\\y.exe", u"\\Windows\\")));

    // File names are not compared.
    FILELIST renamed = EntryWith(u"C:\\A\\x.exe", u"\\Windows\\");
    renamed.FileName = u"other.exe";
    EXPECT_FALSE(IsNewEntry(project, renamed));
}

TEST(EntryKeys, FollowTheDuplicateRuleWithinABatchToo)
{
    CProject project;
    project.AddEntry(EntryWith(u"c:\\a\\X.EXE", u"\\windows\\"));
    project.AddEntry(EntryWith(u"ab", u"c\\"));
    // Entries already in the project count as seen from the start, so both are added before the
    // keys are made.
    CEntryKeys keys(project);
    struct Case {
        const char16_t* src;
        const char16_t* destDir;
        bool isNew;
    };
    // The order of the rows matters, since each Insert also remembers its entry: the fourth is a
    // duplicate only because the third went in. "a" in "bc\" and "ab" in "c\" both join to "abc\",
    // so a key must keep the border between its two parts.
    const Case cases[] = {
        {u"C:\\A\\x.exe", u"\\Windows\\", false}, // the same without case
        {u"C:\\A\\x.exe", u"\\Temp\\", true},
        {u"C:\\A\\y.exe", u"\\Windows\\", true},
        {u"C:\\A\\y.exe", u"\\WINDOWS\\", false}, // the one just above
        {u"a", u"bc\\", true},                    // not "ab" in "c\\"
        {u"AB", u"C\\", false},
    };
    for (const Case& c : cases) {
        const FILELIST entry = EntryWith(c.src, c.destDir);
        EXPECT_EQ(keys.Insert(entry), c.isNew) << platform::ToUtf8(c.src) << " in " << platform::ToUtf8(c.destDir);
    }
}

TEST(Scripts, EntriesAndPresenceMask)
{
    const FILELIST post = MakeScriptEntry(u"/p/scripts/posti.cmd", KIND_POST_INSTALL);
    EXPECT_EQ(post.FileName.str(), u"posti.cmd");
    EXPECT_EQ(post.DestDir.view(), SCRIPT_DEST);
    EXPECT_EQ(post.Flags, FL_SCRIPT);
    EXPECT_EQ(post.Size, 0u);
    EXPECT_EQ(post.Type, KIND_POST_INSTALL);
    // A type that is no known script kind still gives an entry, under the fixed name "Unk.cmd" and
    // not the source's "x".
    EXPECT_EQ(MakeScriptEntry(u"x", 20).FileName.str(), u"Unk.cmd");

    CProject project;
    project.RelativeSources = 1;
    project.BuildDir = u"/p/checked/";
    EXPECT_EQ(project.ScriptPresenceMask(), 0);
    const auto position = project.AddScript(u"/p/scripts/posti.cmd", KIND_POST_INSTALL);
    EXPECT_EQ(position->DestDir.view(), SCRIPT_DEST);
    // Scripts go through the same shortening as files: "/p/checked/" gives the project folder
    // "/p/", which is taken off the source.
    EXPECT_EQ(position->Src.str(), u"scripts/posti.cmd");
    project.AddScript(u"/p/scripts/postu.cmd", KIND_POST_UNINSTALL);
    project.AddEntry(EntryWith(u"/p/app.exe", u"\\"));
    // Each script kind present sets its own bit, and the two added here give 10. The ordinary
    // app.exe entry adds nothing.
    EXPECT_EQ(project.ScriptPresenceMask(), 2 | 8);
    // No duplicate check for scripts.
    project.AddScript(u"/p/scripts/posti.cmd", KIND_POST_INSTALL);
    EXPECT_EQ(project.Files.size(), 4u);
}
