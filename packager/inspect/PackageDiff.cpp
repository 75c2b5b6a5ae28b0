/*
 * Compares two packages by content and reports the result as text or JSON. RunDiff reads each side
 * with ReadContents, hands both to Compare, which fills one PackageDifference, and passes that to
 * one of the two writers; the exit status rests on the same Count() the writers print. The
 * difference holds pointers into the two PackageContents, so both must outlive it and their file
 * lists must not change meanwhile. Contents are compared by the fingerprints of their decoded
 * chunks; scripts keep their bytes as well, for the line diff.
 */
#include "packager/inspect/PackageDiff.h"

#include "packager/inspect/LineDiff.h"
#include "packager/inspect/Printable.h"
#include "platform/JsonWriter.h"

#include "packager/read/PackageReader.h"
#include "platform/Processors.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>

namespace packager::inspect {

using platform::JsonWriter;

namespace {

// The match ignores letter case. CompareProperties uses the answer to pick the list a change goes
// into, and with it whether the change counts.
bool IsCounterKey(std::u16string_view key)
{
    return platform::EqualsNoCase(key, pcg::KEY_WRAPVER) || platform::EqualsNoCase(key, pcg::KEY_BUILDVER);
}

// A script's bytes as UTF-8 text: UTF-16LE after its byte order mark, UTF-8
// after its mark, else the ANSI code page the scripts are written in.
std::string ScriptText(const std::string& bytes)
{
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        std::u16string text;
        // Starts behind the mark, low byte first: the bytes 41 00 give 0x0041, 'A'. The bound
        // drops an odd last byte. The casts to unsigned char keep a byte of 0x80 or more from
        // being sign-extended over the high half.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
        return platform::ToUtf8(text);
    }
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return bytes.substr(3);
    // Without a mark the bytes are not tested for being UTF-8; they take the ANSI conversion
    // whatever they hold.
    return platform::ToUtf8(platform::FromAnsi(bytes));
}

// Keeps a missing key apart from an empty value: the first gives nullopt, the second an empty
// string, so a key that appears with an empty value is still a change.
std::optional<std::string> Value(const CPropRecord& properties, std::u16string_view key)
{
    const int at = properties.Find(key);
    std::u16string name;
    std::u16string value;
    if (at < 0 || !properties.GetEntry(at, name, value))
        return std::nullopt;
    return platform::ToUtf8(value);
}

void CompareProperties(const CPropRecord& a, const CPropRecord& b, PackageDifference& difference)
{
    // Keys in the order of the first package, then those only the second has.
    std::vector<std::u16string> keys;
    std::set<std::u16string> seen; // without letter case, as the record compares them
    auto collect = [&keys, &seen](const CPropRecord& record) {
        std::u16string key;
        std::u16string value;
        for (int i = 0; i < record.Count(); ++i) {
            record.GetEntry(i, key, value);
            // The set takes a lowered key once, so a key the two packages spell in different
            // letter case gets one change, under the first package's spelling. Stored times are
            // left out here because CompareFiles compares them with the file they belong to.
            if (!IsStoredTimeKey(key) && seen.insert(platform::ToLower(key)).second)
                keys.push_back(key);
        }
    };
    collect(a);
    collect(b);
    for (const std::u16string& key : keys) {
        std::optional<std::string> before = Value(a, key);
        std::optional<std::string> after = Value(b, key);
        if (before == after)
            continue;
        // The values are moved out here, so the comparison has to come before this line.
        Change change{platform::ToUtf8(key), std::move(before), std::move(after)};
        (IsCounterKey(key) ? difference.counters : difference.information).push_back(std::move(change));
    }
}

std::string YesNo(bool value)
{
    return value ? "yes" : "no";
}

void CompareStorage(const PackageContents& a, const PackageContents& b, PackageDifference& difference)
{
    // Compares the values as the text that will be shown, and both sides have one, so a storage
    // change has no absent side.
    auto add = [&difference](const char* what, std::string before, std::string after) {
        if (before != after)
            difference.storage.push_back(Change{what, std::move(before), std::move(after)});
    };
    add("compressed", YesNo(a.prefix.Options & pcg::OPT_COMPRESS), YesNo(b.prefix.Options & pcg::OPT_COMPRESS));
    add("scrambled", YesNo(a.prefix.Options & pcg::OPT_SCRAMBLE), YesNo(b.prefix.Options & pcg::OPT_SCRAMBLE));
    add("size width", std::to_string(a.prefix.SizeWidth), std::to_string(b.prefix.SizeWidth));
    add("package size", std::to_string(a.packageSize), std::to_string(b.packageSize));
}

// Gives text for the report only. CompareFiles compares the raw numbers, so two times within the
// same second are reported although both read the same.
std::optional<std::string> StoredTime(const FileItem& item)
{
    if (!item.storedTime)
        return std::nullopt;
    return FormatFileTime(*item.storedTime);
}

// A null side stands for a package without the script: it is compared as no lines under the name
// /dev/null, so the other side's lines all show as added or removed. At least one side must be
// given, as the path is taken from it.
void CompareScript(const PackageFile* a, const PackageFile* b, const std::string& before, const std::string& after,
                   PackageDifference& difference)
{
    const std::string path = platform::ToUtf8((a ? a : b)->item.name);
    // ReadContents empties the bytes of a script that is too long, so a line diff would treat it
    // as an empty text. A fixed note takes the place of the hunks.
    if ((a && a->tooLong) || (b && b->tooLong)) {
        difference.scripts.push_back(ScriptChange{path, "--- " + path + "\n+++ " + path +
                                                            "\n(too long to compare by lines; its content differs)\n"});
        return;
    }
    const std::string diff = UnifiedDiff(a ? SplitLines(ScriptText(a->bytes)) : std::vector<std::string>{},
                                         b ? SplitLines(ScriptText(b->bytes)) : std::vector<std::string>{},
                                         a ? before + " " + path : std::string("/dev/null"),
                                         b ? after + " " + path : std::string("/dev/null"));
    // The bytes can differ while the lines do not, for example when only "\r\n" became "\n". The
    // file is then listed as changed without a script entry.
    if (!diff.empty())
        difference.scripts.push_back(ScriptChange{path, diff});
}

// Files are matched by device path; a path the package carries more than
// once is matched by its occurrence (the second with the second).
void CompareFiles(const PackageContents& a, const PackageContents& b, const std::string& before,
                  const std::string& after, PackageDifference& difference)
{
    // Maps a name and its occurrence, counted from 0, to the position in b. The names x, y, x give
    // (x, 0) = 0, (y, 0) = 1 and (x, 1) = 2.
    std::map<std::pair<std::u16string, int>, std::size_t> inB;
    std::map<std::u16string, int> seen;
    for (std::size_t i = 0; i < b.files.size(); ++i)
        inB[{b.files[i].item.name, seen[b.files[i].item.name]++}] = i;
    // The same counters now number the occurrences in a. With b's counts left in, a name that b
    // holds once would start at 1 here and find no partner.
    seen.clear();
    std::vector<bool> matched(b.files.size(), false);
    std::size_t lastPosition = 0;
    bool first = true;
    for (const PackageFile& file : a.files) {
        const auto found = inB.find({file.item.name, seen[file.item.name]++});
        if (found == inB.end()) {
            difference.removed.push_back(&file);
            if (file.item.IsScript())
                CompareScript(&file, nullptr, before, after, difference);
            continue;
        }
        const PackageFile& other = b.files[found->second];
        matched[found->second] = true;
        // Looks at matched files only, so a file that was merely added or removed does not count
        // as a move. Positions 0, 2, 3 in b rise and leave the flag alone; 0, 2, 1 fall back once
        // and set it.
        if (!first && found->second < lastPosition)
            difference.orderChanged = true;
        lastPosition = found->second;
        first = false;

        const std::string path = platform::ToUtf8(file.item.name);
        // The lists are equal when they have the same number of chunks and the same fingerprint in
        // each place, so the bytes need not be kept for files that are not scripts.
        const bool content = file.pieces != other.pieces;
        // A file whose flags alone differ is listed too, with `content` false; the test after it
        // then skips the script diff, as there are no changed lines to show.
        if (content || file.item.flags != other.item.flags)
            difference.changed.push_back(
                FileChange{path, content, file.item.size, other.item.size, file.item.flags, other.item.flags});
        if (content && file.item.IsScript())
            CompareScript(&file, &other, before, after, difference);
        // Stands apart from the tests above, so a file with the same content and flags still has
        // its changed time reported.
        if (file.item.storedTime != other.item.storedTime)
            difference.storedTimes.push_back(Change{path, StoredTime(file.item), StoredTime(other.item)});
    }
    // What was not paired with a file of a is new in b. That includes further occurrences of a
    // path: with two in a and three in b, the third is added.
    for (std::size_t i = 0; i < b.files.size(); ++i) {
        if (matched[i])
            continue;
        difference.added.push_back(&b.files[i]);
        if (b.files[i].item.IsScript())
            CompareScript(nullptr, &b.files[i], before, after, difference);
    }
}

// The quotes keep an empty value, shown as "", apart from a missing one, and a value that happens
// to read (absent) apart from the word used here.
std::string Shown(const std::optional<std::string>& value)
{
    return value ? "\"" + Printable(*value) + "\"" : "(absent)";
}

void WriteChanges(const std::vector<Change>& changes, std::ostream& out)
{
    for (const Change& change : changes)
        out << "  " << Printable(change.what) << ": " << Shown(change.before) << " -> " << Shown(change.after) << '\n';
}

// An empty list prints nothing, not even its title.
void WriteFiles(const char* title, char mark, const std::vector<const PackageFile*>& files, std::ostream& out)
{
    if (files.empty())
        return;
    out << title << '\n';
    for (const PackageFile* file : files)
        out << "  " << mark << ' ' << Printable(platform::ToUtf8(file->item.name)) << "  (" << file->item.size
            << " bytes, " << FlagWords(file->item.flags) << ")\n";
}

// A missing side is written as null and not left out, so each entry has all three keys. The
// strings are handed over without Printable, which is meant for terminals.
void JsonChanges(JsonWriter& json, const char* key, const std::vector<Change>& changes)
{
    json.Key(key).BeginArray();
    for (const Change& change : changes) {
        json.BeginObject();
        json.Key("what").String(change.what);
        json.Key("before");
        change.before ? json.String(*change.before) : json.Null();
        json.Key("after");
        change.after ? json.String(*change.after) : json.Null();
        json.EndObject();
    }
    json.EndArray();
}

// The flags go out twice, as the number for programs and as words for people.
void JsonFiles(JsonWriter& json, const char* key, const std::vector<const PackageFile*>& files)
{
    json.Key(key).BeginArray();
    for (const PackageFile* file : files) {
        json.BeginObject();
        json.Key("path").String(platform::ToUtf8(file->item.name));
        json.Key("size").Unsigned(file->item.size);
        json.Key("flags").Unsigned(file->item.flags);
        json.Key("rules").String(FlagWords(file->item.flags));
        json.EndObject();
    }
    json.EndArray();
}

} // namespace

// "File%d-Time": compared with the file it belongs to, whose number moves
// when files come or go before it.
bool IsStoredTimeKey(std::u16string_view key)
{
    constexpr std::u16string_view kStart = u"File";
    constexpr std::u16string_view kEnd = u"-Time";
    // The two parts take 4 and 5 characters, so a key needs at least 10: "File12-Time" leaves
    // "12", while "File-Time" is refused. Without the length test all_of would accept an empty
    // number, and a shorter key would make the unsigned subtractions wrap around.
    if (key.size() <= kStart.size() + kEnd.size() || !platform::EqualsNoCase(key.substr(0, kStart.size()), kStart) ||
        !platform::EqualsNoCase(key.substr(key.size() - kEnd.size()), kEnd))
        return false;
    const std::u16string_view number = key.substr(kStart.size(), key.size() - kStart.size() - kEnd.size());
    return std::all_of(number.begin(), number.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Goes over the package twice: Verify checks it and finds the place of a fault, then a second
// reader loads the chunks one by one. After false, `contents` may be partly filled and must not be
// used.
bool ReadContents(const std::string& path, std::uint8_t scrambleKey, PackageContents& contents, std::string& fault)
{
    const std::u16string package = platform::FromUtf8(path);
    // The layout first, so that a damaged package is named with its place.
    const Verification verification = Verify(package, scrambleKey, platform::UsableProcessorCount());
    if (verification.fault) {
        fault = verification.fault->message + " (file offset " + std::to_string(verification.fault->fileOffset) +
                (verification.fault->chunk ? ", chunk " + std::to_string(*verification.fault->chunk) : "") + ")";
        return false;
    }
    CPackageReader reader(scrambleKey);
    std::vector<pcg::INDEXENTRY> index;
    if (reader.Open(package) != PKG_OK || reader.ReadIndex(index) != PKG_OK) {
        fault = platform::ToUtf8(reader.LastError());
        return false;
    }
    contents.prefix = reader.Prefix();
    contents.properties = reader.Properties();
    contents.packageSize = reader.FileSize();
    // Lets a caller reuse `contents` without keeping the files of an earlier package.
    contents.files.clear();
    std::vector<std::uint8_t> piece;
    for (FileItem& item : GroupFiles(index, reader.Properties())) {
        PackageFile file;
        for (std::size_t i = item.firstChunk; i < item.firstChunk + item.chunkCount; ++i) {
            if (reader.ReadChunk(i, index[i].Chunk, piece) != PKG_OK) {
                fault = platform::ToUtf8(reader.LastError());
                return false;
            }
            // A view into `piece`, which the next ReadChunk fills anew, so the fingerprint and the
            // copy are both taken within this turn.
            const std::string_view bytes(reinterpret_cast<const char*>(piece.data()), piece.size());
            file.pieces.push_back(platform::FingerprintOf(bytes));
            if (item.IsScript()) {
                // Tests the length the script would reach, so one of exactly 4,194,304 bytes is
                // kept and one more byte is too many. Once set, the flag stays set; the
                // fingerprints go on to the last chunk, so the content comparison still covers the
                // whole file.
                file.tooLong = file.tooLong || file.bytes.size() + bytes.size() > kMaxComparedScript;
                if (!file.tooLong)
                    file.bytes.append(bytes);
            }
        }
        // The part kept so far is dropped, as half a script would compare as one whose end was cut
        // off.
        if (file.tooLong)
            file.bytes.clear();
        // Moved only after the loop, which still reads the name through IsScript and the range of
        // chunks.
        file.item = std::move(item);
        contents.files.push_back(std::move(file));
    }
    return true;
}

// `scripts` is left out because its files already stand in `added`, `removed` or `changed`. A new
// order counts once however many files moved: one changed field, two added files and a new order
// make 4.
std::size_t PackageDifference::Count() const
{
    return information.size() + added.size() + removed.size() + changed.size() + (orderChanged ? 1 : 0);
}

PackageDifference Compare(const PackageContents& a, const PackageContents& b, const std::string& before,
                          const std::string& after)
{
    // The three steps below write to separate members, so none of them relies on another having
    // run.
    PackageDifference difference;
    CompareProperties(a.properties, b.properties, difference);
    CompareFiles(a, b, before, after, difference);
    CompareStorage(a, b, difference);
    return difference;
}

// The counted parts come first, then the uncounted ones under a heading of their own, then the
// total. Parts without entries are left out together with their titles, so two packages with no
// difference at all give just the closing sentence.
void WriteDifferenceText(const PackageDifference& difference, std::ostream& out)
{
    if (!difference.information.empty()) {
        out << "Information:\n";
        WriteChanges(difference.information, out);
    }
    WriteFiles("Files added:", '+', difference.added, out);
    WriteFiles("Files removed:", '-', difference.removed, out);
    if (!difference.changed.empty()) {
        out << "Files changed:\n";
        for (const FileChange& change : difference.changed) {
            out << "  ~ " << Printable(change.path) << ':';
            // Either part can stand alone; the semicolon appears only when both do, as in "content
            // (10 -> 12 bytes); copy rules and flags: wait -> force copy".
            if (change.content)
                out << " content (" << change.sizeBefore << " -> " << change.sizeAfter << " bytes)"
                    << (change.flagsBefore != change.flagsAfter ? ";" : "");
            if (change.flagsBefore != change.flagsAfter)
                out << " copy rules and flags: " << FlagWords(change.flagsBefore) << " -> "
                    << FlagWords(change.flagsAfter);
            out << '\n';
        }
    }
    if (difference.orderChanged)
        out << "Files: the same files lie in another order.\n";
    // The diff is split again before it is printed, since Printable would turn its line breaks
    // into '?' as well.
    for (const ScriptChange& script : difference.scripts)
        for (const std::string& line : SplitLines(script.unifiedDiff))
            out << Printable(line) << '\n';
    if (!difference.counters.empty() || !difference.storedTimes.empty() || !difference.storage.empty()) {
        out << "Not counted (a rebuild changes these, or they tell how the package is stored):\n";
        WriteChanges(difference.counters, out);
        // Written here and not by WriteChanges because the sides are times from FormatFileTime,
        // which need neither quotes nor Printable.
        for (const Change& change : difference.storedTimes)
            out << "  stored time of " << Printable(change.what) << ": " << change.before.value_or("(none)") << " -> "
                << change.after.value_or("(none)") << '\n';
        WriteChanges(difference.storage, out);
    }
    const std::size_t count = difference.Count();
    if (count == 0)
        out << "The packages carry the same content.\n";
    else
        out << count << (count == 1 ? " difference.\n" : " differences.\n");
}

// Unlike the text, this writes each list even when it is empty, so a program reading it finds the
// same keys for any pair of packages.
void WriteDifferenceJson(const PackageDifference& difference, const std::string& a, const std::string& b,
                         std::ostream& out)
{
    JsonWriter json(out);
    json.BeginObject();
    json.Key("before").String(a);
    json.Key("after").String(b);
    json.Key("sameContent").Bool(difference.Count() == 0);
    json.Key("differences").Unsigned(difference.Count());
    JsonChanges(json, "information", difference.information);
    JsonFiles(json, "filesAdded", difference.added);
    JsonFiles(json, "filesRemoved", difference.removed);
    json.Key("filesChanged").BeginArray();
    for (const FileChange& change : difference.changed) {
        json.BeginObject();
        json.Key("path").String(change.path);
        json.Key("content").Bool(change.content);
        json.Key("sizeBefore").Unsigned(change.sizeBefore);
        json.Key("sizeAfter").Unsigned(change.sizeAfter);
        json.Key("flagsBefore").Unsigned(change.flagsBefore);
        json.Key("flagsAfter").Unsigned(change.flagsAfter);
        json.EndObject();
    }
    json.EndArray();
    json.Key("orderChanged").Bool(difference.orderChanged);
    json.Key("scripts").BeginArray();
    for (const ScriptChange& script : difference.scripts) {
        json.BeginObject();
        json.Key("path").String(script.path);
        json.Key("unifiedDiff").String(script.unifiedDiff);
        json.EndObject();
    }
    json.EndArray();
    // Set apart in an object of its own, since these lists can have entries while "sameContent" is
    // true.
    json.Key("notCounted").BeginObject();
    JsonChanges(json, "counters", difference.counters);
    JsonChanges(json, "storedTimes", difference.storedTimes);
    JsonChanges(json, "storage", difference.storage);
    json.EndObject();
    json.EndObject();
    json.Finish();
}

int RunDiff(const std::string& a, const std::string& b, std::uint8_t scrambleKey, bool json, std::ostream& out,
            std::ostream& err)
{
    constexpr int kSame = 0;
    constexpr int kDiffer = 1;
    constexpr int kUnreadable = 2;
    PackageContents before;
    PackageContents after;
    std::string fault;
    // The pairs hold pointers because the elements of an initializer list are const copies;
    // contents held by value could not be filled for use below. The loop ends at the first package
    // that cannot be read, so when neither can, only the fault of `a` is told.
    for (const auto& [path, contents] : {std::pair{&a, &before}, std::pair{&b, &after}}) {
        if (!ReadContents(*path, scrambleKey, *contents, fault)) {
            err << "pcgtool: " << Printable(*path) << ": " << Printable(fault) << '\n';
            return kUnreadable;
        }
    }
    const PackageDifference difference = Compare(before, after, a, b);
    if (json)
        WriteDifferenceJson(difference, a, b, out);
    else
        WriteDifferenceText(difference, out);
    return difference.Count() == 0 ? kSame : kDiffer;
}

} // namespace packager::inspect
