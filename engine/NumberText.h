#pragma once

#include <juce_core/juce_core.h>

// Reads text that is one whole number in the usual notation (an optional sign, digits with at most
// one dot, an optional exponent) the same way whatever the process's locale, and never through a
// parser that can overflow. Surrounding white space is allowed. Empty, partly numeric, over-long (more
// than 40 bytes) or overflowing text gives false. "inf" and "nan" may come through: callers that want
// a finite number check it.
bool parseNumberText(const juce::String& text, double& result);
