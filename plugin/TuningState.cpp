/*
 * Converts a Tuning to and from its TUNING state element. The element stores the scale and mapping
 * source texts with their file names rather than any computed tables, and reading rebuilds the
 * tuning from those texts through Tuning::fromText.
 */
#include "TuningState.h"

namespace quorvastine
{

namespace
{
const juce::Identifier scaleNameProperty("scl_name");
const juce::Identifier scaleTextProperty("scl");
const juce::Identifier mappingNameProperty("kbm_name");
const juce::Identifier mappingTextProperty("kbm");
} // namespace

const juce::Identifier tuningStateType("TUNING");

juce::ValueTree createTuningState(const Tuning& tuning)
{
    juce::ValueTree state(tuningStateType);
    state.setProperty(scaleNameProperty, tuning.getScaleName(), nullptr);
    state.setProperty(scaleTextProperty, tuning.getScaleText(), nullptr);
    // The mapping properties are written only when there is mapping text.
    if (tuning.getMappingText().isNotEmpty())
    {
        state.setProperty(mappingNameProperty, tuning.getMappingName(), nullptr);
        state.setProperty(mappingTextProperty, tuning.getMappingText(), nullptr);
    }
    return state;
}

juce::Result readTuningState(const juce::ValueTree& state, Tuning& result)
{
    // A property that is absent reads as empty text here, just like a tuning saved without a
    // mapping.
    return Tuning::fromText(state[scaleNameProperty].toString(), state[scaleTextProperty].toString(),
                            state[mappingNameProperty].toString(), state[mappingTextProperty].toString(),
                            result);
}

} // namespace quorvastine
