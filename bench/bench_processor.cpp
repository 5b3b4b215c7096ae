// The whole plug-in's processBlock at 48 kHz, block 512, with the default sound and 4, 16 or 32
// harmonics per voice: one instance, and eight instances rendering one block each per iteration.
// Then one instance of 32 harmonics at block 32 and block 512, steady and with every parameter
// automated every block (each moves on a slow triangle around its default, as a host's automation
// lane does; num_harmonics stays within 31..32, so the voices cost what they cost when steady).
//
// Figures to read:
//   realtime_factor   audio seconds rendered per CPU second; for eight instances, seconds of the set
//                     (all eight streams at once), so it is how many times faster than real time they run
//   ns_per_sample     nanoseconds per sample frame (the library prints inverted rates with an "s"
//                     suffix; the number itself is in nanoseconds)
//   printed last: block 32 against block 512, and automated against steady, as ratios of the cost
//                     per sample (medians over --benchmark_repetitions), and what the framework's
//                     delivery of that automation costs by itself (the "delivery" case: the same
//                     parameter changes through the same listeners, with no block processed)
//   heap_bytes        heap in use per instance after construction, preparation and a first block
//                     (mallinfo2: small blocks plus mmap'ed ones)
//   printed first: the resident set's growth per instance over the same steps, for eight fresh
//                     instances of 32 harmonics, averaged (measured before anything else runs, so no
//                     freed memory is reused)

#include "FigureReporter.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double secondsPerBlock = blockSize / sampleRate;

std::unique_ptr<QuorvastineAudioProcessor> makeInstance(int numHarmonics, int preparedBlockSize = blockSize)
{
    auto p = std::make_unique<QuorvastineAudioProcessor>();
    auto* harmonics = p->parameters.getParameter("num_harmonics");
    harmonics->setValueNotifyingHost(harmonics->convertTo0to1((float)numHarmonics));
    p->setPlayConfigDetails(0, 2, sampleRate, preparedBlockSize);
    p->prepareToPlay(sampleRate, preparedBlockSize);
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

// One instance of 32 harmonics rendering 512 samples per iteration in blocks of the given size, its
// parameters steady or automated.
struct BlockRenderer
{
    BlockRenderer(int size, bool automate)
        : blockLength(size)
        , automated(automate)
        , processor(makeInstance(32, size))
        , buffer(2, size)
    {
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
                automation.push_back({ranged, ranged->getValue()});
        render(); // the first block touches every buffer
    }

    void render()
    {
        for (int done = 0; done < blockSize; done += blockLength)
        {
            if (automated)
                moveParameters();
            processor->processBlock(buffer, midi);
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
        benchmark::ClobberMemory();
    }

    // The automation alone, as the host delivers it, without processing a block.
    void deliver()
    {
        for (int done = 0; done < blockSize; done += blockLength)
            moveParameters();
        benchmark::ClobberMemory();
    }

    // Every parameter gets a new value: a triangle of +-5 % of its range around its default, one
    // step per block, each parameter a little out of phase with the next.
    void moveParameters()
    {
        ++blockCount;
        for (size_t k = 0; k < automation.size(); ++k)
        {
            const auto t = (float)((blockCount + 37 * (long)k) % 400) / 400.0f; // 0..1
            const auto triangle = t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t; // -1..1
            const auto& lane = automation[k];
            // As a host's automation arrives: the value, then the parameter's listeners (through
            // which the processor's raw value follows).
            const auto value = juce::jlimit(0.0f, 1.0f, lane.home + 0.05f * triangle);
            lane.parameter->setValue(value);
            lane.parameter->sendValueChangedMessageToListeners(value);
        }
    }

    struct Lane
    {
        juce::RangedAudioParameter* parameter;
        float home;
    };

    int blockLength;
    bool automated;
    std::unique_ptr<QuorvastineAudioProcessor> processor;
    std::vector<Lane> automation;
    long blockCount = 0;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

void blocks(benchmark::State& state)
{
    BlockRenderer renderer((int)state.range(0), state.range(1) != 0);
    for (auto _ : state)
        renderer.render();

    state.counters["realtime_factor"] =
        benchmark::Counter(secondsPerBlock, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns_per_sample"] = benchmark::Counter(
        blockSize * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What the framework costs to deliver that automation (every parameter's new value through its
// listeners), without any processing: the part of the automated case the plug-in cannot change.
void delivery(benchmark::State& state)
{
    BlockRenderer renderer((int)state.range(0), true);
    for (auto _ : state)
        renderer.deliver();

    state.counters["ns_per_sample"] = benchmark::Counter(
        blockSize * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// After the table: block 32 against block 512 and automated against steady, as ratios of the median
// cost per sample.
void printComparisons(const FigureReporter::Figures& figures)
{
    const auto name = [](int block, int automated)
    { return "blocks/block:" + std::to_string(block) + "/automated:" + std::to_string(automated); };
    const auto compare = [&figures](const char* what, const std::string& a, const std::string& b)
    {
        const auto first = figures.find(a), second = figures.find(b);
        if (first != figures.end() && second != figures.end() && second->second > 0.0)
            std::printf("%s: %.2f ns against %.2f ns per sample, ratio %.2f\n", what, first->second,
                        second->second, first->second / second->second);
    };
    compare("block 32 against block 512, steady", name(32, 0), name(512, 0));
    compare("block 32 against block 512, automated", name(32, 1), name(512, 1));
    compare("automated against steady, block 512", name(512, 1), name(512, 0));
    compare("automated against steady, block 32", name(32, 1), name(32, 0));
    compare("of which the framework's parameter delivery alone, block 32", "delivery/block:32", name(32, 0));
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

// Arguments: block size, automated (0 steady, 1 every parameter moving every block). Each iteration
// renders 512 samples.
BENCHMARK(blocks)
    ->ArgNames({"block", "automated"})
    ->Args({512, 0})
    ->Args({32, 0})
    ->Args({512, 1})
    ->Args({32, 1})
    ->Unit(benchmark::kMicrosecond);

// Argument: block size. Each iteration delivers the automation of 512 samples.
BENCHMARK(delivery)->ArgNames({"block"})->Arg(32)->Unit(benchmark::kMicrosecond);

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
    FigureReporter reporter("ns_per_sample", printComparisons);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
