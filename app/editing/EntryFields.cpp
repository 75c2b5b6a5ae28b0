#include "EntryFields.h"

namespace app {

namespace {

constexpr std::uint32_t kRuleFlags[] = {model::FL_FORCE_COPY, model::FL_REPLACE_IF_OLDER, model::FL_COPY_IF_NOT_EXIST};
constexpr std::uint32_t kAllRuleFlags = model::FL_FORCE_COPY | model::FL_REPLACE_IF_OLDER | model::FL_COPY_IF_NOT_EXIST;

EntryFields FieldsOf(const model::FILELIST& entry)
{
    return {std::u16string(entry.DestDir.view()), CopyRuleOf(entry.Flags), (entry.Flags & model::FL_NO_UNINSTALL) != 0,
            (entry.Flags & model::FL_AUTO_EXECUTE) != 0, (entry.Flags & model::FL_WAIT) != 0};
}

// Empties `shared` where `value` differs from it.
template <typename T>
void Keep(std::optional<T>& shared, const std::optional<T>& value)
{
    if (shared != value)
        shared.reset();
}

void SetFlag(std::uint32_t& flags, std::uint32_t flag, const std::optional<bool>& on)
{
    if (on)
        flags = *on ? (flags | flag) : (flags & ~flag);
}

} // namespace

CopyRule CopyRuleOf(std::uint32_t flags)
{
    if (flags & model::FL_FORCE_COPY)
        return CopyRule::ALWAYS;
    if (flags & model::FL_REPLACE_IF_OLDER)
        return CopyRule::REPLACE_OLDER;
    if (flags & model::FL_COPY_IF_NOT_EXIST)
        return CopyRule::IF_MISSING;
    return CopyRule::ALWAYS;
}

EntryFields SharedFieldsOf(const std::vector<model::FILELIST>& entries)
{
    if (entries.empty())
        return {};
    EntryFields shared = FieldsOf(entries.front());
    for (const model::FILELIST& entry : entries) {
        const EntryFields fields = FieldsOf(entry);
        Keep(shared.destination, fields.destination);
        Keep(shared.copyRule, fields.copyRule);
        Keep(shared.noUninstall, fields.noUninstall);
        Keep(shared.autoExecute, fields.autoExecute);
        Keep(shared.wait, fields.wait);
    }
    return shared;
}

model::FILELIST WithFields(model::FILELIST entry, const EntryFields& changes)
{
    if (changes.destination && !changes.destination->empty()) {
        std::u16string folder = *changes.destination;
        if (folder.back() != u'\\')
            folder += u'\\';
        entry.DestDir = folder;
    }
    if (changes.copyRule)
        entry.Flags = (entry.Flags & ~kAllRuleFlags) | kRuleFlags[static_cast<int>(*changes.copyRule)];
    SetFlag(entry.Flags, model::FL_NO_UNINSTALL, changes.noUninstall);
    SetFlag(entry.Flags, model::FL_AUTO_EXECUTE, changes.autoExecute);
    SetFlag(entry.Flags, model::FL_WAIT, changes.wait);
    return entry;
}

} // namespace app
