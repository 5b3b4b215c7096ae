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

// Empty when every raw parameter value is finite and within its range, every partial amplitude is
// within 0...1 and every modulation rate within 0.0001...0.2 Hz; otherwise the first violation.
juce::String findBrokenInvariant(QuorvastineAudioProcessor& processor);

// For the fuzzers: aborts, naming the violation, when findBrokenInvariant finds one.
void abortOnBrokenInvariant();

} // namespace quorvastine::fuzz
