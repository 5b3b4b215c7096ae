#include "PluginHost.h"

#include "FactoryBank.h"
#include "Parameters.h"
#include "XmlReader.h"

#include "BoundedFileReader.h"

namespace quorvastine::render
{

namespace
{
// The text IDs a host may see for a parameter: JUCE's VST3 client numbers parameters by the hash
// of their ID (with or without the top bit cleared); other clients keep the ID itself.
juce::StringArray hostIdsFor(const char* id)
{
    const auto hash = (juce::uint32)juce::String(id).hashCode();
    return {juce::String(hash & 0x7fffffffu), juce::String(hash), id};
}

juce::String padRight(const juce::String& s, int width)
{
    return s.length() >= width ? s + " " : s + juce::String::repeatedString(" ", width - s.length());
}

juce::String withLabel(const juce::String& text, const juce::String& label)
{
    return label.isEmpty() || text.endsWith(label) ? text : text + " " + label;
}
} // namespace

juce::File defaultPluginBundle()
{
#ifdef QUORVASTINE_VST3_BUNDLE
    const juce::File built(QUORVASTINE_VST3_BUNDLE);
    if (built.exists())
        return built;
#endif
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile(".vst3/Quorvastine.vst3");
}

std::unique_ptr<juce::XmlElement> readPresetFile(const juce::File& file)
{
    const auto path = file.getFullPathName();
    const quorvastine::XmlReadLimits limits;
    juce::MemoryBlock data;
    if (const auto read = readBoundedFile(file, limits.maxBytes, data); read.failed())
        throw UsageError("cannot read preset " + path + ": " + read.getErrorMessage() +
                         (read.getErrorMessage().startsWith("larger") ? ", far more than any preset" : ""));

    const auto text = juce::String::createStringFromData(data.getData(), (int)data.getSize());
    juce::String reason;
    auto xml = quorvastine::readXml(text.toRawUTF8(), text.getNumBytesAsUTF8(), &reason, limits);
    if (xml == nullptr)
        throw UsageError("invalid preset " + path + ": not an XML document" +
                         (reason.isNotEmpty() ? " (" + reason + ")" : juce::String()));
    if (xml->getTagName() != "Quorvastine")
        throw UsageError("invalid preset " + path + ": the root element is <" + xml->getTagName() +
                         ">, not <Quorvastine>");
    return xml;
}

std::unique_ptr<juce::XmlElement> readPresetOrFactory(const juce::String& nameOrPath, const juce::File& file)
{
    if (file.existsAsFile() || file.isDirectory())
        return readPresetFile(file);

    const auto& bank = quorvastine::FactoryBank::get();
    if (const auto* preset = bank.find(nameOrPath.trim()))
    {
        const auto text = preset->getText();
        auto xml = quorvastine::readXml(text.toRawUTF8(), text.getNumBytesAsUTF8());
        if (xml == nullptr)
            throw UsageError("the factory preset " + preset->getPath() + " does not read");
        return xml;
    }

    // What looks like a file name is reported as a missing file.
    if (file.hasFileExtension("qpst"))
        return readPresetFile(file);

    throw UsageError("unknown preset \"" + nameOrPath +
                     "\": no such file, and no factory preset of that name; " +
                     "closest: " + bank.closestPaths(nameOrPath, 5).joinIntoString(", ") +
                     " (--list-presets lists them all)");
}

juce::String describeFactoryPresets()
{
    juce::String text;
    for (const auto& preset : quorvastine::FactoryBank::get().getPresets())
        text << preset.getPath() << "\n";
    return text;
}

HostedPlugin::HostedPlugin(const juce::File& bundleToLoad, double sampleRate, int blockSize)
    : bundle(bundleToLoad)
{
    const auto path = bundle.getFullPathName();
    if (!bundle.exists())
        throw UsageError("plug-in not found: " + path);

    formats.addFormat(new juce::VST3PluginFormat());
    auto* format = formats.getFormat(0);

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile(found, path);
    if (found.isEmpty())
        throw UsageError("no loadable VST3 plug-in in " + path);

    description = *found[0];
    for (auto* candidate : found)
        if (candidate->name == "Quorvastine")
            description = *candidate;

    juce::String error;
    instance = formats.createPluginInstance(description, sampleRate, blockSize, error);
    if (instance == nullptr)
        throw UsageError("cannot load the plug-in " + path + ": " +
                         (error.isNotEmpty() ? error : "unknown error"));

    // Offline rendering: the plug-in may take its time, and is told so.
    instance->setNonRealtime(true);

    // A host turns on the buses it uses: the main output in its default layout (stereo for
    // Quorvastine); a drone takes no audio input.
    auto layout = instance->getBusesLayout();
    for (int i = 0; i < layout.outputBuses.size(); ++i)
        if (auto* bus = instance->getBus(false, i))
            layout.outputBuses.getReference(i) =
                i == 0 ? bus->getDefaultLayout() : juce::AudioChannelSet::disabled();
    for (auto& input : layout.inputBuses)
        input = juce::AudioChannelSet::disabled();
    if (!instance->setBusesLayout(layout))
        instance->enableAllBuses();

    mapParameters();
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr)
        instance->releaseResources();
    instance.reset();
}

void HostedPlugin::mapParameters()
{
    mapped.fill(nullptr);
    const auto& parameters = instance->getParameters();

    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto& info = parameterTable[i];
        const auto ids = hostIdsFor(info.id);

        // By ID first; by name only when no parameter carries a matching ID.
        for (auto* parameter : parameters)
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
                if (ids.contains(hosted->getParameterID()))
                    mapped[i] = parameter;

        if (mapped[i] == nullptr)
            for (auto* parameter : parameters)
                if (parameter->getName(256) == info.name)
                    mapped[i] = parameter;
    }
}

int HostedPlugin::getTableIndex(const juce::AudioProcessorParameter* parameter) const
{
    for (size_t i = 0; i < mapped.size(); ++i)
        if (mapped[i] == parameter)
            return (int)i;
    return -1;
}

void HostedPlugin::requireAllParameters() const
{
    juce::StringArray missing;
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (mapped[i] == nullptr)
            missing.add(parameterTable[i].id);

    if (!missing.isEmpty())
        throw UsageError("the plug-in " + bundle.getFullPathName() + " (" + description.name +
                         ") lacks the parameters " + missing.joinIntoString(", ") +
                         "; is it a Quorvastine of this version?");
}

int HostedPlugin::applyPresetState(const juce::XmlElement& preset)
{
    // The plug-in's own state chunk: the tree as XML in JUCE's binary wrapper ("VC2!", length,
    // text, zero byte). JUCE's VST3 host restores a chunk from its own wrapper, whose
    // "IComponent" child carries the component's state in base 64; it hands that to
    // IComponent::setState and then syncs the edit controller and the host's parameter values.
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(preset, chunk);

    juce::XmlElement hostState("VST3PluginState");
    hostState.createNewChildElement("IComponent")->addTextElement(chunk.toBase64Encoding());

    juce::MemoryBlock hostChunk;
    juce::AudioProcessor::copyXmlToBinary(hostState, hostChunk);
    instance->setStateInformation(hostChunk.getData(), (int)hostChunk.getSize());

    // Check that the plug-in took the preset's values, as far as they are in range.
    int ignored = 0;
    for (auto* child : preset.getChildWithTagNameIterator("PARAM"))
    {
        const auto id = child->getStringAttribute("id");
        double value = 0.0;
        if (!parseNumber(child->getStringAttribute("value"), value))
            continue;

        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            const auto& info = parameterTable[i];
            if (id != info.id || mapped[i] == nullptr || value < info.start || value > info.end)
                continue;

            const auto expected = normalisedValue((int)i, (float)value);
            const auto tolerance =
                info.kind == ParamKind::floatParam ? 1.0e-3f : 0.25f / (info.end - info.start);
            if (std::abs(mapped[i]->getValue() - expected) > tolerance)
                ++ignored;
        }
    }
    return ignored;
}

void HostedPlugin::setParameter(const ParameterSetting& setting)
{
    auto* parameter = mapped[(size_t)setting.index];
    if (parameter == nullptr)
        throw UsageError(juce::String("the plug-in has no parameter ") +
                         parameterTable[(size_t)setting.index].id);

    // On the message thread JUCE's VST3 host passes this straight to the edit controller, which
    // updates the processor while it is not playing; the first block also carries it.
    parameter->setValue(setting.normalised);
}

juce::String HostedPlugin::describeParameters() const
{
    juce::String text;
    text << padRight("Index", 6) << padRight("ID", 15) << padRight("VST3 ID", 12) << padRight("Name", 18)
         << padRight("Range", 28) << padRight("Default", 14) << "Current\n";

    const auto& parameters = instance->getParameters();
    for (auto* parameter : parameters)
    {
        const auto tableIndex = getTableIndex(parameter);
        const auto label = parameter->getLabel();
        juce::String hostId = "-";
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            hostId = hosted->getParameterID();

        const auto range = withLabel(parameter->getText(0.0f, 64), label) + " .. " +
                           withLabel(parameter->getText(1.0f, 64), label);

        text << padRight(juce::String(parameter->getParameterIndex()), 6)
             << padRight(tableIndex >= 0 ? parameterTable[(size_t)tableIndex].id : "-", 15)
             << padRight(hostId, 12) << padRight(parameter->getName(64), 18) << padRight(range, 28)
             << padRight(withLabel(parameter->getText(parameter->getDefaultValue(), 64), label), 14)
             << withLabel(parameter->getCurrentValueAsText(), label) << "\n";
    }
    return text;
}

} // namespace quorvastine::render
