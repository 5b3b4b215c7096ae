// Rendering cost of the partials: three voices of 32 (or 4) harmonics at 48 kHz, block 512.
// Three banks in the same run: the vectorised bank (all partials of a voice rendered together, with
// their peak levels), gathering its partials every block; the same bank as the voices use it, with the
// partials bound to it between blocks; and the reference bank of two juce::dsp::Oscillators per partial
// (each partial into its own buffer, then summed into the voice, with its peak level). The last line
// printed gives the ratio between them.
// The figure to read is ns_per_partial_sample: nanoseconds per partial per sample (the library prints
// inverted rates with an "s" suffix; the number itself is in nanoseconds).

#include "DronePartial.h"
#include "DronePartialBank.h"
#include "FigureReporter.h"
#include "ReferencePartial.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int maxPartialsPerVoice = 32;
constexpr std::array<float, 3> fundamentals{110.0f, 138.59f, 164.81f}; // A2, C#3, E3

float nextRate(float rate)
{
    return rate == 0.1f ? 0.2f : 0.1f;
}

struct VectorisedBank
{
    explicit VectorisedBank(int perVoice)
        : partialsPerVoice(perVoice)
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

    void render(bool gliding)
    {
        voice.clear();
        for (size_t v = 0; v < fundamentals.size(); ++v)
        {
            std::array<DronePartial*, maxPartialsPerVoice> members;
            for (int i = 0; i < partialsPerVoice; ++i)
            {
                auto& partial = *partials[v * (size_t)partialsPerVoice + (size_t)i];
                if (gliding) // a fresh target every block keeps every modulator on its ramp
                    partial.setModulationRate(nextRate(partial.getModulationRate()));
                partial.applyPendingModulationRate();
                members[(size_t)i] = &partial;
            }
            bank.render(members.data(), partialsPerVoice, voice.getWritePointer(0), blockSize, levels.data());
        }
    }

    int partialsPerVoice;
    std::vector<std::unique_ptr<DronePartial>> partials;
    DronePartialBank bank;
    std::array<float, maxPartialsPerVoice> levels{};
    juce::AudioBuffer<float> voice{1, blockSize};
};

// The same partials as the voices render them: each voice's partials stay bound to a bank of its
// own between blocks, and the bank picks up new rates itself.
struct BoundBank
{
    explicit BoundBank(int perVoice)
        : source(perVoice)
        , partials(std::move(source.partials))
    {
        for (size_t v = 0; v < fundamentals.size(); ++v)
        {
            std::array<DronePartial*, maxPartialsPerVoice> members;
            for (int i = 0; i < perVoice; ++i)
                members[(size_t)i] = partials[v * (size_t)perVoice + (size_t)i].get();
            banks[v].bind(members.data(), perVoice);
        }
    }

    void render(bool gliding)
    {
        voice.clear();
        for (auto& partial : partials)
            if (gliding)
                partial->setModulationRate(nextRate(partial->getModulationRate()));
        for (auto& bank : banks)
            bank.renderBound(voice.getWritePointer(0), blockSize, levels.data());
    }

    VectorisedBank source; // only for making the partials as the other bank does
    std::vector<std::unique_ptr<DronePartial>> partials;
    std::array<DronePartialBank, fundamentals.size()> banks;
    std::array<float, maxPartialsPerVoice> levels{};
    juce::AudioBuffer<float> voice{1, blockSize};
};

struct ReferenceBank
{
    explicit ReferenceBank(int perVoice)
        : partialsPerVoice(perVoice)
    {
        juce::Random random(1);
        for (const auto fundamental : fundamentals)
            for (int i = 0; i < partialsPerVoice; ++i)
            {
                auto partial = std::make_unique<ReferencePartial>();
                partial->setModulationRate(0.0001f + 0.1999f * random.nextFloat());
                partial->setAmplitude(random.nextFloat());
                partial->prepare(blockSize, sampleRate);
                partial->setFrequency(fundamental * (float)(i + 1));
                partials.push_back(std::move(partial));
            }
    }

    void render(bool gliding)
    {
        voice.clear();
        size_t k = 0;
        for (auto& partial : partials)
        {
            if (gliding)
                partial->setModulationRate(nextRate(partial->getModulationRate()));
            partial->render(partialBuffer, blockSize);
            levels[k++ % (size_t)partialsPerVoice] = partialBuffer.getMagnitude(0, 0, blockSize);
            voice.addFrom(0, 0, partialBuffer, 0, 0, blockSize);
        }
    }

    int partialsPerVoice;
    std::vector<std::unique_ptr<ReferencePartial>> partials;
    std::array<float, maxPartialsPerVoice> levels{};
    juce::AudioBuffer<float> partialBuffer{1, blockSize + 16};
    juce::AudioBuffer<float> voice{1, blockSize};
};

template <typename Bank> void renderBank(benchmark::State& state)
{
    Bank bank((int)state.range(1));
    const auto gliding = state.range(0) != 0;
    for (auto _ : state)
    {
        bank.render(gliding);
        benchmark::DoNotOptimize(bank.voice.getReadPointer(0));
        benchmark::ClobberMemory();
    }

    const auto partialSamples = (double)bank.partials.size() * blockSize;
    state.SetItemsProcessed(state.iterations() * (juce::int64)partialSamples);
    state.counters["ns_per_partial_sample"] = benchmark::Counter(
        partialSamples * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// After the table: the reference bank's time over each vectorised bank's, case by case.
void printComparisons(const FigureReporter::Figures& figures)
{
    for (const auto* bank : {"vectorisedBank", "boundBank"})
        FigureReporter::forEachPair(figures, "referenceBank", bank,
                                    [bank](const std::string& args, double reference, double vectorised)
                                    {
                                        std::printf("%s, %s: %.3f ns, reference bank %.3f ns per "
                                                    "partial-sample, ratio %.1f\n",
                                                    args.c_str(), bank, vectorised, reference,
                                                    reference / vectorised);
                                    });
}

void vectorisedBank(benchmark::State& state)
{
    renderBank<VectorisedBank>(state);
}

void boundBank(benchmark::State& state)
{
    renderBank<BoundBank>(state);
}

void referenceBank(benchmark::State& state)
{
    renderBank<ReferenceBank>(state);
}
} // namespace

// Arguments: gliding 0 for steady modulators (the usual case), 1 for every modulator gliding to a new
// rate; partials per voice, 32 or 4 (the time per block shows what fewer harmonics save).
BENCHMARK(vectorisedBank)
    ->ArgNames({"gliding", "partials"})
    ->Args({0, 32})
    ->Args({1, 32})
    ->Args({0, 4})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(boundBank)
    ->ArgNames({"gliding", "partials"})
    ->Args({0, 32})
    ->Args({1, 32})
    ->Args({0, 4})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(referenceBank)
    ->ArgNames({"gliding", "partials"})
    ->Args({0, 32})
    ->Args({1, 32})
    ->Args({0, 4})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FigureReporter reporter("ns_per_partial_sample", printComparisons);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
