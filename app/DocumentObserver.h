#pragma once
// Views learn what changed in the project through numbered update hints.

#include "model/Project.h"

namespace app {

enum Hint : int {
    HINT_PROPERTIES = 2,      // package properties written back
    HINT_RELOAD = 3,          // project loaded or created
    HINT_ENTRY_ADDED = 4,     // with the new entry and its position
    HINT_ENTRIES_REMOVED = 5, // the entries selected in the tree were removed
    HINT_SAVED = 6,
    HINT_ENTRY_CHANGED = 7,   // with the entry's position
};

struct CUpdateDataFileInfo {
    model::FILELIST entry;
    model::CProject::Position position;
};

class IDocumentObserver {
public:
    virtual ~IDocumentObserver() = default;
    // `info` is set for HINT_ENTRY_ADDED and HINT_ENTRY_CHANGED, null otherwise.
    virtual void OnUpdate(Hint hint, const CUpdateDataFileInfo* info) = 0;
};

} // namespace app
