#pragma once
// Views learn what changed in the project through numbered update hints, each
// with the object it concerns.

#include "model/Project.h"

#include <variant>
#include <vector>

namespace app {

// A place in the project's entry list. Views hold these read-only positions;
// only the document changes entries.
using Position = model::CProject::ConstPosition;

enum Hint : int {
    HINT_PROPERTIES = 2,      // package properties written back (or set by a build)
    HINT_RELOAD = 3,          // project loaded, created or closed
    HINT_ENTRY_ADDED = 4,     // with CUpdateDataFileInfo: the new entry and its position (mid-list after an undo),
                              // or with CAddedEntries: a batch, in list order
    HINT_ENTRIES_REMOVED = 5, // with CRemovedEntries, sent while the positions are still valid
    HINT_SAVED = 6,
    HINT_ENTRY_CHANGED = 7, // with CUpdateDataFileInfo: the entry as it is now
    HINT_BUILD_ENDED = 8,   // once per build, however it ended, after its outcome is applied
};

struct CUpdateDataFileInfo {
    model::FILELIST entry;
    Position position;
};

// The entries about to leave the list. A view drops whatever it shows for
// them and must not keep the positions past the call.
struct CRemovedEntries {
    std::vector<Position> positions;
};

// Entries just added together, in list order: one notification for the batch.
struct CAddedEntries {
    std::vector<Position> positions;
};

using HintObject = std::variant<std::monostate, CUpdateDataFileInfo, CRemovedEntries, CAddedEntries>;

class IDocumentObserver {
public:
    virtual ~IDocumentObserver() = default;
    virtual void OnUpdate(Hint hint, const HintObject& object) = 0;
};

} // namespace app
