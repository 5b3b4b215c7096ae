// The drive stage's and the master's shapers, compiled once per vector instruction set and chosen at run
// time.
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

// Applies Shape to every sample: its vector form to whole vectors, its scalar form to the rest.
template <class Shape> void ShapeInPlace(float* HWY_RESTRICT samples, size_t numSamples)
{
    const hn::ScalableTag<float> df;
    const size_t lanes = hn::Lanes(df);
    size_t i = 0;
    for (; i + lanes <= numSamples; i += lanes)
        hn::StoreU(Shape::apply(df, hn::LoadU(df, samples + i)), df, samples + i);
    for (; i < numSamples; ++i)
        samples[i] = Shape::apply(samples[i]);
}

struct Tanh
{
    template <class D, class V> static HWY_INLINE V apply(D d, V x) { return hn::Tanh(d, x); }
    static float apply(float x) { return std::tanh(x); }
};

// The rational tanh approximation, in the framework's order of operations.
struct RationalTanh
{
    template <class D, class V> static HWY_INLINE V apply(D d, V x)
    {
        const auto x2 = hn::Mul(x, x);
        const auto numerator =
            hn::Mul(x, hn::Add(hn::Set(d, 135135.0f),
                               hn::Mul(x2, hn::Add(hn::Set(d, 17325.0f),
                                                   hn::Mul(x2, hn::Add(hn::Set(d, 378.0f), x2))))));
        const auto denominator = hn::Add(
            hn::Set(d, 135135.0f),
            hn::Mul(x2, hn::Add(hn::Set(d, 62370.0f),
                                hn::Mul(x2, hn::Add(hn::Set(d, 3150.0f), hn::Mul(hn::Set(d, 28.0f), x2))))));
        return hn::Div(numerator, denominator);
    }
    static float apply(float x) { return juce::dsp::FastMathApproximations::tanh(x); }
};

void TanhInPlace(float* HWY_RESTRICT samples, size_t numSamples)
{
    ShapeInPlace<Tanh>(samples, numSamples);
}

void RationalTanhInPlace(float* HWY_RESTRICT samples, size_t numSamples)
{
    ShapeInPlace<RationalTanh>(samples, numSamples);
}

} // namespace HWY_NAMESPACE
} // namespace droneshaper
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace droneshaper
{
HWY_EXPORT(TanhInPlace);
HWY_EXPORT(RationalTanhInPlace);
} // namespace droneshaper

void vectorshapes::tanh(float* samples, size_t numSamples)
{
    HWY_DYNAMIC_DISPATCH(droneshaper::TanhInPlace)(samples, numSamples);
}

void vectorshapes::rationalTanh(float* samples, size_t numSamples)
{
    HWY_DYNAMIC_DISPATCH(droneshaper::RationalTanhInPlace)(samples, numSamples);
}

#endif // HWY_ONCE
