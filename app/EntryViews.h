#pragma once
// The editors open on entries: at most one per entry, found by the entry's
// position. The document keeps this table; the GUI makes the windows.

#include "app/DocumentObserver.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace app {

// Which editor an entry opens in.
enum class EntryEditor {
    Script,  // the four optional script kinds: a text editor
    Android, // KIND_APK: the Android application's properties
    File,    // every other kind: the file properties
};

EntryEditor EditorForKind(std::uint8_t kind);

// One open editor window, as the document sees it.
class IEntryView {
public:
    virtual ~IEntryView() = default;
    // Brings the window to the front.
    virtual void Activate() = 0;
    // Writes pending changes into the document (and a script to its file);
    // false when that failed and the user was told.
    virtual bool Commit() = 0;
    // Closes the window without asking to save; the view then reports its
    // closing through CCrateloomDoc::EntryViewClosed.
    virtual void CloseWithoutPrompt() = 0;
};

class CEntryViewRegistry final {
public:
    IEntryView* Find(Position position) const;
    void Add(Position position, IEntryView& view);
    void Remove(Position position);
    std::vector<IEntryView*> Views() const;
    // The open views with the entries they edit.
    std::vector<std::pair<Position, IEntryView*>> Entries() const;
    bool Empty() const { return m_views.empty(); }

private:
    // List positions have no order of their own; their entries' addresses do,
    // and stay fixed while the entries live.
    struct ByAddress {
        bool operator()(Position a, Position b) const { return &*a < &*b; }
    };
    std::map<Position, IEntryView*, ByAddress> m_views;
};

} // namespace app
