// The editor of the built VST3 bundle, opened as a host opens it (needs a display: runs under Xvfb).
#include "EditorTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <malloc.h>

namespace
{
struct HostedEditor : ::testing::Test
{
    bool atoms = (makeWindowManagerAtoms(), true);
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        const juce::File bundle(QUORVASTINE_VST3_BUNDLE);
        ASSERT_TRUE(bundle.exists()) << bundle.getFullPathName();
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile(descriptions, bundle.getFullPathName());
        ASSERT_EQ(descriptions.size(), 1);
        juce::String error;
        plugin = format.createInstanceFromDescription(*descriptions[0], 48000.0, 512, error);
        ASSERT_NE(plugin, nullptr) << error;
        plugin->prepareToPlay(48000.0, 512);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // Opens the plug-in's editor in a window on the desktop, as a host does.
    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        if (editor != nullptr)
        {
            editor->setVisible(true);
            editor->addToDesktop(0);
        }
        return editor;
    }
};

} // namespace

TEST_F(HostedEditor, OpensAtTheDesignSizeAndTakesAResizeThatIsKept)
{
    ASSERT_TRUE(plugin->hasEditor());
    auto editor = openEditor();
    ASSERT_NE(editor, nullptr);
    runMessageLoop(200);
    EXPECT_EQ(editor->getWidth(), 900);
    EXPECT_EQ(editor->getHeight(), 700);

    editor->setSize(1350, 1050);
    runMessageLoop(200);
    EXPECT_EQ(editor->getWidth(), 1350);
    EXPECT_EQ(editor->getHeight(), 1050);

    // The plug-in took the size: it keeps it for the next opening of its editor.
    editor.reset();
    runMessageLoop(50);
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    runMessageLoop(200);
    EXPECT_EQ(editor->getWidth(), 1350);
    EXPECT_EQ(editor->getHeight(), 1050);
}

TEST_F(HostedEditor, OpensAndClosesFiftyTimesWhileAudioRuns)
{
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::atomic<bool> clean{true};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(juce::jmax(2, plugin->getTotalNumOutputChannels()), 512);
            juce::MidiBuffer midi;
            int note = 48;
            while (running)
            {
                buffer.clear();
                if (blocks % 50 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, note = 48 + (note + 5) % 24, (juce::uint8)100),
                                  0);
                plugin->processBlock(buffer, midi);
                midi.clear();
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (!std::isfinite(buffer.getSample(c, i)))
                            clean = false;
                ++blocks;
            }
        });

    size_t heapAfterWarmUp = 0;
    for (int i = 0; i < 50; ++i)
    {
        auto editor = openEditor();
        EXPECT_NE(editor, nullptr) << "opening " << i;
        if (editor == nullptr)
            break;
        if (auto* parameter = plugin->getParameters()[i % 26])
            parameter->setValueNotifyingHost((float)(i % 7) / 6.0f);
        runMessageLoop(70); // at least one tick of the editor's timer
        editor.reset();
        runMessageLoop(10);
        if (i == 9)
            heapAfterWarmUp = mallinfo2().uordblks;
    }
    running = false;
    audio.join();

    EXPECT_GT(blocks.load(), 50);
    EXPECT_TRUE(clean);
    EXPECT_EQ(plugin->getActiveEditor(), nullptr);
    // An editor holds a few hundred kilobytes (its look and typeface, pictures, panels and window):
    // forty more openings that each kept even a part of that would show here.
    const auto growth = (long)mallinfo2().uordblks - (long)heapAfterWarmUp;
    EXPECT_LT(growth, 1024L * 1024) << growth << " bytes more in use after forty more openings";
}
