// The window from the keyboard in a real window (needs a display: runs under Xvfb): where the
// focus starts, Tab and the keys as the window system delivers them, what a screen reader is told
// about every control and panel, and the focus ring at two window sizes.
#include "ComponentSnapshot.h"
#include "EditorTestSupport.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Fixture that opens the editor in a real desktop window. Members are built in declaration order,
// and that order matters: the framework initialiser comes before the processor, and the processor
// before the editor that is built from it. `main` is a reference into the editor, so it is valid
// only while `editor` holds that editor.
struct KeyboardWindow : ::testing::Test
{
    // Before the framework opens the display.
    const bool atoms = (makeWindowManagerAtoms(), true);
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    QuorvastineAudioProcessor processor;
    // Building the editor through `open()` means every test starts with the window already on the
    // desktop, with a peer that keys can be delivered to.
    std::unique_ptr<QuorvastineAudioProcessorEditor> editor = open();
    MainComponent& main = editor->getMainComponent();

    std::unique_ptr<QuorvastineAudioProcessorEditor> open()
    {
        auto e = std::make_unique<QuorvastineAudioProcessorEditor>(processor);
        // The title-bar flag gives the window a real top-level peer; `press` and the mouse events
        // below go through that peer.
        openOnDesktop(*e, juce::ComponentPeer::windowHasTitleBar);
        return e;
    }

    // A key as the window system hands it to the window.
    void press(int keyCode, juce::ModifierKeys modifiers = {})
    {
        // An ASSERT in a void helper returns only from `press`: a missing peer fails the test, but
        // the calling test goes on to its next line.
        ASSERT_NE(editor->getPeer(), nullptr);
        // The peer routes the key to whichever component has the focus at the moment. That is why
        // each test first moves the focus and waits for it.
        editor->getPeer()->handleKeyPress(juce::KeyPress(keyCode, modifiers, 0));
    }

    // Turns the parameter's normalised value back into its own range, so Home on the cut bar reads
    // 40 here rather than 0.
    float value(const juce::String& id)
    {
        auto* p = processor.parameters.getParameter(id);
        return p->convertFrom0to1(p->getValue());
    }
};

// The accent ring drawn by the look, found on the pixel column just left of a control.
bool ringLeftOf(const juce::Image& image, juce::Rectangle<int> control, float scale)
{
    // Each colour channel may differ from the accent by up to 39, so a pixel where the ring is
    // blended with the background still counts.
    const juce::Colour accent(0xff137698);
    // The area is in design units and the snapshot is in window pixels, so both coordinates are
    // scaled. Example: a control at x = 100 in a 1350-wide window (scale 1.5) is scanned from
    // round(96 × 1.5) = 144 up to, but not including, 150.
    const int y = juce::roundToInt((float)control.getCentreY() * scale);
    for (int x = juce::roundToInt((float)(control.getX() - 4) * scale);
         x < juce::roundToInt((float)control.getX() * scale); ++x)
    {
        const auto c = image.getPixelAt(x, y);
        if (std::abs(c.getRed() - accent.getRed()) < 40 && std::abs(c.getGreen() - accent.getGreen()) < 40 &&
            std::abs(c.getBlue() - accent.getBlue()) < 40)
            return true;
    }
    // No pixel close enough in that short strip at the control's vertical centre means there is no
    // ring.
    return false;
}
} // namespace

TEST_F(KeyboardWindow, FocusStartsOnTheNotesPanelAndTabWalksTheWindowAndWrapsAround)
{
    // The first focus is given asynchronously after the window opens, so the test waits for it. On
    // failure the message names the title of whatever holds the focus, or "nothing".
    ASSERT_TRUE(runMessageLoopUntil([this] { return main.notes.keyTrackButton.hasKeyboardFocus(false); }))
        << "focus is on "
        << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                ? juce::Component::getCurrentlyFocusedComponent()->getTitle()
                : juce::String("nothing"));

    const auto& controls = editor->getKeyboardAccess().getControls();
    // The index runs from 1 to size, and `i % size` makes the last Tab expect `controls[0]` again.
    // For example, with 35 controls, Tab 35 wraps back to the first one.
    for (size_t i = 1; i <= controls.size(); ++i)
    {
        press(juce::KeyPress::tabKey);
        const auto& expected = controls[i % controls.size()];
        EXPECT_TRUE(expected.component->hasKeyboardFocus(false)) << "Tab " << i << ": " << expected.title();
    }
    // After the loop the focus is back on the first control, so Shift+Tab has to wrap around to
    // the last one.
    press(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(controls.back().component->hasKeyboardFocus(false)) << "Shift+Tab wraps to the footer";
}

TEST_F(KeyboardWindow, ArrowsOnTheFocusedBarReachTheHostAsOneGesturePerPress)
{
    main.filter.cutSlider.grabKeyboardFocus();
    ASSERT_TRUE(runMessageLoopUntil([this] { return main.filter.cutSlider.hasKeyboardFocus(false); }));
    int begins = 0, ends = 0;
    // Counts gesture begins and ends as the processor reports them to a host, adding into the
    // test's own two counters.
    struct Counter : juce::AudioProcessorListener
    {
        int& begins;
        int& ends;
        Counter(int& b, int& e)
            : begins(b)
            , ends(e)
        {
        }
        // These two overrides are required by the listener interface; only the gesture callbacks
        // matter to this test.
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
    } counter(begins, ends);
    processor.addListener(&counter);

    press(juce::KeyPress::homeKey);
    EXPECT_EQ(value("filter_cut"), 40.0f);
    for (int i = 0; i < 3; ++i)
        press(juce::KeyPress::upKey);
    EXPECT_GT(value("filter_cut"), 40.0f);
    // Delete returns the bar to its reset value, 11000.
    press(juce::KeyPress::deleteKey);
    EXPECT_EQ(value("filter_cut"), 11000.0f);
    // Home, three Ups and Delete make five presses, and each one must be exactly one begin and one
    // end.
    EXPECT_EQ(begins, 5);
    EXPECT_EQ(ends, 5);
    // The listener is removed before the menu checks, so they cannot change the counts.
    processor.removeListener(&counter);

    // Space on the scale box opens its menu; Escape closes it again, and the focus comes back.
    main.notes.scaleBox.grabKeyboardFocus();
    ASSERT_TRUE(runMessageLoopUntil([this] { return main.notes.scaleBox.hasKeyboardFocus(false); }));
    // An open popup menu registers as one modal component; the wait below uses that count to
    // detect the menu.
    press(juce::KeyPress::spaceKey);
    EXPECT_TRUE(runMessageLoopUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 1; }));
    // While the menu is modal, the Escape delivered to the peer reaches it, and the count drops
    // back to zero.
    press(juce::KeyPress::escapeKey);
    EXPECT_TRUE(runMessageLoopUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST_F(KeyboardWindow, EnterOpensThePresetMenuWhichTheArrowsAndEscapeWork)
{
    main.footer.presetButton.grabKeyboardFocus();
    ASSERT_TRUE(runMessageLoopUntil([this] { return main.footer.presetButton.hasKeyboardFocus(false); }));
    press(juce::KeyPress::returnKey);
    ASSERT_TRUE(runMessageLoopUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 1; }));
    // Down only moves the highlight. Escape then dismisses the menu without choosing, so the
    // preset name stays "Init".
    press(juce::KeyPress::downKey);
    press(juce::KeyPress::escapeKey);
    EXPECT_TRUE(runMessageLoopUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_EQ(processor.currentPresetName, "Init");
    EXPECT_TRUE(runMessageLoopUntil([this] { return main.footer.presetButton.hasKeyboardFocus(false); }))
        << "the focus comes back to the button when the menu closes";

    main.footer.configButton.grabKeyboardFocus();
    ASSERT_TRUE(runMessageLoopUntil([this] { return main.footer.configButton.hasKeyboardFocus(false); }));
    // The config button's menu is detected by the same modal count.
    press(juce::KeyPress::spaceKey);
    ASSERT_TRUE(runMessageLoopUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 1; }));
    press(juce::KeyPress::escapeKey);
    EXPECT_TRUE(runMessageLoopUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST_F(KeyboardWindow, AScreenReaderHearsEveryControlsNameRoleValueAndHelp)
{
    // Sets detune_2 so that the OSC 3 detune knob reads "+15 cents" below.
    processor.parameters.getParameter("detune_2")
        ->setValueNotifyingHost(processor.parameters.getParameter("detune_2")->convertTo0to1(15.0f));
    processor.parameters.getParameter("scale_root")
        ->setValueNotifyingHost(processor.parameters.getParameter("scale_root")->convertTo0to1(2.0f));

    for (const auto& control : editor->getKeyboardAccess().getControls())
    {
        auto* handler = control.component->getAccessibilityHandler();
        ASSERT_NE(handler, nullptr) << control.title();
        EXPECT_FALSE(handler->isIgnored()) << control.title();
        EXPECT_EQ(handler->getHelp(), control.help) << control.title();
        EXPECT_TRUE(handler->getCurrentState().isFocusable()) << control.title();

        const auto role = handler->getRole();
        // Each control is checked by its type: sliders must expose a writable value, combo boxes
        // carry the title as their description, and every other control is treated as a button.
        if (dynamic_cast<juce::Slider*>(control.component) != nullptr)
        {
            EXPECT_EQ(role, juce::AccessibilityRole::slider) << control.title();
            EXPECT_EQ(handler->getTitle(), control.title());
            ASSERT_NE(handler->getValueInterface(), nullptr) << control.title();
            EXPECT_FALSE(handler->getValueInterface()->isReadOnly()) << control.title();
        }
        else if (dynamic_cast<juce::ComboBox*>(control.component) != nullptr)
        {
            EXPECT_EQ(role, juce::AccessibilityRole::comboBox) << control.title();
            EXPECT_EQ(handler->getDescription(), control.title());
        }
        else
        {
            EXPECT_EQ(role, juce::AccessibilityRole::button) << control.title();
            // A button named by its own text reports that text. Here it is the preset button
            // showing "Init".
            EXPECT_EQ(handler->getTitle(), control.namedByOwnText ? "Init" : control.title());
            // Requires each button to offer the press action.
            EXPECT_NE(handler->getActions().contains(juce::AccessibilityActionType::press), false);
        }
    }

    const auto valueOf = [](juce::Component& c)
    { return c.getAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(); };
    EXPECT_EQ(valueOf(main.mixer.getBar(1)), "-6.000 dB");
    EXPECT_EQ(valueOf(main.notes.osc3DetuneKnob), "+15 cents");
    EXPECT_EQ(valueOf(main.notes.scaleRootSlider), "C");
    EXPECT_EQ(valueOf(main.notes.scaleBox), "MINOR");
    EXPECT_EQ(valueOf(main.notes.keyTrackButton), "Off");

    // The panels are groups named by their captions; the visualiser is a described picture; the
    // captions and title bars drawn beside the controls are not read twice.
    for (auto* panel :
         std::initializer_list<juce::Component*>{&main.notes, &main.filter, &main.mixer, &main.delay,
                                                 &main.master, &main.randomizer, &main.reverb, &main.footer})
    {
        // Each panel must be a named group with children, and none of those children may be a
        // label. The captions drawn in the panel therefore add no second reading.
        auto* handler = panel->getAccessibilityHandler();
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::group) << panel->getTitle();
        EXPECT_TRUE(handler->getTitle().isNotEmpty());
        EXPECT_FALSE(handler->getChildren().empty()) << panel->getTitle();
        for (auto* child : handler->getChildren())
            EXPECT_NE(child->getRole(), juce::AccessibilityRole::label) << panel->getTitle();
    }
    EXPECT_EQ(main.mixer.getAccessibilityHandler()->getTitle(), "Mixer");
    auto* picture = main.visualizer.getAccessibilityHandler();
    ASSERT_NE(picture, nullptr);
    // The visualiser is given as an image with a title and a description.
    EXPECT_EQ(picture->getRole(), juce::AccessibilityRole::image);
    EXPECT_EQ(picture->getTitle(), "Visualiser");
    EXPECT_TRUE(picture->getDescription().isNotEmpty());
}

TEST_F(KeyboardWindow, TheFocusRingShowsInTheAccentAtBothWindowSizes)
{
    const auto outDir = juce::File(QUORVASTINE_SNAPSHOT_DIR);
    const struct
    {
        juce::Component* control;
        const char* name;
    } controls[] = {{&main.mixer.getBar(1), "bar"},
                    {&main.notes.osc2DetuneKnob, "knob"},
                    {&main.randomizer.filterButton, "button"}};
    // The second size is 1.5 times the first in both directions, which checks the ring at a scaled
    // layout.
    for (const auto& [width, height] : {std::pair{900, 700}, std::pair{1350, 1050}})
    {
        editor->setSize(width, height);
        // With 1350 × 1050 this gives a scale of 1.5; `ringLeftOf` uses it to map design
        // coordinates to pixels.
        const float scale = (float)width / 900.0f;
        for (const auto& [control, name] : controls)
        {
            control->grabKeyboardFocus();
            ASSERT_TRUE(runMessageLoopUntil([c = control] { return c->hasKeyboardFocus(false); }));
            // The ring follows the focus asynchronously: wait for it to appear, then look at every control.
            const auto area = main.getLocalArea(control, control->getLocalBounds());
            juce::Image image;
            // The result is not checked. If the ring never appears, the last snapshot is still
            // used below, and the check for the focused control fails there.
            runMessageLoopUntil(
                [&]
                {
                    image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
                    return ringLeftOf(image, area, scale);
                });
            // Only the focused control may show a ring; every other control in the list must show
            // none.
            for (const auto& other : controls)
                EXPECT_EQ(ringLeftOf(image, main.getLocalArea(other.control, other.control->getLocalBounds()),
                                     scale),
                          other.control == control)
                    << other.name << " while " << name << " has the focus, at " << width << " × " << height;
            // Each image is saved under a name such as focus-ring-knob-1350x1050.png.
            snapshot::savePng(image,
                              outDir.getChildFile(juce::String("focus-ring-") + name + "-" +
                                                  juce::String(width) + "x" + juce::String(height) + ".png"));
        }
    }
}

TEST_F(KeyboardWindow, AClickHidesTheRingAndTheNextKeyBringsItBack)
{
    auto& bar = main.mixer.getBar(1);
    // The ring follows the focus asynchronously: a ring that should show is waited for, one that
    // should not is looked for after a while.
    const auto snapshotShowsRing = [&](juce::Component& control, bool waitForIt = false)
    {
        // Runs the loop briefly first, so that a ring that should vanish has had time to do so
        // before the snapshot.
        runMessageLoop(30);
        const auto shows = [&]
        {
            const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
            return ringLeftOf(image, main.getLocalArea(&control, control.getLocalBounds()), 1.0f);
        };
        return waitForIt ? runMessageLoopUntil(shows) : shows();
    };

    // A click on the bar gives it the focus without a ring.
    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    // The peer expects editor coordinates, so the bar's centre is converted into them.
    const auto centre = editor->getLocalPoint(&bar, bar.getLocalBounds().getCentre()).toFloat();
    const auto now = juce::Time::getMillisecondCounter();
    // A press with the left button and a release 10 ms later make one click at the centre of the
    // bar.
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre,
                           juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                           juce::MouseInputSource::defaultPressure, 0.0f, now);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, 0.0f, now + 10);
    ASSERT_TRUE(runMessageLoopUntil([&bar] { return bar.hasKeyboardFocus(false); }));
    // A mouse click gives the bar the focus but must not show the ring.
    EXPECT_FALSE(snapshotShowsRing(bar));

    // An arrow on it shows the ring again; so does Tab on the next control.
    press(juce::KeyPress::rightKey);
    // A key press brings the ring back; the test waits for it because the ring follows
    // asynchronously.
    EXPECT_TRUE(snapshotShowsRing(bar, true));
    press(juce::KeyPress::tabKey);
    // Tab moves the focus immediately, so this is asserted without waiting.
    ASSERT_TRUE(main.mixer.getBar(2).hasKeyboardFocus(false));
    EXPECT_TRUE(snapshotShowsRing(main.mixer.getBar(2), true));
    // The bar that has lost the focus must no longer show the ring.
    EXPECT_FALSE(snapshotShowsRing(bar));
}
