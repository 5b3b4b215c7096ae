// The sub oscillator's sines are compiled once per vector instruction set and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "SubOscillator.cpp"
#include <hwy/foreach_target.h> // must come before highway.h

#include <hwy/highway.h>

#include "SubOscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace subsine
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using DoubleTag = hn::CappedTag<double, 8>;

// The reduction x = k pi/2 + r, |r| <= pi/4, with pi/2 in three parts (after Cody and Waite). The
// first two have 21 significant bits, so k times either is exact for every |k| < 2^32; x - k * first
// is then exact (the two are within a factor of two of each other), and so is the next difference
// (below 1 and a multiple of 2^-53). Only the last step rounds: r is off by less than 2^-63 plus half
// an ulp of its own, and the three parts fall short of pi/2 by less than 2^-103.
constexpr double halfPi1 = 0x1.921fb00000000p+0;
constexpr double halfPi2 = 0x1.5110b00000000p-22;
constexpr double halfPi3 = 0x1.18469898cc517p-44;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;

// Taylor series on |r| <= pi/4: sine to r^15, cosine to r^16. The first terms left out are below
// 2^-53 of the sine and 2^-58 of the cosine; with the rounding of the evaluation and of r, the
// polynomial's result is within a few 2^-52 of the true value, relative.
constexpr double s3 = -1.0 / 6.0, s5 = 1.0 / 120.0, s7 = -1.0 / 5040.0, s9 = 1.0 / 362880.0,
                 s11 = -1.0 / 39916800.0, s13 = 1.0 / 6227020800.0, s15 = -1.0 / 1307674368000.0;
constexpr double c2 = -0.5, c4 = 1.0 / 24.0, c6 = -1.0 / 720.0, c8 = 1.0 / 40320.0, c10 = -1.0 / 3628800.0,
                 c12 = 1.0 / 479001600.0, c14 = -1.0 / 87178291200.0, c16 = 1.0 / 20922789888000.0;

// acc y^n + c1 y^(n-1) + ... + cn, by Horner's rule from the highest power down.
HWY_INLINE hn::Vec<DoubleTag> Horner(DoubleTag, hn::Vec<DoubleTag>, hn::Vec<DoubleTag> acc)
{
    return acc;
}

template <typename... Rest>
HWY_INLINE hn::Vec<DoubleTag> Horner(DoubleTag dd, hn::Vec<DoubleTag> y, hn::Vec<DoubleTag> acc, double c1,
                                     Rest... rest)
{
    return Horner(dd, y, hn::MulAdd(acc, y, hn::Set(dd, c1)), rest...);
}

// A result is kept only when every double within this relative distance of it rounds to the same
// float. The polynomial's error and std::sin's (under an ulp) are both far inside it, so the true
// sine and std::sin's double lie in that interval too, and std::sin's float is this float.
constexpr double guard = 0x1p-40;
// Sines smaller than this go to std::sin: there the reduction's absolute error is no longer far
// below the guard (and zeros keep their sign as std::sin gives it).
constexpr double smallestSine = 0x1p-16;

// The sines of one vector of phases, rounded to float; the first `valid` go to out. Returns how many
// of those came from std::sin.
HWY_INLINE size_t SinesOfVector(const double* HWY_RESTRICT phases, float* HWY_RESTRICT out, size_t valid)
{
    const DoubleTag dd;
    const hn::Rebind<float, DoubleTag> df;
    const hn::RebindToUnsigned<DoubleTag> du;

    const auto x = hn::LoadU(dd, phases);
    const auto k = hn::Round(hn::Mul(x, hn::Set(dd, twoOverPi)));
    auto r = hn::NegMulAdd(k, hn::Set(dd, halfPi1), x);
    r = hn::NegMulAdd(k, hn::Set(dd, halfPi2), r);
    r = hn::NegMulAdd(k, hn::Set(dd, halfPi3), r);
    const auto r2 = hn::Mul(r, r);

    const auto sinR =
        hn::MulAdd(hn::Mul(Horner(dd, r2, hn::Set(dd, s15), s13, s11, s9, s7, s5, s3), r2), r, r);
    const auto cosR = Horner(dd, r2, hn::Set(dd, c16), c14, c12, c10, c8, c6, c4, c2, 1.0);

    // The quadrant k mod 4 from the low bits of k + 1.5 * 2^52 (exact for |k| < 2^51, negative k
    // included): odd quadrants take the cosine, the upper two negate.
    const auto quadrant = hn::BitCast(du, hn::Add(k, hn::Set(dd, 0x1.8p52)));
    const auto odd = hn::RebindMask(dd, hn::TestBit(quadrant, hn::Set(du, 1)));
    const auto sign = hn::BitCast(dd, hn::ShiftLeft<62>(hn::And(quadrant, hn::Set(du, 2))));
    const auto sine = hn::Xor(hn::IfThenElse(odd, cosR, sinR), sign);

    const auto magnitude = hn::Abs(sine);
    const auto margin = hn::Mul(magnitude, hn::Set(dd, guard));
    const auto below = hn::PromoteTo(dd, hn::DemoteTo(df, hn::Sub(sine, margin)));
    const auto above = hn::PromoteTo(dd, hn::DemoteTo(df, hn::Add(sine, margin)));
    // NaN and infinite phases fail the range test.
    const auto inRange = hn::And(hn::Le(hn::Abs(x), hn::Set(dd, maxVectorPhase)),
                                 hn::Ge(magnitude, hn::Set(dd, smallestSine)));
    const auto exact = hn::And(hn::Eq(below, above), inRange);
    const auto result = hn::DemoteTo(df, sine);

    if (valid == hn::Lanes(dd) && hn::AllTrue(dd, exact))
    {
        hn::StoreU(result, df, out);
        return 0;
    }

    HWY_ALIGN float values[8];
    std::uint8_t exactBits[8] = {};
    hn::StoreU(result, df, values);
    hn::StoreMaskBits(dd, exact, exactBits);
    size_t fallbacks = 0;
    for (size_t lane = 0; lane < valid; ++lane)
    {
        if ((exactBits[lane / 8] >> (lane % 8)) & 1)
            out[lane] = values[lane];
        else
        {
            out[lane] = (float)std::sin(phases[lane]);
            ++fallbacks;
        }
    }
    return fallbacks;
}

size_t SinesAsFloats(const double* HWY_RESTRICT phases, float* HWY_RESTRICT out, size_t count)
{
    const size_t lanes = hn::Lanes(DoubleTag());
    size_t fallbacks = 0;
    size_t i = 0;
    for (; i + lanes <= count; i += lanes)
        fallbacks += SinesOfVector(phases + i, out + i, lanes);
    if (i < count)
    {
        // The last few phases go through a full vector; only theirs count.
        double tail[8] = {};
        std::copy(phases + i, phases + count, tail);
        fallbacks += SinesOfVector(tail, out + i, count - i);
    }
    return fallbacks;
}

// As SinesAsFloats for the phases phase, phase + step, (phase + step) + step, ...: each the last plus
// the step, in double, as the oscillator's phase moves; phase is left at the next one. The phases go
// to the scratch `phases` a little ahead of the vector that reads them, so that the serial chain of
// additions runs alongside the sines instead of before them.
size_t SinesOfSteps(double* HWY_RESTRICT phase, double step, double* HWY_RESTRICT phases,
                    float* HWY_RESTRICT out, size_t count)
{
    constexpr size_t ahead = 16; // at least a vector
    const size_t lanes = hn::Lanes(DoubleTag());
    auto next = *phase;
    size_t written = 0;
    const auto writeUpTo = [&](size_t end)
    {
        for (end = std::min(end, count); written < end; ++written)
        {
            phases[written] = next;
            next += step;
        }
    };

    writeUpTo(ahead);
    size_t fallbacks = 0;
    size_t i = 0;
    for (; i + lanes <= count; i += lanes)
    {
        writeUpTo(i + lanes + ahead);
        fallbacks += SinesOfVector(phases + i, out + i, lanes);
    }
    // All phases are written by now; the last few go through a full vector.
    fallbacks += SinesAsFloats(phases + i, out + i, count - i);
    *phase = next;
    return fallbacks;
}

} // namespace HWY_NAMESPACE
} // namespace subsine
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace subsine
{
HWY_EXPORT(SinesAsFloats);
HWY_EXPORT(SinesOfSteps);

size_t sinesAsFloats(const double* phases, float* out, size_t count)
{
    return HWY_DYNAMIC_DISPATCH(SinesAsFloats)(phases, out, count);
}

size_t sinesOfSteps(double& phase, double step, double* phases, float* out, size_t count)
{
    return HWY_DYNAMIC_DISPATCH(SinesOfSteps)(&phase, step, phases, out, count);
}
} // namespace subsine

void SubOscillator::prepareToPlay(int, double newSampleRate)
{
    currentPhase = 0.0;
    phasePerSample = 0.0;
    sampleRate = newSampleRate;
}

void SubOscillator::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    // The step is worked out as the framework's tone generator does, so the phases are the same
    // doubles: each is the last plus the step, one sample after another.
    if (phasePerSample == 0.0)
        phasePerSample = juce::MathConstants<double>::twoPi / (sampleRate / frequency);

    auto& buffer = *info.buffer;
    const auto numChannels = buffer.getNumChannels();
    for (int done = 0; done < info.numSamples; done += chunkSize)
    {
        const auto length = std::min(chunkSize, info.numSamples - done);
        if (numChannels == 0)
        {
            for (int i = 0; i < length; ++i)
                currentPhase += phasePerSample;
            continue;
        }
        subsine::sinesOfSteps(currentPhase, phasePerSample, phases.data(), sines.data(), (size_t)length);
        auto* first = buffer.getWritePointer(0, info.startSample + done);
        for (int i = 0; i < length; ++i)
            first[i] = amplitude * sines[(size_t)i];
        for (int channel = 1; channel < numChannels; ++channel)
            juce::FloatVectorOperations::copy(buffer.getWritePointer(channel, info.startSample + done), first,
                                              length);
    }
}

#endif // HWY_ONCE
