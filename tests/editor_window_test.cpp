// The plug-in's own editor in a real window (needs a display: runs under Xvfb): opening and closing
// it again and again while the audio thread renders leaves nothing behind, dragging its corner
// resizer in any direction keeps its proportions and never collapses it, and the mouse and keys
// reach the undo history through the window.
#include "EditorTestSupport.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <malloc.h>

namespace
{
// Bytes of heap in use by this process.
size_t heapInUse()
{
    // mallinfo2 is glibc's report of its allocator. uordblks is the number of bytes in chunks
    // currently allocated.
    return mallinfo2().uordblks;
}

// A processor, with the framework and a home folder of the test's own.
struct EditorWindow : ::testing::Test
{
    // Before the framework opens the display.
    const bool atoms = (makeWindowManagerAtoms(), true);
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    // The processor is built after the framework is initialised and destroyed before it is shut
    // down.
    QuorvastineAudioProcessor processor;
};
} // namespace

TEST_F(EditorWindow, OpensAndClosesFiftyTimesWhileAudioRunsAndKeepsNothing)
{
    // The bus layout (no inputs, two outputs) and the rate and block size are set before
    // preparing, as the audio thread renders with them.
    processor.setPlayConfigDetails(0, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);

    // These flags are shared between the audio thread and the test. They are atomic because both
    // threads read and write them.
    std::atomic<bool> running{true}, clean{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            // The buffer and MIDI list are made once, before the loop, and reused for every block.
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            while (running)
            {
                buffer.clear();
                // Every fortieth block starts a note whose number cycles through 30 values. Block
                // 0 plays 40, block 40 plays 50, block 80 plays 60 and block 120 plays 40 again.
                if (blocks % 40 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 40 + blocks % 30, (juce::uint8)90), 0);
                // The render runs while the message thread opens and closes editors and changes
                // parameters.
                processor.processBlock(buffer, midi);
                midi.clear();
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        if (!std::isfinite(buffer.getSample(c, i)))
                            clean = false;
                ++blocks;
            }
        });

    // The first ten openings are not measured. Anything allocated once and then kept does not
    // count as growth over the last forty.
    size_t heapAfterWarmUp = 0;
    for (int i = 0; i < 50; ++i)
    {
        // The unique_ptr owns each editor; resetting it deletes the window before the next one
        // opens.
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        EXPECT_NE(dynamic_cast<QuorvastineAudioProcessorEditor*>(editor.get()), nullptr);
        if (editor == nullptr)
            break;
        editor->setVisible(true);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
        // Sizes alternate between 900 x 700 and 1.5 times that, 1350 x 1050.
        editor->setSize(i % 2 == 0 ? 900 : 1350, i % 2 == 0 ? 700 : 1050);
        // Each pass sets parameter i % 26 (indices 0 to 25) to one of 0, 0.25, 0.5, 0.75 or 1. For
        // example, i = 7 sets parameter 7 to 0.5.
        auto* p = processor.getParameters()[i % 26];
        p->setValueNotifyingHost((float)(i % 5) / 4.0f);
        runMessageLoop(70); // a tick of the timer and a paint
        editor.reset();
        // Messages posted while the editor closed are handled before the next one opens.
        runMessageLoop(10);
        if (i == 9)
            heapAfterWarmUp = heapInUse();
    }
    // The audio thread is stopped before releaseResources, so processBlock never runs during the
    // release.
    running = false;
    audio.join();
    processor.releaseResources();

    EXPECT_GT(blocks.load(), 50);
    EXPECT_TRUE(clean);
    EXPECT_EQ(processor.getActiveEditor(), nullptr);
    // An editor holds a few hundred kilobytes (its look and typeface, pictures, panels and window):
    // forty more openings that each kept even a part of that would show here.
    const auto growth = (long)heapInUse() - (long)heapAfterWarmUp;
    // The limit is 1 MiB of growth over the last forty openings.
    EXPECT_LT(growth, 1024L * 1024) << growth << " bytes more in use after forty more openings";
}

TEST_F(EditorWindow, DraggingTheCornerKeepsTheProportionsAndNeverCollapsesTheWindow)
{
    std::unique_ptr<juce::AudioProcessorEditor> window(processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<QuorvastineAudioProcessorEditor*>(window.get());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(openOnDesktop(*editor, juce::ComponentPeer::windowHasTitleBar |
                                           juce::ComponentPeer::windowIsResizable));

    // What a drag should do: reach the minimum size, shrink the window or enlarge it.
    enum class Outcome
    {
        smallest,
        smaller,
        larger
    };
    // Offsets are in pixels from where the drag starts on the grip. Each drag passes through its
    // halfway point before it ends.
    const struct
    {
        juce::Point<float> drag;
        Outcome outcome;
        const char* what;
    } drags[] = {
        {{0.0f, -2000.0f}, Outcome::smallest, "up past the top edge"},
        {{-3000.0f, -3000.0f}, Outcome::smallest, "up and left past the corner"},
        {{-2000.0f, 0.0f}, Outcome::smallest, "left past the left edge"},
        {{-300.0f, 0.0f}, Outcome::smaller, "straight left"},
        {{0.0f, -200.0f}, Outcome::smaller, "straight up"},
        {{-100.0f, 60.0f}, Outcome::smaller, "left and a little down"},
        {{300.0f, 0.0f}, Outcome::larger, "straight right"},
        {{0.0f, 200.0f}, Outcome::larger, "straight down"},
        {{200.0f, 150.0f}, Outcome::larger, "down and right"},
    };
    for (const auto& d : drags)
    {
        // Every drag starts from 900 x 700, so each outcome is measured against that size.
        editor->setSize(900, 700);
        runMessageLoop(20);
        juce::Component& grip = editor->getResizer(); // its mouse handlers, as the framework calls them
        ASSERT_TRUE(grip.isShowing()) << d.what;
        grip.mouseDown(dragEventOn(grip, {}));
        grip.mouseDrag(dragEventOn(grip, d.drag * 0.5f));
        grip.mouseDrag(dragEventOn(grip, d.drag));
        grip.mouseUp(dragEventOn(grip, d.drag));
        runMessageLoop(20);

        // The window keeps 9:7. At w = 900, h = 700; at w = 600, h must be within 1 of 466.7. It
        // is never smaller than 112 x 87.
        const int w = editor->getWidth(), h = editor->getHeight();
        EXPECT_GE(w, 112) << d.what;
        EXPECT_GE(h, 87) << d.what;
        EXPECT_NEAR(h, w * 7.0 / 9.0, 1.0) << d.what << ": " << w << " x " << h;
        if (d.outcome == Outcome::smallest)
            EXPECT_EQ(juce::Point<int>(w, h), juce::Point<int>(112, 87)) << d.what;
        else if (d.outcome == Outcome::smaller)
            EXPECT_LT(w, 900) << d.what;
        else
            EXPECT_GT(w, 900) << d.what;

        // The content follows, and the grip stays in the corner at its scaled size.
        EXPECT_NEAR(editor->getMainComponent().getTransform().mat00, w / 900.0f, 1.0e-6f) << d.what;
        // The grip side scales with the width but never goes below 8. At w = 900 it is 20, at 1350
        // it is 30, and at 112 it is round(2.49) = 2, which is raised to 8.
        const int side = std::max(8, juce::roundToInt(20.0f * (float)w / 900.0f));
        EXPECT_EQ(grip.getBounds(), juce::Rectangle<int>(w - side, h - side, side, side)) << d.what;
        EXPECT_TRUE(grip.isShowing()) << d.what;
    }

    // From the smallest size a drag down and right brings it back.
    editor->setSize(112, 87);
    juce::Component& grip = editor->getResizer();
    grip.mouseDown(dragEventOn(grip, {}));
    // The offset is exactly the difference from the smallest size to the default: 900 - 112 = 788
    // and 700 - 87 = 613.
    grip.mouseDrag(dragEventOn(grip, {788.0f, 613.0f}));
    grip.mouseUp(dragEventOn(grip, {788.0f, 613.0f}));
    EXPECT_EQ(editor->getWidth(), 900);
    EXPECT_EQ(editor->getHeight(), 700);
}

TEST_F(EditorWindow, TheSizeMenuOffersOnlySizesThatFitTheScreen)
{
    std::unique_ptr<juce::AudioProcessorEditor> window(processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<QuorvastineAudioProcessorEditor*>(window.get());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(openOnDesktop(*editor, juce::ComponentPeer::windowHasTitleBar |
                                           juce::ComponentPeer::windowIsResizable));

    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(editor->getScreenBounds());
    ASSERT_NE(display, nullptr);
    // userArea is the part of the display that the system's own bars do not cover.
    const auto screen = display->userArea;

    const auto menu = editor->getMainComponent().footer.createConfigMenu();
    int sizes = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == "SIZE")
            for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
            {
                // The percentage is the leading number of the item's text. With integer
                // arithmetic, 125 gives 900 * 125 / 100 = 1125 and 700 * 125 / 100 = 875.
                const int percentage = sub.getItem().text.getIntValue();
                const bool fits = 900 * percentage / 100 <= screen.getWidth() &&
                                  700 * percentage / 100 <= screen.getHeight();
                EXPECT_EQ(sub.getItem().isEnabled, fits) << sub.getItem().text << " on " << screen.toString();
                // Only the current size, 100 %, is ticked.
                EXPECT_EQ(sub.getItem().isTicked, percentage == 100) << sub.getItem().text;
                ++sizes;
            }
    // The SIZE submenu must hold five sizes, whether or not they fit.
    EXPECT_EQ(sizes, 5);
}

TEST_F(EditorWindow, AMouseDragIsAStepThatTheKeysUndoAndRedo)
{
    auto editor = std::make_unique<QuorvastineAudioProcessorEditor>(processor);
    editor->setSize(1350, 1050);
    // Events and keys are fed to the window's peer, so they take the path the system's input would
    // take.
    ASSERT_TRUE(openOnDesktop(*editor, juce::ComponentPeer::windowHasTitleBar));
    auto* peer = editor->getPeer();

    // A drag along CUT, through the window as the mouse makes it.
    auto& cut = editor->getMainComponent().filter.cutSlider;
    auto& parameter = *processor.parameters.getParameter("filter_cut");
    const auto before = parameter.getValue();
    // Each event gets a timestamp 100 later than the one before, so their times always increase.
    auto time = juce::Time::getMillisecondCounter();
    // The peer takes positions in the editor's coordinates, so each point on CUT is converted
    // first.
    const auto mouse = [&](float proportion, juce::ModifierKeys mods)
    {
        const auto at = editor->getLocalPoint(
            &cut, juce::Point<float>(cut.getWidth() * proportion, cut.getHeight() * 0.5f));
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, time += 100);
    };
    // The sequence is: the pointer arrives at 0.2 with no button, the button goes down there, the
    // pointer moves with it held through 0.5 to 0.8, and the button is released.
    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    mouse(0.2f, {});
    mouse(0.2f, left);
    mouse(0.5f, left);
    mouse(0.8f, left);
    mouse(0.8f, {});
    runMessageLoop(20);
    const auto after = parameter.getValue();
    ASSERT_NE(after, before);
    EXPECT_EQ(processor.undoHistory.getUndoName(), "CUT");

    const auto command = juce::ModifierKeys::commandModifier;
    // The key press goes through the peer, so it reaches the editor's handling as a real key
    // would. The result tells whether the editor handled it.
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress('z', command, 0)));
    EXPECT_EQ(parameter.getValue(), before);
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress('y', command, 0)));
    EXPECT_EQ(parameter.getValue(), after);
    editor.reset();
}
