/*
 * Splits, joins and converts host paths held as UTF-16 text. These are operations on the text
 * alone and do not touch the disk. The separator helpers build on one another, and the conversions
 * to and from filesystem paths rely on the host byte functions of Text, which carry bytes that are
 * not UTF-8.
 */
#include "Path.h"

#include "Text.h"

namespace platform {

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

bool EndsWithSeparator(std::u16string_view path)
{
    return !path.empty() && IsSeparator(path.back());
}

std::size_t LastSeparator(std::u16string_view path)
{
    // Counting one past the index lets the unsigned counter stop at 0; an empty path goes straight
    // to npos.
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return i - 1;
    return std::u16string_view::npos;
}

std::u16string FolderOf(std::u16string_view path)
{
    const std::size_t pos = LastSeparator(path);
    // The separator stays with the folder, so "a/b.txt" splits into "a/" and "b.txt" and the two
    // parts join back unchanged.
    return pos == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, pos + 1));
}

std::u16string FileNameOf(std::u16string_view path)
{
    const std::size_t pos = LastSeparator(path);
    return std::u16string(pos == std::u16string_view::npos ? path : path.substr(pos + 1));
}

std::u16string WithTrailingSeparator(std::u16string_view path)
{
    std::u16string out(path);
    if (!EndsWithSeparator(out))
        out += kNativeSeparator;
    return out;
}

std::u16string ToNativeSeparators(std::u16string_view path)
{
    std::u16string out(path);
    for (auto& c : out)
        if (IsSeparator(c))
            c = kNativeSeparator;
    return out;
}

std::u16string ResolveAgainst(std::u16string_view folder, std::u16string_view path)
{
    if (folder.empty() || path.empty() || IsSeparator(path.front()))
        return std::u16string(path);
    return WithTrailingSeparator(folder) + std::u16string(path);
}

std::filesystem::path ToFsPath(std::u16string_view path)
{
    return std::filesystem::path(ToHostBytes(ToNativeSeparators(path)));
}

std::u16string FromFsPath(const std::filesystem::path& path)
{
    return FromHostBytes(path.string());
}

std::string ShownPath(const std::filesystem::path& path)
{
    // Unlike FromFsPath, this cannot be turned back into the path: ToUtf8 replaces the units that
    // stand for broken bytes.
    return ToUtf8(FromHostBytes(path.string()));
}

std::u16string UniversalPath(std::u16string_view path)
{
    return std::u16string(path);
}

} // namespace platform
