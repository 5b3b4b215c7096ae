// Hosts call the state functions from their own threads while audio runs, and the randomizer
// writes partials from the message thread. Built with ThreadSanitizer by test.sh, where it must
// report nothing; in the normal build it checks that the audio stays finite meanwhile.
#include "ProcessorTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// The host's audio thread: renders 256-sample blocks until finish(), which waits for at least 50
// blocks and tells whether every sample was finite.
class AudioThread
{
public:
    explicit AudioThread(QuorvastineAudioProcessor& p)
        : thread(
              [this, &p]
              {
                  juce::AudioBuffer<float> buffer(2, 256);
                  juce::MidiBuffer midi;
                  while (!stop.load())
                  {
                      p.processBlock(buffer, midi);
                      for (int c = 0; c < 2; ++c)
                          for (int i = 0; i < 256; ++i)
                              if (!std::isfinite(buffer.getSample(c, i)))
                                  finite = false;
                      ++blocks;
                  }
              })
    {
    }

    ~AudioThread()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    bool finish()
    {
        while (blocks.load() < 50)
            std::this_thread::yield();
        stop = true;
        thread.join();
        return finite.load();
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    std::thread thread;
};

// The host's state thread: saves the state and restores it, 40 times. Given an alternate chunk (which
// must outlive the thread), every other restore is of that chunk instead of the state just saved.
std::thread hostStateThread(QuorvastineAudioProcessor& p, const juce::MemoryBlock* alternate = nullptr)
{
    return std::thread(
        [&p, alternate]
        {
            for (int i = 0; i < 40; ++i)
            {
                juce::MemoryBlock block;
                p.getStateInformation(block);
                const auto& chunk = (alternate != nullptr && i % 2 == 0) ? *alternate : block;
                p.setStateInformation(chunk.getData(), (int)chunk.getSize());
            }
        });
}
} // namespace

TEST_F(StateFixture, AudioStateAndRandomizerThreadsRunTogether)
{
    prepare(processor, 48000.0, 256);

    QuorvastineAudioProcessor other;
    giveASound(other);
    const auto foreign = chunkOf(other);

    AudioThread audio(processor);

    auto state = hostStateThread(processor, &foreign);

    std::thread randomizer(
        [&]
        {
            for (int i = 0; i < 200; ++i)
                for (auto* engine : processor.engines)
                    engine->randomizePartials();
        });

    state.join();
    randomizer.join();
    EXPECT_TRUE(audio.finish());
}

TEST_F(StateFixture, TuningLoadsAndStateCallsRunBesideTheAudio)
{
    prepare(processor, 48000.0, 256);

    Tuning just;
    ASSERT_TRUE(Tuning::fromText("ji.scl", justScaleText(), {}, {}, just).wasOk());
    QuorvastineAudioProcessor other;
    other.setTuning(just);
    const auto tuned = chunkOf(other);

    AudioThread audio(processor);

    // The message thread loads and resets tunings while the host's state thread saves and restores.
    std::thread messages(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                if (i % 2 == 0)
                    processor.setTuning(just);
                else
                    processor.resetTuning();
                const auto name = processor.getTuningName();
                EXPECT_TRUE(name == "12-TET" || name == "ji");
            }
        });
    auto state = hostStateThread(processor, &tuned);

    messages.join();
    state.join();
    EXPECT_TRUE(audio.finish());
}

TEST_F(StateFixture, UndoAndRedoRunBesideTheAudioAndTheHostsStateCalls)
{
    prepare(processor, 48000.0, 256);

    Tuning just;
    ASSERT_TRUE(Tuning::fromText("ji.scl", justScaleText(), {}, {}, just).wasOk());
    auto& history = processor.undoHistory;
    juce::Random random(3);
    for (int i = 0; i < 10; ++i)
    {
        const UndoHistory::Transaction step(history, "STEP");
        setParameter(processor, "filter_cut", 100.0f + 1000.0f * (float)i);
        setParameter(processor, "note_0", 30.0f + (float)i);
        processor.randomizeHarmonics();
        if (i % 2 == 0)
            processor.setTuning(just);
        else
            processor.resetTuning();
    }

    AudioThread audio(processor);

    // This thread is the message thread: it undoes and redoes, and records new steps of both kinds,
    // while the host's state thread saves and restores.
    auto state = hostStateThread(processor);
    for (int round = 0; round < 3; ++round)
    {
        while (history.undo())
        {
        }
        while (history.redo())
        {
        }
        {
            const UndoHistory::Transaction step(history, "STEP");
            setParameter(processor, "drive", 24.0f * random.nextFloat());
        }
        // A control's gesture, as a drag makes it, while the host restores states.
        for (int i = 0; i < 5; ++i)
        {
            auto* cut = processor.parameters.getParameter("filter_cut");
            cut->beginChangeGesture();
            cut->setValueNotifyingHost(random.nextFloat());
            cut->endChangeGesture();
            history.getNumSteps();
        }
    }

    state.join();
    EXPECT_TRUE(audio.finish());
    EXPECT_GE(history.getNumSteps(), 11);
}
