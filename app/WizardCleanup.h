#pragma once
// What the New Package Wizard puts on disk before Finish, and how it takes it
// back when the user leaves without finishing.
//
// The record holds every folder and file the wizard itself made, with the
// identity it had when made. Undo removes exactly those, newest first, and
// only while they are still the same objects on disk: a path typed on page 1
// ("..", links, an existing folder) can never make it remove anything else.
// A folder it made goes only when empty: whatever the user put into it while
// the wizard was open stays, and the folders holding it with it.

#include "platform/FileSystem.h"
#include "platform/UniqueFd.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class CWizardCleanup final {
public:
    // Makes every missing folder along `path` ("a/b/c" makes a, a/b and
    // a/b/c as needed). The folder the path names, when this call made it, is
    // recorded as a project folder. False when the folder does not exist
    // afterwards.
    bool MakeFolderPath(std::u16string_view path);
    // Makes one folder (its parent must exist); true when it exists
    // afterwards. Recorded, and removed by Undo when empty, if made here.
    bool MakeFolder(std::u16string_view path);
    // A file the wizard has just created.
    void FileCreated(std::u16string_view path);

    // True when the wizard made the folder `path` as a project folder.
    bool MadeProjectFolder(std::u16string_view path) const;
    bool Empty() const { return m_made.empty(); }

    // Removes what was recorded, newest first, and forgets it.
    void Undo();
    // Finish: what was made for the paths in `kept` stays (each of them, what
    // is inside them and the folders on the way to them); the rest was made
    // for a name or place given up on the way and is removed as by Undo.
    void KeepOnly(const std::vector<std::u16string>& kept);
    // What was made stays.
    void Forget() { m_made.clear(); }

private:
    enum class Kind { ProjectFolder, Folder, File };
    struct Made {
        std::filesystem::path path;
        platform::FileIdentity identity;
        Kind kind;
        // Held open so that the file system cannot give the object's node to
        // another one made at the same path meanwhile: file times are too
        // coarse to tell a quick replacement from the original.
        platform::CUniqueFd pin;
    };

    bool CreateOneFolder(const std::filesystem::path& path, Kind kind);
    void Record(const std::filesystem::path& path, Kind kind);
    static void UndoOne(const Made& made);

    std::vector<Made> m_made;
};

} // namespace app
