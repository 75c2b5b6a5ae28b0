#pragma once
// Text at the Qt border: the program's UTF-16 texts and the string table as
// QString, and back.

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

// A text of the string table.
inline QString LoadText(unsigned id)
{
    return ToQString(res::LoadString(id));
}

} // namespace qtkit
