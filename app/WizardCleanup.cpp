#include "WizardCleanup.h"

#include "platform/Path.h"
#include "settings/Log.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

// "C:" names a drive, not a folder that could be made.
bool IsBareDrive(std::u16string_view text)
{
    return text.size() == 2 && text[1] == u':';
}

std::u16string_view WithoutTrailingSeparators(std::u16string_view path)
{
    while (path.size() > 1 && platform::IsSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

// Where folder creation starts: after the server and share of a network path
// ("\\server\share\"), at the start otherwise; npos when a network path names
// no folder below its share.
std::size_t FirstCreatablePosition(std::u16string_view path)
{
    if (path.size() <= 3 || !platform::IsSeparator(path[0]) || !platform::IsSeparator(path[1]))
        return 0;
    std::size_t position = 2;
    for (int part = 0; part < 2; ++part) {
        while (position < path.size() && !platform::IsSeparator(path[position]))
            ++position;
        if (position >= path.size())
            return std::u16string_view::npos;
        ++position;
    }
    return position;
}

// Whether `inner` is `outer` or lies below it, both taken as the file system
// resolves them.
bool IsWithin(const fs::path& inner, const fs::path& outer)
{
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec)
        return false;
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec)
        return false;
    const auto [end, ignored] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

} // namespace

bool CWizardCleanup::MakeFolderPath(std::u16string_view path)
{
    const std::u16string withSeparator = platform::WithTrailingSeparator(path);
    const std::u16string_view folderItself = WithoutTrailingSeparators(withSeparator);
    const std::size_t start = FirstCreatablePosition(withSeparator);
    if (start == std::u16string::npos)
        return true;
    for (std::size_t i = start; i < withSeparator.size(); ++i) {
        if (!platform::IsSeparator(withSeparator[i]))
            continue;
        const std::u16string_view prefix = std::u16string_view(withSeparator).substr(0, i);
        if (prefix.empty() || IsBareDrive(prefix))
            continue;
        const Kind kind = prefix == folderItself ? Kind::ProjectFolder : Kind::Folder;
        if (!CreateOneFolder(platform::ToFsPath(prefix), kind))
            return false;
    }
    return true;
}

bool CWizardCleanup::MakeFolder(std::u16string_view path)
{
    return CreateOneFolder(platform::ToFsPath(WithoutTrailingSeparators(path)), Kind::Folder);
}

bool CWizardCleanup::CreateOneFolder(const fs::path& path, Kind kind)
{
    std::error_code ec;
    if (fs::create_directory(path, ec)) {
        Record(path, kind);
        return true;
    }
    // An existing folder, or one we may not create but that is there: fine.
    if (ec && ec != std::errc::file_exists && ec != std::errc::permission_denied)
        settings::LogError("CreateDirectory: Error %d", ec.value());
    std::error_code statusError;
    return fs::is_directory(path, statusError);
}

void CWizardCleanup::FileCreated(std::u16string_view path)
{
    Record(platform::ToFsPath(path), Kind::File);
}

void CWizardCleanup::Record(const fs::path& path, Kind kind)
{
    platform::CUniqueFd pin(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const auto identity = platform::IdentityOf(path);
    if (!pin.IsOpen() || !identity)
        return; // gone already: nothing to take back
    m_made.push_back(Made{path, *identity, kind, std::move(pin)});
}

bool CWizardCleanup::MadeProjectFolder(std::u16string_view path) const
{
    const auto identity = platform::IdentityOf(platform::ToFsPath(WithoutTrailingSeparators(path)));
    return identity && std::any_of(m_made.begin(), m_made.end(), [&](const Made& made) {
               return made.kind == Kind::ProjectFolder && made.identity == *identity;
           });
}

void CWizardCleanup::Undo()
{
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        UndoOne(*it);
    m_made.clear();
}

void CWizardCleanup::KeepOnly(const std::vector<std::u16string>& kept)
{
    std::vector<fs::path> keptPaths;
    for (const std::u16string& path : kept)
        if (!path.empty())
            keptPaths.push_back(platform::ToFsPath(WithoutTrailingSeparators(path)));
    const auto isKept = [&keptPaths](const fs::path& made) {
        return std::any_of(keptPaths.begin(), keptPaths.end(),
                           [&made](const fs::path& path) { return IsWithin(made, path) || IsWithin(path, made); });
    };
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        if (!isKept(it->path))
            UndoOne(*it);
    m_made.clear();
}

void CWizardCleanup::UndoOne(const Made& made)
{
    // Whatever stands at the path now but is not what was made stays.
    const auto identity = platform::IdentityOf(made.path);
    if (!identity || !(*identity == made.identity))
        return;
    std::error_code ec;
    switch (made.kind) {
    case Kind::File: fs::remove(made.path, ec); break;
    case Kind::Folder:
        fs::remove(made.path, ec); // only when empty
        break;
    case Kind::ProjectFolder:
        // Only when empty: what the user put there meanwhile is theirs.
        fs::remove(made.path, ec);
        break;
    }
}

} // namespace app
