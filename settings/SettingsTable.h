#pragma once
// Every value of the store's main key, once: its name in the hive file, what
// it holds, its default and the range it takes. The store's typed access
// (settings::Get and settings::Set in SettingsStore.h) reads this table;
// nothing else spells a key or a default.
//
// Names are as stored files have them and must not change. The colours and
// fonts of the views (subkeys Preferences\ViewN) and the remembered lists
// (subkeys lists\NAME) have their own rules in the store.

#include "platform/PackageFacts.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace settings {

enum class Key : std::uint8_t {
    ProjectPath,
    AutoExecute,
    BuildDirs,
    WrapDirs,
    Scripts,
    CodePage,
    ScrambleKey,
    BuildThreads,
    Compressor,
    CacheSize,
    TrustFileStatus,
    HelpBaseUrl,
};

// What a value holds, and so what Get gives and Set takes.
enum class Kind : std::uint8_t {
    Text,     // std::u16string, stored as it is given; empty reads as the default
    Number,   // unsigned, signed decimal text
    Byte,     // std::uint8_t, signed decimal text
    Bits,     // std::uint32_t, the signed decimal of its 32 bits; no range
    Switch,   // bool: only a stored 1 is on, and on is written as 1, off as 0
    CodePage, // unsigned: a number that must also be a code page keeping ASCII as it is
};

// A stored number beyond one end of its row's range reads as the default or as
// that end. A write beyond it is refused or stores that end, alike.
enum class Beyond : std::uint8_t {
    Default,
    Nearest,
};

struct Row {
    Key key;
    std::u16string_view name;
    Kind kind;
    // A text's default, and the number default of the others.
    std::u16string_view text = {};
    std::int32_t number = 0;
    // A default worked out when read (a text whose default depends on where
    // the program is); it takes the place of `text`.
    std::u16string (*makeText)() = nullptr;
    std::int32_t least = std::numeric_limits<std::int32_t>::min();
    std::int32_t most = std::numeric_limits<std::int32_t>::max();
    Beyond below = Beyond::Default;
    Beyond above = Beyond::Default;
    // Written with its default on the program's first start; nothing reads it.
    bool seeded = false;
};

// The base address of the help site when none is stored: the help pages
// installed with the program, as a file:// URL.
std::u16string DefaultHelpBaseUrl();

inline constexpr Row kRows[] = {
    // The default folder for new projects; empty when none is stored.
    {.key = Key::ProjectPath, .name = u"prjPath", .kind = Kind::Text},
    // The auto-execute bit set per file kind.
    {.key = Key::AutoExecute, .name = u"AutoExecute", .kind = Kind::Bits, .number = 255},
    {.key = Key::BuildDirs, .name = u"BuildDirs", .kind = Kind::Text, .text = u"checked", .seeded = true},
    {.key = Key::WrapDirs, .name = u"WrapDirs", .kind = Kind::Text, .text = u"built", .seeded = true},
    {.key = Key::Scripts, .name = u"Scripts", .kind = Kind::Text, .text = u"scripts", .seeded = true},
    // The ANSI code page for 8-bit text; applied when the process starts.
    {.key = Key::CodePage, .name = u"CodePage", .kind = Kind::CodePage, .number = 1252, .least = 1},
    // The byte that scrambles package chunks.
    {.key = Key::ScrambleKey,
     .name = u"ScrambleKey",
     .kind = Kind::Byte,
     .number = platform::kPackageDefaultScrambleKey,
     .least = 0,
     .most = 255},
    // Worker threads for a build: 0 (the default) uses every processor.
    {.key = Key::BuildThreads,
     .name = u"BuildThreads",
     .kind = Kind::Number,
     .number = 0,
     .least = 0,
     .most = static_cast<std::int32_t>(platform::kPackageMaxBuildThreads),
     .below = Beyond::Nearest,
     .above = Beyond::Nearest},
    // The chunk encoder of builds: "default", "smallest" or "zlib9"; the
    // packager's ParseChunkCompressor reads it.
    {.key = Key::Compressor, .name = u"Compressor", .kind = Kind::Text, .text = u"default"},
    // The size in MiB that the cache of compressed chunks is trimmed to; 0
    // turns the cache off.
    {.key = Key::CacheSize,
     .name = u"CacheSize",
     .kind = Kind::Number,
     .number = 2048,
     .least = 0,
     .most = std::numeric_limits<std::int32_t>::max(),
     .above = Beyond::Nearest},
    // Whether a rebuild takes a source whose file status is as its build
    // record has it for unchanged without reading it. Off, each such source's
    // bytes are read and checked against the record.
    {.key = Key::TrustFileStatus, .name = u"TrustFileStatus", .kind = Kind::Switch, .number = 0},
    // The base address of the help site.
    {.key = Key::HelpBaseUrl, .name = u"HelpBaseUrl", .kind = Kind::Text, .makeText = DefaultHelpBaseUrl},
};

constexpr const Row& RowOf(Key key)
{
    return kRows[static_cast<std::size_t>(key)];
}

namespace detail {
constexpr bool RowsInKeyOrder()
{
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (static_cast<std::size_t>(kRows[i].key) != i)
            return false;
    return true;
}
} // namespace detail
static_assert(detail::RowsInKeyOrder(), "each row sits at the place of its key");
static_assert(std::size(kRows) == static_cast<std::size_t>(Key::HelpBaseUrl) + 1, "a row for every key");

} // namespace settings
