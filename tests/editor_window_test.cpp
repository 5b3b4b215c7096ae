// The plug-in's own editor in a real window (needs a display: runs under Xvfb): opening and closing
// it again and again while the audio thread renders leaves nothing behind, and the mouse and keys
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
    return mallinfo2().uordblks;
}
} // namespace

TEST(EditorWindow, OpensAndClosesFiftyTimesWhileAudioRunsAndKeepsNothing)
{
    makeWindowManagerAtoms();
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    QuorvastineAudioProcessor processor;
    processor.setPlayConfigDetails(0, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);

    std::atomic<bool> running{true}, clean{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            while (running)
            {
                buffer.clear();
                if (blocks % 40 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 40 + blocks % 30, (juce::uint8)90), 0);
                processor.processBlock(buffer, midi);
                midi.clear();
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        if (!std::isfinite(buffer.getSample(c, i)))
                            clean = false;
                ++blocks;
            }
        });

    size_t heapAfterWarmUp = 0;
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        EXPECT_NE(dynamic_cast<QuorvastineAudioProcessorEditor*>(editor.get()), nullptr);
        if (editor == nullptr)
            break;
        editor->setVisible(true);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
        editor->setSize(i % 2 == 0 ? 900 : 1350, i % 2 == 0 ? 700 : 1050);
        auto* p = processor.getParameters()[i % 26];
        p->setValueNotifyingHost((float)(i % 5) / 4.0f);
        runMessageLoop(70); // a tick of the timer and a paint
        editor.reset();
        runMessageLoop(10);
        if (i == 9)
            heapAfterWarmUp = heapInUse();
    }
    running = false;
    audio.join();
    processor.releaseResources();

    EXPECT_GT(blocks.load(), 50);
    EXPECT_TRUE(clean);
    EXPECT_EQ(processor.getActiveEditor(), nullptr);
    // An editor holds a few hundred kilobytes (its look and typeface, pictures, panels and window):
    // forty more openings that each kept even a part of that would show here.
    const auto growth = (long)heapInUse() - (long)heapAfterWarmUp;
    EXPECT_LT(growth, 1024L * 1024) << growth << " bytes more in use after forty more openings";
}

TEST(EditorWindow, AMouseDragIsAStepThatTheKeysUndoAndRedo)
{
    makeWindowManagerAtoms();
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    QuorvastineAudioProcessor processor;
    auto editor = std::make_unique<QuorvastineAudioProcessorEditor>(processor);
    editor->setVisible(true);
    editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    editor->setSize(1350, 1050);
    ASSERT_TRUE(runMessageLoopUntil([&] { return editor->isShowing() && editor->getPeer() != nullptr; }));
    auto* peer = editor->getPeer();

    // A drag along CUT, through the window as the mouse makes it.
    auto& cut = editor->getMainComponent().filter.cutSlider;
    auto& parameter = *processor.parameters.getParameter("filter_cut");
    const auto before = parameter.getValue();
    auto time = juce::Time::getMillisecondCounter();
    const auto mouse = [&](float proportion, juce::ModifierKeys mods)
    {
        const auto at = editor->getLocalPoint(
            &cut, juce::Point<float>(cut.getWidth() * proportion, cut.getHeight() * 0.5f));
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, time += 100);
    };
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
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress('z', command, 0)));
    EXPECT_EQ(parameter.getValue(), before);
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress('y', command, 0)));
    EXPECT_EQ(parameter.getValue(), after);
    editor.reset();
}
