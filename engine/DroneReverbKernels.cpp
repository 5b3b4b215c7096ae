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

#if HWY_TARGET == HWY_SCALAR

// rows[lane * rowStride + i] -> columns[i * columnStride + lane]; without vectors, one value at a time.
void Transpose(const float* HWY_RESTRICT from, size_t fromStride, float* HWY_RESTRICT to, size_t toStride,
               size_t numRows, size_t numColumns)
{
    for (size_t row = 0; row < numRows; ++row)
        for (size_t column = 0; column < numColumns; ++column)
            to[column * toStride + row] = from[row * fromStride + column];
}

#else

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

// rows[lane * rowStride + i] -> columns[i * columnStride + lane], for numLanes lanes (a multiple of 4)
// and numSamples samples (a multiple of 4). The same routine turns the columns back into rows.
void Transpose(const float* HWY_RESTRICT from, size_t fromStride, float* HWY_RESTRICT to, size_t toStride,
               size_t numRows, size_t numColumns)
{
    const Quad d4;
    for (size_t row = 0; row < numRows; row += 4)
        for (size_t column = 0; column < numColumns; column += 4)
        {
            const float* source = from + row * fromStride + column;
            auto a = hn::LoadU(d4, source);
            auto b = hn::LoadU(d4, source + fromStride);
            auto c = hn::LoadU(d4, source + 2 * fromStride);
            auto d = hn::LoadU(d4, source + 3 * fromStride);
            Transpose4(d4, a, b, c, d);
            float* target = to + column * toStride + row;
            hn::StoreU(a, d4, target);
            hn::StoreU(b, d4, target + toStride);
            hn::StoreU(c, d4, target + 2 * toStride);
            hn::StoreU(d, d4, target + 3 * toStride);
        }
}

#endif

} // namespace HWY_NAMESPACE
} // namespace dronereverb
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace dronereverb
{
HWY_EXPORT(Transpose);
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

void transpose(const float* from, size_t fromStride, float* to, size_t toStride, size_t numRows,
               size_t numColumns)
{
    HWY_DYNAMIC_DISPATCH(Transpose)(from, fromStride, to, toStride, numRows, numColumns);
}
} // namespace dronereverb

#endif // HWY_ONCE
