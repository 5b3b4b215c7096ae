// The whole plug-in's processBlock at 48 kHz, block 512, with the default sound and 4, 16 or 32
// harmonics per voice: one instance, and eight instances rendering one block each per iteration.
//
// Figures to read:
//   realtime_factor   audio seconds rendered per CPU second; for eight instances, seconds of the set
//                     (all eight streams at once), so it is how many times faster than real time they run
//   heap_bytes        heap in use per instance after construction, preparation and a first block
//                     (mallinfo2: small blocks plus mmap'ed ones)
//   printed first: the resident set's growth per instance over the same steps, for eight fresh
//                     instances of 32 harmonics, averaged (measured before anything else runs, so no
//                     freed memory is reused)

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double secondsPerBlock = blockSize / sampleRate;

std::unique_ptr<QuorvastineAudioProcessor> makeInstance(int numHarmonics)
{
    auto p = std::make_unique<QuorvastineAudioProcessor>();
    auto* harmonics = p->parameters.getParameter("num_harmonics");
    harmonics->setValueNotifyingHost(harmonics->convertTo0to1((float)numHarmonics));
    p->setPlayConfigDetails(0, 2, sampleRate, blockSize);
    p->prepareToPlay(sampleRate, blockSize);
    return p;
}

struct Instances
{
    Instances(int count, int numHarmonics)
    {
        for (int i = 0; i < count; ++i)
            processors.push_back(makeInstance(numHarmonics));
        render(); // the first block touches every buffer
    }

    void render()
    {
        for (auto& p : processors)
        {
            p->processBlock(buffer, midi);
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
        benchmark::ClobberMemory();
    }

    std::vector<std::unique_ptr<QuorvastineAudioProcessor>> processors;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
};

size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

size_t residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return (size_t)resident * (size_t)sysconf(_SC_PAGESIZE);
}

void processBlock(benchmark::State& state)
{
    const auto count = (int)state.range(0);
    const auto numHarmonics = (int)state.range(1);

    const auto heapBefore = heapInUse();
    Instances instances(count, numHarmonics);
    const auto heapPerInstance = (double)(heapInUse() - heapBefore) / count;

    for (auto _ : state)
        instances.render();

    state.counters["realtime_factor"] =
        benchmark::Counter(secondsPerBlock, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["heap_bytes"] =
        benchmark::Counter(heapPerInstance, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void printResidentSetPerInstance()
{
    constexpr int count = 8;
    const auto heapBefore = heapInUse();
    const auto rssBefore = residentBytes();
    Instances instances(count, 32);
    const auto heap = (double)(heapInUse() - heapBefore) / count;
    const auto rss = (double)(residentBytes() - rssBefore) / count;
    std::printf("Per instance (8 fresh instances, 32 harmonics, prepared at 48 kHz / 512, one block): "
                "heap %.2f MiB, resident set %.2f MiB\n",
                heap / 1048576.0, rss / 1048576.0);
}
} // namespace

// Arguments: number of instances, harmonics per voice.
BENCHMARK(processBlock)
    ->ArgNames({"instances", "harmonics"})
    ->Args({1, 4})
    ->Args({1, 16})
    ->Args({1, 32})
    ->Args({8, 4})
    ->Args({8, 16})
    ->Args({8, 32})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The processor creates its presets folder under the user's configuration folder: keep the
    // benchmark's in a scratch place unless one is given.
    if (std::getenv("XDG_CONFIG_HOME") == nullptr)
        setenv("XDG_CONFIG_HOME", "/tmp/quorvastine-bench-home", 1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    printResidentSetPerInstance();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
