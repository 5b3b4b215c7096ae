#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace quorvastine
{

// Indices of the 26 parameters: their position in the processor's parameterIds and
// rawParameterValues. The audio thread reads parameters by these indices only.
namespace ParamIndex
{
enum Values : int
{
    note0 = 0,
    note1,
    note2,
    keyTracking,
    scaleRoot, // ID "scale": the root note of the scale
    scale,     // ID "scale_root": the selected scale
    level0,
    level1,
    level2,
    subLevel,
    noiseLevel,
    filterType,
    filterCut,
    filterRes,
    drive,
    delayTime,
    delayFeed,
    delayDamp,
    delayMix,
    reverbSize,
    reverbDamp,
    reverbMix,
    outputLevel,
    numHarmonics,
    detune1,
    detune2,
    count
};
}

enum class ParamKind
{
    intParam,
    boolParam,
    choiceParam,
    floatParam
};

// How a parameter turns its value into the text a host shows.
enum class ValueText
{
    plain,          // the framework's own text for the class
    noteWithOctave, // "C3"
    noteName,       // "C#"
    signedOffset,   // "+7", "0", "-12"
    scaleName,      // "MAJOR"
    filterType,     // "LPF" / "HPF"
    decibels,       // "-6.000 dB"
    hertz,          // "11000 Hz"
    millis,         // "250 Ms"
    percent         // "12 %"
};

struct ParameterInfo
{
    const char* id;
    const char* name;
    ParamKind kind;
    float start, end, interval, skew;
    float defaultValue;
    const char* label;
    ValueText text;
};

// The single definition of every parameter, in index order.
extern const std::array<ParameterInfo, ParamIndex::count> parameterTable;

constexpr int numScales = 14;

// The name of scale index 0..13 (the choices of "scale_root"); empty for any other index.
juce::String getScaleName(int index);

// "C", "C#", ... for the pitch class of the note, with the octave (note / 12 - 1) if asked;
// empty outside 0..127.
juce::String getNoteName(int midiNote, bool withOctave);

// The value text of a parameter of the given style.
juce::String formatParameterValue(ValueText style, float value);

// Builds the layout of the 26 parameters in index order, appending each ID to ids as it goes.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout(juce::StringArray& ids);

} // namespace quorvastine
