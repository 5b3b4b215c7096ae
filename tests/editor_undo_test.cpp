// Undo and redo of everything done in the window: each kind of action gives back the exact bytes of
// the host's state before it and after it, the preset name follows, the history is bounded, shared by
// every window of an instance, and left alone by the host. No display needed.
#include "EditorTestSupport.h"
#include "FactoryBank.h"
#include "PluginEditor.h"
#include "ProcessorTestSupport.h"

#include <functional>
#include <memory>

namespace
{
// Text of a scale file, written into the presets folder as just.scl by the fixture and loaded by
// the LOAD TUNING step.
const juce::String justScale = justScaleText("just");

// Builds an event at a proportion of the target's width, halfway down it. The event position and
// the mouse-down position are both `at`, and both times are now. For example, a 200-pixel-wide
// slider at proportion 0.2 gets x = 40.
juce::MouseEvent mouseAt(juce::Component& target, float proportion, int clicks, juce::ModifierKeys mods = {})
{
    const juce::Point<float> at(target.getWidth() * proportion, target.getHeight() * 0.5f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &target, &target, now, at, now, clicks, false);
}

// A drag from one point of a control to another, as the mouse makes it.
void drag(juce::Slider& slider, float from, float to)
{
    // The handlers are called directly on the control, so no window or display is needed. The
    // middle drag goes through the midpoint: from 0.2 to 0.7 it passes 0.45.
    slider.mouseDown(mouseAt(slider, from, 1));
    slider.mouseDrag(mouseAt(slider, (from + to) * 0.5f, 1));
    slider.mouseDrag(mouseAt(slider, to, 1));
    slider.mouseUp(mouseAt(slider, to, 1));
}

// A top-level menu item's text and whether it can be chosen. An item that is not found comes back
// as empty text with enabled false.
struct MenuLine
{
    juce::String text;
    bool enabled;
};

// The configuration menu's line with the given start, or an empty text.
MenuLine configLine(FooterComponent& footer, const juce::String& start)
{
    // The menu is built again on each call, so it shows the history as it is now. The iterator
    // walks only the top level, and the first prefix match wins, so "UNDO" also matches "UNDO
    // CUT".
    const auto menu = footer.createConfigMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text.startsWith(start))
            return {it.getItem().text, it.getItem().isEnabled};
    return {};
}

// Gives the item ID to pass to configMenuItemChosen, or 0 when no line starts with the text.
int configId(FooterComponent& footer, const juce::String& start)
{
    const auto menu = footer.createConfigMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text.startsWith(start))
            return it.getItem().itemID;
    return 0;
}

// Members are built in the order they are declared: home, framework, processor, folder name,
// editor. The destructor drops the editor before deleting the folder it reads presets from.
struct UndoTest : ::testing::Test
{
    // The processor's presets folder is set before the editor exists, so the footer finds the
    // scale and both presets. The final refresh makes the preset menu list Dusk and Ember.
    UndoTest()
    {
        folder.createDirectory();
        processor.presetsFolder = folder;
        EXPECT_TRUE(folder.getChildFile("just.scl").replaceWithText(justScale));
        // Two presets with sounds of their own, written by another instance.
        QuorvastineAudioProcessor other;
        // Each preset gets its own note and fresh random harmonics, so the two differ from each
        // other and from the processor under test. This is why loading either one changes the
        // state.
        for (const auto& [name, note] : {std::pair{"Dusk", 40.0f}, std::pair{"Ember", 70.0f}})
        {
            setParameter(other, "note_0", note);
            other.randomizeHarmonics();
            EXPECT_TRUE(other.savePreset(folder.getChildFile(name)));
        }
        editor = std::make_unique<QuorvastineAudioProcessorEditor>(processor);
        footer().refreshPresetList();
    }
    ~UndoTest() override
    {
        editor.reset();
        folder.deleteRecursively();
    }

    MainComponent& main() { return editor->getMainComponent(); }
    FooterComponent& footer() { return main().footer; }
    // The history belongs to the processor, not to a window, which is why every window of the
    // processor sees the same steps.
    UndoHistory& history() { return processor.undoHistory; }

    // Keys go through the editor's own keyPressed, and the result tells whether it handled them.
    bool press(const juce::KeyPress& key) { return editor->keyPressed(key); }
    bool undoKey() { return press(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0)); }
    // Redo has two shortcuts: command-Y when withY is true, otherwise command-shift-Z.
    bool redoKey(bool withY)
    {
        return press(
            withY ? juce::KeyPress('y', juce::ModifierKeys::commandModifier, 0)
                  : juce::KeyPress(
                        'z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
    }

    // Runs until the randomiser's posted clicks, and the step around them, are done.
    void clickEverything()
    {
        // The button only posts its work, and undo stays refused until that work is done. Waiting
        // for canUndo is therefore the sign that the step has been recorded.
        main().randomizer.everythingButton.onClick();
        EXPECT_TRUE(runMessageLoopUntil([this] { return history().canUndo(); }));
    }

    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    QuorvastineAudioProcessor processor;
    // createTempFile only picks a name; the constructor turns it into a directory.
    juce::File folder = juce::File::createTempFile("quorvastine-undo");
    std::unique_ptr<QuorvastineAudioProcessorEditor> editor;
};
} // namespace

TEST_F(UndoTest, EveryActionUndoesAndRedoesToTheExactState)
{
    auto& notes = main().notes;
    auto& filter = main().filter;
    auto& randomizer = main().randomizer;
    const auto& bank = quorvastine::FactoryBank::get();
    // The offset of Lantern in the factory bank's array, added to factoryItemBase, gives its
    // preset menu ID.
    const auto lantern = (int)(bank.find("Warm/Lantern") - bank.getPresets().data());
    // The order matters, because every action must change the state left by the one before it. The
    // second CUT double-click and the second RES Alt-click each return a slider that the step
    // before had just dragged.
    const struct
    {
        juce::String step;
        std::function<void()> action;
    } actions[] = {
        {"CUT", [&] { drag(filter.cutSlider, 0.2f, 0.7f); }},
        {"OSC 2 DETUNE", [&] { drag(notes.osc2DetuneKnob, 0.5f, 0.1f); }},
        {"CUT", [&] { filter.cutSlider.mouseDoubleClick(mouseAt(filter.cutSlider, 0.5f, 2)); }},
        {"RES", [&] { drag(filter.resSlider, 0.1f, 0.9f); }},
        {"RES",
         [&] {
             filter.resSlider.mouseDown(mouseAt(filter.resSlider, 0.5f, 1, juce::ModifierKeys::altModifier));
         }},
        {"SCALE", [&] { notes.scaleBox.setSelectedId(5, juce::sendNotificationSync); }},
        {"KEY TRACKING", [&] { notes.keyTrackButton.setToggleState(true, juce::sendNotificationSync); }},
        {"FILTER TYPE", [&] { filter.filterTypeButton.setToggleState(true, juce::sendNotificationSync); }},
        {"RANDOMISE NOTES", [&] { randomizer.notesButton.onClick(); }},
        {"RANDOMISE MIXER", [&] { randomizer.mixerButton.onClick(); }},
        {"RANDOMISE FILTER", [&] { randomizer.filterButton.onClick(); }},
        {"RANDOMISE HARMONICS", [&] { randomizer.harmonicsButton.onClick(); }},
        {"RANDOMISE EVERYTHING", [&] { clickEverything(); }},
        {"LOAD PRESET Lantern",
         [&] { footer().presetMenuItemChosen(PresetMenu::factoryItemBase + lantern); }},
        {"LOAD PRESET Dusk", [&] { footer().presetMenuItemChosen(2); }},
        // The user's presets follow the factory bank: the step after Dusk is Ember.
        {"LOAD PRESET Ember", [&] { footer().nextButton.onClick(); }},
        {"RESET TO DEFAULT VALUES",
         [&] { footer().configMenuItemChosen(configId(footer(), "RESET TO DEFAULT VALUES")); }},
        {"LOAD TUNING just", [&] { footer().loadTuningFiles({folder.getChildFile("just.scl")}); }},
        {"RESET TUNING", [&] { footer().configMenuItemChosen(configId(footer(), "RESET TUNING")); }},
    };

    // states[i] holds the bytes after i actions, so states[0] is the state before any action.
    const auto initial = chunkOf(processor);
    std::vector<juce::MemoryBlock> states{initial};
    // The preset shown, and the factory preset it is (which the menu ticks and < > step from).
    using Preset = std::pair<juce::String, juce::String>;
    const auto preset = [&] { return Preset{processor.currentPresetName, processor.currentFactoryPreset}; };
    std::vector<Preset> presets{preset()};
    // Each action must add exactly one step, so count always equals the number of steps in the
    // history.
    int count = 0;
    for (const auto& a : actions)
    {
        SCOPED_TRACE(a.step);
        const auto before = chunkOf(processor);
        const auto presetBefore = preset();
        a.action();
        const auto after = chunkOf(processor);
        const auto presetAfter = preset();
        // An action that changed nothing would record no step, as the next test shows, so each one
        // must change the bytes.
        ASSERT_NE(after, before);
        ASSERT_EQ(history().getUndoName(), a.step);
        ASSERT_EQ(history().getNumSteps(), ++count);
        EXPECT_EQ(configLine(footer(), "UNDO").text, "UNDO " + a.step);
        EXPECT_TRUE(configLine(footer(), "UNDO").enabled);
        EXPECT_FALSE(configLine(footer(), "REDO").enabled);

        // Each step is undone and redone before the next action, so the history stays a single
        // line of steps. The redo key alternates: action 1 uses shift-Z, action 2 uses Y.
        EXPECT_TRUE(undoKey());
        EXPECT_EQ(chunkOf(processor), before);
        EXPECT_EQ(preset(), presetBefore);
        EXPECT_EQ(footer().presetButton.getButtonText(), presetBefore.first);
        EXPECT_EQ(configLine(footer(), "REDO").text, "REDO " + a.step);

        EXPECT_TRUE(redoKey(count % 2 == 0));
        EXPECT_EQ(chunkOf(processor), after);
        EXPECT_EQ(preset(), presetAfter);
        EXPECT_EQ(footer().presetButton.getButtonText(), presetAfter.first);
        states.push_back(after);
        presets.push_back(presetAfter);
    }

    // All the way back, through the gear menu, and all the way forward again.
    for (auto i = states.size() - 1; i-- > 0;)
    {
        // The counter starts one below the last index: with 19 actions there are 20 states, and
        // the undos go back from states[18] to states[0].
        footer().configMenuItemChosen(configId(footer(), "UNDO"));
        ASSERT_EQ(chunkOf(processor), states[i]) << i;
        EXPECT_EQ(preset(), presets[i]) << i;
        EXPECT_EQ(footer().presetButton.getButtonText(), presets[i].first);
    }
    // With nothing left to undo, the line loses its step name and is disabled, and a direct undo
    // returns false.
    EXPECT_EQ(configLine(footer(), "UNDO").text, "UNDO");
    EXPECT_FALSE(configLine(footer(), "UNDO").enabled);
    EXPECT_FALSE(history().undo());
    for (size_t i = 1; i < states.size(); ++i)
    {
        // Redo through the menu walks forward again, from states[1] to the last.
        footer().configMenuItemChosen(configId(footer(), "REDO"));
        ASSERT_EQ(chunkOf(processor), states[i]) << i;
    }
    EXPECT_EQ(configLine(footer(), "REDO").text, "REDO");
    EXPECT_FALSE(configLine(footer(), "REDO").enabled);

    // A new step after undos drops the undone ones.
    history().undo();
    // There are 19 steps and two are undone. The new DRIVE step replaces both, leaving 19 - 2 + 1
    // = 18 steps, which is count - 1.
    history().undo();
    drag(filter.driveSlider, 0.1f, 0.6f);
    EXPECT_EQ(history().getNumSteps(), count - 1);
    EXPECT_EQ(history().getUndoName(), "DRIVE");
    EXPECT_FALSE(history().canRedo());
}

TEST_F(UndoTest, ClicksWithoutChangeHostAutomationAndHostRestoresAreNotSteps)
{
    // A reset of a control at its default and a gesture that changes nothing make no step, and nor
    // does the host's automation.
    main().filter.cutSlider.mouseDoubleClick(mouseAt(main().filter.cutSlider, 0.5f, 2));
    // A gesture that begins and ends with no change in between records nothing.
    auto& res = *processor.parameters.getParameter("filter_res");
    res.beginChangeGesture();
    res.endChangeGesture();
    // A value set from outside the editor, as host automation does, records nothing either.
    setParameter(processor, "filter_cut", 500);
    EXPECT_EQ(history().getNumSteps(), 0);

    drag(main().filter.resSlider, 0.1f, 0.9f);
    const auto afterDrag = chunkOf(processor);
    ASSERT_EQ(history().getNumSteps(), 1);

    // A host restore changes the sound, records nothing and clears nothing.
    QuorvastineAudioProcessor other;
    giveASound(other);
    const auto foreign = chunkOf(other);
    // The restore goes through the same entry point a host uses to load a saved state.
    processor.setStateInformation(foreign.getData(), (int)foreign.getSize());
    EXPECT_EQ(history().getNumSteps(), 1);
    EXPECT_TRUE(history().canUndo());
    // The undo and redo act on the bytes the drag recorded, not on the restored state: redo
    // returns exactly the state after the drag.
    EXPECT_TRUE(undoKey());
    EXPECT_TRUE(redoKey(true));
    EXPECT_EQ(chunkOf(processor), afterDrag);

    // Other keys are left to others.
    EXPECT_FALSE(press(juce::KeyPress('z')));
    // Neither a plain z nor command-X is a shortcut, so both are left unhandled.
    EXPECT_FALSE(press(juce::KeyPress('x', juce::ModifierKeys::commandModifier, 0)));
}

TEST_F(UndoTest, EverythingTenTimesBackThroughAllTenAndForwardAgain)
{
    std::vector<juce::MemoryBlock> sounds{chunkOf(processor)};
    std::vector<Snapshot> snapshots{snapshotOf(processor)};
    for (int i = 0; i < 10; ++i)
    {
        clickEverything();
        sounds.push_back(chunkOf(processor));
        snapshots.push_back(snapshotOf(processor));
        // Each randomisation must produce a new state, or it would record no step.
        ASSERT_NE(sounds.back(), sounds[sounds.size() - 2]);
    }
    EXPECT_EQ(history().getNumSteps(), 10);

    for (int i = 9; i >= 0; --i)
    {
        // Undoing keeps all ten steps but lowers the undoable count by one each time, from 9 down
        // to 0.
        ASSERT_TRUE(undoKey() && history().getNumUndoableSteps() == i);
        EXPECT_EQ(chunkOf(processor), sounds[(size_t)i]) << i;
        EXPECT_EQ(snapshotOf(processor), snapshots[(size_t)i]) << i;
    }
    for (int i = 1; i <= 10; ++i)
    {
        ASSERT_TRUE(redoKey(false));
        EXPECT_EQ(chunkOf(processor), sounds[(size_t)i]) << i;
        EXPECT_EQ(snapshotOf(processor), snapshots[(size_t)i]) << i;
    }
}

TEST_F(UndoTest, WindowsOfOneInstanceShareTheHistoryAndItOutlivesThem)
{
    // A second window on the same processor, so both footers read the one history.
    auto second = std::make_unique<QuorvastineAudioProcessorEditor>(processor);
    auto& otherFooter = second->getMainComponent().footer;

    const auto before = chunkOf(processor);
    footer().presetMenuItemChosen(2);
    // The step made in the first window already names itself in the second window's menu.
    EXPECT_EQ(configLine(otherFooter, "UNDO").text, "UNDO LOAD PRESET Dusk");

    // Undone in the second window: both footers show the name from before.
    EXPECT_TRUE(second->keyPressed(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ(chunkOf(processor), before);
    EXPECT_EQ(footer().presetButton.getButtonText(), "Init");
    EXPECT_EQ(otherFooter.presetButton.getButtonText(), "Init");

    // Closed and opened again, the window can still redo it.
    second.reset();
    // With every window closed, only the processor keeps the history. The new window then finds
    // the undone step still waiting to be redone.
    editor.reset();
    editor = std::make_unique<QuorvastineAudioProcessorEditor>(processor);
    EXPECT_EQ(configLine(footer(), "REDO").text, "REDO LOAD PRESET Dusk");
    EXPECT_TRUE(redoKey(true));
    EXPECT_EQ(footer().presetButton.getButtonText(), "Dusk");
}

TEST_F(UndoTest, UndoIsRefusedWhileAnActionIsUnderWay)
{
    // The drag records a step first, so there is something that could be undone.
    drag(main().filter.cutSlider, 0.2f, 0.7f);
    auto& cut = *processor.parameters.getParameter("filter_cut");
    // While a gesture is open, undo is refused and its menu line is disabled.
    cut.beginChangeGesture();
    EXPECT_FALSE(history().canUndo());
    EXPECT_FALSE(configLine(footer(), "UNDO").enabled);
    cut.endChangeGesture();
    EXPECT_TRUE(history().canUndo());

    // The posted randomisation counts as an action under way until its work is done. It then adds
    // a second step on top of the drag.
    main().randomizer.everythingButton.onClick();
    EXPECT_FALSE(history().canUndo());
    EXPECT_TRUE(runMessageLoopUntil([this] { return history().canUndo(); }));
    EXPECT_EQ(history().getUndoName(), "RANDOMISE EVERYTHING");
    EXPECT_EQ(history().getNumSteps(), 2);
}
