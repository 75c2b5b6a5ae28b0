#include "Environment.h"
#include "ProgramFolder.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace settings {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNumberReadLimit = 32;

// The nearest folder at or above `path` that exists (the current folder for
// a relative path that climbs out of what exists).
fs::path NearestExisting(fs::path path)
{
    std::error_code ec;
    while (!path.empty() && !fs::exists(path, ec) && path != path.parent_path())
        path = path.parent_path();
    return path.empty() ? fs::path(".") : path;
}

// A data folder is usable when a file can be created and removed in it; one
// not made yet when the nearest folder above it takes new entries. Nothing
// is made here: the folder is made when something is written into it.
bool IsUsable(const fs::path& folder)
{
    if (folder.empty())
        return false;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        const std::optional<fs::path> probe = platform::CreateTempFile(folder);
        return probe && fs::remove(*probe, ec);
    }
    const fs::path above = NearestExisting(folder);
    return above != folder && fs::is_directory(above, ec) && ::access(above.c_str(), W_OK | X_OK) == 0;
}

// The last choice is returned without a probe, so the result may be a folder that cannot be
// written.
fs::path ChooseDataFolder(const fs::path& preferred, const EnvironmentSources& sources)
{
    if (IsUsable(preferred))
        return preferred;
    if (IsUsable(sources.tempFolder))
        return sources.tempFolder;
    return sources.executableFolder;
}

void CreateCompanyFolders(const fs::path& dataFolder)
{
    std::error_code ec;
    fs::create_directories(dataFolder / "Tarvik" / "Palmrider-Pro", ec);
}

unsigned ReadCodePage(const fs::path& registryFile)
{
    // The store itself cannot be used here: it needs the environment.
    const Row& row = RowOf(Key::CodePage);
    const std::u16string text = platform::GetPrivateProfileString(registryFile, u"Software\\Tarvik\\Crateloom",
                                                                  row.name, u"", kNumberReadLimit);
    const std::int32_t value = platform::ParseDecimal(text);
    // A code page that does not keep ASCII as it is would turn the device
    // scripts into something else; the default stands in for it.
    if (value < row.least || !platform::IsAsciiCompatibleCodePage(static_cast<unsigned>(value)))
        return static_cast<unsigned>(row.number);
    return static_cast<unsigned>(value);
}

std::mutex g_mutex;
std::unique_ptr<const Environment> g_environment;
std::optional<EnvironmentSources> g_testSources;

} // namespace

EnvironmentSources EnvironmentSources::FromSystem()
{
    EnvironmentSources sources;
    sources.stateBase = platform::StateHome();
    sources.userDataBase = platform::DataHome();
    sources.tempFolder = platform::TempDirectory();
    sources.executableFolder = ProgramFolder();
    sources.configDirs = platform::ConfigDirs();
    sources.userRegistryFile = platform::ConfigHome() / "Tarvik" / "Crateloom" / "registry.ini";
    sources.machineRegistryFile = "/etc/xdg/Tarvik/Crateloom/registry.ini";
    sources.userName = platform::CurrentUserName();
    return sources;
}

Environment MakeEnvironment(const EnvironmentSources& sources)
{
    Environment environment;
    environment.stateFolder = ChooseDataFolder(sources.stateBase, sources);
    if (sources.userName != "SYSTEM")
        environment.userDataFolder = ChooseDataFolder(sources.userDataBase, sources);

    // The system's configuration folders first, as the file system hierarchy
    // has it (/etc/xdg/Tarvik/Crateloom.ini); the file beside the command
    // still counts, for a copy of the program that is not installed.
    std::vector<fs::path> candidates;
    for (const fs::path& folder : sources.configDirs)
        candidates.push_back(folder / "Tarvik" / "Crateloom.ini");
    candidates.push_back(sources.executableFolder / "Crateloom.ini");
    environment.localSettingsFile = candidates.back();
    std::u16string regLocal = u"0";
    for (const fs::path& candidate : candidates) {
        constexpr std::u16string_view kAbsent = u"\x01";
        std::u16string value =
            platform::GetPrivateProfileString(candidate, u"Settings", u"RegLocal", kAbsent, kNumberReadLimit);
        if (value != kAbsent) {
            environment.localSettingsFile = candidate;
            regLocal = std::move(value);
            break;
        }
    }
    environment.machineHive = platform::ParseDecimal(regLocal) == 1;
    environment.registryFile = environment.machineHive ? sources.machineRegistryFile : sources.userRegistryFile;
    environment.logFile = environment.stateFolder / "Tarvik" / "Crateloom.log";
    environment.codePage = ReadCodePage(environment.registryFile);
    return environment;
}

void CreateDataFolders(const Environment& environment)
{
    CreateCompanyFolders(environment.stateFolder);
    if (environment.userDataFolder)
        CreateCompanyFolders(*environment.userDataFolder);
}

const Environment& CurrentEnvironment()
{
    // Held while building, so concurrent first callers get the same object. MakeEnvironment must
    // not call back here, as the mutex is not recursive.
    std::lock_guard lock(g_mutex);
    if (!g_environment) {
        g_environment = std::make_unique<const Environment>(
            MakeEnvironment(g_testSources ? *g_testSources : EnvironmentSources::FromSystem()));
        platform::SetAnsiCodePage(g_environment->codePage);
    }
    return *g_environment;
}

// References returned earlier dangle after this. The next CurrentEnvironment call rebuilds, from
// the system if no sources are given.
void ResetEnvironmentForTests(std::optional<EnvironmentSources> sources)
{
    std::lock_guard lock(g_mutex);
    g_environment.reset();
    g_testSources = std::move(sources);
}

} // namespace settings
