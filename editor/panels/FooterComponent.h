#pragma once

#include "ColourPalette.h"
#include "PanelParts.h"
#include "PresetMenu.h"
#include "UndoHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class QuorvastineAudioProcessor;

// The bar along the bottom of the window: the current preset's name between a previous and a next
// button, the preset menu behind the name, the configuration menu behind the gear, and the logos.
// Menus, the save dialog and messages run asynchronously; each of them belongs to the footer and
// goes with it, and nothing calls back into a footer that no longer exists.
class FooterComponent : public juce::Component, private UndoHistory::Listener
{
public:
    explicit FooterComponent(QuorvastineAudioProcessor& processor);
    ~FooterComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return panelparts::createGroupHandler(*this);
    }

    // Loads the preset after (+1) or before (-1) the current one in menu order (the factory bank,
    // then the user's presets), wrapping around; the first one when the current preset is not in the
    // list; nothing when there are no presets.
    void stepPreset(int direction);

    // Rebuilds the list of presets: the factory bank and the user's presets folder.
    void refreshPresetList();
    // The user's preset names, sorted.
    const juce::StringArray& getPresetNames() const { return presetMenu.getUserNames(); }

    // The menus as they would be shown now. Preset menu: 1 saves, i + 2 loads user preset i, and
    // PresetMenu::factoryItemBase + j loads factory preset j (in the categories' submenus).
    // Configuration menu: an entry's ID is its position, counted from 1.
    juce::PopupMenu createPresetMenu() const;
    juce::PopupMenu createConfigMenu();

    // What choosing an item ID does; 0 (dismissed) does nothing.
    void presetMenuItemChosen(int itemId);
    void configMenuItemChosen(int itemId);

    // Loads a tuning from the files chosen in the tuning dialog (one .scl, at most one .kbm). When
    // they are refused, the tuning stays as it was and a message gives the reason.
    void loadTuningFiles(const juce::Array<juce::File>& files);

    // What happens when the save dialog returns a file: the preset is saved into it with the preset
    // extension, after asking whether to replace the preset when that file exists already.
    void saveChosenFile(const juce::File& chosen);

    // The question whether to replace an existing preset while it is on screen, else null. Its
    // buttons answer 1 (replace) and 0 (cancel).
    juce::AlertWindow* getReplaceQuestion() const { return replaceQuestion.get(); }

    // Saves into the given file, as the save dialog does when the user confirms it. When the file
    // cannot be written, the name and the list stay as they were and a message says so.
    void savePresetAs(const juce::File& file);
    // Where the save dialog opens: the presets folder, or, while a factory preset is current, its
    // name in that folder.
    juce::File getSaveDialogStart() const;

    // The message about a failed save or tuning load while it is on screen, else null.
    juce::AlertWindow* getSaveFailureMessage() const { return saveFailureMessage.get(); }

    // Told when the user asks to see the preferences file.
    juce::ChangeBroadcaster broadcaster;

    juce::TextButton previousButton;
    juce::TextButton presetButton;
    juce::TextButton nextButton;
    juce::DrawableButton configButton{"config", juce::DrawableButton::ImageOnButtonBackground};

    juce::Rectangle<float> wordmarkArea;
    juce::Rectangle<float> emblemArea;

private:
    // One line of the configuration menu; a line without an action is shown disabled.
    struct ConfigEntry
    {
        juce::String text;
        std::function<void()> action;
    };
    std::vector<ConfigEntry> configEntries();
    // The action, recorded as one undo step of the given name.
    std::function<void()> asStep(const juce::String& name, std::function<void()> action);

    void showPresetMenu();
    void showConfigMenu();
    void showMenu(juce::PopupMenu menu, juce::Component& target, int columns,
                  void (FooterComponent::*chosen)(int));
    void showSaveDialog();
    void loadPresetEntry(const PresetMenu::Entry* entry);
    void showSaveFailure(const juce::File& file);
    void showTuningDialog();
    void showFailure(const juce::String& title, const juce::String& message);
    // Shows a modal alert held in *slot, with the given buttons, and calls onAnswer (if any) with the
    // answer once it closes while the footer still exists.
    void showAlert(std::unique_ptr<juce::AlertWindow> FooterComponent::*slot, const juce::String& title,
                   const juce::String& message, juce::MessageBoxIconType icon,
                   const juce::StringArray& buttons, std::function<void(int)> onAnswer);
    // An undo or redo gives back the preset name with the sound.
    void undoHistoryChanged() override;

    QuorvastineAudioProcessor& processor;
    juce::SharedResourcePointer<ColourPalette> palette;
    PresetMenu presetMenu{processor};

    std::unique_ptr<juce::Drawable> wordmark;
    std::unique_ptr<juce::Drawable> emblem;

    int menusOpen = 0;
    std::unique_ptr<juce::FileChooser> saveChooser;
    std::unique_ptr<juce::FileChooser> tuningChooser;
    juce::File tuningFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    std::unique_ptr<juce::AlertWindow> saveFailureMessage;
    std::unique_ptr<juce::AlertWindow> replaceQuestion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FooterComponent)
};
