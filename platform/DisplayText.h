#pragma once
// User text as the program shows it. A name from a project, a file system or
// a hand-edited file may hold characters that show nothing or move the text
// around them: a right-to-left override turns "report<U+202E>fdp.exe" into
// what reads as "reportexe.pdf", a zero-width space makes two names look
// alike, a tab or a bell hides in a path. Shown, such a name is isolated from
// the text around it and every such character is written out.

#include <string>
#include <string_view>

namespace platform {

// First strong isolate and pop directional isolate: what they enclose takes
// its direction from its own first strong character and cannot reorder the
// text around it.
inline constexpr char16_t kFirstStrongIsolate = u'\u2068';
inline constexpr char16_t kPopDirectionalIsolate = u'\u2069';

// True for a code point that shows nothing or changes how other text is
// laid out: control characters (C0, DEL, C1), direction marks, embeddings,
// overrides and isolates, zero-width and other invisible format characters,
// line and paragraph separators, tag characters.
bool IsInvisibleOrControl(char32_t c);

// `text` with every such character written as "<U+XXXX>" and every lone
// surrogate (a byte the system's name did not decode) as U+FFFD; nothing else
// changes, backslashes included (device paths are full of them).
std::u16string VisibleText(std::u16string_view text);

// VisibleText between kFirstStrongIsolate and kPopDirectionalIsolate: the
// form of a user-supplied name in a title, a tree, a grid or a message.
std::u16string DisplayName(std::u16string_view name);

} // namespace platform
