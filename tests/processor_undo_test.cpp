// The undo history's bounds: how many steps it keeps, how much memory it may take with large tunings,
// and that a tuning is kept once for all the steps that share it.
#include "ProcessorTestSupport.h"

namespace
{
// One step as a drag makes it: a gesture around a change of the parameter.
void gesture(QuorvastineAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter(id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    parameter->endChangeGesture();
}

// A valid scale of about the given size: a twelve-note scale after a long comment.
Tuning largeTuning(const juce::String& name, int bytes)
{
    juce::String text("! " + name + "\n");
    const juce::String line = "! " + juce::String::repeatedString("x", 98) + "\n";
    juce::StringArray lines;
    for (int i = 0; i < bytes / line.length(); ++i)
        lines.add(line);
    text << lines.joinIntoString({}) << name << "\n12\n";
    for (int k = 1; k <= 12; ++k)
        text << juce::String(k * 100.0 + 0.5, 1) << "\n";
    Tuning tuning;
    EXPECT_TRUE(Tuning::fromText(name + ".scl", text, {}, {}, tuning).wasOk()) << name;
    return tuning;
}
} // namespace

TEST_F(StateFixture, HistoryKeepsTheLastHundredSteps)
{
    auto& history = processor.undoHistory;
    std::vector<juce::MemoryBlock> states{chunkOf(processor)};
    for (int i = 1; i <= 150; ++i)
    {
        gesture(processor, "filter_cut", 40.0f + (float)i * 100.0f);
        states.push_back(chunkOf(processor));
    }
    EXPECT_EQ(history.getNumSteps(), UndoHistory::maxSteps);
    EXPECT_EQ(history.getUndoName(), "FILTER CUTOFF");

    for (int i = 149; i >= 50; --i)
    {
        ASSERT_TRUE(history.undo()) << i;
        ASSERT_EQ(chunkOf(processor), states[(size_t)i]) << i;
    }
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(chunkOf(processor), states[50]);
}

TEST_F(StateFixture, LargeTuningsStayWithinTheMemoryBound)
{
    auto& history = processor.undoHistory;

    // One large tuning shared by a hundred steps is kept once.
    processor.setTuning(largeTuning("shared", 1000 * 1000));
    for (int i = 0; i < 100; ++i)
        gesture(processor, "delay_time", 10.0f + (float)i);
    EXPECT_EQ(history.getNumSteps(), 100);
    EXPECT_LT(history.getBytesUsed(), (size_t)2 * 1000 * 1000);

    // A new large tuning at every step: the oldest steps go to keep within the bound, and the ones
    // kept still give back their exact states.
    std::vector<juce::MemoryBlock> states{chunkOf(processor)};
    for (int i = 0; i < 30; ++i)
    {
        {
            const UndoHistory::Transaction step(history, "LOAD TUNING");
            processor.setTuning(largeTuning("t" + juce::String(i), 1000 * 1000));
        }
        states.push_back(chunkOf(processor));
        ASSERT_LE(history.getBytesUsed(), UndoHistory::maxBytes) << i;
    }
    const auto kept = history.getNumSteps();
    EXPECT_GE(kept, 5);
    EXPECT_LT(kept, 30);
    for (int i = 0; i < kept; ++i)
    {
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(chunkOf(processor), states[states.size() - 2 - (size_t)i]) << i;
    }
    EXPECT_FALSE(history.undo());
}

TEST_F(StateFixture, UndoFollowsAnyParameterValueExactly)
{
    // Values as hosts and controls leave them, anywhere in every range, with host changes between
    // the steps: undo and redo give back the same bytes, whatever the framework's rounding does. The
    // randomiser writes values into the state tree that the parameters round (a note of -23.2); the
    // tree, and so the chunk, keeps them until the parameter changes.
    auto& history = processor.undoHistory;
    juce::Random random(11);
    const auto change = [&](int oneIn)
    {
        for (auto* parameter : processor.getParameters())
            if (random.nextInt(oneIn) == 0)
                parameter->setValueNotifyingHost(random.nextFloat());
        for (const auto* id : {"note_1", "detune_2", "filter_cut"})
            if (random.nextInt(oneIn) == 0)
            {
                const auto range = processor.parameters.getParameterRange(id);
                processor.parameters.getParameterAsValue(id).setValue(
                    range.convertFrom0to1(random.nextFloat()));
            }
    };
    std::vector<juce::MemoryBlock> befores, afters;
    for (int i = 0; i < 60; ++i)
    {
        change(3);
        {
            befores.push_back(chunkOf(processor));
            const UndoHistory::Transaction step(history, "STEP");
            change(4);
            if (i % 5 == 0)
                processor.randomizeHarmonics();
        }
        afters.push_back(chunkOf(processor));
    }
    ASSERT_EQ(history.getNumSteps(), 60);
    for (int i = 59; i >= 0; --i)
    {
        ASSERT_TRUE(history.undo());
        ASSERT_EQ(chunkOf(processor), befores[(size_t)i]) << i;
        ASSERT_TRUE(history.redo());
        ASSERT_EQ(chunkOf(processor), afters[(size_t)i]) << i;
        ASSERT_TRUE(history.undo());
    }
}
