/*
 * Runs the footer: the preset stepper and menu, the configuration menu built from a list of
 * entries, the save and tuning file dialogs, and the alerts that follow them. Each asynchronous
 * piece is either owned by the footer or calls back through a SafePointer, so a callback that
 * arrives after the footer is gone returns without touching it. Sound changes the user asks for
 * run inside named UndoHistory transactions. After loads, saves and undo changes, the preset
 * button's text is read again from the processor. Configuration IDs are list positions, and
 * configEntries is rebuilt when a choice arrives, so its order must stay fixed.
 */
#include "FooterComponent.h"

#include "PluginProcessor.h"
#include "Presets.h"
#include "SizeMenu.h"

#include <BinaryData.h>

namespace
{
// Returns null when the data cannot be parsed; paint and the gear setup both check for that.
std::unique_ptr<juce::Drawable> drawableFrom(const char* data, int size)
{
    return juce::Drawable::createFromImageData(data, (size_t)size);
}
} // namespace

FooterComponent::FooterComponent(QuorvastineAudioProcessor& processorToUse)
    : processor(processorToUse)
{
    wordmark = drawableFrom(BinaryData::QuorvastineLogo_svg, BinaryData::QuorvastineLogo_svgSize);
    emblem = drawableFrom(BinaryData::PW_Icon_svg, BinaryData::PW_Icon_svgSize);

    refreshPresetList();

    // The preset button starts with the processor's current preset name, and all three text
    // buttons get white text.
    const std::pair<juce::TextButton*, juce::String> textButtons[] = {
        {&previousButton, "<"}, {&presetButton, processor.currentPresetName}, {&nextButton, ">"}};
    for (const auto& [button, text] : textButtons)
    {
        button->setButtonText(text);
        button->setColour(juce::TextButton::textColourOnId, palette->white);
        addAndMakeVisible(*button);
    }

    presetButton.onClick = [this] { showPresetMenu(); };
    previousButton.onClick = [this] { stepPreset(-1); };
    nextButton.onClick = [this] { stepPreset(1); };

    // The pressed image is a copy with white recoloured to the accent. Without the gear data the
    // button gets no images, but it is still added and still opens the menu.
    if (auto gear = drawableFrom(BinaryData::ConfigIco_svg, BinaryData::ConfigIco_svgSize))
    {
        auto pressedGear = gear->createCopy();
        pressedGear->replaceColour(juce::Colours::white, palette->accent);
        configButton.setImages(gear.get(), nullptr, pressedGear.get());
    }
    addAndMakeVisible(configButton);
    configButton.onClick = [this] { showConfigMenu(); };

    // This registration lets undo and redo refresh the preset name; the destructor removes it
    // first thing.
    processor.undoHistory.addListener(this);
}

FooterComponent::~FooterComponent()
{
    processor.undoHistory.removeListener(this);
    // A menu stays open until it is used or dismissed, even when the window it came from closes.
    if (menusOpen > 0)
        juce::PopupMenu::dismissAllActiveMenus();
}

void FooterComponent::paint(juce::Graphics& g)
{
    g.fillAll(palette->panelBackground);
    if (wordmark != nullptr)
        wordmark->drawWithin(g, wordmarkArea, juce::RectanglePlacement::centred, 1.0f);
    if (emblem != nullptr)
        emblem->drawWithin(g, emblemArea, juce::RectanglePlacement::centred, 1.0f);
}

void FooterComponent::resized()
{
    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;

    juce::Grid grid;
    grid.templateColumns = {Track(Fr(1)), Track(Fr(8)), Track(Fr(1))};
    grid.templateRows = {Track(Fr(1))};
    grid.columnGap = juce::Grid::Px(2);
    grid.rowGap = juce::Grid::Px(2);
    grid.justifyItems = juce::Grid::JustifyItems::center;
    grid.alignItems = juce::Grid::AlignItems::center;
    grid.justifyContent = juce::Grid::JustifyContent::stretch;
    grid.alignContent = juce::Grid::AlignContent::stretch;
    grid.autoFlow = juce::Grid::AutoFlow::row;
    grid.items = {juce::GridItem(previousButton).withHeight(28.0f).withArea(1, 1),
                  juce::GridItem(presetButton).withHeight(28.0f).withArea(1, 2),
                  juce::GridItem(nextButton).withHeight(28.0f).withArea(1, 3)};

    const auto width = getWidth();
    const auto height = getHeight();
    // The three preset buttons share a 260-pixel strip centred in the footer, split 1:8:1. For
    // example, a 900-wide footer puts the strip at x 320 to 580.
    const juce::Rectangle<int> strip((width - 260) / 2, 0, 260, height);
    grid.performLayout(strip);

    // The logos are placed by the footer's position in its parent as well as its size.
    const auto rightOfStrip = strip.getRight();
    const auto rightWidth = std::max(0, width - rightOfStrip);
    // The wordmark starts as 160 by 24, centred right of the strip, and its width is then
    // stretched to end 20 pixels before getX() + width. Example at x 0, width 900: the wordmark
    // starts at 580 + 80 = 660 and gets width 900 - 20 - 660 = 220, and the logo is centred in
    // that.
    auto wordmarkBounds =
        juce::Rectangle<int>(rightOfStrip + (rightWidth - 160) / 2, (height - 24) / 2, 160, 24);
    wordmarkBounds.setWidth(std::max(0, getX() + width - 20 - wordmarkBounds.getX()));
    wordmarkArea = wordmarkBounds.toFloat();

    // The emblem gets a 70 by 30 box, 20 pixels in from getX() and centred vertically on the
    // wordmark's area.
    emblemArea = {(float)(getX() + 20), wordmarkArea.getY() + (wordmarkArea.getHeight() - 30.0f) * 0.5f,
                  70.0f, 30.0f};

    // The gear takes the previous button's bounds, shrunk by 2 and moved 40 pixels left, so this
    // must run after grid.performLayout.
    configButton.setBounds(previousButton.getBounds().reduced(2).translated(-40, 0));
}

void FooterComponent::refreshPresetList()
{
    presetMenu.refresh();
}

void FooterComponent::loadPresetEntry(const PresetMenu::Entry* entry)
{
    // A null entry, when there are no presets, loads nothing, but the button text is still set
    // again.
    if (entry != nullptr)
    {
        // The step is alive for the whole load, so everything the preset changes is recorded under
        // its name.
        const UndoHistory::Transaction step(processor.undoHistory, "LOAD PRESET " + entry->getName());
        presetMenu.load(*entry);
    }
    presetButton.setButtonText(processor.currentPresetName);
}

void FooterComponent::stepPreset(int direction)
{
    loadPresetEntry(presetMenu.step(direction));
}

juce::PopupMenu FooterComponent::createPresetMenu() const
{
    return presetMenu.create();
}

std::vector<FooterComponent::ConfigEntry> FooterComponent::configEntries()
{
    auto& history = processor.undoHistory;
    // The order here fixes the menu IDs: an entry's ID is its index plus one, separators included,
    // and adding a line shifts every ID after it. Lines with no action show disabled. RESET TUNING
    // is disabled while the tuning is equal temperament, and UNDO or REDO with no name is trimmed
    // to the bare word.
    return {
        {"RESET TO DEFAULT VALUES",
         asStep("RESET TO DEFAULT VALUES", [this] { processor.resetToDefaults(); })},
        {"SHOW PRESETS FOLDER", [this] { processor.presetsFolder.revealToUser(); }},
        {"SHOW PREFERENCES FILE", [this] { broadcaster.sendChangeMessage(); }},
        {"Polvane Works Quorvastine version " JucePlugin_VersionString, nullptr},
        {{}, nullptr}, // a separator
        {juce::String::fromUTF8("LOAD TUNING\xe2\x80\xa6"), [this] { showTuningDialog(); }},
        {"RESET TUNING", processor.getTuning().isEqualTemperament()
                             ? std::function<void()>()
                             : asStep("RESET TUNING", [this] { processor.resetTuning(); })},
        {"TUNING: " + processor.getTuningName(), nullptr},
        {{}, nullptr},
        {("UNDO " + history.getUndoName()).trimEnd(),
         history.canUndo() ? [this] { processor.undoHistory.undo(); } : std::function<void()>()},
        {("REDO " + history.getRedoName()).trimEnd(),
         history.canRedo() ? [this] { processor.undoHistory.redo(); } : std::function<void()>()},
    };
}

juce::PopupMenu FooterComponent::createConfigMenu()
{
    juce::PopupMenu menu;
    int itemId = 0;
    for (const auto& entry : configEntries())
    {
        // A separator keeps its place in the numbering, so the IDs stay the entries' positions.
        if (entry.text.isEmpty())
        {
            ++itemId;
            menu.addSeparator();
        }
        else
            menu.addItem(++itemId, entry.text, entry.action != nullptr);
    }
    // sizemenu::choose sees every chosen ID first in configMenuItemChosen, so an ID it claims
    // never reaches the entries.
    sizemenu::appendTo(menu, *this);
    return menu;
}

void FooterComponent::presetMenuItemChosen(int itemId)
{
    // A save request opens the dialog; any other ID is looked up, and one with no entry is
    // ignored.
    if (itemId == PresetMenu::saveItemId)
        showSaveDialog();
    else if (const auto* entry = presetMenu.entryFor(itemId))
        loadPresetEntry(entry);
}

void FooterComponent::configMenuItemChosen(int itemId)
{
    if (sizemenu::choose(itemId, *this))
        return;
    const auto entries = configEntries();
    // IDs are 1-based positions, so 0 from a dismissed menu, IDs past the list and lines with no
    // action all do nothing. Example: ID 3 runs entries[2], SHOW PREFERENCES FILE, which sends the
    // broadcaster's change message.
    if (itemId >= 1 && itemId <= (int)entries.size() && entries[(size_t)itemId - 1].action != nullptr)
        entries[(size_t)itemId - 1].action();
}

void FooterComponent::showPresetMenu()
{
    // The preset list may spread over up to four columns; the configuration menu uses one.
    showMenu(createPresetMenu(), presetButton, 4, &FooterComponent::presetMenuItemChosen);
}

void FooterComponent::showConfigMenu()
{
    showMenu(createConfigMenu(), configButton, 1, &FooterComponent::configMenuItemChosen);
}

void FooterComponent::showMenu(juce::PopupMenu menu, juce::Component& target, int columns,
                               void (FooterComponent::*chosen)(int))
{
    // withDeletionCheck closes the menu if the footer is deleted while it shows, and the
    // SafePointer covers a callback that still arrives afterwards.
    menu.showMenuAsync(juce::PopupMenu::Options()
                           .withTargetComponent(target)
                           .withItemThatMustBeVisible(1)
                           .withMinimumWidth(40)
                           .withMaximumNumColumns(columns)
                           .withDeletionCheck(*this),
                       [safe = SafePointer<FooterComponent>(this), chosen](int itemId)
                       {
                           if (safe == nullptr)
                               return;
                           // A dismissed menu also calls back, with 0, so every shown menu is
                           // uncounted here. menusOpen then tells the destructor whether any are
                           // still open.
                           --safe->menusOpen;
                           (safe.getComponent()->*chosen)(itemId);
                       });
    // The count goes up after the call, because the result callback runs asynchronously and comes
    // later.
    ++menusOpen;
}

void FooterComponent::showSaveDialog()
{
    // The chooser belongs to the footer: closing the window closes the dialog, and its callback
    // checks that the footer still exists.
    saveChooser = std::make_unique<juce::FileChooser>("Save Preset", getSaveDialogStart(),
                                                      "*." + processor.presetExtension, true);
    // The dialog does not warn about overwriting: it would only know the name as typed, while the
    // file written gets the preset extension. The footer asks once the name is known.
    saveChooser->launchAsync(juce::FileBrowserComponent::saveMode |
                                 juce::FileBrowserComponent::canSelectFiles,
                             [safe = SafePointer<FooterComponent>(this)](const juce::FileChooser& chooser)
                             {
                                 const auto file = chooser.getResult();
                                 // An empty File means the dialog was cancelled.
                                 if (safe != nullptr && file != juce::File())
                                     safe->saveChosenFile(file);
                             });
}

void FooterComponent::saveChosenFile(const juce::File& chosen)
{
    // The check uses the name with the preset extension added, the file savePreset writes.
    // Example: choosing "Pad" checks for "Pad" with that extension.
    const auto target = chosen.withFileExtension(processor.presetExtension);
    if (!target.existsAsFile())
    {
        savePresetAs(chosen);
        return;
    }

    showAlert(&FooterComponent::replaceQuestion, "Replace preset?",
              "A preset named \"" + chosen.getFileNameWithoutExtension() +
                  "\" already exists. Do you want to replace it?",
              juce::MessageBoxIconType::QuestionIcon, {"REPLACE", "CANCEL"},
              [this, chosen](int answer)
              {
                  // 1 is REPLACE; CANCEL or Escape gives 0 and saves nothing. Capturing this is
                  // covered because showAlert calls onAnswer only while the footer still holds
                  // this question.
                  if (answer == 1)
                      savePresetAs(chosen);
              });
}

juce::File FooterComponent::getSaveDialogStart() const
{
    // Factory presets are read-only: saving while one is current proposes its name in the user's
    // folder.
    if (processor.currentFactoryPreset.isNotEmpty())
        return processor.presetsFolder.getChildFile(processor.currentPresetName + "." +
                                                    processor.presetExtension);
    return processor.presetsFolder;
}

void FooterComponent::savePresetAs(const juce::File& file)
{
    // On failure the button text and the list are left alone. The message names the file with the
    // extension added, as it would have been written.
    if (!processor.savePreset(file))
    {
        showSaveFailure(file.withFileExtension(processor.presetExtension));
        return;
    }
    presetButton.setButtonText(processor.currentPresetName);
    // The list is rebuilt so the new file appears in the menu and in the stepping order.
    refreshPresetList();
}

void FooterComponent::showTuningDialog()
{
    // Like the save dialog, the chooser belongs to the footer and goes with it.
    tuningChooser = std::make_unique<juce::FileChooser>("Load Tuning (a .scl, optionally with its .kbm)",
                                                        tuningFolder, "*.scl;*.kbm", true);
    // Several files may be chosen, so an .scl and its .kbm can come together.
    tuningChooser->launchAsync(juce::FileBrowserComponent::openMode |
                                   juce::FileBrowserComponent::canSelectFiles |
                                   juce::FileBrowserComponent::canSelectMultipleItems,
                               [safe = SafePointer<FooterComponent>(this)](const juce::FileChooser& chooser)
                               {
                                   // A cancelled dialog gives an empty array, and nothing is
                                   // loaded.
                                   const auto files = chooser.getResults();
                                   if (safe != nullptr && !files.isEmpty())
                                       safe->loadTuningFiles(files);
                               });
}

void FooterComponent::loadTuningFiles(const juce::Array<juce::File>& files)
{
    // The first file's folder is remembered, so the next tuning dialog opens there.
    if (!files.isEmpty())
        tuningFolder = files.getFirst().getParentDirectory();
    UndoHistory::Transaction step(processor.undoHistory, "LOAD TUNING");
    const auto result = processor.loadTuningFiles(files);
    // The step is renamed after loading, with whatever tuning is then current; after a failure,
    // that is the tuning that stayed.
    step.setName("LOAD TUNING " + processor.getTuningName());
    if (result.failed())
        showFailure("Tuning not loaded",
                    "The tuning was not loaded, the current one stays: " + result.getErrorMessage());
}

std::function<void()> FooterComponent::asStep(const juce::String& name, std::function<void()> action)
{
    // name and action are captured by value, so the step still works after the entry list it came
    // from is gone. Only this must still exist when it runs.
    return [this, name, action]
    {
        const UndoHistory::Transaction step(processor.undoHistory, name);
        action();
    };
}

void FooterComponent::undoHistoryChanged()
{
    presetButton.setButtonText(processor.currentPresetName);
}

void FooterComponent::showSaveFailure(const juce::File& file)
{
    showFailure("Preset not saved", "The preset \"" + file.getFileNameWithoutExtension() +
                                        "\" was not saved: " + file.getFullPathName() +
                                        " could not be written.");
}

void FooterComponent::showFailure(const juce::String& title, const juce::String& message)
{
    // All failures share one slot, so a new message replaces one still on screen. With its single
    // button, the answer is 0.
    showAlert(&FooterComponent::saveFailureMessage, title, message, juce::MessageBoxIconType::WarningIcon,
              {"OK"}, nullptr);
}

void FooterComponent::showAlert(std::unique_ptr<juce::AlertWindow> FooterComponent::*slot,
                                const juce::String& title, const juce::String& message,
                                juce::MessageBoxIconType icon, const juce::StringArray& buttons,
                                std::function<void(int)> onAnswer)
{
    // Owned here rather than by the modal manager, so that it closes with the window. The first
    // button answers 1 and takes Return; with a second, that one answers 0 and takes Escape.
    auto& box = this->*slot;
    // Assigning to the slot deletes any alert already there. That older alert's callback then
    // finds a different window in the slot and does nothing.
    box = std::make_unique<juce::AlertWindow>(title, message, icon, this);
    box->setDescription(message);
    box->setLookAndFeel(&getLookAndFeel());
    const auto single = buttons.size() == 1;
    // Example: {"REPLACE", "CANCEL"} makes REPLACE answer 1 on Return and CANCEL answer 0 on
    // Escape. A lone "OK" answers 0 and takes Return.
    for (int i = 0; i < buttons.size(); ++i)
        box->addButton(buttons[i], single ? 0 : (i == 0 ? 1 : 0),
                       juce::KeyPress(i == 0 ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
    // The window is not deleted on dismissal, because the slot owns it; the callback resets the
    // slot before passing on the answer.
    box->enterModalState(true,
                         juce::ModalCallbackFunction::create(
                             [safe = SafePointer<FooterComponent>(this), slot, shown = box.get(),
                              onAnswer = std::move(onAnswer)](int answer)
                             {
                                 // Comparing with shown stops an older alert's late answer from
                                 // closing or answering for a newer one in the same slot.
                                 if (safe == nullptr || (safe.getComponent()->*slot).get() != shown)
                                     return;
                                 (safe.getComponent()->*slot).reset();
                                 if (onAnswer)
                                     onAnswer(answer);
                             }),
                         false);
}
