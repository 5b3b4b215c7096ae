#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quorvastine
{

// Parses the XML text of a state (host chunk or preset file) into a tree with the hardened reader.
// Returns an invalid tree for text that is not well-formed XML, holds a DOCTYPE, goes beyond the
// reader's limits, or has another root than "Quorvastine" (compared exactly, or ignoring case when
// exactRoot is false; the tree's type is always "Quorvastine").
juce::ValueTree parseStateXml(const juce::String& text, bool exactRoot = true);

// The XML text of a host chunk ("VC2!", length, text): empty unless the header is valid and the
// text is valid UTF-8.
juce::String unwrapStateChunk(const void* data, int sizeInBytes);

// Reads a number of a state: a number, or text that is one whole decimal number as strtod reads it
// (surrounding whitespace allowed, at most 40 characters, no hexadecimal). False for anything else,
// and for numbers that overflow or are not finite.
bool parseStateNumber(const juce::var& value, double& result);

} // namespace quorvastine
