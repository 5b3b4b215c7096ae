#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quorvastine
{

// Parses the XML text of a state (host chunk or preset file) into a tree. Returns an invalid tree
// for text that is not XML, nests deeper than a state ever does, holds a processing instruction
// inside an element, or has another root than "Quorvastine" (compared exactly, or ignoring case
// when exactRoot is false; the tree's type is always "Quorvastine").
juce::ValueTree parseStateXml(const juce::String& text, bool exactRoot = true);

// The XML text of a host chunk ("VC2!", length, text): empty unless the header is valid and the
// text is valid UTF-8.
juce::String unwrapStateChunk(const void* data, int sizeInBytes);

} // namespace quorvastine
