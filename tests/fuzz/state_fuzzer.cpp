// libFuzzer target: every input is a host chunk for setStateInformation.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quorvastine::fuzz::feedState(data, size);
    quorvastine::fuzz::abortOnBrokenInvariant();
    return 0;
}
