// The drive stage's shaper, compiled once per vector instruction set and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "DroneDistortionKernels.cpp"
#include <hwy/foreach_target.h> // must come before highway.h

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "DroneDistortion.h"

#include <cmath>
#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace droneshaper
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

void TanhInPlace(float* HWY_RESTRICT samples, size_t numSamples)
{
    const hn::ScalableTag<float> df;
    const size_t lanes = hn::Lanes(df);
    size_t i = 0;
    for (; i + lanes <= numSamples; i += lanes)
        hn::StoreU(hn::Tanh(df, hn::LoadU(df, samples + i)), df, samples + i);
    for (; i < numSamples; ++i)
        samples[i] = std::tanh(samples[i]);
}

} // namespace HWY_NAMESPACE
} // namespace droneshaper
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace droneshaper
{
HWY_EXPORT(TanhInPlace);
} // namespace droneshaper

void VectorTanh::processSamples(float* samples, size_t numSamples)
{
    HWY_DYNAMIC_DISPATCH(droneshaper::TanhInPlace)(samples, numSamples);
}

#endif // HWY_ONCE
