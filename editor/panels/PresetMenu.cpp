/*
 * Keeps one flat list of entries, factory presets first and user presets after, with
 * numFactoryEntries marking the boundary. Menu item IDs, the current-preset test and stepping all
 * index into that list, so refresh must run first, and pointers from step and entryFor stay valid
 * only until the next refresh clears it.
 */
#include "PresetMenu.h"

#include "FactoryBank.h"
#include "PluginProcessor.h"
#include "Presets.h"

using quorvastine::FactoryBank;

juce::String PresetMenu::Entry::getName() const
{
    return factory != nullptr ? factory->name : userName;
}

PresetMenu::PresetMenu(QuorvastineAudioProcessor& processorToUse)
    : processor(processorToUse)
{
}

void PresetMenu::refresh()
{
    userNames = quorvastine::listPresetNames(processor.presetsFolder, processor.presetExtension);
    entries.clear();
    for (const auto& preset : FactoryBank::get().getPresets())
        entries.push_back({&preset, {}});
    // Every entry below this index is a factory preset; create and entryFor rely on it.
    numFactoryEntries = (int)entries.size();
    for (const auto& name : userNames)
        entries.push_back({nullptr, name});
}

bool PresetMenu::isCurrent(const Entry& entry) const
{
    // Factory presets match by path; a user preset counts only while no factory preset is current,
    // so it is never ticked beside one.
    if (entry.factory != nullptr)
        return processor.currentFactoryPreset == entry.factory->getPath();
    return processor.currentFactoryPreset.isEmpty() && processor.currentPresetName == entry.userName;
}

const PresetMenu::Entry* PresetMenu::step(int direction) const
{
    const auto count = (int)entries.size();
    if (count == 0)
        return nullptr;
    int index = -1;
    // Stops at the first match.
    for (int i = 0; i < count && index < 0; ++i)
        if (isCurrent(entries[(size_t)i]))
            index = i;
    // % can be negative in C++, hence the added count: with 5 entries, stepping back from 0 gives
    // (-1 % 5 + 5) % 5 = 4, the last.
    return &entries[(size_t)(index < 0 ? 0 : ((index + direction) % count + count) % count)];
}

juce::PopupMenu PresetMenu::create() const
{
    juce::PopupMenu menu;
    menu.addItem(saveItemId, juce::String::fromUTF8("SAVE PRESET\xe2\x80\xa6"));

    const auto& bank = FactoryBank::get();
    for (const auto& category : bank.getCategories())
    {
        juce::PopupMenu submenu;
        bool holdsCurrent = false;
        for (int j = 0; j < numFactoryEntries; ++j)
        {
            const auto& entry = entries[(size_t)j];
            if (entry.factory->category != category)
                continue;
            const auto current = isCurrent(entry);
            holdsCurrent = holdsCurrent || current;
            // The ID uses j, the index in the whole factory list rather than the category, which
            // entryFor undoes.
            submenu.addItem(factoryItemBase + j, entry.factory->name, true, current);
        }
        // The category holding the current preset is ticked too, so it can be found from the top.
        menu.addSubMenu(category.toUpperCase(), submenu, true, nullptr, holdsCurrent);
    }

    // A separator only when both groups have items.
    if (!userNames.isEmpty() && numFactoryEntries > 0)
        menu.addSeparator();
    for (int i = 0; i < userNames.size(); ++i)
        menu.addItem(firstUserItemId + i, userNames[i], true,
                     isCurrent(entries[(size_t)(numFactoryEntries + i)]));
    return menu;
}

const PresetMenu::Entry* PresetMenu::entryFor(int itemId) const
{
    // Inverse of create's IDs; anything else, the save item included, gives nullptr.
    if (itemId >= factoryItemBase && itemId - factoryItemBase < numFactoryEntries)
        return &entries[(size_t)(itemId - factoryItemBase)];
    if (itemId >= firstUserItemId && itemId - firstUserItemId < userNames.size())
        return &entries[(size_t)(numFactoryEntries + itemId - firstUserItemId)];
    return nullptr;
}

void PresetMenu::load(const Entry& entry) const
{
    if (entry.factory != nullptr)
        processor.loadFactoryPreset(*entry.factory);
    else if (entry.userName.isNotEmpty())
        // An empty name would name the hidden file ".qpst"; it loads nothing.
        processor.loadPreset(
            processor.presetsFolder.getChildFile(entry.userName + "." + processor.presetExtension));
}
