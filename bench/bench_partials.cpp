// Rendering cost of the partials: three voices of 32 harmonics (96 partials) at 48 kHz, block 512,
// each partial into its own buffer and summed into the voice, as a voice renders them.
// The figure to read is ns_per_partial_sample: nanoseconds per partial per sample (the library prints
// inverted rates with an "s" suffix; the number itself is in nanoseconds).

#include "DronePartial.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int partialsPerVoice = 32;
constexpr std::array<float, 3> fundamentals{110.0f, 138.59f, 164.81f}; // A2, C#3, E3

struct Bank
{
    explicit Bank(bool glide)
        : gliding(glide)
    {
        juce::Random random(1);
        for (const auto fundamental : fundamentals)
            for (int i = 0; i < partialsPerVoice; ++i)
            {
                auto partial = std::make_unique<DronePartial>();
                partial->randomize(random);
                partial->prepareToPlay(blockSize, sampleRate);
                partial->setFrequency(fundamental * (float)(i + 1));
                partials.push_back(std::move(partial));
            }
    }

    void render()
    {
        voice.clear();
        for (auto& partial : partials)
        {
            if (gliding) // a fresh target every block keeps every modulator on its ramp
                partial->setModulationRate(partial->getModulationRate() == 0.1f ? 0.2f : 0.1f);
            partial->getNextAudioBlock({&partialBuffer, 0, blockSize});
            voice.addFrom(0, 0, partialBuffer, 0, 0, blockSize);
        }
    }

    std::vector<std::unique_ptr<DronePartial>> partials;
    juce::AudioBuffer<float> partialBuffer{1, blockSize + 16};
    juce::AudioBuffer<float> voice{1, blockSize};
    bool gliding = false;
};

void renderBank(benchmark::State& state)
{
    Bank bank(state.range(0) != 0);
    for (auto _ : state)
    {
        bank.render();
        benchmark::DoNotOptimize(bank.voice.getReadPointer(0));
        benchmark::ClobberMemory();
    }

    const auto partialSamples = (double)bank.partials.size() * blockSize;
    state.SetItemsProcessed(state.iterations() * (juce::int64)partialSamples);
    state.counters["ns_per_partial_sample"] = benchmark::Counter(
        partialSamples * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// Argument 0: steady modulators (the usual case); 1: every modulator gliding to a new rate.
BENCHMARK(renderBank)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
