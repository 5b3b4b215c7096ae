// The reverb's comb recursion across its lanes, and the turning of the lanes between one row per comb
// and one row per sample; compiled once per vector instruction set and chosen at run time.
//
// The recursion is the framework's comb arithmetic, operation for operation: this file is compiled
// without floating-point contraction (see engine/CMakeLists.txt), so no multiply-add is fused.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "DroneReverbKernels.cpp"
#include <hwy/foreach_target.h> // must come before highway.h

#include <hwy/highway.h>

#include "DroneReverb.h"

#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace dronereverb
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Adds and takes away 0.1, as the framework does on processors where denormals are slow.
template <class D, class V> HWY_INLINE V Undenormalise(D d, V x)
{
#if JUCE_INTEL
    const auto tenth = hn::Set(d, 0.1f);
    return hn::Sub(hn::Add(x, tenth), tenth);
#else
    (void)d;
    return x;
#endif
}

// For each sample i and lane j of rows[i][0..numLanes) (rows of 16 floats):
//   last[j] = rows[i][j] * (1 - damp[i]) + last[j] * damp[i]   (undenormalised)
//   rows[i][j] = input[i] + last[j] * feedback[i]              (undenormalised)
template <size_t numLanes>
HWY_INLINE void CombLanes(float* HWY_RESTRICT rows, size_t numSamples, const float* HWY_RESTRICT damp,
                          const float* HWY_RESTRICT feedback, const float* HWY_RESTRICT input,
                          float* HWY_RESTRICT last)
{
    const hn::CappedTag<float, numLanes> d;
    const size_t lanes = hn::Lanes(d);
    constexpr size_t maxVectors = numLanes; // at least one lane per vector
    hn::Vec<decltype(d)> state[maxVectors];
    const size_t numVectors = numLanes / lanes;
    for (size_t v = 0; v < numVectors; ++v)
        state[v] = hn::LoadU(d, last + v * lanes);

    for (size_t i = 0; i < numSamples; ++i)
    {
        float* const row = rows + i * 16;
        const auto dampValue = hn::Set(d, damp[i]);
        const auto undamped = hn::Set(d, 1.0f - damp[i]);
        const auto feedbackValue = hn::Set(d, feedback[i]);
        const auto in = hn::Set(d, input[i]);
        for (size_t v = 0; v < numVectors; ++v)
        {
            const auto lane = hn::LoadU(d, row + v * lanes);
            state[v] = Undenormalise(d, hn::Add(hn::Mul(lane, undamped), hn::Mul(state[v], dampValue)));
            hn::StoreU(Undenormalise(d, hn::Add(in, hn::Mul(state[v], feedbackValue))), d, row + v * lanes);
        }
    }

    for (size_t v = 0; v < numVectors; ++v)
        hn::StoreU(state[v], d, last + v * lanes);
}

void CombLanes16(float* HWY_RESTRICT rows, size_t numSamples, const float* HWY_RESTRICT damp,
                 const float* HWY_RESTRICT feedback, const float* HWY_RESTRICT input,
                 float* HWY_RESTRICT last)
{
    CombLanes<16>(rows, numSamples, damp, feedback, input, last);
}

void CombLanes8(float* HWY_RESTRICT rows, size_t numSamples, const float* HWY_RESTRICT damp,
                const float* HWY_RESTRICT feedback, const float* HWY_RESTRICT input, float* HWY_RESTRICT last)
{
    CombLanes<8>(rows, numSamples, damp, feedback, input, last);
}

#if HWY_TARGET != HWY_SCALAR
using Quad = hn::FixedTag<float, 4>;

// Transposes the 4 x 4 block whose rows are a, b, c, d.
HWY_INLINE void Transpose4(Quad d4, hn::Vec<Quad>& a, hn::Vec<Quad>& b, hn::Vec<Quad>& c, hn::Vec<Quad>& d)
{
    const auto ab0 = hn::InterleaveLower(d4, a, b); // a0 b0 a1 b1
    const auto cd0 = hn::InterleaveLower(d4, c, d); // c0 d0 c1 d1
    const auto ab2 = hn::InterleaveUpper(d4, a, b); // a2 b2 a3 b3
    const auto cd2 = hn::InterleaveUpper(d4, c, d); // c2 d2 c3 d3
    a = hn::ConcatLowerLower(d4, cd0, ab0);
    b = hn::ConcatUpperUpper(d4, cd0, ab0);
    c = hn::ConcatLowerLower(d4, cd2, ab2);
    d = hn::ConcatUpperUpper(d4, cd2, ab2);
}
#endif

// The lanes' rows -> one row of 16 per sample: samples[i * 16 + lane] = rows[lane][i], for numLanes
// lanes (a multiple of 4) and any number of samples; and back.
void GatherLanes(const float* const* HWY_RESTRICT rows, size_t numLanes, float* HWY_RESTRICT samples,
                 size_t numSamples)
{
    size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
    const Quad d4;
    for (; i + 4 <= numSamples; i += 4)
        for (size_t lane = 0; lane < numLanes; lane += 4)
        {
            auto a = hn::LoadU(d4, rows[lane] + i);
            auto b = hn::LoadU(d4, rows[lane + 1] + i);
            auto c = hn::LoadU(d4, rows[lane + 2] + i);
            auto d = hn::LoadU(d4, rows[lane + 3] + i);
            Transpose4(d4, a, b, c, d);
            float* target = samples + i * 16 + lane;
            hn::StoreU(a, d4, target);
            hn::StoreU(b, d4, target + 16);
            hn::StoreU(c, d4, target + 32);
            hn::StoreU(d, d4, target + 48);
        }
#endif
    for (; i < numSamples; ++i)
        for (size_t lane = 0; lane < numLanes; ++lane)
            samples[i * 16 + lane] = rows[lane][i];
}

void ScatterLanes(const float* HWY_RESTRICT samples, size_t numLanes, float* const* HWY_RESTRICT rows,
                  size_t numSamples)
{
    size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
    const Quad d4;
    for (; i + 4 <= numSamples; i += 4)
        for (size_t lane = 0; lane < numLanes; lane += 4)
        {
            const float* source = samples + i * 16 + lane;
            auto a = hn::LoadU(d4, source);
            auto b = hn::LoadU(d4, source + 16);
            auto c = hn::LoadU(d4, source + 32);
            auto d = hn::LoadU(d4, source + 48);
            Transpose4(d4, a, b, c, d);
            hn::StoreU(a, d4, rows[lane] + i);
            hn::StoreU(b, d4, rows[lane + 1] + i);
            hn::StoreU(c, d4, rows[lane + 2] + i);
            hn::StoreU(d, d4, rows[lane + 3] + i);
        }
#endif
    for (; i < numSamples; ++i)
        for (size_t lane = 0; lane < numLanes; ++lane)
            rows[lane][i] = samples[i * 16 + lane];
}

} // namespace HWY_NAMESPACE
} // namespace dronereverb
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace dronereverb
{
HWY_EXPORT(GatherLanes);
HWY_EXPORT(ScatterLanes);
HWY_EXPORT(CombLanes16);
HWY_EXPORT(CombLanes8);

void combLanes(int numLanes, float* rows, size_t numSamples, const float* damp, const float* feedback,
               const float* input, float* last)
{
    if (numLanes == 16)
        HWY_DYNAMIC_DISPATCH(CombLanes16)(rows, numSamples, damp, feedback, input, last);
    else
        HWY_DYNAMIC_DISPATCH(CombLanes8)(rows, numSamples, damp, feedback, input, last);
}

void gatherLanes(const float* const* rows, size_t numLanes, float* samples, size_t numSamples)
{
    HWY_DYNAMIC_DISPATCH(GatherLanes)(rows, numLanes, samples, numSamples);
}

void scatterLanes(const float* samples, size_t numLanes, float* const* rows, size_t numSamples)
{
    HWY_DYNAMIC_DISPATCH(ScatterLanes)(samples, numLanes, rows, numSamples);
}
} // namespace dronereverb

#endif // HWY_ONCE
