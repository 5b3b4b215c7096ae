// The built VST3 bundle, loaded as a host loads it: what a host sees and hears.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct HostedPlugin : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        const juce::File bundle(QUORVASTINE_VST3_BUNDLE);
        ASSERT_TRUE(bundle.exists()) << bundle.getFullPathName();
        format.findAllTypesForFile(descriptions, bundle.getFullPathName());
        ASSERT_EQ(descriptions.size(), 1);
        juce::String error;
        plugin = format.createInstanceFromDescription(*descriptions[0], 48000.0, 512, error);
        ASSERT_NE(plugin, nullptr) << error;
    }

    juce::AudioProcessorParameter* findParameter(const juce::String& name)
    {
        for (auto* p : plugin->getParameters())
            if (p->getName(1024) == name)
                return p;
        return nullptr;
    }
};
} // namespace

TEST_F(HostedPlugin, FactoryShowsTheIdentity)
{
    const auto& d = *descriptions[0];
    EXPECT_EQ(d.name, "Quorvastine");
    EXPECT_EQ(d.manufacturerName, "Polvane_Works");
    EXPECT_EQ(d.version, "1.2.0");
    EXPECT_EQ(d.category, "Instrument|Synth");
    EXPECT_TRUE(d.isInstrument);
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_EQ(plugin->getName(), "Quorvastine");
}

TEST_F(HostedPlugin, TakesMidiAndPlaysStereo)
{
    EXPECT_TRUE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
    ASSERT_GE(plugin->getBusCount(false), 1);
    EXPECT_EQ(plugin->getBus(false, 0)->getLastEnabledLayout(), juce::AudioChannelSet::stereo());
}

TEST_F(HostedPlugin, ShowsTheParametersWithTheirTexts)
{
    // The 26 parameters and the framework's bypass; no MIDI-CC parameters.
    const auto& params = plugin->getParameters();
    ASSERT_EQ(params.size(), 27);

    const char* names[] = {"Note 1",        "Note 2",        "Note 3",           "Key Tracking",   "Scale Root",
                           "Scale",         "Level 1",       "Level 2",          "Level 3",        "Sub Level",
                           "Noise Level",   "Filter Type",   "Filter Cutoff",    "Filter Resonance", "Drive",
                           "Delay Time",    "Delay Feedback", "Delay Damping",   "Delay Mix",      "Reverb Size",
                           "Reverb Damp",   "Reverb Mix",    "Output Level",     "Harmonics",      "Detune 2",
                           "Detune 3"};
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(params[i]->getName(1024), names[i]) << "index " << i;

    const struct
    {
        const char* name;
        const char* text;
        const char* label;
    } defaults[] = {
        {"Note 1", "C3", ""},          {"Scale", "CHROMATIC", ""},    {"Level 1", "-6.000 dB", "dB"},
        {"Sub Level", "-12.000 dB", "dB"}, {"Filter Cutoff", "11000 Hz", "Hz"}, {"Delay Time", "250 Ms", "Ms"},
        {"Reverb Size", "80 %", "%"},  {"Harmonics", "16", ""},      {"Filter Type", "LPF", ""},
        {"Detune 2", "0", "cents"},
    };
    for (const auto& d : defaults)
    {
        auto* p = findParameter(d.name);
        ASSERT_NE(p, nullptr) << d.name;
        EXPECT_EQ(p->getCurrentValueAsText(), d.text) << d.name;
        EXPECT_EQ(p->getLabel(), d.label) << d.name;
    }

    auto* scale = findParameter("Scale");
    scale->setValueNotifyingHost(1.0f);
    EXPECT_EQ(scale->getCurrentValueAsText(), "GNOSSIENNES");
}

TEST_F(HostedPlugin, ProcessesABlockWithMidi)
{
    plugin->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(juce::jmax(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()),
                                    512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    for (int block = 0; block < 8; ++block)
    {
        plugin->processBlock(buffer, midi);
        midi.clear();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, i)));
    }
    plugin->releaseResources();
}
