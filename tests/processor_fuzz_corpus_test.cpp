// Replays the fuzz corpus (tests/fuzz/corpus) through the fuzzers' own entry functions. From a state
// set before, a "bad-..." file is refused and changes nothing, a "same-..." file is taken but leaves
// every value as it was, and a "load-..." file changes the state; whatever state is left writes a
// host chunk and a preset file that load again to the same bytes. Every file, through either entry,
// keeps all values within their ranges. Tuning files: "bad-..." ones are refused and change nothing,
// "load-..." ones load.
#include "ProcessorTestSupport.h"
#include "fuzz/FuzzTargets.h"

using namespace quorvastine::fuzz;

namespace
{
using Feed = void (*)(const std::uint8_t*, std::size_t);

juce::Array<juce::File> corpusFiles(const juce::String& kind)
{
    auto files =
        juce::File(QUORVASTINE_FUZZ_CORPUS).getChildFile(kind).findChildFiles(juce::File::findFiles, false);
    files.sort();
    return files;
}

void feedFile(const juce::File& file, Feed feed)
{
    juce::MemoryBlock data;
    ASSERT_TRUE(file.getSize() == 0 || file.loadFileAsData(data));
    feed(static_cast<const std::uint8_t*>(data.getData()), data.getSize());
}

// Away from the defaults in the parameters, with partials unlike any the corpus holds.
juce::MemoryBlock setReferenceState(QuorvastineAudioProcessor& p)
{
    giveASound(p);
    for (auto* engine : p.engines)
        for (int k = 0; k < DroneSynthEngine::maxPartials; ++k)
        {
            engine->getPartial(k).setAmplitude(0.1f + 0.025f * (float)k);
            engine->getPartial(k).setModulationRate(0.002f + 0.003f * (float)k);
        }
    return chunkOf(p);
}

void replay(const juce::String& kind, Feed feed)
{
    auto& p = fuzzProcessor();
    const auto reference = setReferenceState(p);
    const auto before = snapshotOf(p);

    const auto files = corpusFiles(kind);
    ASSERT_FALSE(files.isEmpty());
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        SCOPED_TRACE(name.toStdString());
        p.setStateInformation(reference.getData(), (int)reference.getSize());
        p.currentPresetName = "Before";
        ASSERT_TRUE(snapshotOf(p) == before);

        feedFile(file, feed);

        EXPECT_EQ(findBrokenInvariant(p), "");
        EXPECT_EQ(findBrokenRoundTrip(p), "");
        const auto unchanged = snapshotOf(p) == before;
        // Only loading a preset file shows whether the input was taken: it renames the preset.
        const auto renamed = p.currentPresetName != "Before";
        if (name.startsWith("bad-"))
        {
            EXPECT_TRUE(unchanged);
            EXPECT_FALSE(renamed);
        }
        else if (name.startsWith("same-") || name.startsWith("load-"))
        {
            EXPECT_EQ(unchanged, name.startsWith("same-"));
            EXPECT_EQ(renamed, kind == "preset");
        }
        else
            ADD_FAILURE() << "corpus file names start with bad-, same- or load-";
    }
}
} // namespace

TEST(FuzzCorpus, HostChunks)
{
    replay("state", feedState);
}

TEST(FuzzCorpus, PresetFiles)
{
    replay("preset", feedPreset);
}

TEST(FuzzCorpus, TuningFiles)
{
    // A tuning in use before each file, so that a refused file shows that it changed nothing.
    Tuning reference;
    ASSERT_TRUE(Tuning::fromText("reference.scl", "reference\n1\n101/100\n", {}, {}, reference).wasOk());
    auto& p = fuzzProcessor();
    const auto files = corpusFiles("tuning");
    ASSERT_FALSE(files.isEmpty());
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        SCOPED_TRACE(name.toStdString());
        p.setTuning(reference);
        juce::MemoryBlock data;
        ASSERT_TRUE(file.loadFileAsData(data));
        const auto loaded = feedTuning(static_cast<const std::uint8_t*>(data.getData()), data.getSize());
        EXPECT_EQ(loaded.wasOk(), name.startsWith("load-")) << loaded.getErrorMessage();
        EXPECT_EQ(findBrokenTuningInvariant(p, loaded, reference), "");
        EXPECT_EQ(findBrokenRoundTrip(p), "");
    }
    p.resetTuning();
}

TEST(FuzzCorpus, EveryFileThroughEitherEntryKeepsValuesInRange)
{
    for (const auto* kind : {"state", "preset"})
        for (const auto& file : corpusFiles(kind))
            for (const auto feed : {feedState, feedPreset})
            {
                SCOPED_TRACE(file.getFullPathName().toStdString());
                feedFile(file, feed);
                EXPECT_EQ(findBrokenInvariant(fuzzProcessor()), "");
            }
}
