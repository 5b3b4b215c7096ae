#pragma once

#include "Tuning.h"

#include <juce_data_structures/juce_data_structures.h>

namespace quorvastine
{

// The state element of a tuning, in the host chunk and the preset files: a "TUNING" child of the
// root with the .scl text and file name ("scl", "scl_name") and, if there is one, the .kbm text and
// file name ("kbm", "kbm_name"). No element means 12-TET.
extern const juce::Identifier tuningStateType;

juce::ValueTree createTuningState(const Tuning& tuning);

// Builds the tuning an element describes; fails, leaving result untouched, if the texts do not
// form a valid tuning.
juce::Result readTuningState(const juce::ValueTree& state, Tuning& result);

} // namespace quorvastine
