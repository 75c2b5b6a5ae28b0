#pragma once
// The commands of a package's entries, told back from its generated scripts.
//
// A package keeps no file kinds, command formats or uninstall commands; it
// keeps the install and uninstall scripts the build wrote from them. Given
// the entries in package order, each runnable entry gets the kind, command
// format with which the script generator writes exactly the lines that
// follow in the main script: the kind of its file name and the default
// command first, then a format with the device path turned back into
// "%file%", then the command as it stands, then the other kinds. The
// cabinets then get the uninstall commands that give the uninstall script.

#include "model/Project.h"
#include "packager/build/CabInspector.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packager::inspect {

class CCommandRecovery final {
public:
    // The two scripts as the package holds them (code-page bytes); an
    // uninstall script the package lacks is empty.
    CCommandRecovery(std::string mainScript, std::string uninstallScript);

    // Sets Type and Params of `entry` (DestDir, FileName, Flags and Src, the
    // file on disk, already set; Type the kind to try first), entries in
    // package order. True when they reproduce the entry's lines of the main
    // script, or it runs nothing; false when no choice does, and the entry
    // keeps its kind without a command.
    bool Recover(model::FILELIST& entry);
    // Then sets Uninst of the cabinets among all the entries so that they
    // give the uninstall script; false when no choice does.
    bool RecoverUninstall(std::vector<model::FILELIST>& entries);

    // True when the entries recovered account for every line of the main
    // script.
    bool AllLinesUsed() const;
    // True when the script generator writes exactly the package's scripts for
    // these entries.
    bool Reproduces(const std::vector<model::FILELIST>& entries);

private:
    struct Lines {
        std::string main;      // "\r\n" before each command
        std::string uninstall; // the entry's uninstall command, if any
    };
    Lines Generate(const model::FILELIST& entry);
    bool Matches(const Lines& lines, std::size_t& mainEnd) const;
    std::vector<std::u16string> FormatCandidates(const model::FILELIST& entry) const;
    std::optional<packager::CabIdentity> Identity(const model::FILELIST& entry);

    std::string m_mainStart;    // what the main script holds before any command
    bool m_startsRight = false; // the main script starts as the generator starts it
    std::string m_main;         // the commands after that start
    std::string m_uninstall;
    std::size_t m_mainAt = 0;
    std::map<std::u16string, std::optional<packager::CabIdentity>> m_identities;
};

} // namespace packager::inspect
