/*
 * Defines every parameter in one table and turns that table into the framework's parameter layout,
 * along with the text hosts show for values. createParameterLayout walks the table in index order
 * and picks a parameter class by kind. Except for plain int and bool parameters, it attaches
 * formatParameterValue as the value-to-text function, and it appends each ID so the processor's ID
 * list lines up with ParamIndex. Choice labels come from the same formatter, so a choice's name
 * and its value text agree.
 */
#include "Parameters.h"

#include <cmath>

namespace quorvastine
{

namespace
{
// Entry i is the text of choice i of "scale_root".
constexpr const char* scaleNames[numScales] = {
    "CHROMATIC",         "MAJOR",      "MINOR",      "HARMONIC MAJOR", "HARMONIC MINOR",  "LOCRIAN",
    "PYRAMID HEXATONIC", "KUNG",       "HIRA_JOSHI", "RITSU",          "MELA CITRAMBARI", "RAGA BILWADALA",
    "MAQAM HIJAZ",       "GNOSSIENNES"};

// Indexed by note % 12, with C at 0.
constexpr const char* pitchClassNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

using K = ParamKind;
using T = ValueText;

// The framework's integer parameter reports itself as continuous, so hosts would sweep it like a
// float; this one is stepped, one step per integer of its range.
class SteppedIntParameter : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;
    // Each integer of the range counts as one host step, so a 4..32 range has 29 positions.
    bool isDiscrete() const override { return true; }
};

} // namespace

const std::array<ParameterInfo, ParamIndex::count> parameterTable = {{
    // id, name, kind, start, end, interval, skew, default, label, text
    {"note_0", "Note 1", K::intParam, 24, 84, 1, 1, 48, "", T::noteWithOctave},
    {"note_1", "Note 2", K::intParam, -24, 24, 1, 1, 0, "", T::signedOffset},
    {"note_2", "Note 3", K::intParam, -24, 24, 1, 1, 0, "", T::signedOffset},
    {"key_tracking", "Key Tracking", K::boolParam, 0, 1, 1, 1, 0, "", T::plain},
    {"scale", "Scale Root", K::intParam, 0, 11, 1, 1, 0, "", T::noteName},
    {"scale_root", "Scale", K::choiceParam, 0, numScales - 1, 1, 1, 0, "", T::scaleName},
    {"level_0", "Level 1", K::floatParam, -70, 0, 0.001f, 1.5f, -6, "dB", T::decibels},
    {"level_1", "Level 2", K::floatParam, -70, 0, 0.001f, 1.5f, -6, "dB", T::decibels},
    {"level_2", "Level 3", K::floatParam, -70, 0, 0.001f, 1.5f, -6, "dB", T::decibels},
    {"sub_level", "Sub Level", K::floatParam, -70, 0, 0.001f, 1.5f, -12, "dB", T::decibels},
    {"noise_level", "Noise Level", K::floatParam, -70, 0, 0.001f, 1.5f, -70, "dB", T::decibels},
    {"filter_type", "Filter Type", K::choiceParam, 0, 1, 1, 1, 0, "", T::filterType},
    {"filter_cut", "Filter Cutoff", K::floatParam, 40, 18000, 1, 0.5f, 11000, "Hz", T::hertz},
    {"filter_res", "Filter Resonance", K::floatParam, 0, 100, 0.1f, 1, 0, "%", T::percent},
    {"drive", "Drive", K::floatParam, 0, 24, 0.001f, 1.5f, 0, "dB", T::decibels},
    {"delay_time", "Delay Time", K::floatParam, 1, 1000, 1, 0.5f, 250, "Ms", T::millis},
    {"delay_feed", "Delay Feedback", K::floatParam, 0, 100, 0.1f, 1, 0, "%", T::percent},
    {"delay_damp", "Delay Damping", K::floatParam, 100, 18000, 1, 0.5f, 11000, "Hz", T::hertz},
    {"delay_mix", "Delay Mix", K::floatParam, 0, 100, 0.1f, 1, 0, "%", T::percent},
    {"reverb_size", "Reverb Size", K::floatParam, 0, 100, 1, 1, 80, "%", T::percent},
    {"reverb_damp", "Reverb Damp", K::floatParam, 0, 100, 1, 1, 70, "%", T::percent},
    {"reverb_mix", "Reverb Mix", K::floatParam, 0, 100, 1, 1, 50, "%", T::percent},
    {"output_level", "Output Level", K::floatParam, -70, 6, 0.001f, 1.5f, -6, "dB", T::decibels},
    {"num_harmonics", "Harmonics", K::intParam, 4, 32, 1, 1, 16, "", T::plain},
    {"detune_1", "Detune 2", K::intParam, -100, 100, 1, 1, 0, "cents", T::plain},
    {"detune_2", "Detune 3", K::intParam, -100, 100, 1, 1, 0, "cents", T::plain},
}};

juce::String getScaleName(int index)
{
    if (index < 0 || index >= numScales)
        return {};
    return scaleNames[index];
}

juce::String getNoteName(int midiNote, bool withOctave)
{
    if (midiNote < 0 || midiNote > 127)
        return {};
    // For example, note 60 gives pitch class 0, "C", and octave 60 / 12 - 1 = 4, so "C4". Note 0
    // gives "C-1".
    juce::String name(pitchClassNames[midiNote % 12]);
    if (withOctave)
        name << (midiNote / 12 - 1);
    return name;
}

juce::String formatParameterValue(ValueText style, float value)
{
    // Integer texts round halves to the even neighbour (12.5 -> 12, 13.5 -> 14).
    const auto nearestEven = [](float v) { return juce::String((long long)std::nearbyint((double)v)); };

    switch (style)
    {
    case ValueText::noteWithOctave:
        return getNoteName(juce::roundToInt(value), true);
    case ValueText::noteName:
        return getNoteName(juce::roundToInt(value), false);
    case ValueText::signedOffset:
    {
        const auto v = juce::roundToInt(value);
        // Only positive values get an explicit "+"; zero and negative values use String's own
        // form, such as "0" and "-12".
        return v > 0 ? "+" + juce::String(v) : juce::String(v);
    }
    case ValueText::scaleName:
        return getScaleName(juce::roundToInt(value));
    case ValueText::filterType:
        // Any value rounding to a non-zero number reads as "HPF".
        return juce::roundToInt(value) != 0 ? "HPF" : "LPF";
    case ValueText::decibels:
        // Always three decimals: -6 becomes "-6.000 dB".
        return juce::String(value, 3) + " dB";
    case ValueText::hertz:
        return nearestEven(value) + " Hz";
    case ValueText::millis:
        return nearestEven(value) + " Ms";
    case ValueText::percent:
        return nearestEven(value) + " %";
    case ValueText::plain:
        break;
    }
    // The plain style and any style without a case end here. For example, 12.6 gives "13".
    return juce::String(juce::roundToInt(value));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout(juce::StringArray& ids)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& p : parameterTable)
    {
        // Each parameter ID carries version hint 1.
        const juce::ParameterID id{p.id, 1};
        const auto style = p.text;
        const bool customText = style != ValueText::plain;

        switch (p.kind)
        {
        case ParamKind::intParam:
        {
            auto attributes = juce::AudioParameterIntAttributes().withLabel(p.label);
            // Plain int parameters keep the framework's own value text.
            if (customText)
                attributes = attributes.withStringFromValueFunction(
                    [style](int v, int) { return formatParameterValue(style, (float)v); });
            layout.add(std::make_unique<SteppedIntParameter>(id, p.name, (int)p.start, (int)p.end,
                                                             (int)p.defaultValue, attributes));
            break;
        }
        case ParamKind::boolParam:
            layout.add(std::make_unique<juce::AudioParameterBool>(
                id, p.name, p.defaultValue > 0.5f, juce::AudioParameterBoolAttributes().withLabel(p.label)));
            break;
        case ParamKind::choiceParam:
        {
            juce::StringArray choices;
            // One label for each integer from start to end. The default and host values are then
            // choice indices counted from zero, so the table's start is assumed to be 0 here.
            for (int i = (int)p.start; i <= (int)p.end; ++i)
                choices.add(formatParameterValue(style, (float)i));
            layout.add(std::make_unique<juce::AudioParameterChoice>(
                id, p.name, choices, (int)p.defaultValue,
                juce::AudioParameterChoiceAttributes().withLabel(p.label).withStringFromValueFunction(
                    [style](int v, int) { return formatParameterValue(style, (float)v); })));
            break;
        }
        case ParamKind::floatParam:
            layout.add(std::make_unique<juce::AudioParameterFloat>(
                id, p.name, juce::NormalisableRange<float>(p.start, p.end, p.interval, p.skew),
                p.defaultValue,
                juce::AudioParameterFloatAttributes().withLabel(p.label).withStringFromValueFunction(
                    [style](float v, int) { return formatParameterValue(style, v); })));
            break;
        }
        // Added after the parameter itself, so ids[i] names the parameter at ParamIndex i.
        ids.add(p.id);
    }
    return layout;
}

} // namespace quorvastine
