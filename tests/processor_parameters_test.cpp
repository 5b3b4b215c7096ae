// The processor as the plug-in's own code sees it: parameters, MIDI note tracking, programs, channels.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Each test gets a new processor, built after the JUCE GUI runtime is set up. Both come from this
// fixture's members.
struct ProcessorFixture : ::testing::Test
{
    // Members are built in the order they are declared, so this initialiser exists before the
    // processor is built and is destroyed after it.
    juce::ScopedJuceInitialiser_GUI juceInit;
    QuorvastineAudioProcessor processor;

    // Looks up the parameter by its id in the processor's parameter tree and returns it as a
    // reference.
    juce::RangedAudioParameter& param(const juce::String& id)
    {
        return *processor.parameters.getParameter(id);
    }

    // Maps a value in plain units to the 0..1 range and asks the parameter for its text, allowing
    // up to 1024 characters. For example, note_0 at 60 gives "C4" and filter_res at 13.5 gives "14
    // %".
    juce::String textAt(const juce::String& id, float value)
    {
        auto& p = param(id);
        return p.getText(p.convertTo0to1(value), 1024);
    }
};

// One expected parameter. The fields are its id, display name, parameter class, range and default
// in plain units, unit label, and value/text pairs. Interval and skew are only compared for the
// "float" kind.
struct ParameterCase
{
    const char* id;
    const char* name;
    const char* kind; // "int", "bool", "choice", "float"
    float start, end, interval, skew, defaultValue;
    const char* label;
    std::vector<std::pair<float, const char*>> texts;
};

// The row order is the contract: row i must be host parameter index i and entry i of both
// parameterIds and rawParameterValues. The id "scale" is the 0..11 root and "scale_root" is the
// 14-way scale choice, as the names in the table show.
const std::vector<ParameterCase> parameterCases = {
    {"note_0",
     "Note 1",
     "int",
     24,
     84,
     1,
     1,
     48,
     "",
     {{48, "C3"}, {60, "C4"}, {24, "C1"}, {84, "C6"}, {61, "C#4"}}},
    {"note_1", "Note 2", "int", -24, 24, 1, 1, 0, "", {{24, "+24"}, {-24, "-24"}, {0, "0"}, {7, "+7"}}},
    {"note_2", "Note 3", "int", -24, 24, 1, 1, 0, "", {{-12, "-12"}}},
    {"key_tracking", "Key Tracking", "bool", 0, 1, 1, 1, 0, "", {}},
    {"scale", "Scale Root", "int", 0, 11, 1, 1, 0, "", {{0, "C"}, {1, "C#"}, {11, "B"}}},
    {"scale_root",
     "Scale",
     "choice",
     0,
     13,
     1,
     1,
     0,
     "",
     {{0, "CHROMATIC"}, {8, "HIRA_JOSHI"}, {13, "GNOSSIENNES"}}},
    {"level_0", "Level 1", "float", -70, 0, 0.001f, 1.5f, -6, "dB", {{-6, "-6.000 dB"}, {0, "0.000 dB"}}},
    {"level_1", "Level 2", "float", -70, 0, 0.001f, 1.5f, -6, "dB", {}},
    {"level_2", "Level 3", "float", -70, 0, 0.001f, 1.5f, -6, "dB", {}},
    {"sub_level", "Sub Level", "float", -70, 0, 0.001f, 1.5f, -12, "dB", {{-12, "-12.000 dB"}}},
    {"noise_level", "Noise Level", "float", -70, 0, 0.001f, 1.5f, -70, "dB", {{-70, "-70.000 dB"}}},
    {"filter_type", "Filter Type", "choice", 0, 1, 1, 1, 0, "", {{0, "LPF"}, {1, "HPF"}}},
    {"filter_cut",
     "Filter Cutoff",
     "float",
     40,
     18000,
     1,
     0.5f,
     11000,
     "Hz",
     {{11000, "11000 Hz"}, {40, "40 Hz"}, {18000, "18000 Hz"}}},
    {"filter_res", "Filter Resonance", "float", 0, 100, 0.1f, 1, 0, "%", {{12.5f, "12 %"}, {13.5f, "14 %"}}},
    {"drive", "Drive", "float", 0, 24, 0.001f, 1.5f, 0, "dB", {{0, "0.000 dB"}}},
    {"delay_time", "Delay Time", "float", 1, 1000, 1, 0.5f, 250, "Ms", {{250, "250 Ms"}}},
    {"delay_feed", "Delay Feedback", "float", 0, 100, 0.1f, 1, 0, "%", {{0, "0 %"}}},
    {"delay_damp", "Delay Damping", "float", 100, 18000, 1, 0.5f, 11000, "Hz", {}},
    {"delay_mix", "Delay Mix", "float", 0, 100, 0.1f, 1, 0, "%", {}},
    {"reverb_size", "Reverb Size", "float", 0, 100, 1, 1, 80, "%", {{80, "80 %"}}},
    {"reverb_damp", "Reverb Damp", "float", 0, 100, 1, 1, 70, "%", {}},
    {"reverb_mix", "Reverb Mix", "float", 0, 100, 1, 1, 50, "%", {}},
    {"output_level", "Output Level", "float", -70, 6, 0.001f, 1.5f, -6, "dB", {{6, "6.000 dB"}}},
    {"num_harmonics", "Harmonics", "int", 4, 32, 1, 1, 16, "", {{16, "16"}}},
    {"detune_1", "Detune 2", "int", -100, 100, 1, 1, 0, "cents", {{-100, "-100"}}},
    {"detune_2", "Detune 3", "int", -100, 100, 1, 1, 0, "cents", {}},
};

// Finds the JUCE parameter class by dynamic_cast. Any other class returns "?", which makes the
// kind comparison in the test fail.
const char* kindOf(juce::RangedAudioParameter& p)
{
    if (dynamic_cast<juce::AudioParameterInt*>(&p) != nullptr)
        return "int";
    if (dynamic_cast<juce::AudioParameterBool*>(&p) != nullptr)
        return "bool";
    if (dynamic_cast<juce::AudioParameterChoice*>(&p) != nullptr)
        return "choice";
    if (dynamic_cast<juce::AudioParameterFloat*>(&p) != nullptr)
        return "float";
    return "?";
}
} // namespace

TEST_F(ProcessorFixture, ParametersMatchTheTableInIndexOrder)
{
    // These are asserts rather than expects, so a size mismatch stops the test before the loop
    // indexes past the end of parameterIds or rawParameterValues.
    ASSERT_EQ(processor.parameterIds.size(), (int)parameterCases.size());
    ASSERT_EQ(processor.rawParameterValues.size(), parameterCases.size());
    ASSERT_EQ(processor.getParameters().size(), (int)parameterCases.size());

    for (size_t i = 0; i < parameterCases.size(); ++i)
    {
        const auto& c = parameterCases[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(processor.parameterIds[(int)i], c.id);
        auto& p = param(c.id);
        // Ties table order to the index the host sees, so reordering the parameter layout fails
        // here.
        EXPECT_EQ(p.getParameterIndex(), (int)i);
        EXPECT_EQ(p.getName(1024), c.name);
        EXPECT_STREQ(kindOf(p), c.kind);
        EXPECT_EQ(p.getLabel(), c.label);
        EXPECT_EQ(p.getCategory(), juce::AudioProcessorParameter::genericParameter);
        const auto& range = p.getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, c.start);
        EXPECT_FLOAT_EQ(range.end, c.end);
        // Only float ranges have their interval and skew compared. For int, bool and choice
        // parameters, only the start and end are checked.
        if (std::string(c.kind) == "float")
        {
            EXPECT_FLOAT_EQ(range.interval, c.interval);
            EXPECT_FLOAT_EQ(range.skew, c.skew);
            EXPECT_FALSE(range.symmetricSkew);
        }
        // getDefaultValue is normalised, so it is mapped back to plain units. For example,
        // filter_cut's default is 11000 Hz.
        EXPECT_FLOAT_EQ(p.convertFrom0to1(p.getDefaultValue()), c.defaultValue);
        // Raw values are stored in plain units and must already hold the default before anything
        // is set.
        EXPECT_FLOAT_EQ(processor.rawParameterValues[i]->load(), c.defaultValue);
        for (const auto& [value, text] : c.texts)
            EXPECT_EQ(textAt(c.id, value), text) << "at " << value;
    }
}

// Sets each value through the normalised host path, then reads the raw value back. Traced: drive
// 3.14159 with interval 0.001 becomes 3.142; filter_res 12.34 with interval 0.1 becomes 12.3;
// output_level 7 lies past the range end of 6 and clamps to 6.
TEST_F(ProcessorFixture, FloatParametersSnapToTheirIntervals)
{
    const struct
    {
        const char* id;
        float in, expected;
    } cases[] = {
        {"drive", 3.14159f, 3.142f},    {"level_0", -12.34567f, -12.346f}, {"filter_res", 12.34f, 12.3f},
        {"delay_feed", 55.55f, 55.6f},  {"delay_mix", 0.04f, 0.0f},        {"filter_cut", 800.4f, 800.0f},
        {"delay_time", 250.6f, 251.0f}, {"reverb_size", 33.3f, 33.0f},     {"output_level", 7.0f, 6.0f},
    };
    for (const auto& c : cases)
    {
        auto& p = param(c.id);
        p.setValueNotifyingHost(p.convertTo0to1(c.in));
        EXPECT_NEAR(processor.parameters.getRawParameterValue(c.id)->load(), c.expected, 1e-4f) << c.id;
    }
}

// Scale indices 0..13 have names, and anything outside gives an empty string. Note 128 is past the
// MIDI range and also gives an empty name.
TEST_F(ProcessorFixture, ScaleNamesCoverTheFourteenScalesAndNothingElse)
{
    EXPECT_EQ(quorvastine::getScaleName(0), "CHROMATIC");
    EXPECT_EQ(quorvastine::getScaleName(11), "RAGA BILWADALA");
    EXPECT_EQ(quorvastine::getScaleName(13), "GNOSSIENNES");
    EXPECT_EQ(quorvastine::getScaleName(14), "");
    EXPECT_EQ(quorvastine::getScaleName(-1), "");
    EXPECT_EQ(quorvastine::getNoteName(128, true), "");
}

namespace
{
// Puts each event at the next sample position (0, 1, 2 ...). This keeps list order as time order
// within the block, which "the last note-on of a block wins" depends on.
juce::MidiBuffer midiOf(std::initializer_list<std::vector<juce::uint8>> events)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& e : events)
        midi.addEvent(e.data(), (int)e.size(), position++);
    return midi;
}
} // namespace

TEST_F(ProcessorFixture, NoteOnsSetTheTrackedNote)
{
    // Zero inputs and two outputs are declared before preparing, so the 2-channel buffer matches
    // the processor's layout.
    processor.setPlayConfigDetails(0, 2, 48000.0, 64);
    processor.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);

    const struct
    {
        const char* what;
        juce::MidiBuffer midi;
        int expected;
    } steps[] = {
        {"no MIDI keeps note 0", {}, 0},
        {"a note-on sets the note", midiOf({{0x90, 60, 100}}), 60},
        {"velocity 0 is ignored", midiOf({{0x90, 40, 0}}), 60},
        {"note-offs are ignored", midiOf({{0x80, 41, 64}}), 60},
        {"the last note-on of a block wins", midiOf({{0x90, 50, 1}, {0x90, 70, 127}}), 70},
        {"every channel counts", midiOf({{0x9f, 33, 90}}), 33},
        {"short events are skipped", midiOf({{0x90, 20}}), 33},
        {"other messages are ignored", midiOf({{0xb0, 64, 127}, {0xe0, 0, 64}}), 33},
    };
    // The steps run in order on one processor, so each expected note carries over from the step
    // before. For example, the velocity-0 note 40 leaves 60 in place. Each step is copied because
    // processBlock needs a non-const MidiBuffer and the array is const.
    for (auto step : steps)
    {
        buffer.clear();
        processor.processBlock(buffer, step.midi);
        EXPECT_EQ(processor.getTrackedNote(), step.expected) << step.what;
    }

    // Preparing again at another rate sets the tracked note back to 0.
    processor.prepareToPlay(44100.0, 64);
    EXPECT_EQ(processor.getTrackedNote(), 0) << "prepareToPlay resets the note";
}

TEST_F(ProcessorFixture, ExtraOutputChannelsAreCleared)
{
    // Four outputs are declared, but the synth's output is stereo.
    processor.setPlayConfigDetails(0, 4, 48000.0, 128);
    processor.prepareToPlay(48000.0, 128);
    juce::AudioBuffer<float> buffer(4, 128);
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.75f, 128);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    // Channels 2 and 3 started at 0.75 and must come back silent. Channels 0 and 1 are not
    // checked.
    for (int c = 2; c < 4; ++c)
        EXPECT_EQ(buffer.getMagnitude(c, 0, 128), 0.0f) << "channel " << c;
}

TEST_F(ProcessorFixture, ProgramsAreASingleDefaultOne)
{
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    // An out-of-range program number is ignored, so the current program stays 0.
    processor.setCurrentProgram(5);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default");
    for (int i : {1, -1, 99})
        EXPECT_EQ(processor.getProgramName(i), "");
    EXPECT_EQ(processor.getName(), "Quorvastine");
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
}

TEST(ParameterAnnouncement, OnlyTheLv2BuildReportsUnchangedValuesAgain)
{
    // The LV2 wrapper tells its host a value only when the parameter reports a change, so that build
    // reports every value once after preparation and after a state restore; other formats never do.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // Counts every parameter-change report and keeps the last value reported for each index.
    // audioProcessorChanged must be overridden and does nothing here.
    struct Counter : juce::AudioProcessorListener
    {
        std::map<int, float> reported;
        int calls = 0;
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
        {
            ++calls;
            reported[index] = value;
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    for (const auto type : {juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_VST3,
                            juce::AudioProcessor::wrapperType_Standalone})
    {
        SCOPED_TRACE(juce::AudioProcessor::getWrapperTypeDescription(type));
        // Sets the wrapper type that the next constructed processor reports. It is reset to
        // Undefined straight after construction so later processors are not affected.
        juce::AudioProcessor::setTypeOfNextNewPlugin(type);
        QuorvastineAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        // 26 is the number of parameters, one report for each. The VST3 and standalone builds
        // expect none.
        const auto expected = type == juce::AudioProcessor::wrapperType_LV2 ? 26 : 0;

        Counter counter;
        processor.addListener(&counter);
        auto* cutoff = processor.parameters.getParameter("filter_cut");
        // Moves the cutoff from 11000 to 800 Hz so that the reported value is shown to be the
        // current one rather than the default. The listener already sees this change, so the count
        // is cleared next.
        cutoff->setValueNotifyingHost(cutoff->convertTo0to1(800.0f));
        // Clearing the count here means only reports made by prepareToPlay are counted.
        counter.calls = 0;
        processor.setPlayConfigDetails(0, 2, 48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        EXPECT_EQ(counter.calls, expected);
        if (expected > 0)
        {
            // The reported values are normalised, so they are compared with getValue rather than
            // with 800 Hz.
            EXPECT_FLOAT_EQ(counter.reported[quorvastine::ParamIndex::filterCut], cutoff->getValue());
            EXPECT_FLOAT_EQ(counter.reported[quorvastine::ParamIndex::note0],
                            processor.parameters.getParameter("note_0")->getValue());
        }

        juce::MemoryBlock chunk;
        processor.getStateInformation(chunk);
        counter.calls = 0;
        // Restores the state just saved into the same processor, so every value is unchanged. The
        // LV2 build must still report all 26 again.
        processor.setStateInformation(chunk.getData(), (int)chunk.getSize());
        EXPECT_EQ(counter.calls, expected);
        // The listener is removed before the processor goes out of scope at the end of this loop
        // pass.
        processor.removeListener(&counter);
    }
}
