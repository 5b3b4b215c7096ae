// libFuzzer target: every input is the content of a preset file for loadPreset.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quorvastine::fuzz::feedPreset(data, size);
    quorvastine::fuzz::abortOnBrokenInvariant();
    return 0;
}
