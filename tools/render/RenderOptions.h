#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace quorvastine::render
{

// A mistake in what the user asked for: a bad option, value, file or plug-in. The tool prints the
// message and exits with code 2.
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
    explicit UsageError(const juce::String& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

enum class SampleFormat
{
    pcm16,
    pcm24,
    float32
};

// One --set ID=VALUE, checked against the parameter table.
struct ParameterSetting
{
    int index = -1;       // position in quorvastine::parameterTable
    float value = 0.0f;   // in the parameter's own units (an index for choices, 0/1 for the bool)
    float normalised = 0; // the 0..1 value a host sends
};

struct Options
{
    juce::File output;
    double seconds = 10.0;
    double sampleRate = 48000.0;
    int blockSize = 512;
    SampleFormat format = SampleFormat::pcm24;
    juce::File preset;
    juce::String presetName;   // --preset as given: a file, or a factory preset's name or Category/Name
    juce::File scale, mapping; // --scl and --kbm: a tuning, after the preset's
    std::vector<ParameterSetting> settings;
    int note = -1; // MIDI note-on at the start when 0..127
    juce::File plugin;
    juce::File spectrogram;
    bool listParams = false;
    bool listPresets = false; // --list-presets: print the factory bank
    bool help = false;
};

// Reads the command line (without the program name). Throws UsageError. (CommandLine.cpp)
Options parseCommandLine(const juce::StringArray& args);

// Reads "ID=VALUE" with the value in the parameter's own units: a number, or for notes, scales,
// the filter type and the key tracking switch also their names ("A3", "MAJOR", "HPF", "on").
// Throws UsageError for an unknown ID or a value that is not one of the parameter's.
ParameterSetting parseParameterSetting(const juce::String& text);

// The 0..1 value of a parameter of the table for a value in its own units.
float normalisedValue(int tableIndex, float value);

// A strictly parsed finite number: the whole text must be the number.
bool parseNumber(const juce::String& text, double& result);

// A user's text as messages quote it: in double quotes.
juce::String quoted(const juce::String& text);

int bitsPerSample(SampleFormat format);
juce::String describeFormat(SampleFormat format);

// The text --help prints. (CommandLine.cpp)
juce::String usageText();

// The body of a command-line tool's main: runs `run` with the arguments (without the program name)
// on this thread, which becomes JUCE's message thread. A UsageError is printed as "name: message"
// and exits with code 2, any other exception as an internal error with code 1.
int runTool(const char* name, int argc, char* argv[],
            const std::function<int(const juce::StringArray&)>& run);

} // namespace quorvastine::render
