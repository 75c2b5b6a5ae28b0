#pragma once
// Reads the application and provider names from a device installer cabinet.
// The device registers an installed cabinet under HKLM\SOFTWARE\Apps in a key
// named "<provider> <application>"; the build writes matching "regset" and
// "uninstall" commands, and the file properties view proposes the uninstall
// command. Every failure here is quiet: the caller simply writes no such line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace packager {

struct CabIdentity {
    std::u16string application;
    std::u16string provider;
};

// Extracts the cabinet's setup information member (the member whose name ends
// in ".000") into a new temporary file in `targetFolder` and returns that
// file's path. The member's own name never decides where anything is written.
// When several members qualify, the last one is taken. Fails (nullopt) when
// the cabinet cannot be opened, is not a cabinet, holds no such member, or
// the member cannot be extracted; nothing is left in `targetFolder` then.
std::optional<std::filesystem::path> ExtractSetupMember(const std::filesystem::path& cabinet,
                                                        const std::filesystem::path& targetFolder);

// Reads the identity of the cabinet at the host path `cabinetPath` (absolute,
// or relative to the current folder). The setup member is extracted into the
// temporary folder, read and deleted again.
std::optional<CabIdentity> InspectCab(std::u16string_view cabinetPath);

// The device command that uninstalls the cabinet's application:
// uninstall /w "<provider> <application>".
std::u16string CabUninstallCommand(const CabIdentity& identity);

// On a successful inspection appends the uninstall command to `text`, after a
// "\r\n" when `text` is not empty, and returns true; otherwise leaves `text`
// unchanged and returns false. Empty names are accepted here.
bool AddCabUninstall(std::u16string& text, std::u16string_view cabinetPath);

} // namespace packager
