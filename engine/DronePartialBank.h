#pragma once

#include "DronePartial.h"

#include <cstdint>

// Renders a set of partials together: their state is laid out as arrays (phase, increment, gain and
// gain slope per partial) and the sine is evaluated for several partials per instruction, on the
// widest vector unit the processor offers (chosen at run time).
//
// A voice binds its sounding partials to its bank once and renders them block after block: their
// phases and positions then stay in the bank's arrays between blocks, and per block the bank only
// looks at what other threads may change (amplitude and modulation rate). Unbinding hands the state
// back to the partials. One bank serves one voice on the audio thread; it holds no buffers of its own
// beyond these arrays.
class DronePartialBank
{
public:
    static constexpr int maxPartials = 32;

    // Adds the sum of the partials' outputs over numSamples samples into out, advancing every partial.
    // Each partial must sound (isBelowNyquist, after applyPendingModulationRate). peaks, if given,
    // receives each partial's peak magnitude over the block; modulatorOut, if given with a single
    // partial, receives its amplitude x modulator per sample. At most maxPartials partials. The bank
    // must not be bound.
    void render(DronePartial* const* partials, int count, float* out, int numSamples, float* peaks,
                float* modulatorOut = nullptr);

    // Takes over the oscillator state of the given partials (at most maxPartials, each sounding)
    // until unbind. While bound, the partials' frequencies and preparation must not change, and they
    // render only through this bank.
    void bind(DronePartial* const* partials, int count);
    // Gives the phases and segment positions back to the partials. Nothing happens when not bound.
    void unbind();
    bool isBound() const { return bound; }
    int getNumBound() const { return numLanes; }

    // render() for the bound partials, which each first take up a new modulation rate or amplitude
    // set since the last block.
    void renderBound(float* out, int numSamples, float* peaks, float* modulatorOut = nullptr);

private:
    // Loads the lane's gain, slope, position and remaining length from its partial's segment.
    void loadSegment(int lane);
    // Writes the lane's phase and segment position back into its partial.
    void storeLane(int lane);

    alignas(64) std::uint32_t phases[maxPartials];
    alignas(64) std::uint32_t increments[maxPartials];
    alignas(64) float gains[maxPartials];     // amplitude x modulator at the lane's segment start
    alignas(64) float slopes[maxPartials];    // its change per sample within the segment
    alignas(64) float positions[maxPartials]; // samples into the segment
    alignas(64) float peakValues[maxPartials];
    alignas(64) int remaining[maxPartials]; // samples left in the segment
    float amplitudes[maxPartials];
    DronePartial* partialsOf[maxPartials];
    int numLanes = 0;
    // The partials' change count when the bank last looked at their amplitudes and rates (the
    // bound partials share one counter).
    std::uint32_t seenChanges = 0;
    bool lookAtAll = true, oneCounter = true;
    bool bound = false;
};

namespace dronesine
{
// sin(2 pi x) for x in [-0.5, 0.5]: folded into [-0.25, 0.25], then an odd polynomial of degree 7
// (maximum error 6e-7).
constexpr float c1 = 6.283164044241e+00f;
constexpr float c3 = -4.133714236341e+01f;
constexpr float c5 = 8.134076864355e+01f;
constexpr float c7 = -7.099343105162e+01f;

inline float sinCycles(float x)
{
    const float a = x < 0.0f ? -x : x;
    const float folded = a < 0.5f - a ? a : 0.5f - a;
    const float r = x < 0.0f ? -folded : folded;
    const float r2 = r * r;
    return r * (c1 + r2 * (c3 + r2 * (c5 + r2 * c7)));
}
} // namespace dronesine
