#pragma once

#include "Tuning.h"

#include <atomic>
#include <mutex>

// Hands note tables from the threads that load tunings to the audio thread, without locks or
// allocation on the audio side. Three pre-allocated slots: the audio thread reads one, the writer
// fills another, and the third holds the latest published table. Publishing swaps the filled slot
// with the latest one; the audio thread swaps its slot with the latest one when it is newer. So a
// slot being read is never written, and the reader always gets the most recent table.
class TuningExchange
{
public:
    struct Table
    {
        bool equalTemperament = true;
        NoteFrequencies frequencies{};
    };

    // Any thread but the audio thread; concurrent writers queue on a lock the audio thread never
    // takes.
    void publish(const Tuning& tuning)
    {
        const std::lock_guard<std::mutex> lock(writerLock);
        auto& slot = slots[(size_t)back];
        slot.equalTemperament = tuning.isEqualTemperament();
        slot.frequencies = tuning.getFrequencies();
        back = latest.exchange(back | freshBit, std::memory_order_acq_rel) & indexMask;
    }

    // Audio thread only: the newest published table. The reference stays valid and unchanged until
    // the next call.
    const Table& acquire() noexcept
    {
        if ((latest.load(std::memory_order_relaxed) & freshBit) != 0)
            front = latest.exchange(front, std::memory_order_acq_rel) & indexMask;
        return slots[(size_t)front];
    }

private:
    static constexpr int freshBit = 4, indexMask = 3;

    std::array<Table, 3> slots{};
    std::mutex writerLock;
    int back = 0;               // the writer's slot, under writerLock
    int front = 1;              // the audio thread's slot
    std::atomic<int> latest{2}; // the latest slot, with freshBit until the audio thread takes it
};
