// Rendering cost of the sub oscillator at 48 kHz: SubOscillator against the framework's tone generator,
// whose output it reproduces, driven as the processor drives it (amplitude and frequency set before
// every block) into a stereo buffer, at block 512 and block 32. The phase starts after an hour of play.
// The figure to read is ns_per_sample: nanoseconds per sample frame (the library prints inverted rates
// with an "s" suffix; the number itself is in nanoseconds). The last lines give the ratio between the two.

#include "SubOscillator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

// Prints the usual table, then the tone generator's time over the sub oscillator's for each block size.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const auto found = run.counters.find("ns_per_sample");
            if (found != run.counters.end() && run.run_type == Run::RT_Iteration)
                figures[run.benchmark_name()] = found->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [name, sub] : figures)
        {
            if (name.rfind("subOscillator/", 0) != 0)
                continue;
            const auto args = name.substr(name.find('/') + 1);
            const auto reference = figures.find("toneGenerator/" + args);
            if (reference != figures.end() && sub > 0.0)
                std::printf("%s: sub oscillator %.3f ns, tone generator %.3f ns per sample, ratio %.1f\n",
                            args.c_str(), sub, reference->second, reference->second / sub);
        }
    }

private:
    std::map<std::string, double> figures;
};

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
