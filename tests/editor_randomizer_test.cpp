// The randomiser panel: what each button draws, in which order, within which ranges, and what it
// must leave alone.
#include "EditorTestSupport.h"
#include "ProcessorTestSupport.h"
#include "RandomizerComponent.h"

#include <map>

namespace
{
// The three tables list, in draw order, the parameters the NOTES, MIXER and FILTER buttons set;
// untouchable() treats every parameter id absent from all three as one no button may change.
const char* const notesIds[] = {"note_0", "note_1", "note_2", "detune_1", "detune_2"};
const char* const mixerIds[] = {"level_0", "level_1", "level_2", "sub_level", "noise_level"};
const char* const filterIds[] = {"filter_type", "filter_cut", "filter_res"};

struct RandomizerTest : ::testing::Test
{
    // Reads the parameter's current raw value, in its own units rather than 0..1, through the
    // tree's atomic.
    float value(const char* id) { return processor.parameters.getRawParameterValue(id)->load(); }

    // The value a parameter takes when set to proportion p of its range.
    float valueAt(const char* id, float p)
    {
        // Clamps p to 0..1 and maps it through the range to a raw value. It then goes to
        // normalised and back through the parameter itself, so the expected value passes through
        // the same conversion a stored value does.
        auto* parameter = processor.parameters.getParameter(id);
        return parameter->convertFrom0to1(parameter->convertTo0to1(
            processor.parameters.getParameterRange(id).convertFrom0to1(juce::jlimit(0.0f, 1.0f, p))));
    }

    void expectValue(const char* id, float p)
    {
        // The tolerance is one step of the range's interval, but at least 0.001, so continuous
        // ranges (interval 0) still allow float error; an interval of 1 allows 1.
        const auto interval = processor.parameters.getParameterRange(id).interval;
        EXPECT_NEAR(value(id), valueAt(id, p), std::max(interval, 1.0e-3f)) << id;
    }

    // Replays the panel's draws for NOTES, MIXER and FILTER from a generator with the same seed and
    // checks every parameter against them, in table order.
    void expectNotesMixerFilterFrom(juce::Random& reference)
    {
        // Each expected value consumes exactly one nextFloat, so this order must match the panel's
        // call order or every later check drifts; the five notes ids take the full 0..1
        // proportion.
        for (const auto* id : notesIds)
            expectValue(id, reference.nextFloat());
        // Voice levels are drawn from 0.5..1 of their range, so they never fall below its
        // midpoint.
        for (const auto* id : {"level_0", "level_1", "level_2"})
            expectValue(id, 0.5f + 0.5f * reference.nextFloat());
        // Sub takes at most 0.75 and noise at most 0.3 of their ranges, from proportion 0 upward.
        expectValue("sub_level", 0.75f * reference.nextFloat());
        expectValue("noise_level", 0.3f * reference.nextFloat());
        // The type is a threshold, not a scaled draw: 0.71 gives proportion 1 and 0.7 gives 0.
        expectValue("filter_type", reference.nextFloat() > 0.7f ? 1.0f : 0.0f);
        expectValue("filter_cut", reference.nextFloat());
        expectValue("filter_res", reference.nextFloat());
    }

    // Every parameter that no button may change.
    std::map<juce::String, float> untouchable()
    {
        // Records the current raw value of each parameter id found in none of the three tables.
        std::map<juce::String, float> values;
        for (const auto& id : processor.parameterIds)
        {
            // Compares the juce::String id against each C string in one table.
            const auto touched = [&id](const auto& ids)
            { return std::any_of(std::begin(ids), std::end(ids), [&id](const char* c) { return id == c; }); };
            if (!touched(notesIds) && !touched(mixerIds) && !touched(filterIds))
                values[id] = processor.parameters.getRawParameterValue(id)->load();
        }
        return values;
    }

    // Declared first, so the GUI framework is set up before the processor and panel are built and
    // torn down only after both are destroyed.
    juce::ScopedJuceInitialiser_GUI juceInit;
    QuorvastineAudioProcessor processor;
    // Built after the processor it is bound to, and destroyed before it.
    RandomizerComponent panel{processor};
};
} // namespace

TEST_F(RandomizerTest, NotesMixerAndFilterDrawFiveFiveAndThreeValuesInOrder)
{
    // Several seeds, so a match cannot come from one lucky sequence.
    for (const juce::int64 seed : {1, 42, 20261213})
    {
        // With the panel's generator and the reference on the same seed, every draw the three
        // buttons make must be reproduced by the reference.
        panel.random.setSeed(seed);
        juce::Random reference(seed);

        // Calling onClick runs each handler at once, with no click event or message loop involved.
        panel.notesButton.onClick();
        panel.mixerButton.onClick();
        panel.filterButton.onClick();

        expectNotesMixerFilterFrom(reference);
        // No draw more and none fewer: both generators are at the same point.
        EXPECT_EQ(panel.random.nextInt(), reference.nextInt());
    }
}

TEST_F(RandomizerTest, ResultsStayInTheirRanges)
{
    // The bounds are the values at the largest proportions each button can draw.
    const auto lowestVoice = valueAt("level_0", 0.5f);
    // Sub and noise have upper bounds only, from the 0.75 and 0.3 caps; voices have a lower bound
    // from the 0.5 floor.
    const auto highestSub = valueAt("sub_level", 0.75f);
    const auto highestNoise = valueAt("noise_level", 0.3f);
    // These pin the bounds to fixed numbers, so a change to a range's mapping fails here instead
    // of quietly moving the limits.
    EXPECT_NEAR(lowestVoice, -25.9f, 0.05f);
    EXPECT_NEAR(highestSub, -12.2f, 0.05f);
    EXPECT_NEAR(highestNoise, -38.6f, 0.05f);

    // The reference is only advanced, not checked, for the mixer, so that it stays in step and can
    // predict each filter-type draw.
    panel.random.setSeed(7);
    juce::Random reference(7);
    int highPass = 0;
    for (int click = 0; click < 300; ++click)
    {
        panel.mixerButton.onClick();
        // Five discarded draws match the mixer's five.
        for (int i = 0; i < 5; ++i)
            reference.nextFloat();
        for (const auto* id : {"level_0", "level_1", "level_2"})
            EXPECT_GE(value(id), lowestVoice) << id;
        EXPECT_LE(value("sub_level"), highestSub);
        EXPECT_LE(value("noise_level"), highestNoise);
        // Sub and noise never go below -70, the bottom of their ranges at proportion 0.
        EXPECT_GE(value("sub_level"), -70.0f);
        EXPECT_GE(value("noise_level"), -70.0f);

        panel.filterButton.onClick();
        // The filter makes three draws; only the first, the type, is checked against the
        // reference, and the other two are skipped.
        const auto typeDraw = reference.nextFloat();
        reference.nextFloat();
        reference.nextFloat();
        EXPECT_EQ(value("filter_type"), typeDraw > 0.7f ? 1.0f : 0.0f) << typeDraw;
        // Counts clicks that gave the second filter type.
        highPass += value("filter_type") > 0.5f ? 1 : 0;
        EXPECT_GE(value("filter_cut"), 40.0f);
        EXPECT_LE(value("filter_cut"), 18000.0f);
    }
    // Both filter types occur.
    EXPECT_GT(highPass, 0);
    // Over 300 draws with a 0.7 threshold, both results must appear at least once.
    EXPECT_LT(highPass, 300);
}

TEST_F(RandomizerTest, HarmonicsChangesThePartialsAndNoParameter)
{
    // snapshotOf captures parameters, partial amplitudes and rates, so one comparison covers all
    // three.
    const auto before = snapshotOf(processor);
    panel.harmonicsButton.onClick();
    const auto after = snapshotOf(processor);

    EXPECT_EQ(after.parameters, before.parameters);
    EXPECT_NE(after.amplitudes, before.amplitudes);
    EXPECT_NE(after.rates, before.rates);

    // The next state save holds the new partials.
    QuorvastineAudioProcessor restored;
    // Restoring the saved chunk into a fresh processor and comparing whole snapshots shows the new
    // partials reach the saved state.
    const auto chunk = chunkOf(processor);
    restored.setStateInformation(chunk.getData(), (int)chunk.getSize());
    EXPECT_EQ(snapshotOf(restored), after);
}

TEST_F(RandomizerTest, EverythingDrawsThePartialsAtOnceAndTheRestWhenTheClicksArrive)
{
    // Moves every parameter except note_0, level_0 and filter_cut to the end of its range before
    // keep records the untouchable ones.
    for (const auto& id : processor.parameterIds)
        if (id != "note_0" && id != "level_0" && id != "filter_cut")
            setParameter(processor, id, processor.parameters.getParameterRange(id).getRange().getEnd());
    const auto keep = untouchable();

    panel.random.setSeed(99);
    juce::Random reference(99);
    const auto before = snapshotOf(processor);

    // Clicking EVERYTHING redraws the partials at once, but no parameter changes until the
    // deferred clicks are processed on the message loop.
    panel.everythingButton.onClick();
    const auto immediately = snapshotOf(processor);
    EXPECT_EQ(immediately.parameters, before.parameters);
    EXPECT_NE(immediately.amplitudes, before.amplitudes);

    // Counts the FILTER button's clicks; the test waits for the first one, after which all three
    // deferred button draws must be done in NOTES, MIXER, FILTER order.
    struct Clicks : juce::Button::Listener
    {
        void buttonClicked(juce::Button*) override { ++count; }
        int count = 0;
    } filterClicks;
    panel.filterButton.addListener(&filterClicks);
    // EXPECT_TRUE fails the test if the condition is never met.
    EXPECT_TRUE(runMessageLoopUntil([&filterClicks] { return filterClicks.count > 0; }));
    // Removed while filterClicks still exists, so the button holds no pointer to it once the test
    // leaves scope.
    panel.filterButton.removeListener(&filterClicks);
    expectNotesMixerFilterFrom(reference);
    // No extra or missing draw: the generators end at the same point.
    EXPECT_EQ(panel.random.nextInt(), reference.nextInt());
    // The deferred clicks do not redraw the partials a second time.
    EXPECT_EQ(snapshotOf(processor).amplitudes, immediately.amplitudes);

    // After every button has also been clicked directly, none of the untouchable parameters has
    // moved.
    for (auto* button : {&panel.notesButton, &panel.mixerButton, &panel.filterButton, &panel.harmonicsButton})
        button->onClick();
    EXPECT_EQ(untouchable(), keep);
}

TEST_F(RandomizerTest, LayoutPutsTheHeaderOnTopAndTheButtonsBelowIt)
{
    // 295 × 170 is the panel's size in the editor's design layout.
    panel.setBounds(0, 0, 295, 170);
    EXPECT_EQ(panel.header.getBounds(), juce::Rectangle<int>(0, 0, 295, 24));
    for (auto* button : {&panel.notesButton, &panel.mixerButton, &panel.filterButton, &panel.harmonicsButton,
                         &panel.everythingButton})
    {
        // The grid centres each button on whole pixels, which may add one.
        EXPECT_NEAR(button->getWidth(), 120, 1);
        EXPECT_NEAR(button->getHeight(), 20, 1);
        // The header is 24 tall, and every button sits at y 48 or below.
        EXPECT_GE(button->getY(), 48);
    }
    // NOTES and MIXER share a row from left to right, FILTER lies below NOTES, and EVERYTHING lies
    // below HARMONICS.
    EXPECT_LT(panel.notesButton.getRight(), panel.mixerButton.getX());
    EXPECT_EQ(panel.notesButton.getY(), panel.mixerButton.getY());
    EXPECT_LT(panel.notesButton.getBottom(), panel.filterButton.getY());
    EXPECT_LT(panel.harmonicsButton.getBottom(), panel.everythingButton.getY());
    // 295 / 2 is integer division, so the expected centre is 147, give or take one.
    EXPECT_NEAR(panel.everythingButton.getBounds().getCentreX(), 295 / 2, 1);
}
