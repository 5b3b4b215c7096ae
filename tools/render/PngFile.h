#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvastine::render
{

// Writes the image as a PNG file: into a hidden temporary file beside the target, flushed and checked,
// then moved into place, so that a failed or short write never replaces the target. `what` names the
// file in messages ("spectrogram", "contact sheet"). Throws UsageError when the file cannot be
// written or moved into place, std::runtime_error when the encoder fails.
void writePng(const juce::Image& image, const juce::File& target, const juce::String& what);

} // namespace quorvastine::render
