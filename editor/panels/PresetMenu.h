// What the footer's preset menu offers, in menu order: the factory bank, one submenu per category,
// then the user's presets from the presets folder. Stepping with < and > follows the same order.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class QuorvastineAudioProcessor;

namespace quorvastine
{
struct FactoryPreset;
}

class PresetMenu
{
public:
    // Menu item IDs: 1 saves; user preset i is i + 2 (as it was before the bank came); factory preset
    // j of the bank is factoryItemBase + j.
    static constexpr int saveItemId = 1;
    static constexpr int firstUserItemId = 2;
    static constexpr int factoryItemBase = 100000;

    // One preset of the menu: a factory preset, or a user preset by its name.
    struct Entry
    {
        const quorvastine::FactoryPreset* factory = nullptr;
        juce::String userName;

        juce::String getName() const;
    };

    // Empty until the first refresh.
    explicit PresetMenu(QuorvastineAudioProcessor& processor);

    // Rebuilds the list: the bank, then the user's presets from the presets folder.
    void refresh();
    const juce::StringArray& getUserNames() const { return userNames; }

    // Every preset in menu order.
    const std::vector<Entry>& getEntries() const { return entries; }

    // Whether an entry is the processor's current preset: a factory preset by its category and
    // name, a user preset by its name while no factory preset is current.
    bool isCurrent(const Entry& entry) const;

    // The entry after (+1) or before (-1) the current one, wrapping; the first one when no entry is
    // current; nullptr when there are none.
    const Entry* step(int direction) const;

    // The menu: the save entry, the categories' submenus, then the user's presets; the current
    // preset ticked wherever it is.
    juce::PopupMenu create() const;

    // The entry an item ID stands for, or nullptr.
    const Entry* entryFor(int itemId) const;

    // Loads an entry into the processor; a user preset that has gone from disk loads nothing.
    void load(const Entry& entry) const;

private:
    QuorvastineAudioProcessor& processor;
    juce::StringArray userNames;
    std::vector<Entry> entries;
    int numFactoryEntries = 0;
};
