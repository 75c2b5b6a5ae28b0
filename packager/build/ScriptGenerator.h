#pragma once
// The install and uninstall scripts a package carries for the device agent.
// While the build walks the project's entries it hands each one to a
// CScriptGenerator; entries that run after copying add their commands. After
// the last entry the build writes the two scripts as the package's last
// chunks, SCRIPT_DEST followed by kMainScriptName and kUninstallScriptName.

#include "model/Project.h"
#include "packager/build/CabInspector.h"
#include "packager/format/PackageFormat.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace packager {

// Reads the identity of a cabinet entry; nullopt when it cannot be read.
using CabIdentityLookup = std::function<std::optional<CabIdentity>(const model::FILELIST& entry)>;

// The lookup the build uses: inspects the cabinet at the entry's source path.
std::optional<CabIdentity> InspectEntryCabinet(const model::FILELIST& entry);

class CScriptGenerator final {
public:
    static constexpr std::u16string_view kMainScriptName = pcg::MAIN_SCRIPT;
    static constexpr std::u16string_view kUninstallScriptName = pcg::UNINSTALL_SCRIPT;
    // A script in the ANSI code page, with a terminating NUL, must fit in this.
    static constexpr std::size_t kMaxGeneratedScriptBytes = 64000;

    explicit CScriptGenerator(CabIdentityLookup cabIdentity = InspectEntryCabinet);

    // Appends the entry's commands to the texts, in the order entries are
    // added. Entries without FL_AUTO_EXECUTE add nothing; the cabinet of an
    // auto-executed KIND_CAB entry is looked up once here.
    void AddEntry(const model::FILELIST& entry);

    // "installpackage", then "\r\n" and one command per line; no final break.
    const std::u16string& MainText() const { return m_main; }
    // Empty unless a cabinet entry added an uninstall command.
    const std::u16string& UninstallText() const { return m_uninstall; }

    // The script bytes as the device reads them: the text in the ANSI code
    // page, without a terminating NUL. nullopt when they do not fit in
    // kMaxGeneratedScriptBytes with their NUL, or when a command of theirs does not
    // stay on its line (Fault); the build refuses such a package rather than
    // drop commands or let an entry's text add commands of its own. An empty
    // uninstall script means: write no chunk.
    std::optional<std::string> MainScript() const;
    std::optional<std::string> UninstallScript() const;

    // Empty, or what is wrong with the first command that holds a line break
    // or another control character (tab aside), in its text or in its bytes
    // in the code page: the entry's source, the script and the character.
    const std::u16string& Fault() const { return m_fault; }
    // The position of that entry among those added (from 0), or -1.
    int FaultEntry() const { return m_faultEntry; }

private:
    void AddMainLine(std::u16string_view command);
    void AddUninstallCommand(const model::FILELIST& entry, const std::optional<CabIdentity>& identity);
    // False, noting the fault, when `command` would not stay on one line.
    bool CheckLine(std::u16string_view command, std::u16string_view scriptName);

    CabIdentityLookup m_cabIdentity;
    std::u16string m_main = u"installpackage";
    std::u16string m_uninstall;
    std::u16string m_fault;
    std::u16string m_entrySource; // of the entry whose commands are being added
    int m_entryPosition = -1;     // likewise
    int m_faultEntry = -1;
    bool m_mainFaulty = false;
    bool m_uninstallFaulty = false;
};

} // namespace packager
