#pragma once
// Script files as the script editor reads and writes them: UTF-16
// little-endian after the marker FF FE, or 8-bit text in the ANSI code page.
// Lines are shown with CR LF between them; a file that cannot be shown
// faithfully is reported, so the editor never writes a changed copy of it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace app {

enum class ScriptEncoding { Utf16, Ansi };

enum class ScriptReadStatus {
    Read,        // text holds the file's lines
    Missing,     // no file at the path
    Unreadable,  // there, but it cannot be read (a folder, no permission, an I/O error)
    TooLarge,    // larger than kMaxScriptFileBytes; not read
    NotText,     // holds NUL characters: a binary file
    InvalidText, // not valid in its encoding; text holds what could be read
};

// The largest script file an editor loads: far beyond any device script
// (CScriptGenerator::kMaxGeneratedScriptBytes), which a build checks.
inline constexpr std::uintmax_t kMaxScriptFileBytes = 8u * 1024u * 1024u;

struct ScriptContent {
    ScriptReadStatus status = ScriptReadStatus::Missing;
    ScriptEncoding encoding = ScriptEncoding::Ansi;
    std::u16string text; // lines joined with CR LF, no line break after the last
    // The file ended with a line break, which `text` leaves out; a save puts
    // it back, so an edit changes only what the user changed.
    bool finalLineBreak = false;
};

ScriptContent ReadScriptFile(const std::filesystem::path& path);

// Splits at line feeds, drops a trailing CR LF, CR or LF of each line and
// joins the lines with CR LF.
std::u16string JoinScriptLines(std::u16string_view raw);
// The text an editor shows, with a line feed between lines, and back: the
// editor's raw text separates its lines with U+2029, and the file's final
// line break, which the editor does not show, is put back.
std::u16string EditorTextOf(std::u16string_view fileText);
std::u16string FileTextOf(std::u16string_view editorRawText, bool finalLineBreak);
// True when the last line of `raw` ends with a line break (LF, CR LF or CR).
bool EndsWithLineBreak(std::u16string_view raw);

// The bytes of `text` in `encoding`; in the ANSI code page a character it
// cannot hold is written as '#'.
std::string EncodeScript(std::u16string_view text, ScriptEncoding encoding);

// Writes `text` (CR LF line breaks) through a temporary file and a rename, so
// a failed write leaves the previous file whole. It stays UTF-16 when
// `utf16Allowed` and the file on disk starts with FF FE; otherwise it is
// written in the ANSI code page, unless that would lose a character, in which
// case it stays UTF-16 as well.
bool WriteScriptFile(const std::filesystem::path& path, std::u16string_view text, bool utf16Allowed);

} // namespace app
