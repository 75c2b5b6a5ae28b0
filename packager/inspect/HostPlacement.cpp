#include "packager/inspect/HostPlacement.h"

#include "platform/Path.h"
#include "platform/Text.h"

#include <map>

namespace packager::inspect {

namespace fs = std::filesystem;

namespace {

std::u16string PlainName(std::u16string_view part)
{
    if (part.empty() || part == u"." || part == u"..")
        return u"_";
    std::u16string name(part);
    for (char16_t& c : name)
        if (c < 0x20 || c == 0x7F || std::u16string_view(u"/\\:*?\"<>|").find(c) != std::u16string_view::npos)
            c = u'_';
    return name;
}

std::vector<std::u16string> FolderParts(std::u16string_view folder)
{
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (start <= folder.size()) {
        std::size_t end = start;
        while (end < folder.size() && !platform::IsSeparator(folder[end]))
            ++end;
        const std::u16string_view part = folder.substr(start, end - start);
        if (!part.empty() && part != u".")
            parts.push_back(PlainName(part));
        start = end + 1;
    }
    return parts;
}

std::u16string Folded(const fs::path& path)
{
    return platform::ToLower(platform::FromFsPath(path.generic_string()));
}

class CClaims final {
public:
    bool Free(const fs::path& place) const
    {
        const std::u16string key = Folded(place);
        if (m_files.contains(key) || m_folders.contains(key))
            return false;
        for (fs::path parent = place.parent_path(); !parent.empty(); parent = parent.parent_path())
            if (m_files.contains(Folded(parent)))
                return false;
        return true;
    }
    void Claim(const fs::path& place)
    {
        m_files.insert(Folded(place));
        for (fs::path parent = place.parent_path(); !parent.empty(); parent = parent.parent_path())
            m_folders.insert(Folded(parent));
    }

private:
    std::set<std::u16string> m_files;
    std::set<std::u16string> m_folders;
};

} // namespace

std::vector<fs::path> PlaceFiles(const std::vector<DeviceFile>& files)
{
    std::map<std::u16string, std::size_t> sharing;
    for (const DeviceFile& file : files)
        ++sharing[platform::ToLower(PlainName(file.name))];
    CClaims claims;
    std::vector<fs::path> places;
    places.reserve(files.size());
    for (const DeviceFile& file : files) {
        const fs::path leaf = platform::ToFsPath(PlainName(file.name));
        fs::path inFolder;
        for (const std::u16string& part : FolderParts(file.folder))
            inFolder /= platform::ToFsPath(part);
        inFolder /= leaf;
        fs::path place = sharing[platform::ToLower(PlainName(file.name))] == 1 ? leaf : inFolder;
        for (unsigned number = 2; !claims.Free(place); ++number)
            place = fs::path(std::to_string(number)) / inFolder;
        claims.Claim(place);
        places.push_back(place);
    }
    return places;
}

} // namespace packager::inspect
