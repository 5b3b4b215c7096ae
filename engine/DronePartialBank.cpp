// The partial bank's inner loop is compiled once per vector instruction set and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "DronePartialBank.cpp"
#include <hwy/foreach_target.h> // must come before highway.h

#include <hwy/highway.h>

#include "DronePartialBank.h"

#include <algorithm>
#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace dronesine
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using FloatTag = hn::CappedTag<float, 16>;

// sin(phase - half a cycle) for phases held as 32-bit fractions of a cycle.
template <class V> HWY_INLINE hn::Vec<FloatTag> SineOfPhase(FloatTag df, V phase)
{
    const hn::RebindToSigned<FloatTag> di;
    const hn::RebindToUnsigned<FloatTag> du;
    // The phase as a signed fraction of a cycle, half a cycle back: x in [-0.5, 0.5).
    const auto x = hn::Mul(hn::ConvertTo(df, hn::BitCast(di, hn::Xor(phase, hn::Set(du, 0x80000000u)))),
                           hn::Set(df, 1.0f / 4294967296.0f));
    const auto a = hn::Abs(x);
    const auto r = hn::CopySignToAbs(hn::Min(a, hn::Sub(hn::Set(df, 0.5f), a)), x);
    const auto r2 = hn::Mul(r, r);
    const auto k1 = hn::Set(df, c1), k3 = hn::Set(df, c3), k5 = hn::Set(df, c5), k7 = hn::Set(df, c7);
    return hn::Mul(r, hn::MulAdd(hn::MulAdd(hn::MulAdd(k7, r2, k5), r2, k3), r2, k1));
}

// The same sum with the vector running along time instead: each partial renders a vector of
// consecutive samples at once. Cheaper than RenderLanes when the partials fill only a small part of a
// vector.
void RenderAlongTime(std::uint32_t* HWY_RESTRICT phases, const std::uint32_t* HWY_RESTRICT increments,
                     const float* HWY_RESTRICT gains, const float* HWY_RESTRICT slopes,
                     const float* HWY_RESTRICT positions, float* HWY_RESTRICT peaks, size_t numLanes,
                     float* HWY_RESTRICT out, size_t numSamples)
{
    const FloatTag df;
    const hn::RebindToUnsigned<FloatTag> du;
    const size_t lanes = hn::Lanes(df);
    HWY_ALIGN std::uint32_t startPhases[16];
    HWY_ALIGN float startPositions[16];
    HWY_ALIGN float tail[16];

    for (size_t lane = 0; lane < numLanes; ++lane)
    {
        const auto increment = increments[lane];
        for (size_t k = 0; k < lanes; ++k)
        {
            startPhases[k] = phases[lane] + (std::uint32_t)k * increment;
            startPositions[k] = positions[lane] + (float)k;
        }
        auto phase = hn::Load(du, startPhases);
        auto position = hn::Load(df, startPositions);
        const auto phaseStep = hn::Set(du, (std::uint32_t)lanes * increment);
        const auto positionStep = hn::Set(df, (float)lanes);
        const auto gain = hn::Set(df, gains[lane]);
        const auto slope = hn::Set(df, slopes[lane]);
        auto peak = hn::Zero(df);

        size_t i = 0;
        for (; i + lanes <= numSamples; i += lanes)
        {
            const auto value = hn::Mul(SineOfPhase(df, phase), hn::MulAdd(slope, position, gain));
            hn::StoreU(hn::Add(hn::LoadU(df, out + i), value), df, out + i);
            peak = hn::Max(peak, hn::Abs(value));
            phase = hn::Add(phase, phaseStep);
            position = hn::Add(position, positionStep);
        }
        if (i < numSamples)
        {
            // The last few samples go through a full vector; only the valid lanes count.
            const auto remaining = numSamples - i;
            const auto valid = hn::FirstN(df, remaining);
            const auto value =
                hn::IfThenElseZero(valid, hn::Mul(SineOfPhase(df, phase), hn::MulAdd(slope, position, gain)));
            hn::Store(value, df, tail);
            for (size_t k = 0; k < remaining; ++k)
                out[i + k] += tail[k];
            peak = hn::Max(peak, hn::Abs(value));
        }

        phases[lane] += (std::uint32_t)numSamples * increment;
        peaks[lane] = std::max(peaks[lane], hn::GetLane(hn::MaxOfLanes(df, peak)));
    }
}

// Renders numSamples samples of numLanes lanes (the lanes beyond numLanes, up to the next multiple of the
// vector width, must hold zero increment and gain) and adds their per-sample sum into out. Phases are
// advanced in place; peaks take the largest magnitude each lane reaches. scratch holds
// numSamples x 16 floats.
void RenderLanes(std::uint32_t* HWY_RESTRICT phases, const std::uint32_t* HWY_RESTRICT increments,
                 const float* HWY_RESTRICT gains, const float* HWY_RESTRICT slopes,
                 const float* HWY_RESTRICT positions, float* HWY_RESTRICT peaks, size_t numLanes,
                 float* HWY_RESTRICT out, size_t numSamples, float* HWY_RESTRICT scratch)
{
    const FloatTag df;
    const hn::RebindToUnsigned<FloatTag> du;
    const size_t lanes = hn::Lanes(df);

    const auto one = hn::Set(df, 1.0f);

    // With one vector of lanes the sum goes straight out; with more, the lanes' partial sums meet in
    // scratch first.
    const bool singleGroup = numLanes <= lanes;
    for (size_t first = 0; first < numLanes; first += lanes)
    {
        auto phase = hn::Load(du, phases + first);
        const auto increment = hn::Load(du, increments + first);
        const auto gain = hn::Load(df, gains + first);
        const auto slope = hn::Load(df, slopes + first);
        auto position = hn::Load(df, positions + first);
        auto peak = hn::Load(df, peaks + first);

        float* sum = scratch;
        for (size_t i = 0; i < numSamples; ++i, sum += lanes)
        {
            const auto sine = SineOfPhase(df, phase);

            const auto value = hn::Mul(sine, hn::MulAdd(slope, position, gain));
            if (singleGroup)
                out[i] += hn::GetLane(hn::SumOfLanes(df, value));
            else
                hn::Store(first == 0 ? value : hn::Add(hn::Load(df, sum), value), df, sum);
            peak = hn::Max(peak, hn::Abs(value));

            phase = hn::Add(phase, increment);
            position = hn::Add(position, one);
        }

        hn::Store(phase, du, phases + first);
        hn::Store(peak, df, peaks + first);
    }

    if (singleGroup)
        return;
    const float* sum = scratch;
    for (size_t i = 0; i < numSamples; ++i, sum += lanes)
        out[i] += hn::GetLane(hn::SumOfLanes(df, hn::Load(df, sum)));
}

size_t VectorLanes()
{
    return hn::Lanes(FloatTag());
}

} // namespace HWY_NAMESPACE
} // namespace dronesine
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace dronesine
{
HWY_EXPORT(RenderLanes);
HWY_EXPORT(RenderAlongTime);
HWY_EXPORT(VectorLanes);
} // namespace dronesine

void DronePartialBank::loadSegment(int lane)
{
    const auto& partial = *partialsOf[lane];
    const auto amplitude = amplitudes[lane];
    gains[lane] = amplitude * partial.segmentStartValue;
    slopes[lane] = amplitude * partial.segmentSlope;
    positions[lane] = (float)partial.segmentPosition;
    remaining[lane] = partial.segmentLength - partial.segmentPosition;
}

void DronePartialBank::storeLane(int lane)
{
    auto& partial = *partialsOf[lane];
    partial.phase = phases[lane];
    partial.segmentPosition = partial.segmentLength - remaining[lane];
}

void DronePartialBank::bind(DronePartial* const* partials, int count)
{
    unbind();
    numLanes = std::max(0, std::min(count, maxPartials));
    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& partial = *partials[lane];
        partialsOf[lane] = &partial;
        partial.finishSegmentIfDone();
        amplitudes[lane] = partial.amplitude.load(std::memory_order_relaxed);
        phases[lane] = partial.phase;
        increments[lane] = partial.increment;
        loadSegment(lane);
    }
    // The first block looks at every partial (a rate set before binding is not taken up yet); later
    // blocks only when the partials' shared change counter moved.
    lookAtAll = true;
    oneCounter = true;
    for (int lane = 1; lane < numLanes; ++lane)
        oneCounter = oneCounter && partialsOf[lane]->changes == partialsOf[0]->changes;
    // Lanes past the last partial, up to the vector width, render silence.
    for (int lane = numLanes; lane < maxPartials; ++lane)
    {
        phases[lane] = increments[lane] = 0;
        gains[lane] = slopes[lane] = positions[lane] = peakValues[lane] = 0.0f;
        remaining[lane] = 0;
    }
    bound = true;
}

void DronePartialBank::unbind()
{
    if (!bound)
        return;
    for (int lane = 0; lane < numLanes; ++lane)
        storeLane(lane);
    bound = false;
    numLanes = 0;
}

void DronePartialBank::render(DronePartial* const* partials, int count, float* out, int numSamples,
                              float* peaks, float* modulatorOut)
{
    if (std::min(count, maxPartials) <= 0 || numSamples <= 0)
        return;
    bind(partials, count);
    renderBound(out, numSamples, peaks, modulatorOut);
    unbind();
}

void DronePartialBank::renderBound(float* out, int numSamples, float* peaks, float* modulatorOut)
{
    const auto count = numLanes;
    if (!bound || count <= 0 || numSamples <= 0)
        return;

    // What other threads may have changed since the last block: a new modulation rate cuts the
    // segment at this sample (the partial does that from its own state, so the lane hands it back
    // first), a new amplitude scales the rest of the segment. The partials' change counter tells
    // whether there is anything to look at.
    const auto changeCount = partialsOf[0]->getChangeCount();
    const bool look = lookAtAll || !oneCounter || changeCount != seenChanges;
    seenChanges = changeCount;
    lookAtAll = false;
    for (int lane = 0; lane < count && look; ++lane)
    {
        auto& partial = *partialsOf[lane];
        const auto rate = partial.modulationRate.load(std::memory_order_relaxed);
        const auto amplitude = partial.amplitude.load(std::memory_order_relaxed);
        if (rate != partial.appliedModulationRate)
        {
            storeLane(lane);
            partial.startModulationGlide(rate);
            amplitudes[lane] = amplitude;
            loadSegment(lane);
        }
        else if (amplitude != amplitudes[lane])
        {
            amplitudes[lane] = amplitude;
            gains[lane] = amplitude * partial.segmentStartValue;
            slopes[lane] = amplitude * partial.segmentSlope;
        }
    }
    std::fill(peakValues, peakValues + count, 0.0f);

    // The block runs in spans that end where the first lane reaches the end of its control segment.
    constexpr int maxSpan = 128;
    // A few partials fill only part of a vector: then the vector runs along time instead.
    const auto vectorLanes = (int)HWY_DYNAMIC_DISPATCH(dronesine::VectorLanes)();
    const bool alongTime = count * 2 <= vectorLanes;
    alignas(64) float scratch[maxSpan * 16];

    for (int done = 0; done < numSamples;)
    {
        auto nearestEnd = remaining[0]; // samples until the first lane's segment ends
        for (int lane = 1; lane < count; ++lane)
            nearestEnd = std::min(nearestEnd, remaining[lane]);
        const auto span = std::min({numSamples - done, maxSpan, nearestEnd});

        if (alongTime)
        {
            HWY_DYNAMIC_DISPATCH(dronesine::RenderAlongTime)
            (phases, increments, gains, slopes, positions, peakValues, (size_t)count, out + done,
             (size_t)span);
        }
        else
        {
            HWY_DYNAMIC_DISPATCH(dronesine::RenderLanes)
            (phases, increments, gains, slopes, positions, peakValues, (size_t)count, out + done,
             (size_t)span, scratch);
        }

        if (modulatorOut != nullptr && count == 1)
            for (int i = 0; i < span; ++i)
                modulatorOut[done + i] = gains[0] + slopes[0] * (positions[0] + (float)i);

        done += span;
        // Plain loops over the arrays, which the compiler turns into vector instructions.
        const auto spanF = (float)span;
        for (int lane = 0; lane < count; ++lane)
        {
            remaining[lane] -= span;
            positions[lane] += spanF;
        }
        if (span == nearestEnd) // some lane reached the end of its segment
        {
            for (int lane = 0; lane < count; ++lane)
            {
                if (remaining[lane] != 0)
                    continue;
                auto& partial = *partialsOf[lane];
                partial.segmentPosition = partial.segmentLength;
                partial.finishSegmentIfDone();
                loadSegment(lane);
            }
        }
    }

    if (peaks != nullptr)
        std::copy(peakValues, peakValues + count, peaks);
}

#endif // HWY_ONCE
