#pragma once

#include "Parameters.h"
#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace quorvastine::render
{

// The Quorvastine.vst3 the tool loads when no --plugin is given: the build's bundle if it exists,
// otherwise the per-user one in ~/.vst3.
juce::File defaultPluginBundle();

// Reads a preset file: plain XML with the root element "Quorvastine". Throws UsageError.
std::unique_ptr<juce::XmlElement> readPresetFile(const juce::File& file);

// The preset --preset names: the file if there is one, else the factory preset of that name or
// Category/Name. A name that is neither (and no .qpst file name) throws UsageError naming the
// closest factory presets.
std::unique_ptr<juce::XmlElement> readPresetOrFactory(const juce::String& nameOrPath, const juce::File& file);

// The factory bank, one "Category/Name" a line, category by category.
juce::String describeFactoryPresets();

// One Quorvastine instance loaded through JUCE's VST3 hosting, as a DAW loads it. Must live on
// the message thread.
class HostedPlugin
{
public:
    // Throws UsageError when the bundle is missing or holds no loadable VST3 plug-in.
    HostedPlugin(const juce::File& bundle, double sampleRate, int blockSize);
    ~HostedPlugin();

    juce::AudioPluginInstance& getInstance() { return *instance; }
    const juce::PluginDescription& getDescription() const { return description; }

    // The hosted parameter for an entry of the parameter table, or nullptr if the plug-in has none.
    juce::AudioProcessorParameter* getParameter(int tableIndex) const { return mapped[(size_t)tableIndex]; }

    // The table index of a hosted parameter, or -1.
    int getTableIndex(const juce::AudioProcessorParameter* parameter) const;

    // Throws UsageError unless every parameter of the table was found on the plug-in.
    void requireAllParameters() const;

    // Hands the preset's state tree to the plug-in as the state chunk a host restores, through
    // the component's setState. Returns how many of the preset's in-range parameter values the
    // plug-in did not take on (0 when it took them all).
    int applyPresetState(const juce::XmlElement& preset);

    // Sets one parameter as a host's automation does. Throws UsageError if it is not mapped.
    void setParameter(const ParameterSetting& setting);

    // The host's view of every parameter, one line each.
    juce::String describeParameters() const;

private:
    void mapParameters();

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::array<juce::AudioProcessorParameter*, ParamIndex::count> mapped{};
    juce::File bundle;
};

} // namespace quorvastine::render
