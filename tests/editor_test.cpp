// The editor without a display: the layout at the design size, scaling, the stored window size,
// the displays the timer keeps in step, the controls' mouse handling, the look of several open
// editors, and a picture of the whole window.
#include "EditorTestSupport.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "ComponentSnapshot.h"
#include "Preferences.h"
#include "SizeMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
// Because home is declared first, it is created before and destroyed after the processor and
// editor; preferencesFile() gives the file the editor reads and writes.
struct Editor : ::testing::Test
{
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    QuorvastineAudioProcessor processor;
    // Opened as the fixture is built; members are destroyed in reverse order, so the editor always
    // goes before the processor it refers to.
    std::unique_ptr<QuorvastineAudioProcessorEditor> editor = open();

    std::unique_ptr<QuorvastineAudioProcessorEditor> open()
    {
        return std::make_unique<QuorvastineAudioProcessorEditor>(processor);
    }
    MainComponent& main() { return editor->getMainComponent(); }

    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        return *processor.parameters.getParameter(id);
    }

    // Changes a parameter the way a host's automation does: from another thread.
    void automate(const juce::String& id, float value)
    {
        auto& p = parameter(id);
        std::thread([&p, value] { p.setValueNotifyingHost(p.convertTo0to1(value)); }).join();
    }
};

// Checks each of x, y, width and height against the expected value within tolerance and labels any
// failure with what.
void expectBounds(const juce::Component& c, juce::Rectangle<int> expected, int tolerance, const char* what)
{
    const auto b = c.getBounds();
    EXPECT_NEAR(b.getX(), expected.getX(), tolerance) << what;
    EXPECT_NEAR(b.getY(), expected.getY(), tolerance) << what;
    EXPECT_NEAR(b.getWidth(), expected.getWidth(), tolerance) << what;
    EXPECT_NEAR(b.getHeight(), expected.getHeight(), tolerance) << what;
}
} // namespace

// The design grid has 4-pixel borders and gutters. Across: 4 + 593 = 597 and +4 = 601 for filter;
// 601 + 295 = 896 and +4 = 900. Down: 174, 178, 435, 439, 609, 613, 696, 700.
TEST_F(Editor, PanelsFillTheirGridAreasAtTheDesignSize)
{
    EXPECT_EQ(editor->getWidth(), 900);
    EXPECT_EQ(editor->getHeight(), 700);
    EXPECT_EQ(main().getBounds(), juce::Rectangle<int>(0, 0, 900, 700));

    const struct
    {
        juce::Component* panel;
        juce::Rectangle<int> bounds;
        const char* name;
    } panels[] = {
        {&main().notes, {4, 4, 593, 170}, "notes"},
        {&main().filter, {601, 4, 295, 170}, "filter"},
        {&main().mixer, {4, 178, 295, 257}, "mixer"},
        {&main().visualizer, {303, 178, 295, 257}, "visuals"},
        {&main().delay, {601, 178, 295, 257}, "delay"},
        {&main().master, {4, 439, 295, 170}, "master"},
        {&main().randomizer, {303, 439, 295, 170}, "rand"},
        {&main().reverb, {601, 439, 295, 170}, "verb"},
        {&main().footer, {4, 613, 892, 83}, "footer"},
    };
    for (const auto& p : panels)
    {
        expectBounds(*p.panel, p.bounds, 1, p.name);
        EXPECT_TRUE(p.panel->isVisible()) << p.name;
    }
}

TEST_F(Editor, ControlsSitWhereTheDesignPutsThem)
{
    auto& notes = main().notes;
    auto& filter = main().filter;
    const struct
    {
        juce::Component* control;
        juce::Rectangle<int> bounds;
        const char* name;
    } controls[] = {
        {&notes.header, {0, 0, 593, 24}, "notes header"},
        {&notes.osc1NoteSlider, {88, 60, 120, 16}, "OSC 1"},
        {&notes.osc2NoteSlider, {88, 101, 120, 16}, "OSC 2"},
        {&notes.osc3NoteSlider, {88, 142, 120, 16}, "OSC 3"},
        {&notes.scaleRootSlider, {385, 101, 120, 16}, "SCALE ROOT"},
        {&notes.scaleBox, {377, 140, 136, 20}, "scale box"},
        {&notes.keyTrackButton, {18, 58, 52, 20}, "key tracking"},
        {&notes.osc2DetuneKnob, {216, 97, 24, 24}, "detune 2"},
        {&notes.osc3DetuneKnob, {216, 138, 24, 24}, "detune 3"},
        {&filter.cutSlider, {88, 60, 120, 16}, "CUT"},
        {&filter.filterTypeButton, {18, 58, 52, 20}, "filter type"},
        {&main().master.harmonicsSlider, {88, 48 + 22, 120, 16}, "HARMONICS"},
        {&main().master.ampSlider, {88, 48 + 61 + 22, 120, 16}, "AMP"},
    };
    for (const auto& c : controls)
        expectBounds(*c.control, c.bounds, 1, c.name);

    // The captions ride above their bars.
    EXPECT_EQ(notes.osc1Caption.getBottom(), notes.osc1NoteSlider.getY());
    EXPECT_EQ(notes.osc1Caption.getX(), notes.osc1NoteSlider.getX());

    // The bar stacks: every bar 120 × 16 at x ≈ 88, centred in equal rows below y = 48.
    const struct
    {
        BarStackPanel* panel;
        int bars;
        const char* name;
    } stacks[] = {{&main().mixer, 5, "mixer"},
                  {&main().filter, 3, "filter"},
                  {&main().delay, 4, "delay"},
                  {&main().reverb, 3, "reverb"},
                  {&main().master, 2, "master"}};
    for (const auto& s : stacks)
    {
        ASSERT_EQ(s.panel->getNumBars(), s.bars) << s.name;
        // Each bar is centred in an equal row below y 48. For master, height 170 and 2 bars give a
        // row of 61, and bar 0's y is lround(48 + 22.5) = 71, within 1 of 70.
        const double row = (s.panel->getHeight() - 48) / (double)s.bars;
        for (int i = 0; i < s.bars; ++i)
            expectBounds(s.panel->getBar(i), {88, (int)std::lround(48 + row * i + (row - 16) / 2), 120, 16},
                         1, s.name);
    }
}

TEST_F(Editor, ScalesTheDesignLayoutByTheWindowWidth)
{
    const auto notesAtDesignSize = main().notes.getBounds();
    const auto cutAtDesignSize = main().filter.cutSlider.getBounds();

    // The editor grows, but the main component keeps its 900 × 700 design bounds and is drawn
    // through a 1.5× scale transform; children keep their design bounds too.
    editor->setSize(1350, 1050);
    EXPECT_EQ(main().getBounds(), juce::Rectangle<int>(0, 0, 900, 700));
    EXPECT_EQ(main().getTransform(), juce::AffineTransform::scale(1.5f));
    EXPECT_EQ(main().notes.getBounds(), notesAtDesignSize);
    EXPECT_EQ(main().filter.cutSlider.getBounds(), cutAtDesignSize);
    expectBounds(*editor, {0, 0, 1350, 1050}, 0, "editor");
    const auto notesOnScreen = editor->getLocalArea(&main().notes, main().notes.getLocalBounds().toFloat());
    // On screen, notes' x of 4 becomes 4 × 1.5 = 6.
    EXPECT_NEAR(notesOnScreen.getX(), 6.0f, 0.01f);
    EXPECT_NEAR(notesOnScreen.getWidth(), notesAtDesignSize.getWidth() * 1.5f, 0.01f);
    EXPECT_NEAR(notesOnScreen.getHeight(), notesAtDesignSize.getHeight() * 1.5f, 0.01f);

    // The corner resizer and the host keep 900:700 and cannot go below 112 pixels wide.
    editor->setBoundsConstrained({0, 0, 40, 40});
    EXPECT_EQ(editor->getWidth(), 112);
    EXPECT_NEAR(editor->getHeight(), 112 * 7 / 9, 1);
    // An over-wide request keeps the 900:700 ratio, and the transform's scale equals width / 900.
    editor->setBoundsConstrained({0, 0, 1800, 500});
    EXPECT_NEAR((double)editor->getWidth() / editor->getHeight(), 900.0 / 700.0, 0.01);
    EXPECT_NEAR(main().getTransform().mat00, editor->getWidth() / 900.0f, 1.0e-6f);
}

TEST_F(Editor, TheWindowSizeSurvivesClosingAndReopening)
{
    editor->setSize(1350, 1050);
    // Destroying the editor writes the size, so the prefs file must exist afterwards.
    editor.reset();
    ASSERT_TRUE(home.preferencesFile().existsAsFile());

    editor = open();
    EXPECT_EQ(editor->getWidth(), 1350);
    EXPECT_EQ(editor->getHeight(), 1050);
    EXPECT_EQ(main().getTransform(), juce::AffineTransform::scale(1.5f));

    // Half the design size is stored and restored as well.
    editor->setSize(450, 350);
    editor.reset();
    editor = open();
    EXPECT_EQ(editor->getWidth(), 450);
    EXPECT_EQ(editor->getHeight(), 350);
}

TEST_F(Editor, UnusableStoredSizesOpenTheWindowAtTheDesignSize)
{
    editor.reset();
    // Builds a properties XML document and adds a width or height entry only when that argument is
    // non-null.
    const auto prefs = [](const char* width, const char* height)
    {
        juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
        if (width != nullptr)
            xml << "  <VALUE name=\"width\" val=\"" << width << "\"/>\n";
        if (height != nullptr)
            xml << "  <VALUE name=\"height\" val=\"" << height << "\"/>\n";
        return xml + "</PROPERTIES>\n";
    };
    const struct
    {
        juce::String content; // null: no file at all
        const char* what;
    } cases[] = {
        {{}, "no file"},
        {"", "empty file"},
        {"this is not XML \x01\x02", "garbage"},
        {prefs(nullptr, nullptr), "no keys"},
        {prefs("1350", nullptr), "no height"},
        {prefs("0", "0"), "zero"},
        {prefs("-900", "-700"), "negative"},
        {prefs("100000", "77777"), "huge"},
        {prefs("2147483647", "2147483647"), "largest int"},
        {prefs("99999999999999999999", "700"), "overflowing"},
        {prefs("wide", "tall"), "text"},
        {prefs("1350px", "1050px"), "number with text"},
        {prefs("12", "9"), "below the minimum width"},
    };
    for (const auto& c : cases)
    {
        auto file = home.preferencesFile();
        file.deleteFile();
        // Writes the file only for non-empty content or the explicit empty-file case, so "no file"
        // really opens with the file deleted.
        if (c.content.isNotEmpty() || juce::String(c.what) == "empty file")
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE(file.replaceWithText(c.content));
        }
        editor = open();
        // Every unusable case falls back to 900 × 700 with an identity transform; in the last
        // case, 12 is below the 112 minimum width.
        EXPECT_EQ(editor->getWidth(), 900) << c.what;
        EXPECT_EQ(editor->getHeight(), 700) << c.what;
        EXPECT_EQ(main().getTransform(), juce::AffineTransform()) << c.what;
        editor.reset();
    }

    // A sane stored size is kept as it is.
    ASSERT_TRUE(home.preferencesFile().replaceWithText(prefs("1200", "933")));
    editor = open();
    EXPECT_EQ(editor->getWidth(), 1200);
    EXPECT_EQ(editor->getHeight(), 933);
}

TEST_F(Editor, KeyTrackingDisablesOsc1AndFadesItsCaptionWithinOneTick)
{
    auto& notes = main().notes;
    // What the timer shows: OSC 1 disabled and its caption at 20 % while key tracking is on.
    const auto showsKeyTracking = [&](bool on)
    {
        return runMessageLoopUntil(
            [&] {
                return notes.osc1NoteSlider.isEnabled() == !on &&
                       notes.osc1Caption.getAlpha() == (on ? 0.2f : 1.0f);
            });
    };
    ASSERT_TRUE(showsKeyTracking(false));

    // By the button: a click toggles it and the parameter follows.
    notes.keyTrackButton.triggerClick();
    EXPECT_TRUE(showsKeyTracking(true));
    EXPECT_GT(parameter("key_tracking").getValue(), 0.5f);

    notes.keyTrackButton.triggerClick();
    EXPECT_TRUE(showsKeyTracking(false));
    EXPECT_LT(parameter("key_tracking").getValue(), 0.5f);

    // By the host, with no event reaching the panel: only the timer can bring the display along.
    automate("key_tracking", 1.0f);
    EXPECT_TRUE(showsKeyTracking(true));
    EXPECT_TRUE(notes.keyTrackButton.getToggleState());

    automate("key_tracking", 0.0f);
    EXPECT_TRUE(showsKeyTracking(false));

    // One tick does it: the display follows the button's state at the next timer callback.
    notes.keyTrackButton.setToggleState(true, juce::dontSendNotification);
    main().timerCallback();
    EXPECT_FALSE(notes.osc1NoteSlider.isEnabled());
    EXPECT_FLOAT_EQ(notes.osc1Caption.getAlpha(), 0.2f);
}

TEST_F(Editor, HostAutomationOfTheFilterTypeMovesTheIndicator)
{
    auto& filter = main().filter;
    const ColourPalette palette;
    // The rail 2 pixels under the button, inset by 6 at both ends (about x 24 … 63 at y = 80), lit on
    // its left half for the low-pass and on its right half for the high-pass.
    const auto rail = [&]
    {
        const auto b = filter.filterTypeButton.getBounds();
        // For the button at x 18, width 52, bottom 78, this gives y 80, x0 24 and w0 40, so the
        // samples fall at x 34 (left half) and 54 (right half).
        const int y = b.getBottom() + 2, x0 = b.getX() + 6, w0 = b.getWidth() - 12;
        // The snapshot is in the filter panel's own coordinates, the same space as the button's
        // bounds.
        const auto image = filter.createComponentSnapshot(filter.getLocalBounds());
        return std::pair{image.getPixelAt(x0 + w0 / 4, y), image.getPixelAt(x0 + 3 * w0 / 4, y)};
    };
    auto [left, right] = rail();
    EXPECT_EQ(left, palette.effectsAccent);
    EXPECT_EQ(right, palette.black);

    automate("filter_type", 1.0f);
    // The host change reaches the button's toggle state only through the message loop.
    EXPECT_TRUE(runMessageLoopUntil([&] { return filter.filterTypeButton.getToggleState(); }));
    std::tie(left, right) = rail();
    EXPECT_EQ(left, palette.black);
    EXPECT_EQ(right, palette.effectsAccent);
    EXPECT_EQ(parameter("filter_type").getCurrentValueAsText(), "HPF");
}

TEST_F(Editor, DoubleClickResetsBarsAndKnobsAndValueTextsAreReadOnly)
{
    auto& notes = main().notes;
    std::vector<std::pair<juce::Slider*, juce::String>> controls = {
        {&notes.osc1NoteSlider, "note_0"},
        {&notes.osc2NoteSlider, "note_1"},
        {&notes.osc2DetuneKnob, "detune_1"},
        {&notes.osc3NoteSlider, "note_2"},
        {&notes.osc3DetuneKnob, "detune_2"},
        {&notes.scaleRootSlider, "scale"},
        {&main().master.harmonicsSlider, "num_harmonics"},
        {&main().master.ampSlider, "output_level"},
    };
    const struct
    {
        BarStackPanel* panel;
        std::vector<const char*> ids;
    } stacks[] = {{&main().mixer, {"level_0", "level_1", "level_2", "sub_level", "noise_level"}},
                  {&main().filter, {"filter_cut", "filter_res", "drive"}},
                  {&main().delay, {"delay_time", "delay_feed", "delay_damp", "delay_mix"}},
                  {&main().reverb, {"reverb_size", "reverb_damp", "reverb_mix"}}};
    for (const auto& s : stacks)
        for (int i = 0; i < s.panel->getNumBars(); ++i)
            controls.push_back({&s.panel->getBar(i), s.ids[(size_t)i]});

    for (auto& [slider, id] : controls)
    {
        auto& p = parameter(id);
        // The default in raw units, used to compare against the slider's value.
        const float defaultValue = p.convertFrom0to1(p.getDefaultValue());
        // Moves the normalised value to the side of 0.5 away from the default, so the slider
        // cannot already sit at it.
        p.setValueNotifyingHost(p.getDefaultValue() < 0.5f ? 0.9f : 0.1f);
        ASSERT_NE(slider->getValue(), defaultValue) << id;

        slider->mouseDoubleClick(mouseEventOn(*slider, 2));
        EXPECT_NEAR(slider->getValue(), defaultValue, 1.0e-4) << id;
        EXPECT_NEAR(p.convertFrom0to1(p.getValue()), defaultValue, 1.0e-4) << id;

        // The value texts are Label children of each slider; none may be editable or open an
        // editor when clicked or double-clicked.
        for (auto* child : slider->getChildren())
            if (auto* text = dynamic_cast<juce::Label*>(child))
            {
                EXPECT_FALSE(text->isEditable()) << id;
                // Calling through a Component pointer uses Component's public declaration, while
                // virtual dispatch still runs the label's own handler.
                static_cast<juce::Component*>(text)->mouseUp(mouseEventOn(*text, 1));
                static_cast<juce::Component*>(text)->mouseDoubleClick(mouseEventOn(*text, 2));
                EXPECT_EQ(text->getCurrentTextEditor(), nullptr) << id;
            }
    }
}

TEST_F(Editor, FreshInstanceShowsTheDefaultsOnTheControls)
{
    auto& notes = main().notes;
    EXPECT_EQ(notes.osc1NoteSlider.getTextFromValue(notes.osc1NoteSlider.getValue()), "C3");
    EXPECT_EQ(notes.osc2NoteSlider.getTextFromValue(notes.osc2NoteSlider.getValue()), "0");
    EXPECT_EQ(notes.scaleRootSlider.getTextFromValue(notes.scaleRootSlider.getValue()), "C");
    EXPECT_EQ(notes.scaleBox.getText(), "CHROMATIC");
    // Signed controls carry a "bipolar" property set to true; OSC 1's note bar carries none.
    EXPECT_TRUE((bool)notes.osc2NoteSlider.getProperties()["bipolar"]);
    EXPECT_TRUE((bool)notes.osc3DetuneKnob.getProperties()["bipolar"]);
    EXPECT_FALSE(notes.osc1NoteSlider.getProperties().contains("bipolar"));

    // The scale box and the crossed IDs: the box binds "scale_root", the root bar binds "scale".
    notes.scaleBox.setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_EQ(parameter("scale_root").getCurrentValueAsText(), "MINOR");
    // A host change to scale_root reaches the box's text only through the message loop.
    automate("scale_root", 13.0f);
    EXPECT_TRUE(runMessageLoopUntil([&] { return notes.scaleBox.getText() == "GNOSSIENNES"; }));
}

TEST_F(Editor, EveryOpenEditorKeepsItsLookWhenAnotherCloses)
{
    QuorvastineAudioProcessor secondProcessor;
    auto second = std::make_unique<QuorvastineAudioProcessorEditor>(secondProcessor);
    // getLook returns the look object each editor installs on itself and its components.
    auto* firstLook = &editor->getLook();
    auto* secondLook = &second->getLook();

    const auto looksOf = [](QuorvastineAudioProcessorEditor& e)
    {
        auto& notes = e.getMainComponent().notes;
        return std::vector<juce::LookAndFeel*>{
            &e.getLookAndFeel(), &notes.scaleBox.getLookAndFeel(), &notes.osc1NoteSlider.getLookAndFeel(),
            &e.getMainComponent().filter.filterTypeButton.getLookAndFeel()};
    };

    // Closing the newer editor leaves the older one, and menus without a look of their own, in the
    // plug-in's look.
    second.reset();
    for (auto* look : looksOf(*editor))
        EXPECT_EQ(look, firstLook);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), firstLook);

    // And the other way round.
    second = std::make_unique<QuorvastineAudioProcessorEditor>(secondProcessor);
    secondLook = &second->getLook();
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), secondLook);
    editor.reset();
    for (auto* look : looksOf(*second))
        EXPECT_EQ(look, secondLook);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), secondLook);

    // With the last editor gone the default is the framework's own again.
    second.reset();
    // With no editor open, the default is no longer the plug-in's look type.
    EXPECT_EQ(dynamic_cast<pvwk::gui::PolvaneWorksLook*>(&juce::LookAndFeel::getDefaultLookAndFeel()),
              nullptr);
}

TEST_F(Editor, PictureOfTheWholeWindowMatchesTheDesign)
{
    const ColourPalette palette;
    // Panel title bars are the panel background at 0.8 brightness.
    const auto headerBackground = palette.panelBackground.withMultipliedBrightness(0.8f);
    const auto outDir = juce::File(QUORVASTINE_SNAPSHOT_DIR);

    for (const int width : {900, 1350})
    {
        // 900 gives 700 and 1350 gives 1050.
        const int height = width * 7 / 9;
        const auto image = snapshot::renderToPng(
            *editor, width, height, outDir.getChildFile("editor-" + juce::String(width) + ".png"));
        ASSERT_TRUE(image.isValid());
        ASSERT_EQ(image.getWidth(), width);
        const float s = width / 900.0f;
        // Samples the design position (x, y), at the centre of the pixel it lands on.
        const auto at = [&](float x, float y)
        { return image.getPixelAt((int)((x + 0.5f) * s), (int)((y + 0.5f) * s)); };

        // The 4-pixel border and the gaps between the panels show the black background.
        for (auto [x, y] : {std::pair{1, 1},
                            {450, 1},
                            {898, 350},
                            {2, 350},
                            {598, 90},
                            {150, 176},
                            {750, 437},
                            {300, 300},
                            {600, 520},
                            {450, 611},
                            {450, 698}})
            EXPECT_EQ(at((float)x, (float)y), palette.black) << width << ": gap at " << x << ", " << y;

        // Every module panel: its background, its title bar and the hollow square in it.
        const struct
        {
            int x, y, w;
            const char* name;
        } panels[] = {{4, 4, 593, "notes"},     {601, 4, 295, "filter"}, {4, 178, 295, "mixer"},
                      {601, 178, 295, "delay"}, {4, 439, 295, "master"}, {601, 439, 295, "verb"}};
        // The offsets are relative to each panel's top-left: the title bar's right end, the
        // square's corners and hole, and the body below the header.
        for (const auto& p : panels)
        {
            const auto x = (float)p.x, y = (float)p.y;
            EXPECT_EQ(at(x + p.w - 4, y + 12), headerBackground) << width << " " << p.name;
            EXPECT_EQ(at(x + 7, y + 9), palette.white) << width << " " << p.name;   // the square's edge
            EXPECT_EQ(at(x + 12, y + 14), palette.white) << width << " " << p.name; // the square's edge
            EXPECT_EQ(at(x + 9.5f, y + 11.5f), headerBackground) << width << " " << p.name; // its hole
            EXPECT_EQ(at(x + p.w - 4, y + 30), palette.panelBackground) << width << " " << p.name;
            // Takes the brightest of three samples around design x 9, so the one-pixel line is
            // found whichever device pixel it lands on after scaling.
            float bus = 0.0f;
            for (const float dx : {8.0f, 8.5f, 9.0f})
                bus = juce::jmax(bus, at(x + dx, y + 40).getBrightness());
            EXPECT_GT(bus, 0.4f) << width << " " << p.name; // the bus line
        }
    }
}

TEST_F(Editor, WiringIsOneWhitePixelAtTheDesignSizeAndSharpAtOneAndAHalf)
{
    const ColourPalette palette;
    const auto white = palette.white;
    const auto background = palette.panelBackground;

    // The bus of every bar panel and the feed into its first bar, in the panel's coordinates.
    struct Wire
    {
        juce::Component* panel;
        juce::Point<int> onBus, onFeed;
        const char* name;
    };
    std::vector<Wire> wires;
    for (auto [panel, name] : {std::pair<BarStackPanel*, const char*>{&main().mixer, "mixer"},
                               {&main().filter, "filter"},
                               {&main().delay, "delay"},
                               {&main().reverb, "reverb"},
                               {&main().master, "master"}})
    {
        // The bus is sampled at (9, 36) in panel coordinates, and the feed at x 30 level with the
        // centre of the panel's last bar.
        const auto bar = panel->getBar(panel->getNumBars() - 1).getBounds();
        wires.push_back({panel, {9, 36}, {30, bar.getY() + bar.getHeight() / 2}, name});
    }
    const auto osc3 = main().notes.osc3NoteSlider.getBounds();
    wires.push_back({&main().notes, {9, 36}, {30, osc3.getY() + osc3.getHeight() / 2}, "notes"});
    const auto osc2 = main().notes.osc2NoteSlider.getBounds();
    // The join lies halfway between OSC 2's bar and the scale root bar: (208 + 385) / 2 = 296 at
    // the design layout.
    const int join = (osc2.getRight() + main().notes.scaleRootSlider.getX()) / 2;
    wires.push_back({&main().notes,
                     {join, osc2.getY() + osc2.getHeight() / 2 - 4},
                     {join - 10, osc2.getY() + osc2.getHeight() / 2},
                     "notes, scale root"});

    for (const int width : {900, 1350})
    {
        // Resizing first makes the render use the scaled layout that goes with that width.
        editor->setSize(width, width * 7 / 9);
        const auto image = snapshot::render(*editor, width, width * 7 / 9);
        const float s = (float)width / 900.0f;
        for (const auto& w : wires)
        {
            const auto origin = w.panel->getPosition();
            // At the design size, a line must be exactly one pixel: white at the point and
            // background on both sides.
            if (width == 900)
            {
                // Exactly one column of white, and one row, with the background on either side.
                const auto bus = origin + w.onBus;
                EXPECT_EQ(image.getPixelAt(bus.x, bus.y), white) << w.name;
                EXPECT_EQ(image.getPixelAt(bus.x - 1, bus.y), background) << w.name;
                EXPECT_EQ(image.getPixelAt(bus.x + 1, bus.y), background) << w.name;
                const auto feed = origin + w.onFeed;
                EXPECT_EQ(image.getPixelAt(feed.x, feed.y), white) << w.name;
                EXPECT_EQ(image.getPixelAt(feed.x, feed.y - 1), background) << w.name;
                EXPECT_EQ(image.getPixelAt(feed.x, feed.y + 1), background) << w.name;
                continue;
            }
            // At 1.5 every pixel across a line is either the line or the background: no smear.
            const auto across = [&](juce::Point<int> p, bool horizontally)
            {
                int whites = 0;
                // Scans seven pixels across the scaled point. Each must be pure white or pure
                // background, and there must be one or two whites, as a 1-pixel line covers 1.5
                // device pixels at 1.5×.
                for (int d = -3; d <= 3; ++d)
                {
                    const auto c = (origin + p).toFloat() * s;
                    const auto pixel = horizontally ? image.getPixelAt((int)c.x + d, (int)c.y)
                                                    : image.getPixelAt((int)c.x, (int)c.y + d);
                    EXPECT_TRUE(pixel == white || pixel == background)
                        << w.name << " " << pixel.toDisplayString(true) << " at " << d;
                    whites += pixel == white ? 1 : 0;
                }
                EXPECT_GE(whites, 1) << w.name;
                EXPECT_LE(whites, 2) << w.name;
            };
            across(w.onBus, true);
            across(w.onFeed, false);
        }
    }
}

TEST_F(Editor, DraggingADetuneKnobShowsItsValueWithItsUnitInABubble)
{
    auto& knob = main().notes.osc2DetuneKnob;
    EXPECT_EQ(knob.getCurrentPopupDisplay(), nullptr);

    // Starts a drag at the knob and moves it up by 20, then by 40, which raises the value.
    knob.mouseDown(dragEventOn(knob, {}));
    knob.mouseDrag(dragEventOn(knob, {0.0f, -20.0f}));
    knob.mouseDrag(dragEventOn(knob, {0.0f, -40.0f}));
    const auto* bubble = knob.getCurrentPopupDisplay();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->isVisible());
    // A child of the scaled content, so it scales with the window, just above the knob.
    EXPECT_EQ(bubble->getParentComponent(), &main());
    const auto knobInMain = main().getLocalArea(&main().notes, knob.getBounds());
    // Centred on the knob within 2 pixels, with its centre above the knob's top edge.
    EXPECT_LE(std::abs(bubble->getBounds().getCentreX() - knobInMain.getCentreX()), 2);
    EXPECT_LT(bubble->getBounds().getCentreY(), knobInMain.getY()) << bubble->getBounds().toString();

    const auto value = juce::roundToInt(knob.getValue());
    ASSERT_GT(value, 0);
    // Positive values carry a "+" sign, while zero and negative values do not; all end with "
    // cents".
    EXPECT_EQ(knob.getTextFromValue(knob.getValue()), "+" + juce::String(value) + " cents");
    EXPECT_EQ(knob.getTextFromValue(-15.0), "-15 cents");
    EXPECT_EQ(knob.getTextFromValue(0.0), "0 cents");

    // Writes a picture with the bubble showing into the snapshot folder.
    snapshot::renderToPng(*editor, 900, 700,
                          juce::File(QUORVASTINE_SNAPSHOT_DIR).getChildFile("editor-bubble.png"));
    // Releasing the mouse removes the bubble.
    knob.mouseUp(dragEventOn(knob, {0.0f, -40.0f}));
    EXPECT_EQ(knob.getCurrentPopupDisplay(), nullptr);
}

TEST_F(Editor, TheGearMenuSetsTheSizeTicksItAndTheSizeIsKept)
{
    auto& footer = main().footer;
    // Builds the gear menu, finds the "SIZE" item with a submenu, and collects each submenu
    // entry's text and tick state.
    const auto sizeItems = [&footer]
    {
        std::vector<std::pair<juce::String, bool>> items;
        const auto menu = footer.createConfigMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == "SIZE" && it.getItem().subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
                    items.push_back({sub.getItem().text, sub.getItem().isTicked});
        return items;
    };
    using Items = std::vector<std::pair<juce::String, bool>>;
    EXPECT_EQ(
        sizeItems(),
        (Items{{"75 %", false}, {"100 %", true}, {"125 %", false}, {"150 %", false}, {"200 %", false}}));

    const struct
    {
        int percentage, width, height;
    } sizes[] = {{75, 675, 525}, {125, 1125, 875}, {200, 1800, 1400}, {150, 1350, 1050}};
    for (const auto& size : sizes)
    {
        // Item ids are itemIdBase plus the percentage; 125 gives 900 × 1.25 by 700 × 1.25 = 1125 ×
        // 875.
        footer.configMenuItemChosen(sizemenu::itemIdBase + size.percentage);
        EXPECT_EQ(editor->getWidth(), size.width);
        EXPECT_EQ(editor->getHeight(), size.height);
        EXPECT_NEAR(main().getTransform().mat00, size.width / 900.0f, 1.0e-6f);
        // Exactly the chosen percentage is ticked after each change.
        for (const auto& [text, ticked] : sizeItems())
            EXPECT_EQ(ticked, text == juce::String(size.percentage) + " %") << text;
    }

    // A dragged size between the steps ticks none; a chosen one survives closing the window.
    editor->setSize(1000, 778);
    for (const auto& item : sizeItems())
        EXPECT_FALSE(item.second) << item.first;
    // A size chosen from the menu is stored like a dragged one and restored on the next open.
    footer.configMenuItemChosen(sizemenu::itemIdBase + 150);
    editor.reset();
    editor = open();
    EXPECT_EQ(editor->getWidth(), 1350);
    EXPECT_EQ(editor->getHeight(), 1050);
}

TEST_F(Editor, PreferencesLiveBesideThePresetsAndAreMovedFromTheirFormerPlace)
{
    editor.reset();
    // With no XDG_CONFIG_HOME set, the prefs file lives under .config in the temporary home.
    const auto expectedPlace = home.folder.getChildFile(".config/Polvane_Works/Quorvastine.prefs");
    EXPECT_EQ(quorvastine::getPreferencesFile(), expectedPlace);
    EXPECT_EQ(quorvastine::getFormerPreferencesFile(),
              home.folder.getChildFile("Polvane_Works/Quorvastine.prefs"));
    // The presets folder sits two levels below the folder that holds the prefs file.
    EXPECT_EQ(processor.presetsFolder.getParentDirectory().getParentDirectory(),
              expectedPlace.getParentDirectory());

    // XDG_CONFIG_HOME moves it when it is an absolute path; a relative one is ignored.
    const auto configHome = home.folder.getChildFile("elsewhere");
    ::setenv("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ(quorvastine::getPreferencesFile(), configHome.getChildFile("Polvane_Works/Quorvastine.prefs"));
    editor = open();
    editor->setSize(450, 350);
    editor.reset();
    EXPECT_TRUE(configHome.getChildFile("Polvane_Works/Quorvastine.prefs").existsAsFile());
    editor = open();
    EXPECT_EQ(editor->getWidth(), 450);
    editor.reset();
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(quorvastine::getPreferencesFile(), expectedPlace);
    ::unsetenv("XDG_CONFIG_HOME");

    // A file at the former place is read once and moved; the emptied folder goes with it.
    const auto former = quorvastine::getFormerPreferencesFile();
    const auto prefs = [](int width, int height)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"width\" val=\"" +
               juce::String(width) + "\"/>\n  <VALUE name=\"height\" val=\"" + juce::String(height) +
               "\"/>\n</PROPERTIES>\n";
    };
    // Deletes the new file so that only the one at the former place exists.
    ASSERT_TRUE(expectedPlace.deleteFile());
    ASSERT_TRUE(former.getParentDirectory().createDirectory());
    ASSERT_TRUE(former.replaceWithText(prefs(1350, 1050)));
    editor = open();
    EXPECT_EQ(editor->getWidth(), 1350);
    EXPECT_EQ(editor->getHeight(), 1050);
    // After opening, the former file and its now-empty folder are gone, and the file exists at the
    // new place.
    EXPECT_FALSE(former.exists());
    EXPECT_FALSE(former.getParentDirectory().exists());
    EXPECT_TRUE(expectedPlace.existsAsFile());
    editor.reset();

    // When both exist the new one counts and the old one, in a folder with other files, is left.
    ASSERT_TRUE(former.getParentDirectory().createDirectory());
    ASSERT_TRUE(former.replaceWithText(prefs(450, 350)));
    ASSERT_TRUE(former.getSiblingFile("other.txt").replaceWithText("x"));
    editor = open();
    // The new file's 1350 wins over the former file's 450, and the former file is left in place.
    EXPECT_EQ(editor->getWidth(), 1350);
    EXPECT_TRUE(former.existsAsFile());
}
