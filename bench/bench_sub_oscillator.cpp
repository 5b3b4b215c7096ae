// Rendering cost of the sub oscillator at 48 kHz: SubOscillator against the framework's tone generator,
// whose output it reproduces, driven as the processor drives it (amplitude and frequency set before
// every block) into a stereo buffer, at block 512 and block 32. The phase starts after an hour of play.
// The figure to read is ns_per_sample: nanoseconds per sample frame (the library prints inverted rates
// with an "s" suffix; the number itself is in nanoseconds). The last lines give the ratio between the two.

#include "FigureReporter.h"
#include "SubOscillator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double subHz = 65.40639; // C2: the sub of the default note

template <typename Source> void renderSource(benchmark::State& state)
{
    const auto blockSize = (int)state.range(0);
    Source source;
    source.prepareToPlay(blockSize, sampleRate);
    juce::AudioBuffer<float> buffer(2, blockSize);

    // An hour of phase, reached as a host reaches it: one block at a frequency far above the rate.
    source.setFrequency(3600.0 * subHz * sampleRate / (double)blockSize);
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));

    for (auto _ : state)
    {
        source.setAmplitude(1.0f);
        source.setFrequency(subHz);
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed(state.iterations() * blockSize);
    state.counters["ns_per_sample"] = benchmark::Counter(
        blockSize * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// After the table: the tone generator's time over the sub oscillator's for each block size.
void printComparisons(const FigureReporter::Figures& figures)
{
    FigureReporter::forEachPair(figures, "toneGenerator", "subOscillator",
                                [](const std::string& args, double reference, double sub)
                                {
                                    std::printf("%s: sub oscillator %.3f ns, tone generator %.3f ns per "
                                                "sample, ratio %.1f\n",
                                                args.c_str(), sub, reference, reference / sub);
                                });
}

void subOscillator(benchmark::State& state)
{
    renderSource<SubOscillator>(state);
}

void toneGenerator(benchmark::State& state)
{
    renderSource<juce::ToneGeneratorAudioSource>(state);
}
} // namespace

BENCHMARK(subOscillator)->ArgName("block")->Arg(512)->Arg(32);
BENCHMARK(toneGenerator)->ArgName("block")->Arg(512)->Arg(32);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FigureReporter reporter("ns_per_sample", printComparisons);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
