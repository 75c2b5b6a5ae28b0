/*
 * Edits the list of destination folders in memory and passes it to and from the settings store in
 * one piece. The editing functions write nothing themselves, so a change lasts only once
 * SaveDestinations gets the list. Entries are matched without case, so two spellings of one folder
 * share an entry.
 */
#include "RememberedDestinations.h"

#include "SettingsStore.h"

#include "platform/Text.h"

#include <algorithm>

namespace settings {

namespace {

std::vector<std::u16string>::iterator FindFolder(std::vector<std::u16string>& folders, std::u16string_view folder)
{
    return std::find_if(folders.begin(), folders.end(),
                        [&](const std::u16string& item) { return platform::EqualsNoCase(item, folder); });
}

void DropLastWhenOverfull(std::vector<std::u16string>& folders)
{
    if (folders.size() > kDestinationsHeldNear)
        folders.pop_back();
}

} // namespace

std::vector<std::u16string> LoadDestinations()
{
    return LoadList(kDestinationsList);
}

bool SaveDestinations(const std::vector<std::u16string>& folders)
{
    return SaveList(kDestinationsList, folders);
}

void AppendFixedDestination(std::vector<std::u16string>& folders, std::u16string_view folder)
{
    if (FindFolder(folders, folder) == folders.end())
        folders.emplace_back(folder);
}

void OfferDestination(std::vector<std::u16string>& folders, std::u16string_view folder)
{
    if (folder.empty() || FindFolder(folders, folder) != folders.end())
        return;
    // Trimming comes before the insert here: 20 entries lose none and become 21, while 21 lose one
    // and stay at 21.
    DropLastWhenOverfull(folders);
    folders.insert(folders.begin(), std::u16string(folder));
}

void ConfirmDestination(std::vector<std::u16string>& folders, std::u16string_view folder)
{
    if (folder.empty())
        return;
    if (const auto equal = FindFolder(folders, folder); equal != folders.end())
        folders.erase(equal);
    folders.insert(folders.begin(), std::u16string(folder));
    // Trimming after the insert brings 20 entries plus a new one back to 20.
    DropLastWhenOverfull(folders);
}

} // namespace settings
