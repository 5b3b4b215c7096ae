// The window from the keyboard, without a display: the order Tab follows, the names and help a
// screen reader is given, the value texts, and what the keys do to the parameters a host sees.
#include "EditorTestSupport.h"
#include "FocusOrder.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace
{
// Counts the gestures of one parameter as a host sees them.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter(juce::AudioProcessorParameter& p)
        : parameter(p)
    {
        parameter.addListener(this);
    }
    ~GestureCounter() override { parameter.removeListener(this); }

    void parameterValueChanged(int, float) override
    {
        ++changes;
        if (!inGesture)
            ++changesOutsideGestures;
    }
    void parameterGestureChanged(int, bool starting) override
    {
        inGesture = starting;
        ++(starting ? begins : ends);
    }

    juce::AudioProcessorParameter& parameter;
    bool inGesture = false;
    int begins = 0, ends = 0, changes = 0, changesOutsideGestures = 0;
};

struct Keyboard : ::testing::Test
{
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    QuorvastineAudioProcessor processor;
    std::unique_ptr<QuorvastineAudioProcessorEditor> editor =
        std::make_unique<QuorvastineAudioProcessorEditor>(processor);
    MainComponent& main = editor->getMainComponent();

    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        return *processor.parameters.getParameter(id);
    }
    float value(const juce::String& id) { return parameter(id).convertFrom0to1(parameter(id).getValue()); }
    void set(const juce::String& id, float v)
    {
        parameter(id).setValueNotifyingHost(parameter(id).convertTo0to1(v));
    }

    bool press(juce::Component& c, int keyCode, juce::ModifierKeys modifiers = {})
    {
        return editor->getKeyboardAccess().getKeys().keyPressed(juce::KeyPress(keyCode, modifiers, 0), &c);
    }

    // The reading order, written out here rather than taken from the window's own table.
    std::vector<juce::Component*> expectedOrder()
    {
        auto& n = main.notes;
        auto& r = main.randomizer;
        auto& f = main.footer;
        return {&n.keyTrackButton,
                &n.osc1NoteSlider,
                &n.osc2NoteSlider,
                &n.osc2DetuneKnob,
                &n.osc3NoteSlider,
                &n.osc3DetuneKnob,
                &n.scaleRootSlider,
                &n.scaleBox,
                &main.filter.filterTypeButton,
                &main.filter.cutSlider,
                &main.filter.resSlider,
                &main.filter.driveSlider,
                &main.mixer.getBar(0),
                &main.mixer.getBar(1),
                &main.mixer.getBar(2),
                &main.mixer.getBar(3),
                &main.mixer.getBar(4),
                &main.delay.getBar(0),
                &main.delay.getBar(1),
                &main.delay.getBar(2),
                &main.delay.getBar(3),
                &main.master.harmonicsSlider,
                &main.master.ampSlider,
                &r.notesButton,
                &r.mixerButton,
                &r.filterButton,
                &r.harmonicsButton,
                &r.everythingButton,
                &main.reverb.getBar(0),
                &main.reverb.getBar(1),
                &main.reverb.getBar(2),
                &f.configButton,
                &f.previousButton,
                &f.presetButton,
                &f.nextButton};
    }
};
} // namespace

TEST_F(Keyboard, TabWalksThePanelsInReadingOrderAndShiftTabWalksBack)
{
    const auto expected = expectedOrder();
    auto traverser = editor->createKeyboardFocusTraverser();
    ASSERT_NE(traverser, nullptr);

    // Every control is in the walk exactly once, the footer's text buttons included.
    EXPECT_EQ(traverser->getAllComponents(editor.get()), expected);
    EXPECT_EQ(traverser->getDefaultComponent(editor.get()), &main.notes.keyTrackButton);

    std::vector<juce::Component*> forwards;
    for (auto* c = traverser->getDefaultComponent(editor.get()); c != nullptr;
         c = traverser->getNextComponent(c))
        forwards.push_back(c);
    EXPECT_EQ(forwards, expected);

    std::vector<juce::Component*> backwards;
    for (auto* c = expected.back(); c != nullptr; c = traverser->getPreviousComponent(c))
        backwards.insert(backwards.begin(), c);
    EXPECT_EQ(backwards, expected);

    // Every child of a panel asks the editor for the order: none of them has an order of its own.
    for (auto* c : expected)
    {
        auto fromControl = c->createKeyboardFocusTraverser();
        EXPECT_NE(dynamic_cast<FocusOrder*>(fromControl.get()), nullptr) << c->getTitle();
    }
    // Within a panel the first control is the panel's default.
    EXPECT_EQ(traverser->getDefaultComponent(&main.mixer), &main.mixer.getBar(0));
    EXPECT_EQ(traverser->getDefaultComponent(&main.footer), &main.footer.configButton);
}

TEST_F(Keyboard, TabSkipsTheOsc1NoteWhileKeyTrackingDisablesIt)
{
    set("key_tracking", 1.0f);
    main.timerCallback();
    ASSERT_FALSE(main.notes.osc1NoteSlider.isEnabled());

    auto traverser = editor->createKeyboardFocusTraverser();
    EXPECT_EQ(traverser->getNextComponent(&main.notes.keyTrackButton), &main.notes.osc2NoteSlider);
    EXPECT_EQ(traverser->getPreviousComponent(&main.notes.osc2NoteSlider), &main.notes.keyTrackButton);
}

TEST_F(Keyboard, EveryControlCarriesItsPanelRoleAndOneSentenceOfHelp)
{
    const auto& controls = editor->getKeyboardAccess().getControls();
    ASSERT_EQ(controls.size(), expectedOrder().size());

    std::set<juce::String> titles;
    for (const auto& control : controls)
    {
        auto& c = *control.component;
        const auto title = control.title();
        // Named "Panel, role" after the panel it sits in, the panel being a named group.
        auto* panel = c.getParentComponent();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isFocusContainer()) << title;
        EXPECT_TRUE(title.startsWith(panel->getTitle() + ", ")) << title << " in " << panel->getTitle();
        EXPECT_TRUE(titles.insert(title).second) << title << " twice";
        EXPECT_EQ(control.namedByOwnText ? c.getDescription() : c.getTitle(), title);

        const juce::String help = control.help;
        EXPECT_TRUE(help.endsWithChar('.') && help.indexOfChar('.') == help.length() - 1)
            << title << ": " << help;
        // The framework's controls read their help from the tooltip.
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(&c))
        {
            EXPECT_EQ(client->getTooltip(), help) << title;
        }
        EXPECT_TRUE(c.getWantsKeyboardFocus()) << title;
        EXPECT_TRUE(c.hasFocusOutline()) << title;
    }
    for (const char* example : {"Mixer, OSC 2 level", "Notes, OSC 3 detune", "Randomiser, filter"})
        EXPECT_EQ(titles.count(example), 1u) << example;

    EXPECT_EQ(main.notes.getTitle(), "Notes");
    EXPECT_EQ(main.randomizer.getTitle(), "Randomiser");
    EXPECT_EQ(main.visualizer.getTitle(), "Visualiser");
    EXPECT_TRUE(main.visualizer.getDescription().isNotEmpty());
}

TEST_F(Keyboard, ValueTextsAreTheParametersOwnWithTheirUnits)
{
    set("detune_2", 15.0f);
    set("detune_1", -15.0f);
    set("scale", 1.0f);
    set("scale_root", 2.0f);
    const struct
    {
        juce::Slider* slider;
        const char* text;
    } cases[] = {
        {&main.mixer.getBar(1), "-6.000 dB"},      {&main.notes.osc3DetuneKnob, "+15 cents"},
        {&main.notes.osc2DetuneKnob, "-15 cents"}, {&main.notes.osc1NoteSlider, "C3"},
        {&main.notes.scaleRootSlider, "C#"},       {&main.filter.cutSlider, "11000 Hz"},
        {&main.delay.getBar(0), "250 Ms"},         {&main.master.harmonicsSlider, "16"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.slider->getTextFromValue(c.slider->getValue()), c.text) << c.slider->getTitle();
    EXPECT_EQ(main.notes.scaleBox.getText(), "MINOR");

    // Every bar and knob whose parameter has a unit says it.
    for (const auto& control : editor->getKeyboardAccess().getControls())
        if (auto* slider = dynamic_cast<juce::Slider*>(control.component))
        {
            const auto unit = processor.getParameters()[control.parameterIndex]->getLabel();
            EXPECT_TRUE(slider->getTextFromValue(slider->getValue()).endsWith(unit)) << control.title();
        }
}

TEST_F(Keyboard, KeysMoveABarByItsStepAndEachPressIsOneGesture)
{
    const auto level = [](float proportionShift)
    {
        juce::NormalisableRange<float> r(-70.0f, 0.0f, 0.001f, 1.5f);
        return r.snapToLegalValue(r.convertFrom0to1(r.convertTo0to1(-6.0f) + proportionShift));
    };
    const auto cut = [](float proportionShift)
    {
        juce::NormalisableRange<float> r(40.0f, 18000.0f, 1.0f, 0.5f);
        return r.snapToLegalValue(r.convertFrom0to1(r.convertTo0to1(11000.0f) + proportionShift));
    };
    const struct
    {
        juce::Slider* slider;
        const char* id;
        float from;
        int key;
        float to;
    } cases[] = {
        // Whole-number parameters step by one value, page by a tenth of the range.
        {&main.notes.osc2DetuneKnob, "detune_1", 0, juce::KeyPress::upKey, 1},
        {&main.notes.osc2DetuneKnob, "detune_1", 0, juce::KeyPress::rightKey, 1},
        {&main.notes.osc2DetuneKnob, "detune_1", 0, juce::KeyPress::downKey, -1},
        {&main.notes.osc2DetuneKnob, "detune_1", 0, juce::KeyPress::leftKey, -1},
        {&main.notes.osc2DetuneKnob, "detune_1", 0, juce::KeyPress::pageUpKey, 20},
        {&main.notes.osc2DetuneKnob, "detune_1", 0, juce::KeyPress::pageDownKey, -20},
        {&main.notes.osc2DetuneKnob, "detune_1", 37, juce::KeyPress::homeKey, -100},
        {&main.notes.osc2DetuneKnob, "detune_1", 37, juce::KeyPress::endKey, 100},
        {&main.notes.osc2DetuneKnob, "detune_1", 37, juce::KeyPress::deleteKey, 0},
        {&main.notes.osc2DetuneKnob, "detune_1", 37, juce::KeyPress::backspaceKey, 0},
        {&main.notes.osc1NoteSlider, "note_0", 48, juce::KeyPress::leftKey, 47},
        {&main.master.harmonicsSlider, "num_harmonics", 16, juce::KeyPress::pageDownKey, 13},
        // Continuous ones step by 1 % of the bar's travel, skew included, snapped to their interval.
        {&main.mixer.getBar(1), "level_1", -6, juce::KeyPress::upKey, level(0.01f)},
        {&main.mixer.getBar(1), "level_1", -6, juce::KeyPress::pageDownKey, level(-0.1f)},
        {&main.filter.cutSlider, "filter_cut", 11000, juce::KeyPress::downKey, cut(-0.01f)},
        {&main.filter.cutSlider, "filter_cut", 11000, juce::KeyPress::homeKey, 40},
        {&main.filter.cutSlider, "filter_cut", 11000, juce::KeyPress::endKey, 18000},
        // A step too small for the interval at the bottom of a skewed range still moves one interval.
        {&main.delay.getBar(0), "delay_time", 1, juce::KeyPress::upKey, 2},
        {&main.filter.resSlider, "filter_res", 50, juce::KeyPress::upKey, 51},
    };
    for (const auto& c : cases)
    {
        set(c.id, c.from);
        GestureCounter gestures(parameter(c.id));
        EXPECT_TRUE(press(*c.slider, c.key)) << c.id << " key " << c.key;
        EXPECT_NEAR(value(c.id), c.to, 1e-3) << c.id << " key " << c.key;
        EXPECT_EQ(gestures.begins, 1) << c.id << " key " << c.key;
        EXPECT_EQ(gestures.ends, 1) << c.id << " key " << c.key;
        EXPECT_EQ(gestures.changes, 1) << c.id << " key " << c.key;
        EXPECT_EQ(gestures.changesOutsideGestures, 0) << c.id << " key " << c.key;
        // The bar shows what the host sees.
        EXPECT_NEAR(c.slider->getValue(), c.to, 1e-3) << c.id;
    }
}

TEST_F(Keyboard, APressThatCannotMoveRecordsNothingAndShortcutsPassThrough)
{
    auto& bar = main.mixer.getBar(0);
    set("level_0", 0.0f);
    GestureCounter gestures(parameter("level_0"));
    EXPECT_TRUE(press(bar, juce::KeyPress::endKey));
    EXPECT_TRUE(press(bar, juce::KeyPress::upKey));
    EXPECT_EQ(gestures.begins + gestures.ends + gestures.changes, 0);

    // Shortcuts (undo, the host's own) and keys a bar has no use for are left to the window.
    EXPECT_FALSE(press(bar, 'z', juce::ModifierKeys::commandModifier));
    EXPECT_FALSE(press(bar, juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE(press(bar, 'a'));
    EXPECT_FALSE(press(bar, juce::KeyPress::tabKey));
    EXPECT_EQ(value("level_0"), 0.0f);
}

TEST_F(Keyboard, EveryBarAndKnobAdjustsTheParameterItShows)
{
    // Home, End and Delete on each bar and knob must land where its attachment shows them: a bar
    // whose keys drove another parameter would show no change.
    for (const auto& control : editor->getKeyboardAccess().getControls())
        if (auto* slider = dynamic_cast<juce::Slider*>(control.component))
        {
            EXPECT_TRUE(press(*slider, juce::KeyPress::endKey));
            EXPECT_DOUBLE_EQ(slider->getValue(), slider->getMaximum()) << control.title();
            EXPECT_TRUE(press(*slider, juce::KeyPress::homeKey));
            EXPECT_DOUBLE_EQ(slider->getValue(), slider->getMinimum()) << control.title();
            EXPECT_TRUE(press(*slider, juce::KeyPress::deleteKey));
            EXPECT_NEAR(slider->getValue(), slider->getDoubleClickReturnValue(), 1e-3) << control.title();
        }
}

TEST_F(Keyboard, SpaceAndEnterClickButtonsAsOneGesture)
{
    GestureCounter keyTracking(parameter("key_tracking"));
    EXPECT_TRUE(press(main.notes.keyTrackButton, juce::KeyPress::spaceKey));
    ASSERT_TRUE(runMessageLoopUntil([&] { return value("key_tracking") == 1.0f; }));
    EXPECT_EQ(keyTracking.begins, 1);
    EXPECT_EQ(keyTracking.ends, 1);

    EXPECT_TRUE(press(main.filter.filterTypeButton, juce::KeyPress::returnKey));
    ASSERT_TRUE(runMessageLoopUntil([&] { return value("filter_type") == 1.0f; }));

    // The randomiser's buttons and the footer's step buttons take the keys like any button.
    const auto cutBefore = value("filter_cut");
    const auto resBefore = value("filter_res");
    EXPECT_TRUE(press(main.randomizer.filterButton, juce::KeyPress::spaceKey));
    EXPECT_TRUE(runMessageLoopUntil(
        [&] { return value("filter_cut") != cutBefore || value("filter_res") != resBefore; }));

    // Arrows mean nothing to a button. The scale box takes them itself: one scale, one gesture.
    EXPECT_FALSE(press(main.footer.nextButton, juce::KeyPress::upKey));
    GestureCounter scale(parameter("scale_root"));
    EXPECT_FALSE(press(main.notes.scaleBox, juce::KeyPress::downKey));
    EXPECT_TRUE(main.notes.scaleBox.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_TRUE(runMessageLoopUntil([&] { return value("scale_root") == 1.0f; }));
    EXPECT_EQ(scale.begins, 1);
    EXPECT_EQ(scale.ends, 1);
}
