// libFuzzer target: every input is a tuning, a .scl, a .kbm or both (see feedTuning), loaded as the
// window loads the files a user chose.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvastine::fuzz;
    auto& processor = fuzzProcessor();
    const auto before = processor.getTuning();
    const auto loaded = feedTuning(data, size);
    abortIfBroken(findBrokenTuningInvariant(processor, loaded, before));
    if (loaded.wasOk())
        abortIfBroken(findBrokenRoundTrip(processor));
    return 0;
}
