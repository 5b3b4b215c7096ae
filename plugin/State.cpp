#include "PluginProcessor.h"
#include "StateFormat.h"
#include "XmlReader.h"

#include "DroneSynthEngine.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace quorvastine
{

namespace
{
const juce::Identifier stateType("Quorvastine");
const juce::String modulationPrefix("modulations_");

// The children that may reach the live parameter state; the voices' modulation children are taken
// out before, and anything else is dropped (the framework would take any child with a parameter's
// "id" as that parameter, whatever its type).
const std::array<juce::Identifier, 1> parameterStateChildTypes{"PARAM"};

// Leaves only numbers the voices can take as they are: finite doubles within the float range (so
// that no conversion to float overflows). Text that is not a number goes, as if it were missing.
void normaliseModulationNumbers(juce::ValueTree& child)
{
    for (int i = child.getNumProperties(); --i >= 0;)
    {
        const auto name = child.getPropertyName(i);
        double value = 0.0;
        if (parseStateNumber(child.getProperty(name), value))
            child.setProperty(name, juce::jlimit(-(double)FLT_MAX, (double)FLT_MAX, value), nullptr);
        else
            child.removeProperty(name, nullptr);
    }
}
} // namespace

bool parseStateNumber(const juce::var& value, double& result)
{
    return readFiniteNumber(value, result);
}

juce::String unwrapStateChunk(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};
    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != 0x21324356)
        return {};
    const auto length = (int)juce::ByteOrder::littleEndianInt(bytes + 4);
    if (length <= 0)
        return {};
    // Text that is not valid UTF-8 is no state this plug-in wrote. The text ends at the first zero
    // byte, as the framework reads it.
    const auto textBytes = juce::jmin(sizeInBytes - 8, length);
    if (!juce::CharPointer_UTF8::isValidString(bytes + 8, textBytes))
        return {};
    return juce::String::fromUTF8(bytes + 8, textBytes);
}

juce::ValueTree parseStateXml(const juce::String& text, bool exactRoot)
{
    if (text.isEmpty())
        return {};

    auto xml = readXml(text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (xml == nullptr)
        return {};

    if (exactRoot ? xml->getTagName() != stateType.toString() : !xml->hasTagName(stateType.toString()))
        return {};

    auto tree = treeFromXml(std::move(xml));
    if (!tree.isValid())
        return {};
    if (tree.getType() == stateType)
        return tree;

    // A root spelled in another case still loads, as a tree of the proper type, so that the next
    // save is readable again.
    juce::ValueTree renamed(stateType);
    renamed.copyPropertiesAndChildrenFrom(tree, nullptr);
    return renamed;
}

} // namespace quorvastine

using namespace quorvastine;

void QuorvastineAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    if (const auto xml = createStateTree(true).createXml())
        copyXmlToBinary(*xml, destData);
}

juce::ValueTree QuorvastineAudioProcessor::createStateTree(bool withTuning)
{
    auto state = parameters.copyState();
    appendModulationState(state);
    if (withTuning)
        appendTuningState(state);
    return state;
}

void QuorvastineAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    auto tree = parseStateXml(unwrapStateChunk(data, sizeInBytes));
    if (tree.isValid())
    {
        restoreState(tree);
        announceParameterValues();
    }
}

void QuorvastineAudioProcessor::restoreHistoryState(juce::ValueTree tree,
                                                    const std::vector<float>& normalisedValues,
                                                    const juce::String& presetName,
                                                    const juce::String& factoryPreset)
{
    // The values as the tree holds them; restoreState makes the tree itself the live state.
    std::vector<std::pair<juce::String, juce::var>> treeValues;
    for (const auto& child : tree)
        if (child.hasType("PARAM"))
            treeValues.emplace_back(child["id"].toString(), child["value"]);

    restoreState(tree);

    // Each parameter exactly where it was: a value's way through the tree and back may round it.
    const auto& all = getParameters();
    for (size_t i = 0; i < normalisedValues.size() && i < (size_t)all.size(); ++i)
        if (all[(int)i]->getValue() != normalisedValues[i])
            all[(int)i]->setValueNotifyingHost(normalisedValues[i]);

    // And the tree exactly as it was. A control may write a value into the tree that its parameter
    // rounds (a note of 7.4 is note 7); the tree keeps that value until the parameter changes, and so
    // does the host chunk. They are written into a copy taken after the parameters' own values have
    // gone to the tree (copyState does that), which then becomes the state: the live tree is only
    // ever read and replaced under the state's lock, as a host may save or restore meanwhile.
    auto exact = parameters.copyState();
    for (auto child : exact)
        for (const auto& [id, value] : treeValues)
            if (child.hasType("PARAM") && child["id"].toString() == id && !value.isVoid())
                child.setProperty("value", value, nullptr);
    parameters.replaceState(exact);

    announceParameterValues();
    currentPresetName = presetName;
    currentFactoryPreset = factoryPreset;
}

void QuorvastineAudioProcessor::appendModulationState(juce::ValueTree& tree)
{
    for (size_t i = 0; i < engines.size(); ++i)
        tree.appendChild(engines[i]->getModulationState(modulationPrefix + juce::String((int)i)), nullptr);
}

void QuorvastineAudioProcessor::extractModulationState(juce::ValueTree& tree)
{
    for (size_t i = 0; i < engines.size(); ++i)
    {
        auto child = tree.getChildWithName(modulationPrefix + juce::String((int)i));
        if (child.isValid())
        {
            normaliseModulationNumbers(child);
            engines[i]->setModulationState(child);
        }
    }

    // Every modulation child goes, duplicates included, so none reaches the live parameter state.
    for (int c = tree.getNumChildren(); --c >= 0;)
    {
        const auto type = tree.getChild(c).getType().toString();
        for (size_t i = 0; i < engines.size(); ++i)
            if (type == modulationPrefix + juce::String((int)i))
            {
                tree.removeChild(c, nullptr);
                break;
            }
    }
}

void QuorvastineAudioProcessor::restoreState(juce::ValueTree tree)
{
    extractTuningState(tree);
    extractModulationState(tree);
    for (int c = tree.getNumChildren(); --c >= 0;)
    {
        const auto type = tree.getChild(c).getType();
        if (std::find(parameterStateChildTypes.begin(), parameterStateChildTypes.end(), type) ==
            parameterStateChildTypes.end())
            tree.removeChild(c, nullptr);
    }

    // Every value becomes a number within the parameter's range before the framework reads it. A
    // value that is not a finite number keeps the parameter's current value, and so does a
    // parameter that the state does not mention at all.
    std::vector<float> before;
    for (auto* value : rawParameterValues)
        before.push_back(value->load());
    std::vector<bool> mentioned(parameterIds.size(), false);
    for (auto child : tree)
    {
        if (!child.hasType("PARAM"))
            continue;
        const auto index = parameterIds.indexOf(child.getProperty("id").toString());
        if (index < 0)
            continue;
        mentioned[(size_t)index] = true;
        if (!child.hasProperty("value"))
            continue;
        const auto& info = parameterTable[(size_t)index];
        double value = 0.0;
        if (parseStateNumber(child.getProperty("value"), value))
            child.setProperty("value", juce::jlimit((double)info.start, (double)info.end, value), nullptr);
        else
            child.setProperty("value", before[(size_t)index], nullptr);
    }
    for (int index = 0; index < parameterIds.size(); ++index)
        if (!mentioned[(size_t)index])
            tree.appendChild(
                juce::ValueTree("PARAM", {{"id", parameterIds[index]}, {"value", before[(size_t)index]}}),
                nullptr);

    parameters.replaceState(tree);

    // Whatever the framework made of it, no parameter is left non-finite or outside its range.
    for (int index = 0; index < parameterIds.size(); ++index)
    {
        const auto& info = parameterTable[(size_t)index];
        const auto value = rawParameterValues[(size_t)index]->load();
        if (std::isfinite(value) && value >= info.start && value <= info.end)
            continue;
        auto* parameter = parameters.getParameter(parameterIds[index]);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(before[(size_t)index]));
    }
}
