// Reading a preset's text into the state tree: the hardened reader (expat, then the tree built
// without recursion) against JUCE's own XML parser and ValueTree::fromXml, on the demo preset and
// on a host chunk's text (one line, as the host stores it).
//
// Figures to read: the time per document, and bytes_per_second.

#include "XmlReader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <benchmark/benchmark.h>

namespace
{
juce::String demoPresetText()
{
    return juce::File(QUORVASTINE_DEMO_PRESET).loadFileAsString();
}

juce::String chunkText()
{
    const auto xml = juce::parseXML(demoPresetText());
    return xml->toString(juce::XmlElement::TextFormat().singleLine());
}

void readWithJuce(benchmark::State& state, const juce::String& text)
{
    for (auto _ : state)
    {
        const auto xml = juce::parseXML(text);
        auto tree = juce::ValueTree::fromXml(*xml);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.getNumBytesAsUTF8());
}

void readHardened(benchmark::State& state, const juce::String& text)
{
    for (auto _ : state)
    {
        auto tree =
            quorvastine::treeFromXml(quorvastine::readXml(text.toRawUTF8(), text.getNumBytesAsUTF8()));
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.getNumBytesAsUTF8());
}

void BM_DemoPresetJuceParser(benchmark::State& state)
{
    readWithJuce(state, demoPresetText());
}
void BM_DemoPresetHardenedReader(benchmark::State& state)
{
    readHardened(state, demoPresetText());
}
void BM_ChunkTextJuceParser(benchmark::State& state)
{
    readWithJuce(state, chunkText());
}
void BM_ChunkTextHardenedReader(benchmark::State& state)
{
    readHardened(state, chunkText());
}
} // namespace

BENCHMARK(BM_DemoPresetJuceParser);
BENCHMARK(BM_DemoPresetHardenedReader);
BENCHMARK(BM_ChunkTextJuceParser);
BENCHMARK(BM_ChunkTextHardenedReader);

BENCHMARK_MAIN();
