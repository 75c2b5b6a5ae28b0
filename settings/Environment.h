#pragma once
// Where the settings, the log and the local settings file live. Worked out
// once per process, on the first use of the store or the log, and then fixed.

#include "settings/SettingsTable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings {

// What the environment is worked out from. FromSystem() reads the real
// folders; tests hand in folders of their own.
struct EnvironmentSources {
    std::filesystem::path stateBase;    // the program's state: the log ($XDG_STATE_HOME)
    std::filesystem::path userDataBase; // the user's application data ($XDG_DATA_HOME)
    std::filesystem::path tempFolder;
    std::filesystem::path executableFolder; // the command's folder, may hold "Crateloom.ini"
    // Where "Tarvik/Crateloom.ini" is looked for before the command's folder
    // ($XDG_CONFIG_DIRS, most important first).
    std::vector<std::filesystem::path> configDirs;
    std::filesystem::path userRegistryFile;    // the current user's hive
    std::filesystem::path machineRegistryFile; // the local machine's hive
    std::string userName;

    static EnvironmentSources FromSystem();
};

struct Environment {
    std::filesystem::path stateFolder;
    std::optional<std::filesystem::path> userDataFolder; // none for the "SYSTEM" account
    // The "Crateloom.ini" whose "RegLocal" counts: the first of those in the
    // configuration folders and beside the command that names it (beside the
    // command when none does).
    std::filesystem::path localSettingsFile;
    bool machineHive = false;           // "RegLocal" is 1
    std::filesystem::path registryFile; // the hive in use
    std::filesystem::path logFile;
    unsigned codePage = static_cast<unsigned>(RowOf(Key::CodePage).number); // the "CodePage" setting of that hive
};

// Probes the data folders, reads "RegLocal" and picks the hive. Makes
// nothing: commands that only read leave the disk as it was. Never logs (the
// log itself depends on it).
Environment MakeEnvironment(const EnvironmentSources& sources);

// Makes the folders Tarvik and Tarvik/Palmrider-Pro under each data folder
// in use, as the desktop program's start does.
void CreateDataFolders(const Environment& environment);

// The process's environment, made from the system on first use (safe to call
// from any thread). The first use also sets the ANSI code page from the
// "CodePage" setting.
const Environment& CurrentEnvironment();

// For tests only, with no other thread using the store or the log: the next
// use makes the environment from `sources` (or from the system when none).
// References returned earlier by CurrentEnvironment() become invalid.
void ResetEnvironmentForTests(std::optional<EnvironmentSources> sources = std::nullopt);

} // namespace settings
