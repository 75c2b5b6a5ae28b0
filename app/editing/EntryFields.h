#pragma once
// The fields several file entries can be edited in together: destination
// folder, copy rule, "do not uninstall", auto execute and wait. A field is
// empty (nullopt) where the entries differ, or where the user left it alone.

#include "model/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The copy rules, in the order the attribute dialogs list them.
enum class CopyRule : int { ALWAYS = 0, REPLACE_OLDER = 1, IF_MISSING = 2 };

struct EntryFields {
    std::optional<std::u16string> destination = std::nullopt;
    std::optional<CopyRule> copyRule = std::nullopt;
    std::optional<bool> noUninstall = std::nullopt;
    std::optional<bool> autoExecute = std::nullopt;
    std::optional<bool> wait = std::nullopt;

    bool operator==(const EntryFields&) const = default;
    bool Empty() const { return *this == EntryFields{}; }
};

CopyRule CopyRuleOf(std::uint32_t flags);

// What the entries share; a field they differ in stays empty.
EntryFields SharedFieldsOf(const std::vector<model::FILELIST>& entries);

// `entry` with the fields `changes` holds; the others as they were. A
// destination gets its closing '\'.
model::FILELIST WithFields(model::FILELIST entry, const EntryFields& changes);

} // namespace app
