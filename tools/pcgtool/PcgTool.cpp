/*
 * Turns a command line into one operation on a package and reports the outcome as text or JSON,
 * with an exit status. Run is the entry: Parse fills an Arguments value or returns a UsageError,
 * then one handler gets the Arguments or the values it needs, plus the scramble key. The handlers
 * here write results to `out` and faults to `err`, and return the status instead of throwing or
 * exiting. Two pieces of process-wide state are touched: getopt's globals while options are read,
 * and the working folder, which extract changes when -C is given.
 */
#include "PcgTool.h"

#include "PackageView.h"

#include "model/Project.h"
#include "packager/build/Packager.h"
#include "packager/inspect/PackageDiff.h"
#include "packager/inspect/Printable.h"
#include "packager/inspect/ProjectUnpack.h"
#include "packager/read/PackageReader.h"
#include "platform/JsonWriter.h"
#include "platform/Path.h"
#include "platform/Processors.h"
#include "platform/Text.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <getopt.h>

#ifndef CRATELOOM_VERSION
// Used only when the build does not define the macro, so that --version still prints something. It
// must be a string literal because it is streamed as text.
#define CRATELOOM_VERSION "0"
#endif

namespace pcgtool {

using namespace packager;
using platform::JsonWriter;
namespace fs = std::filesystem;

namespace {

// The handlers return these values directly as the process status. They must agree with the status
// table in kHelp, where diff gives 1 and 2 its own meanings.
constexpr int kExitOk = 0;
constexpr int kExitFault = 1;
constexpr int kExitUsage = 2;

// Printed verbatim by --help. The option lists here are not derived from OptionRules or
// kLongOptions, so a new option or command has to be added to the text by hand.
constexpr const char* kHelp = R"(Usage: pcgtool COMMAND PACKAGE [OPTIONS]
       pcgtool diff PACKAGE PACKAGE [--json]
Inspects, checks and unpacks Crateloom package files (.pcg).

Commands:
  info PACKAGE [--json]
      The package information record (name, versions, comment, processor,
      platform, OS versions, vendor, type, sizes, prompt) and the prefix facts
      (size width, compression, scrambling, header lengths).
  list PACKAGE [--chunks] [--json]
      One line per file the package carries, in package order: device path,
      size, copy rule and flags, stored time. --chunks lists the raw chunk
      index instead (name, offset, packed and original size, flags).
  verify PACKAGE [--json]
      Checks the prefix and header, that "numpacks" bounds the index, that the
      chunks lie back to back and each decompresses to its original size, that
      the data area ends at the end of the file and that the generated main
      script is present. Prints the first fault with its position.
  extract PACKAGE [-C FOLDER] [--folder DEVICE_FOLDER] [--name FILE_NAME] [--scripts]
      Writes the package's files below FOLDER (default: the current folder,
      created when missing): files with a device folder under that folder,
      the others directly in it. Existing files are kept or replaced by each
      file's copy rule. --folder and --name keep only the files whose device
      folder (for example '\Windows\'; the last '\' may be left out) or file
      name is the same text, letter case included; --scripts
      extracts the install and uninstall scripts instead of the files. A name
      that would leave FOLDER is refused.
  diff PACKAGE_A PACKAGE_B [--json]
      What differs between two packages: information fields, files added,
      removed and changed (by content, copy rules and flags), files in another
      order, and the scripts' lines as a unified diff. Counters, stored times
      and how the packages are stored (compression, scrambling, size) are
      shown but not counted, since every rebuild changes them. Exit status 0
      when the packages carry the same content, 1 when they differ, 2 when
      one cannot be read.
  unpack PACKAGE [-C FOLDER] [--project]
      Writes the package's files below FOLDER/files/ (device folders kept
      apart where file names collide) and its scripts into FOLDER/scripts/;
      FOLDER (default: the current folder) must be empty or new. --project
      also writes a project (.vtp) that builds the same package, and says
      what the package could not tell and how it was chosen.

Options:
  --key N       the scramble key, 0 to 255 (default: the "ScrambleKey" setting)
  --help        show this help
  --version     show the version

The default scramble key is the "ScrambleKey" setting in
$XDG_CONFIG_HOME/Tarvik/Crateloom/registry.ini.

Exit status:
  0  success
  1  a package fault, a file that cannot be read or written, or output that
     cannot be written
  2  a usage error
For diff: 0 the same content, 1 a difference, 2 a package that cannot be read.
)";

// What Parse hands to the handlers. With --help or --version the command and package stay empty,
// because Parse returns before it looks at the operands.
struct Arguments {
    std::string command;
    std::string package;
    std::string otherPackage; // diff
    bool project = false;     // unpack
    bool json = false;
    bool chunks = false;
    bool scripts = false;
    // Optional so that "given" can be told from "not given": Parse refuses --scripts together with
    // --folder even when the folder text is empty.
    std::optional<std::string> folder;
    std::optional<std::string> name;
    std::optional<std::string> directory;
    // Empty means that no --key was given; Run then falls back to the stored setting. A key of 0
    // is a real value and does not trigger the fallback.
    std::optional<std::uint8_t> key;
    bool help = false;
    bool version = false;
};

// Returned inside an optional by the parsing functions, where an empty optional means success. Run
// adds the program name and the hint about --help, so the message holds only the reason.
struct UsageError {
    std::string message;
};

// Package text is UTF-16 here while the streams and the JSON writer take UTF-8, so package strings
// pass through this before they are printed.
std::string U8(std::u16string_view text)
{
    return platform::ToUtf8(text);
}

// Accepts decimal, or hexadecimal after 0x, and demands that the whole text is the number. "31"
// and "0x1F" both give 31; "256", "12a", "-1", "0x" and the empty text give nothing. A leading
// zero does not mean octal: "010" is 10.
std::optional<std::uint8_t> ParseKey(std::string_view text)
{
    unsigned value = 0;
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    // from_chars stops at the first character that does not fit and still reports success, so
    // `end` has to be compared with the end of the text. For "12a" it yields 12 and points at the
    // "a".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// The options, each with the commands it applies to ("" for every command).
enum OptionId : int {
    // Options with a short form use their letter as the value, so -h and --help arrive as the same
    // code.
    OPTION_HELP = 'h',
    OPTION_DIRECTORY = 'C',
    // Long-only options start above every character code. ReadOptions relies on this one being the
    // smallest of them when it tests optopt >= OPTION_VERSION, so new long-only options go after
    // it.
    OPTION_VERSION = 256,
    OPTION_JSON,
    OPTION_CHUNKS,
    OPTION_SCRIPTS,
    OPTION_PROJECT,
    OPTION_FOLDER,
    OPTION_NAME,
    OPTION_KEY,
};

// An empty command list means that the option is valid with every command, not with none.
struct OptionRule {
    OptionId id;
    std::vector<std::string_view> commands;
};

// The single table Allows consults. An option without a row is refused for every command, so each
// new OptionId needs one here.
const std::vector<OptionRule>& OptionRules()
{
    static const std::vector<OptionRule> rules = {
        {OPTION_HELP, {}},
        {OPTION_VERSION, {}},
        {OPTION_KEY, {}},
        {OPTION_JSON, {"info", "list", "verify", "diff"}},
        {OPTION_CHUNKS, {"list"}},
        {OPTION_SCRIPTS, {"extract"}},
        {OPTION_FOLDER, {"extract"}},
        {OPTION_NAME, {"extract"}},
        {OPTION_PROJECT, {"unpack"}},
        {OPTION_DIRECTORY, {"extract", "unpack"}},
    };
    return rules;
}

// The null third field makes getopt_long return the fourth one as its result instead of storing it
// somewhere. The all-zero row ends the table for getopt; OptionName has to step over it because
// its name is null.
const option kLongOptions[] = {
    {"help", no_argument, nullptr, OPTION_HELP},           {"version", no_argument, nullptr, OPTION_VERSION},
    {"json", no_argument, nullptr, OPTION_JSON},           {"chunks", no_argument, nullptr, OPTION_CHUNKS},
    {"scripts", no_argument, nullptr, OPTION_SCRIPTS},     {"project", no_argument, nullptr, OPTION_PROJECT},
    {"folder", required_argument, nullptr, OPTION_FOLDER}, {"name", required_argument, nullptr, OPTION_NAME},
    {"key", required_argument, nullptr, OPTION_KEY},       {nullptr, 0, nullptr, 0},
};
// '-': operands come back in order (code 1), so that an option before the
// command is seen as such; ':': a missing value is told apart from an
// unknown option.
constexpr const char* kShortOptions = "-:hC:";

// The command is not validated yet when this runs. For an unknown command "foo", --json is refused
// here as not applying, while --key passes and Parse reports the command itself.
bool Allows(const std::string& command, OptionId id)
{
    for (const OptionRule& rule : OptionRules()) {
        if (rule.id == id)
            return rule.commands.empty() ||
                   std::find(rule.commands.begin(), rule.commands.end(), command) != rule.commands.end();
    }
    return false;
}

// How an option is written: "--json", "-C".
std::string OptionName(int id)
{
    // Looks for a long name first, so OPTION_HELP becomes "--help" even if -h was typed.
    // OPTION_DIRECTORY has no long form and falls through to "-C".
    for (const option& longOption : kLongOptions) {
        if (longOption.name != nullptr && longOption.val == id)
            return std::string("--") + longOption.name;
    }
    return "-" + std::string(1, static_cast<char>(id));
}

// The option as the user wrote it, without an "=VALUE".
std::string WrittenOption(std::string_view argument)
{
    // "--foo=1" becomes "--foo". Without a '=' find returns npos, and substr then keeps the whole
    // text.
    if (argument.starts_with("--"))
        return std::string(argument.substr(0, argument.find('=')));
    return std::string(argument);
}

// `value` is getopt's optarg, which is null for options that take no argument; only the cases
// declared with required_argument may read it. When an option is repeated, the last value wins.
std::optional<UsageError> Apply(OptionId id, const char* value, Arguments& parsed)
{
    switch (id) {
    case OPTION_HELP: parsed.help = true; break;
    case OPTION_VERSION: parsed.version = true; break;
    case OPTION_JSON: parsed.json = true; break;
    case OPTION_CHUNKS: parsed.chunks = true; break;
    case OPTION_SCRIPTS: parsed.scripts = true; break;
    case OPTION_PROJECT: parsed.project = true; break;
    case OPTION_DIRECTORY: parsed.directory = value; break;
    case OPTION_FOLDER: parsed.folder = value; break;
    case OPTION_NAME: parsed.name = value; break;
    case OPTION_KEY:
        parsed.key = ParseKey(value);
        if (!parsed.key)
            return UsageError{"the scramble key must be a number from 0 to 255, not '" + std::string(value) + "'"};
        break;
    }
    return std::nullopt;
}

// Reads the options with getopt_long. Not reentrant: getopt keeps its state
// in globals, which this resets on every call.
std::optional<UsageError> ReadOptions(const std::vector<std::string>& args, Arguments& parsed,
                                      std::vector<std::string>& positional)
{
    // getopt_long wants writable, null-terminated strings, so the arguments are copied. `argv`
    // points into these copies, which therefore must not be moved or reallocated once the pointers
    // are taken.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    // getopt skips element 0 as the program name; without this entry the command itself would be
    // lost.
    storage.emplace_back("pcgtool");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    optind = 0; // GNU: start afresh
    opterr = 0; // the messages are ours
    int code = 0;
    while ((code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr)) != -1) {
        // Operands are collected as they come, so positional.front() is the command by the time a
        // later option is checked against it.
        if (code == 1) {
            positional.emplace_back(optarg);
            continue;
        }
        // optopt holds the value of the option that lacks its argument: the letter for -C, the
        // OptionId for a long one such as --key.
        if (code == ':')
            return UsageError{"option '" + OptionName(optopt) + "' needs a value"};
        if (code == '?') {
            // getopt has already moved past a faulty long option, so the element before optind is
            // the one to quote.
            const std::string_view argument = argv[static_cast<std::size_t>(optind) - 1];
            // Zero is what getopt leaves for a long option it does not know, since there is no
            // value to report; the text has to come from the argument itself.
            if (optopt == 0)
                return UsageError{"unknown option '" + WrittenOption(argument) + "'"};
            // A known long option that was given a value, as in "--json=1", which leaves optopt at
            // OPTION_JSON. --help shares its value with a letter below 256, hence its separate
            // test for the leading dashes.
            if (optopt >= OPTION_VERSION || (optopt == OPTION_HELP && argument.starts_with("--")))
                return UsageError{"option '" + OptionName(optopt) + "' takes no value"};
            return UsageError{"unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'"};
        }
        const auto id = static_cast<OptionId>(code);
        // Help and version are accepted anywhere, even before a command. The others need the
        // command first, because the rule lookup depends on it.
        if (id != OPTION_HELP && id != OPTION_VERSION) {
            if (positional.empty())
                return UsageError{"an option comes before the command: '" + OptionName(id) + "'"};
            if (!Allows(positional.front(), id))
                return UsageError{"option '" + OptionName(id) + "' does not apply to '" + positional.front() + "'"};
        }
        // The first refusal ends the scan, so a bad option is reported even when --help appeared
        // earlier on the line.
        if (auto refused = Apply(id, optarg, parsed))
            return refused;
    }
    // After "--", everything is an operand.
    for (int i = optind; i < argc; ++i)
        positional.emplace_back(argv[static_cast<std::size_t>(i)]);
    return std::nullopt;
}

// Checks in stages: options, help or version, command, then the operand count. The handlers rely
// on it for a known command and exactly the number of packages that command takes.
std::optional<UsageError> Parse(const std::vector<std::string>& args, Arguments& parsed)
{
    std::vector<std::string> positional;
    if (auto refused = ReadOptions(args, parsed, positional))
        return refused;
    // Must come before the operand checks, or "pcgtool --help" would fail with "no command given".
    if (parsed.help || parsed.version)
        return std::nullopt;
    if (positional.empty())
        return UsageError{"no command given"};
    parsed.command = positional[0];
    if (parsed.command != "info" && parsed.command != "list" && parsed.command != "verify" &&
        parsed.command != "extract" && parsed.command != "diff" && parsed.command != "unpack")
        return UsageError{"unknown command '" + parsed.command + "'"};
    if (positional.size() < 2)
        return UsageError{"no package given"};
    // Operand 0 is the command, so a valid list has 1 + packages entries: three for diff, two for
    // the rest. For "info a b" the first surplus entry is operand 2, "b".
    const std::size_t packages = parsed.command == "diff" ? 2 : 1;
    // Only diff can fail here, since the check above already ensures one package.
    if (positional.size() < 1 + packages)
        return UsageError{"diff needs two packages"};
    if (positional.size() > 1 + packages)
        return UsageError{"unexpected argument '" + positional[1 + packages] + "'"};
    parsed.package = positional[1];
    if (packages == 2)
        parsed.otherPackage = positional[2];
    // Extract implements --scripts by setting the folder filter itself, so the two would compete
    // for one filter. --scripts with --name is allowed.
    if (parsed.scripts && parsed.folder)
        return UsageError{"--scripts and --folder cannot be combined"};
    return std::nullopt;
}

// Returns the status so that a handler can report and leave in a single return statement.
int PackageFault(std::ostream& err, const std::string& package, std::string_view message)
{
    err << "pcgtool: " << Printable(package) << ": " << Printable(message) << '\n';
    return kExitFault;
}

// Converts only. The text listings pass the result through Printable; the JSON output takes it as
// it is.
std::string DeviceName(std::u16string_view name)
{
    return U8(name);
}

// ---- info ----------------------------------------------------------------------

int Info(const Arguments& args, std::uint8_t key, std::ostream& out, std::ostream& err)
{
    // The prefix is consulted only after ReadInfo has succeeded; on failure the reason comes from
    // the same packager object.
    CPackager packager(key);
    PACKAGEINFO info;
    const int result = packager.ReadInfo(platform::FromHostBytes(args.package), info);
    if (result != PKG_OK)
        return PackageFault(err, args.package, U8(packager.LastErrorText()));
    const pcg::PREFIX& prefix = packager.Prefix();
    // The flag is negative: a set bit switches the check off, so the test is inverted for display.
    const bool memoryCheck = (info.Type & model::PACKAGE_TYPE_NO_MEMORY_CHECK) == 0;
    const bool compressed = (prefix.Options & pcg::OPT_COMPRESS) != 0;
    const bool scrambled = (prefix.Options & pcg::OPT_SCRAMBLE) != 0;

    if (args.json) {
        JsonWriter json(out);
        json.BeginObject();
        json.Key("package").String(args.package);
        json.Key("name").String(U8(info.Name));
        json.Key("version").String(U8(info.VersionStr));
        json.Key("wrapVersion").Unsigned(info.WrapVersion);
        json.Key("buildVersion").Unsigned(info.BuildVersion);
        json.Key("comment").String(U8(info.Comment));
        json.Key("processor").String(U8(info.Processor));
        json.Key("processorType").Unsigned(info.ProcessorType);
        json.Key("platform").String(U8(info.Platform));
        json.Key("platformType").Unsigned(info.PlatformType);
        json.Key("osVersions").String(U8(info.OsVersions));
        json.Key("vendor").String(U8(info.Vendor));
        json.Key("type").Unsigned(info.Type);
        json.Key("checkDeviceMemory").Bool(memoryCheck);
        json.Key("fileSize").Unsigned(info.FileSize);
        json.Key("extraSize").Unsigned(info.ExtraSize);
        json.Key("packageSize").Unsigned(info.PackageSize);
        json.Key("prompt").Bool(info.Prompt != 0);
        json.Key("promptMessage").String(U8(info.PromptMsg));
        json.Key("promptTimeout").Unsigned(info.PromptTimeout);
        json.Key("sizeWidth").Unsigned(prefix.SizeWidth);
        json.Key("compressed").Bool(compressed);
        json.Key("scrambled").Bool(scrambled);
        json.Key("headerLength").Unsigned(prefix.HeaderLength);
        json.Key("storedHeaderLength").Unsigned(prefix.StoredHeaderLength);
        json.EndObject();
        json.Finish();
        return kExitOk;
    }

    // setw affects just the next item, so the label is padded to 22 columns and the value follows
    // unpadded.
    auto line = [&out](const char* label, const std::string& value) {
        out << std::left << std::setw(22) << label << Printable(value) << '\n';
    };
    line("Name:", U8(info.Name));
    line("Version:", U8(info.VersionStr) + " (wrap " + std::to_string(info.WrapVersion) + ", build " +
                         std::to_string(info.BuildVersion) + ")");
    line("Comment:", U8(info.Comment));
    line("Processor:", U8(info.Processor) + " (code " + std::to_string(info.ProcessorType) + ")");
    line("Platform:", U8(info.Platform) + " (code " + std::to_string(info.PlatformType) + ")");
    line("OS versions:", U8(info.OsVersions));
    line("Vendor:", U8(info.Vendor));
    // A stream of its own keeps the hex base and the '0' fill from sticking to `out`. A type of 5
    // is shown as 0x0005.
    std::ostringstream type;
    type << "0x" << std::hex << std::setw(4) << std::setfill('0') << info.Type
         << (memoryCheck ? " (device memory is checked before download)"
                         : " (device memory is not checked: bit 15 set)");
    line("Type:", type.str());
    line("File size:", std::to_string(info.FileSize) + " bytes");
    line("Extra size:", std::to_string(info.ExtraSize) + " bytes");
    line("Package size:", std::to_string(info.PackageSize) + " bytes");
    line("Prompt:", info.Prompt != 0 ? "yes" : "no");
    line("Prompt message:", U8(info.PromptMsg));
    line("Prompt timeout:", std::to_string(info.PromptTimeout) + " s");
    line("Size width:",
         std::to_string(prefix.SizeWidth) + (prefix.SizeWidth == 1 ? " (16-bit lengths)" : " (32-bit lengths)"));
    line("Compressed:", compressed ? "yes" : "no");
    line("Scrambled:", scrambled ? "yes" : "no");
    line("Header length:",
         std::to_string(prefix.HeaderLength) + " bytes (" + std::to_string(prefix.StoredHeaderLength) + " stored)");
    return kExitOk;
}

// ---- list ----------------------------------------------------------------------

int List(const Arguments& args, std::uint8_t key, std::ostream& out, std::ostream& err)
{
    // Open, then ReadIndex, then Properties: each step uses the reader left by the previous one,
    // and a failed step ends the command with the reader's last error.
    CPackageReader reader(key);
    if (reader.Open(platform::FromHostBytes(args.package)) != PKG_OK)
        return PackageFault(err, args.package, U8(reader.LastError()));
    std::vector<pcg::INDEXENTRY> index;
    if (reader.ReadIndex(index) != PKG_OK)
        return PackageFault(err, args.package, U8(reader.LastError()));

    // The raw index is shown before any grouping, so each row is one chunk and a file split into
    // several takes several rows.
    if (args.chunks) {
        if (args.json) {
            JsonWriter json(out);
            json.BeginArray();
            for (std::size_t i = 0; i < index.size(); ++i) {
                const pcg::CHUNK& chunk = index[i].Chunk;
                json.BeginObject();
                json.Key("index").Unsigned(i);
                json.Key("name").String(DeviceName(index[i].Name));
                json.Key("offset").Unsigned(chunk.Offset);
                json.Key("packedSize").Unsigned(chunk.PackedSize);
                json.Key("originalSize").Unsigned(chunk.OrigSize);
                json.Key("continuation").Bool(pcg::IsContinuation(index[i].Name));
                json.Key("flags").Unsigned(chunk.Flags);
                json.EndObject();
            }
            json.EndArray();
            json.Finish();
            return kExitOk;
        }
        // The widths 6, 12, 8, 10 and 8 must match those of the rows below. std::right stays in
        // force on the stream, so the rows depend on it being set here.
        out << std::right << std::setw(6) << "CHUNK" << std::setw(12) << "OFFSET" << std::setw(8) << "PACKED"
            << std::setw(10) << "ORIGINAL" << std::setw(8) << "FLAGS"
            << "  NAME\n";
        for (std::size_t i = 0; i < index.size(); ++i) {
            const pcg::CHUNK& chunk = index[i].Chunk;
            // Brace initialisation rejects a narrowing conversion. Even a 32-bit value needs only
            // 11 characters with its terminator, so the buffer has room to spare.
            char flags[16];
            std::snprintf(flags, sizeof flags, "0x%04x", unsigned{chunk.Flags});
            // The text shows "-" in the flags column of a continuation chunk; the JSON output
            // gives the stored number and a separate "continuation" key instead.
            out << std::setw(6) << i << std::setw(12) << chunk.Offset << std::setw(8) << chunk.PackedSize
                << std::setw(10) << chunk.OrigSize << std::setw(8)
                << (pcg::IsContinuation(index[i].Name) ? std::string("-") : std::string(flags)) << "  "
                << Printable(DeviceName(index[i].Name)) << '\n';
        }
        return kExitOk;
    }

    // Chunks become files here, using the properties the reader holds. Both outputs below show the
    // files in the order GroupFiles returns them.
    const std::vector<FileItem> files = GroupFiles(index, reader.Properties());
    if (args.json) {
        JsonWriter json(out);
        json.BeginArray();
        for (const FileItem& file : files) {
            json.BeginObject();
            json.Key("path").String(DeviceName(file.name));
            json.Key("size").Unsigned(file.size);
            json.Key("flags").Unsigned(file.flags);
            json.Key("rules").String(FlagWords(file.flags));
            json.Key("chunks").Unsigned(file.chunkCount);
            // The same keys for every file: null where the package keeps no time.
            if (file.storedTime) {
                json.Key("storedTime").String(FormatFileTime(*file.storedTime));
                json.Key("storedTimeRaw").Number(*file.storedTime);
            } else {
                json.Key("storedTime").Null();
                json.Key("storedTimeRaw").Null();
            }
            json.EndObject();
        }
        json.EndArray();
        json.Finish();
        return kExitOk;
    }
    // Starts at the length of "PATH" so the heading fits even with no files. The width is measured
    // on the Printable form because that is what gets printed.
    std::size_t width = 4;
    for (const FileItem& file : files)
        width = std::max(width, Printable(DeviceName(file.name)).size());
    out << std::left << std::setw(static_cast<int>(width)) << "PATH" << std::right << std::setw(12) << "SIZE"
        << "  RULES\n";
    for (const FileItem& file : files) {
        out << std::left << std::setw(static_cast<int>(width)) << Printable(DeviceName(file.name)) << std::right
            << std::setw(12) << file.size << "  " << FlagWords(file.flags);
        if (file.storedTime)
            out << "  stored time " << FormatFileTime(*file.storedTime);
        out << '\n';
    }
    return kExitOk;
}

// ---- verify --------------------------------------------------------------------

int VerifyCommand(const Arguments& args, std::uint8_t key, std::ostream& out, std::ostream& err)
{
    // Verify reports a bad package inside its result, not as a status, so both outputs below start
    // from the same value.
    const Verification verification =
        Verify(platform::FromHostBytes(args.package), key, platform::UsableProcessorCount());
    // The JSON document is written for a faulty package too. Control then goes on to the fault
    // check, so the message still reaches `err` and the status is still 1.
    if (args.json) {
        JsonWriter json(out);
        json.BeginObject();
        json.Key("package").String(args.package);
        json.Key("ok").Bool(!verification.fault);
        json.Key("chunks").Unsigned(verification.chunks);
        json.Key("files").Unsigned(verification.files);
        // The same keys whatever the outcome: null where a value is missing.
        if (verification.fault)
            json.Key("dataArea").Null();
        else
            json.Key("dataArea").Unsigned(verification.dataArea);
        if (verification.fault) {
            json.Key("fault").BeginObject();
            json.Key("message").String(verification.fault->message);
            json.Key("fileOffset").Unsigned(verification.fault->fileOffset);
            if (verification.fault->chunk)
                json.Key("chunk").Unsigned(*verification.fault->chunk);
            else
                json.Key("chunk").Null();
            json.EndObject();
        } else {
            json.Key("fault").Null();
        }
        json.EndObject();
        json.Finish();
    }
    if (verification.fault) {
        // Builds, for example, "file offset 120, chunk 3"; the chunk part is dropped when the
        // fault belongs to no particular chunk.
        std::string position = "file offset " + std::to_string(verification.fault->fileOffset);
        if (verification.fault->chunk)
            position += ", chunk " + std::to_string(*verification.fault->chunk);
        return PackageFault(err, args.package, verification.fault->message + " (" + position + ")");
    }
    // In JSON mode the document is already complete, and an extra line would make the output
    // invalid.
    if (!args.json)
        out << "OK: " << verification.files << " files in " << verification.chunks << " chunks, data area "
            << verification.dataArea << " bytes\n";
    return kExitOk;
}

// ---- extract -------------------------------------------------------------------

int Extract(const Arguments& args, std::uint8_t key, std::ostream& out, std::ostream& err)
{
    // Works by making the target the process's current folder, then extracting into that. The
    // change outlasts the call, so relative paths used later in the same process start from the
    // new folder.
    std::error_code error;
    // Resolve the package before moving into the folder.
    const fs::path package = fs::absolute(platform::ToFsPath(platform::FromHostBytes(args.package)), error);
    if (error)
        return PackageFault(err, args.package, "cannot resolve the path");
    if (args.directory) {
        const fs::path folder = platform::ToFsPath(platform::FromHostBytes(*args.directory));
        fs::create_directories(folder, error);
        // The comma expression calls current_path, which returns nothing, and then tests the error
        // it set. If creating the folder failed, the short circuit skips the change and keeps the
        // first error for the message.
        if (error || (fs::current_path(folder, error), error)) {
            err << "pcgtool: " << *args.directory << ": cannot use this folder (" << error.message() << ")\n";
            return kExitFault;
        }
    }
    // Read back rather than taken from -C, so that the extractor and the trace get the full path
    // whether or not -C was given.
    const fs::path here = fs::current_path(error);
    if (error) {
        err << "pcgtool: cannot read the current folder (" << error.message() << ")\n";
        return kExitFault;
    }

    std::u16string folderFilter;
    // Scripts are selected through their device folder. With neither option the filter stays
    // empty.
    if (args.scripts) {
        folderFilter = model::SCRIPT_DEST;
    } else if (args.folder) {
        folderFilter = platform::FromUtf8(*args.folder);
        // '\Windows' becomes '\Windows\', the form with the last separator that the filter uses.
        // An empty text stays empty instead of turning into '\'.
        if (!folderFilter.empty() && folderFilter.back() != u'\\')
            folderFilter.push_back(u'\\');
    }
    const std::u16string nameFilter = args.name ? platform::FromUtf8(*args.name) : std::u16string();

    std::size_t extracted = 0;
    std::size_t skipped = 0;
    CPackageExtractor extractor(key);
    // Runs during Extract and captures the counters and `here` by reference, so they have to
    // outlive that call.
    extractor.SetTrace([&](bool extract, std::u16string_view path) {
        // Shortens the path for display by comparing text only, without touching the disk.
        const fs::path shown = platform::ToFsPath(path).lexically_relative(here);
        out << (extract ? "Extract " : "Skip    ") << Printable(shown.string()) << '\n';
        // The conditional yields the counter itself, not a copy, so the increment lands in the
        // right one.
        ++(extract ? extracted : skipped);
    });
    const int result =
        extractor.Extract(platform::FromFsPath(package), platform::FromFsPath(here), folderFilter, nameFilter, nullptr);
    // Trace lines for files handled before the fault are already on `out`; only the summary is
    // left out.
    if (result != PKG_OK)
        return PackageFault(err, args.package, U8(extractor.LastError()));
    out << extracted << (extracted == 1 ? " file" : " files") << " extracted, " << skipped << " skipped\n";
    return kExitOk;
}

} // namespace

// Help wins over version when both are given, and both are answered before the settings are read.
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    Arguments args;
    if (const auto usage = Parse(arguments, args)) {
        err << "pcgtool: " << Printable(usage->message) << "\nTry 'pcgtool --help'.\n";
        return kExitUsage;
    }
    if (args.help) {
        out << kHelp;
        return kExitOk;
    }
    if (args.version) {
        out << "pcgtool " << CRATELOOM_VERSION << '\n';
        return kExitOk;
    }
    // The setting is read only when --key is absent, so an explicit key does not depend on the
    // stored one.
    const std::uint8_t key = args.key ? *args.key : settings::Get<settings::Key::ScrambleKey>();
    if (args.command == "info")
        return Info(args, key, out, err);
    if (args.command == "list")
        return List(args, key, out, err);
    if (args.command == "verify")
        return VerifyCommand(args, key, out, err);
    // RunDiff and RunUnpack get plain values instead of Arguments, and their result is passed on
    // unchanged as the exit status.
    if (args.command == "diff")
        return RunDiff(args.package, args.otherPackage, key, args.json, out, err);
    if (args.command == "unpack")
        return RunUnpack(args.package, args.directory.value_or("."), args.project, key, out, err);
    // Extract needs no test because Parse lets only six commands through. A command added to Parse
    // without a branch above would end up here.
    return Extract(args, key, out, err);
}

} // namespace pcgtool
