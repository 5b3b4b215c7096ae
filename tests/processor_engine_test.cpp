// The processor's graph as the host drives it: notes and key tracking, the sub oscillator, raw
// values beyond the parameter ranges, the stereo image, long blocks and sample rates.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

bool allFinite(const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (!std::isfinite(b.getSample(c, i)))
                return false;
    return true;
}

double frequencyOf(int midiNote, double cents = 0.0)
{
    return 440.0 * std::pow(2.0, (midiNote - 69 + cents / 100.0) / 12.0);
}

// Leaves only the sub oscillator audible (the voices at -70 dB are 70 dB below it) and dry.
void soloSub(QuorvastineAudioProcessor& p)
{
    for (const auto* id : {"level_0", "level_1", "level_2", "noise_level"})
        setParameter(p, id, -70.0f);
    setParameter(p, "sub_level", 0.0f);
    setParameter(p, "reverb_mix", 0.0f);
    setParameter(p, "delay_mix", 0.0f);
    setParameter(p, "num_harmonics", 4);
}

float engineFundamental(const QuorvastineAudioProcessor& p, int engine)
{
    return p.engines[(size_t)engine]->getPartial(0).getFrequency();
}
} // namespace

TEST(ProcessorEngine, KeyTrackingBeforeAnyNoteOnPlaysMidiNoteZero)
{
    struct Case
    {
        int scale, root;
    };
    for (const auto& c : {Case{0, 0}, Case{1, 5}, Case{11, 11}, Case{13, 3}})
    {
        QuorvastineAudioProcessor p;
        setParameter(p, "key_tracking", 1);
        setParameter(p, "note_0", 60);
        setParameter(p, "scale_root", (float)c.scale);
        setParameter(p, "scale", (float)c.root);
        prepare(p, 48000.0, 256);
        render(p, 256, 256);
        EXPECT_NEAR(engineFundamental(p, 0), 8.1758, 1.0e-3) << c.scale << " " << c.root;
    }

    // A note-on moves the first note; a new preparation forgets it.
    QuorvastineAudioProcessor p;
    setParameter(p, "key_tracking", 1);
    prepare(p, 48000.0, 256);
    render(p, 256, 256, 64);
    EXPECT_NEAR(engineFundamental(p, 0), frequencyOf(64), 0.01);
    prepare(p, 48000.0, 256);
    render(p, 256, 256);
    EXPECT_NEAR(engineFundamental(p, 0), 8.1758, 1.0e-3);
}

TEST(ProcessorEngine, NotesTwoAndThreeFollowNoteOneAndAreQuantized)
{
    struct Case
    {
        int note0, note1, note2, scale, root, detune1, detune2;
        int q0, q1, q2;
    };
    const Case cases[] = {
        {60, 7, -5, 0, 0, 0, 0, 60, 67, 55},    {62, 7, -5, 0, 0, 0, 0, 62, 69, 57}, // note 1 moves all three
        {60, 1, 2, 1, 0, 0, 0, 60, 60, 62},     // MAJOR: +1 lands on the first note again
        {64, 0, -2, 1, 2, 0, 0, 63, 63, 60},    // MAJOR on B flat: 61 goes down to 60
        {24, -24, 24, 0, 0, 0, 0, 24, 0, 48},   // the offsets reach down to note 0
        {60, 0, 0, 0, 0, 100, -100, 60, 60, 60} // detune: a semitone up and down, never quantized
    };

    QuorvastineAudioProcessor p;
    setParameter(p, "num_harmonics", 32);
    prepare(p, 48000.0, 256);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "note_0 " << c.note0 << " offsets " << c.note1 << " " << c.note2);
        setParameter(p, "note_0", (float)c.note0);
        setParameter(p, "note_1", (float)c.note1);
        setParameter(p, "note_2", (float)c.note2);
        setParameter(p, "scale_root", (float)c.scale);
        setParameter(p, "scale", (float)c.root);
        setParameter(p, "detune_1", (float)c.detune1);
        setParameter(p, "detune_2", (float)c.detune2);
        render(p, 256, 256);

        const double expected[3] = {frequencyOf(c.q0), frequencyOf(c.q1, c.detune1),
                                    frequencyOf(c.q2, c.detune2)};
        for (int e = 0; e < 3; ++e)
        {
            EXPECT_NEAR(engineFundamental(p, e), expected[e], expected[e] * 1.0e-5) << "engine " << e;
            EXPECT_NEAR(p.engines[(size_t)e]->getPartial(31).getFrequency(), 32.0 * expected[e],
                        32.0 * expected[e] * 1.0e-5)
                << "engine " << e;
        }
    }
}

TEST(ProcessorEngine, SubSitsAnOctaveBelowTheQuantizedFirstNote)
{
    struct Case
    {
        int note0, scale, root, noteOn;
        int q0;
    };
    const Case cases[] = {
        {57, 0, 0, -1, 57}, // A3: 110 Hz
        {61, 1, 0, -1, 60}, // MAJOR: C#4 goes down to C4
        {66, 1, 2, -1, 65}, // MAJOR on B flat
        {60, 0, 0, 45, 45}, // key tracking: A2 from MIDI
    };
    constexpr double sampleRate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.note0);
        QuorvastineAudioProcessor p;
        soloSub(p);
        setParameter(p, "note_0", (float)c.note0);
        setParameter(p, "scale_root", (float)c.scale);
        setParameter(p, "scale", (float)c.root);
        setParameter(p, "key_tracking", c.noteOn >= 0 ? 1.0f : 0.0f);
        // The second voice's offset and detune leave the sub alone.
        setParameter(p, "note_1", 12);
        setParameter(p, "detune_1", 50);
        prepare(p, sampleRate, 512);

        const auto out = render(p, 24000, 512, c.noteOn);
        const auto expected = frequencyOf(c.q0) * 0.5;
        EXPECT_NEAR(zeroCrossingFrequency(out, 4800, sampleRate), expected, expected * 2.0e-3);
    }
}

TEST(ProcessorEngine, RawValuesBeyondTheRangesAreIgnoredOrClamped)
{
    QuorvastineAudioProcessor p;
    prepare(p, 48000.0, 256);
    auto& scale = *p.rawParameterValues[5];      // "scale_root": the scale choice
    auto& harmonics = *p.rawParameterValues[23]; // "num_harmonics"
    ASSERT_EQ(p.parameterIds[5], "scale_root");
    ASSERT_EQ(p.parameterIds[23], "num_harmonics");

    struct Case
    {
        float scaleRaw;
        int selected;
        float harmonicsRaw;
        int numPartials;
    };
    const Case cases[] = {
        {1.0f, 1, 4.0f, 4},  {14.0f, 1, 32.0f, 32},  {20.0f, 1, 100.0f, 32}, {-1.0f, 1, 0.0f, 4},
        {13.6f, 1, 3.4f, 4}, {13.4f, 13, 31.6f, 32}, {2.2f, 2, -40.0f, 4},
    };
    for (const auto& c : cases)
    {
        scale.store(c.scaleRaw);
        harmonics.store(c.harmonicsRaw);
        p.applyParameters();
        EXPECT_EQ(p.scales.getSelectedScale(), c.selected) << "scale raw " << c.scaleRaw;
        for (auto* engine : p.engines)
            EXPECT_EQ(engine->numPartials, c.numPartials) << "harmonics raw " << c.harmonicsRaw;
    }
}

TEST(ProcessorEngine, ReverbMixZeroLeavesBothChannelsIdentical)
{
    for (const float mix : {0.0f, 50.0f})
    {
        QuorvastineAudioProcessor p;
        setParameter(p, "reverb_mix", mix);
        setParameter(p, "noise_level", -20.0f);
        prepare(p, 48000.0, 512);
        const auto out = render(p, 24000 + 4096, 512);

        int differing = 0;
        for (int i = 24000; i < out.getNumSamples(); ++i)
            differing += out.getSample(0, i) != out.getSample(1, i) ? 1 : 0;
        EXPECT_GT(out.getMagnitude(0, 24000, 4096), 0.01f);
        if (mix == 0.0f)
            EXPECT_EQ(differing, 0);
        else
            EXPECT_GT(differing, 4000); // the reverb's width makes the channels differ
    }
}

double rmsDecibels(const juce::AudioBuffer<float>& b, int start, int numSamples)
{
    return juce::Decibels::gainToDecibels((double)b.getRMSLevel(0, start, numSamples), -200.0);
}

TEST(ProcessorEngine, PlaysTheParametersFromTheFirstSampleAndGlidesToChangesWhilePlaying)
{
    // Every gain stage away from its default before the host prepares: the voices and noise 70 dB
    // under a quiet sub, the drive up, the output down. The sub is a steady sine, so its level
    // from the first sample on is the level it keeps. Then a change while playing glides in 60 ms.
    for (const double rate : {44100.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        QuorvastineAudioProcessor p;
        soloSub(p);
        setParameter(p, "sub_level", -40.0f);
        setParameter(p, "note_0", 84); // a sub of 523 Hz: a few milliseconds hold whole cycles
        setParameter(p, "drive", 12.0f);
        setParameter(p, "output_level", -30.0f);
        prepare(p, rate, 256);

        const auto tenth = (int)(rate / 10);
        const auto start = render(p, tenth, 256);
        render(p, 8 * tenth, 256);
        const auto settled = render(p, tenth, 256);
        EXPECT_LT(rmsDecibels(settled, 0, tenth), -70.0);
        EXPECT_NEAR(rmsDecibels(start, 0, tenth), rmsDecibels(settled, 0, tenth), 1.0);

        setParameter(p, "sub_level", 0.0f);
        const auto gliding = render(p, tenth, 256);
        const auto fiveMilliseconds = (int)(rate / 200);
        // A jump would put the first 5 ms some 40 dB up at once; the 60 ms glide has only begun
        // (about 15 dB up on average), and by the end of the block it has arrived.
        EXPECT_LT(rmsDecibels(gliding, 0, fiveMilliseconds), rmsDecibels(settled, 0, tenth) + 25.0);
        EXPECT_GT(rmsDecibels(gliding, tenth - fiveMilliseconds, fiveMilliseconds),
                  rmsDecibels(settled, 0, tenth) + 30.0);
    }
}

TEST(ProcessorEngine, LongHostBlocksRenderLikePreparedSizeBlocks)
{
    QuorvastineAudioProcessor longBlocks, shortBlocks;
    for (auto* p : {&longBlocks, &shortBlocks})
    {
        setParameter(*p, "noise_level", -20.0f);
        setParameter(*p, "delay_mix", 40.0f);
        setParameter(*p, "delay_feed", 60.0f);
        setParameter(*p, "delay_time", 3.0f);
        setParameter(*p, "num_harmonics", 32);
    }
    juce::MemoryBlock state;
    longBlocks.getStateInformation(state);
    shortBlocks.setStateInformation(state.getData(), (int)state.getSize()); // the same partials

    prepare(longBlocks, 48000.0, 256);
    prepare(shortBlocks, 48000.0, 256);
    const auto a = render(longBlocks, 8 * 1024 + 700, 1024); // four times the prepared size, and a remainder
    const auto b = render(shortBlocks, 8 * 1024 + 700, 256);

    ASSERT_TRUE(allFinite(a));
    EXPECT_GT(a.getMagnitude(0, 0, a.getNumSamples()), 0.01f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_NEAR(a.getSample(c, i), b.getSample(c, i), 1.0e-6f) << "channel " << c << " sample " << i;
}

TEST(ProcessorEngine, EveryRateFromTwentyTwoToOneNinetyTwoKilohertzPlays)
{
    for (const double rate : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        QuorvastineAudioProcessor p;
        // Everything near the top of its range, where the rate matters most.
        setParameter(p, "num_harmonics", 32);
        setParameter(p, "filter_cut", 18000.0f);
        setParameter(p, "filter_res", 100.0f);
        setParameter(p, "drive", 24.0f);
        setParameter(p, "delay_mix", 50.0f);
        setParameter(p, "delay_feed", 100.0f);
        setParameter(p, "delay_damp", 18000.0f);
        setParameter(p, "delay_time", 1.0f);
        setParameter(p, "noise_level", 0.0f);
        prepare(p, rate, 512);

        const auto out = render(p, (int)(rate * 0.15), 512);
        ASSERT_TRUE(allFinite(out));
        const auto peak = out.getMagnitude(0, out.getNumSamples() / 2, out.getNumSamples() / 2);
        EXPECT_GT(peak, 0.01f);
        EXPECT_LE(peak, 1.05f);
    }
}

TEST(ProcessorEngine, KeepsPlayingWhenPreparedAgainAtAnotherRate)
{
    struct Case
    {
        double rate;
        int blockSize;
    };
    QuorvastineAudioProcessor p;
    soloSub(p);
    setParameter(p, "note_0", 57); // sub at 110 Hz
    for (const auto& c : {Case{48000.0, 512}, Case{96000.0, 64}, Case{22050.0, 4096}, Case{44100.0, 480}})
    {
        SCOPED_TRACE(c.rate);
        prepare(p, c.rate, c.blockSize); // no releaseResources in between
        const auto out = render(p, (int)(c.rate * 0.3), c.blockSize);
        ASSERT_TRUE(allFinite(out));
        EXPECT_GT(out.getMagnitude(0, 0, out.getNumSamples()), 0.05f);
        EXPECT_NEAR(zeroCrossingFrequency(out, (int)(c.rate * 0.1), c.rate), 110.0, 0.2);
    }
}
