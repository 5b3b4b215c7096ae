// What the state and preset fuzzers do with one input, as plain functions: libFuzzer's entry points
// call them, and so does the corpus test in the normal build.
#pragma once

#include "PluginProcessor.h"

#include <cstddef>
#include <cstdint>

namespace quorvastine::fuzz
{

// The one processor every input goes to, built on first use. Before it is built HOME is pointed at a
// fresh temporary folder (under TMPDIR if set), so the user's own folders are never touched; the
// folder is removed when the process ends, also when it crashes.
QuorvastineAudioProcessor& fuzzProcessor();

// Hands the bytes to setStateInformation as a host chunk.
void feedState(const std::uint8_t* data, std::size_t size);

// Writes the bytes to a preset file in the temporary folder and loads it.
void feedPreset(const std::uint8_t* data, std::size_t size);

// Makes tuning files of the bytes in the temporary folder and loads them with loadTuningFiles. The
// first byte says which: 's' (or anything else but 'k' and 'b'): the rest is a .scl; 'k': the rest
// is a .kbm, played with a fixed 12-tone scale; 'b': a .scl and a .kbm, split at the first zero
// byte. For anything else than 's', 'k' and 'b' the whole input is the .scl.
juce::Result feedTuning(const std::uint8_t* data, std::size_t size);

// Empty when every raw parameter value is finite and within its range, every partial amplitude is
// within 0...1 and every modulation rate within 0.0001...0.2 Hz; otherwise the first violation.
juce::String findBrokenInvariant(QuorvastineAudioProcessor& processor);

// Empty when the state the processor writes now loads again, as a host chunk and as a preset file,
// into a second processor, which then writes the same state: the tuning element the same to the
// byte, everything else the same but for parameter values moved by a float step; otherwise what
// went wrong. The processor's preset name stays as it was.
juce::String findBrokenRoundTrip(QuorvastineAudioProcessor& processor);

// Empty when the outcome of loading tuning files is sound: an accepted tuning has every note finite
// and within 1 Hz to 100 kHz; a refused one left the tuning as it was (before) and says why in a
// message of a few lines at most.
juce::String findBrokenTuningInvariant(QuorvastineAudioProcessor& processor, const juce::Result& loaded,
                                       const Tuning& before);

// For the fuzzers: aborts, naming the violation, when findBrokenInvariant or findBrokenRoundTrip
// finds one.
void abortOnBrokenInvariant();
void abortIfBroken(const juce::String& broken);

} // namespace quorvastine::fuzz
