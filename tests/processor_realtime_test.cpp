// The audio thread's contract: processBlock allocates nothing, and whatever a host sends, the output
// is free of NaN, Inf and denormals and stays within full scale.
//
// This binary replaces the global allocation functions (operator new/delete in every form and, on
// glibc, the malloc family) to count the allocations the rendering thread makes.
#include "Parameters.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVASTINE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUORVASTINE_SANITIZED 1
#endif
#endif

namespace
{
// Set only on the rendering thread, only around processBlock.
thread_local bool countingThisThread = false;
std::atomic<long> allocationsWhileCounting{0};

inline void noteAllocation()
{
    if (countingThisThread)
        allocationsWhileCounting.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#if !defined(QUORVASTINE_SANITIZED)

#if defined(__GLIBC__)
// glibc's own entry points, so the replacements below can forward to the real allocator.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);
}

namespace
{
void* rawAllocate(size_t size)
{
    return __libc_malloc(size == 0 ? 1 : size);
}
void* rawAllocateAligned(size_t size, size_t alignment)
{
    return __libc_memalign(alignment, size == 0 ? 1 : size);
}
void rawFree(void* p)
{
    __libc_free(p);
}
} // namespace

extern "C"
{
    void* malloc(size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc(size);
    }
    void* calloc(size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }
    void* realloc(void* p, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc(p, size);
    }
    void* memalign(size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }
    void* aligned_alloc(size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** result, size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        auto* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }
    void free(void* p) noexcept
    {
        __libc_free(p);
    }
}
#else
namespace
{
void* rawAllocate(size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}
void* rawAllocateAligned(size_t size, size_t alignment)
{
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void rawFree(void* p)
{
    std::free(p);
}
} // namespace
#endif

namespace
{
void* countedNew(size_t size)
{
    noteAllocation();
    if (auto* p = rawAllocate(size))
        return p;
    throw std::bad_alloc();
}

void* countedNew(size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (auto* p = rawAllocateAligned(size, (size_t)alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(size_t size)
{
    return countedNew(size);
}
void* operator new[](size_t size)
{
    return countedNew(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocate(size);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return countedNew(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return countedNew(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocateAligned(size, (size_t)alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocateAligned(size, (size_t)alignment);
}

void operator delete(void* p) noexcept
{
    rawFree(p);
}
void operator delete[](void* p) noexcept
{
    rawFree(p);
}
void operator delete(void* p, size_t) noexcept
{
    rawFree(p);
}
void operator delete[](void* p, size_t) noexcept
{
    rawFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    rawFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    rawFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    rawFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    rawFree(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    rawFree(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    rawFree(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    rawFree(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    rawFree(p);
}

#endif // !QUORVASTINE_SANITIZED

namespace
{
using quorvastine::parameterTable;

// A random normalised value, the two ends of the range a quarter of the time each.
float randomNormalised(juce::Random& random)
{
    const auto pick = random.nextInt(4);
    return pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat();
}

void addRandomNoteOn(juce::MidiBuffer& midi, juce::Random& random, int blockSize)
{
    midi.addEvent(juce::MidiMessage::noteOn(1 + random.nextInt(16), random.nextInt(128),
                                            (juce::uint8)(1 + random.nextInt(127))),
                  random.nextInt(blockSize));
}

// The allocations this thread makes while f runs. Takes f by reference and allocates nothing itself.
template <typename F> long allocationsDuring(F&& f)
{
    allocationsWhileCounting = 0;
    countingThisThread = true;
    f();
    countingThisThread = false;
    return allocationsWhileCounting.load();
}

// A host's audio thread: renders blocks of blockSize until stop(), counting the allocations that
// processBlock makes. onBlock(midi) runs before each block, outside the counting, to fill the MIDI.
class CountingAudioThread
{
public:
    template <typename OnBlock>
    CountingAudioThread(QuorvastineAudioProcessor& p, int blockSize, OnBlock onBlock)
        : thread(
              [this, &p, blockSize, onBlock]() mutable
              {
                  juce::AudioBuffer<float> buffer(2, blockSize);
                  juce::MidiBuffer midi;
                  midi.ensureSize(256);
                  while (!stopping.load())
                  {
                      onBlock(midi);
                      allocations += allocationsDuring([&] { p.processBlock(buffer, midi); });
                      ++blocks;
                  }
              })
    {
    }

    ~CountingAudioThread() { stop(); }

    // Waits until the thread has rendered n more blocks.
    void waitBlocks(long n)
    {
        const auto seen = blocks.load();
        while (blocks.load() < seen + n)
            std::this_thread::yield();
    }

    // Stops and joins the thread; returns the allocations counted in all its blocks.
    long stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
        return allocations.load();
    }

    long blocksRendered() const { return blocks.load(); }

private:
    std::atomic<bool> stopping{false};
    std::atomic<long> allocations{0}, blocks{0};
    std::thread thread;
};
} // namespace

TEST(ProcessorRealtime, RenderingAllocatesNothing)
{
#if defined(QUORVASTINE_SANITIZED)
    GTEST_SKIP() << "the sanitizer owns the allocation functions";
#endif
    constexpr int preparedSize = 512;
    QuorvastineAudioProcessor p;
    prepare(p, 48000.0, preparedSize);

    juce::Random random(4);
    juce::AudioBuffer<float> buffer(2, 4 * preparedSize);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);

    // Hosts hand over the prepared size, smaller blocks, odd sizes and (some) longer blocks.
    const int blockSizes[] = {preparedSize, 480, 1, 64, 333, 3 * preparedSize + 17, preparedSize, 2};
    long counted = 0;
    for (int block = 0; block < 400; ++block)
    {
        const auto n = blockSizes[block % (int)std::size(blockSizes)];
        buffer.setSize(2, n, false, false, true);

        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            const auto& info = parameterTable[i];
            p.rawParameterValues[i]->store(info.start + random.nextFloat() * (info.end - info.start));
        }
        midi.clear();
        if (random.nextInt(3) == 0)
            addRandomNoteOn(midi, random, n);

        const auto renderBlock = [&] { p.processBlock(buffer, midi); };
        long allocations = 0;
        if (block == 0)
            renderBlock(); // the first block may set things up
        else
            allocations = allocationsDuring(renderBlock);
        counted += allocations;
        ASSERT_EQ(allocations, 0) << "block " << block << " of " << n << " samples";
    }
    EXPECT_EQ(counted, 0);

    // The counter does count: an allocation made while counting is seen.
    juce::AudioBuffer<float>* probe = nullptr;
    const auto probeAllocations = allocationsDuring([&] { probe = new juce::AudioBuffer<float>(2, 64); });
    delete probe;
    EXPECT_GT(probeAllocations, 0);
}

// Checks every sample: only zeros and normal numbers, and returns the peak.
float checkedPeak(const juce::AudioBuffer<float>& buffer, int numSamples, int offset)
{
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        const auto* x = buffer.getReadPointer(c);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto kind = std::fpclassify(x[i]);
            EXPECT_TRUE(kind == FP_ZERO || kind == FP_NORMAL)
                << "sample " << offset + i << " channel " << c << ": " << x[i];
            if (kind != FP_ZERO && kind != FP_NORMAL)
                return INFINITY;
            peak = juce::jmax(peak, std::abs(x[i]));
        }
    }
    return peak;
}

TEST(ProcessorRealtime, OutputIsCleanForAnyBlockSizeRateAndParameters)
{
    const int blockSizes[] = {1, 2, 3, 31, 32, 64, 100, 256, 512, 1024, 4096};
    const double rates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
    constexpr int changeInterval = 32;

    juce::Random random(20240611);
    int run = 0;
    for (const auto blockSize : blockSizes)
        for (const auto rateIndex : {0, 3})
        {
            // Every block size meets two rates, and every rate several block sizes.
            const auto rate = rates[(size_t)(run / 2 + rateIndex) % std::size(rates)];
            ++run;
            SCOPED_TRACE(testing::Message() << "block size " << blockSize << " at " << rate << " Hz");

            QuorvastineAudioProcessor p;
            prepare(p, rate, blockSize);
            auto& parameters = p.getParameters();
            ASSERT_EQ(parameters.size(), 26);

            const auto total = juce::jmax(4 * blockSize, (int)(rate * 0.12));
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            int sinceChange = changeInterval;
            float peak = 0.0f;

            for (int done = 0; done < total; done += blockSize)
            {
                if (sinceChange >= changeInterval)
                {
                    for (auto* parameter : parameters)
                        parameter->setValueNotifyingHost(randomNormalised(random));
                    sinceChange = 0;
                    if (random.nextBool())
                        addRandomNoteOn(midi, random, blockSize);
                }
                sinceChange += blockSize;

                p.processBlock(buffer, midi);
                midi.clear();
                peak = juce::jmax(peak, checkedPeak(buffer, blockSize, done));
                ASSERT_TRUE(std::isfinite(peak));
            }
            EXPECT_LE(peak, 1.05f);
        }
}

TEST(ProcessorRealtime, OutputIsCleanWithEveryParameterHeldAtAnEnd)
{
    // Random changes every 32 samples keep the gain ramps moving; here the ends of the ranges are held
    // long enough to settle: all at the bottom, all at the top, and alternating. The clipper keeps the
    // signal below 1.01, but the 5 Hz high-pass after it overshoots that when the signal swings
    // slowly at full scale: a saturated delay loop (feedback 100 %, 1 ms, damping 100 Hz) into +6 dB
    // of output level peaks at about 1.2.
    for (const auto corner : {0, 1, 2, 3})
        for (const double rate : {22050.0, 48000.0})
        {
            SCOPED_TRACE(testing::Message() << "corner " << corner << " at " << rate << " Hz");
            QuorvastineAudioProcessor p;
            prepare(p, rate, 512);
            int index = 0;
            for (auto* parameter : p.getParameters())
            {
                const auto top =
                    corner == 1 || (corner == 2 && index % 2 == 0) || (corner == 3 && index % 2 == 1);
                parameter->setValueNotifyingHost(top ? 1.0f : 0.0f);
                ++index;
            }

            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, corner == 1 ? 127 : 0, (juce::uint8)100), 0);
            float peak = 0.0f;
            for (int done = 0; done < (int)(rate * 0.4); done += 512)
            {
                p.processBlock(buffer, midi);
                midi.clear();
                peak = juce::jmax(peak, checkedPeak(buffer, 512, done));
                ASSERT_TRUE(std::isfinite(peak));
            }
            EXPECT_LE(peak, 1.3f);
        }
}

TEST(ProcessorRealtime, TakingUpNewTuningsAllocatesNothing)
{
#if defined(QUORVASTINE_SANITIZED)
    GTEST_SKIP() << "the sanitizer owns the allocation functions";
#endif
    // Two tunings far apart, a 5-limit scale and a harmonic one with A4 = 432 Hz, loaded and reset
    // on this thread while another renders: the audio thread takes each new table without
    // allocating.
    Tuning just, harmonic;
    ASSERT_TRUE(Tuning::fromText("ji.scl", justScaleText(), {}, {}, just).wasOk());
    ASSERT_TRUE(Tuning::fromText("h.scl", "harmonics\n8\n9/8\n10/8\n11/8\n12/8\n13/8\n14/8\n15/8\n2/1\n",
                                 "a.kbm", "0\n0\n127\n60\n69\n432.0\n0\n", harmonic)
                    .wasOk());

    QuorvastineAudioProcessor p;
    setParameter(p, "key_tracking", 1);
    prepare(p, 48000.0, 256);

    CountingAudioThread audio(p, 256,
                              [random = juce::Random(7)](juce::MidiBuffer& midi) mutable
                              {
                                  midi.clear();
                                  midi.addEvent(
                                      juce::MidiMessage::noteOn(1, random.nextInt(128), (juce::uint8)100), 0);
                              });

    for (int i = 0; i < 300; ++i)
    {
        if (i % 3 == 2)
            p.resetTuning();
        else
            p.setTuning(i % 3 == 0 ? just : harmonic);
        audio.waitBlocks(2);
    }
    EXPECT_EQ(audio.stop(), 0);

    // The last tuning loaded is the one that sounds.
    p.setTuning(harmonic);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 69, (juce::uint8)100), 0);
    p.processBlock(buffer, midi);
    EXPECT_EQ(p.engines[0]->getPartial(0).getFrequency(), 432.0f);
}

TEST(ProcessorRealtime, UndoAndRedoAllocateNothingOnTheAudioThread)
{
#if defined(QUORVASTINE_SANITIZED)
    GTEST_SKIP() << "the sanitizer owns the allocation functions";
#endif
    // Steps of every kind (parameters, partials, a tuning) undone and redone on this thread while
    // another renders: the audio thread takes each state without allocating.
    Tuning just;
    ASSERT_TRUE(Tuning::fromText("ji.scl", justScaleText(), {}, {}, just).wasOk());

    QuorvastineAudioProcessor p;
    prepare(p, 48000.0, 256);
    auto& history = p.undoHistory;
    juce::Random random(5);
    for (int i = 0; i < 12; ++i)
    {
        const UndoHistory::Transaction step(history, "STEP");
        for (auto* parameter : p.getParameters())
            if (random.nextInt(3) == 0)
                parameter->setValueNotifyingHost(random.nextFloat());
        p.randomizeHarmonics();
        if (i % 4 == 1)
            p.setTuning(just);
        else if (i % 4 == 3)
            p.resetTuning();
    }
    ASSERT_EQ(history.getNumSteps(), 12);

    CountingAudioThread audio(p, 256, [](juce::MidiBuffer&) {});

    for (int round = 0; round < 4; ++round)
        for (const auto back : {true, false})
            while (back ? history.undo() : history.redo())
                audio.waitBlocks(2);
    EXPECT_EQ(audio.stop(), 0);
    EXPECT_GT(audio.blocksRendered(), 12 * 8);
}
