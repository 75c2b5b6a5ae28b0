#pragma once
// Text at the Qt border: the program's UTF-16 texts and the string table as
// QString, and back.

#include "platform/DisplayText.h"
#include "res/StringTable.h"

#include <QString>

#include <string>
#include <string_view>

namespace qtkit {

inline QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text)
{
    return text.toStdU16String();
}

// A user-supplied name (a project's name, an entry's file or source, a
// property's value) as the window shows it: isolated, so that its direction
// cannot turn the text around it, and with every invisible or control
// character written out (platform::DisplayName). Never for a value that is
// edited: an editor gets the value itself.
inline QString DisplayText(std::u16string_view name)
{
    return ToQString(platform::DisplayName(name));
}

inline QString DisplayText(const QString& name)
{
    return DisplayText(
        std::u16string_view(reinterpret_cast<const char16_t*>(name.utf16()), static_cast<std::size_t>(name.size())));
}

// A text with names in the form of DisplayText as a screen reader gets it:
// without the isolation marks, which a reader would only spell out.
inline QString SpokenText(QString shown)
{
    return shown.remove(QChar(platform::kFirstStrongIsolate)).remove(QChar(platform::kPopDirectionalIsolate));
}

// A text of the string table.
inline QString LoadText(unsigned id)
{
    return ToQString(res::LoadString(id));
}

} // namespace qtkit
