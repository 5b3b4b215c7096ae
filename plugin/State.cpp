#include "PluginProcessor.h"
#include "StateFormat.h"

#include "DroneSynthEngine.h"

namespace quorvastine
{

namespace
{
const juce::Identifier stateType("Quorvastine");
const juce::String modulationPrefix("modulations_");

// A state is three levels deep; XML parsing recurses, so anything much deeper is refused before
// it is parsed. So is a processing instruction ("<?...?>") inside an element: the parser never gets
// past one that text follows.
constexpr int maxElementDepth = 16;

bool refusedBeforeParsing(const juce::String& text)
{
    int depth = 0;
    auto p = text.getCharPointer();
    juce::juce_wchar previous = 0;
    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        if (c == '<')
        {
            const auto next = *p;
            if (next == '/')
                depth = juce::jmax(0, depth - 1);
            else if (next == '?')
            {
                if (depth > 0)
                    return true;
            }
            else if (next != '!' && ++depth > maxElementDepth)
                return true;
        }
        else if (c == '>' && previous == '/')
            depth = juce::jmax(0, depth - 1);
        previous = c;
    }
    return false;
}
} // namespace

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
    // Text that is not valid UTF-8 is no state this plug-in wrote, and the XML parser would step past
    // the end of a sequence cut short, so it is refused here.
    const auto textBytes = juce::jmin(sizeInBytes - 8, length);
    if (!juce::CharPointer_UTF8::isValidString(bytes + 8, textBytes))
        return {};
    return juce::String::fromUTF8(bytes + 8, textBytes);
}

juce::ValueTree parseStateXml(const juce::String& text, bool exactRoot)
{
    if (text.isEmpty() || refusedBeforeParsing(text))
        return {};

    const auto xml = juce::parseXML(text);
    if (xml == nullptr)
        return {};

    if (exactRoot ? xml->getTagName() != stateType.toString() : !xml->hasTagName(stateType.toString()))
        return {};

    auto tree = juce::ValueTree::fromXml(*xml);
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
    auto state = parameters.copyState();
    appendModulationState(state);
    appendTuningState(state);
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void QuorvastineAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    auto tree = parseStateXml(unwrapStateChunk(data, sizeInBytes));
    if (tree.isValid())
        restoreState(tree);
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
        const auto child = tree.getChildWithName(modulationPrefix + juce::String((int)i));
        if (child.isValid())
            engines[i]->setModulationState(child);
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

    // A parameter value that is not a finite number keeps the parameter's current value, and so
    // does a parameter that the state does not mention at all.
    std::vector<bool> mentioned(parameterIds.size(), false);
    for (auto child : tree)
    {
        if (!child.hasType("PARAM"))
            continue;
        const auto index = parameterIds.indexOf(child.getProperty("id").toString());
        if (index < 0)
            continue;
        mentioned[(size_t)index] = true;
        double value = 0.0;
        if (child.hasProperty("value") && !readFiniteNumber(child.getProperty("value"), value))
            child.setProperty("value", raw(index), nullptr);
    }
    for (int index = 0; index < parameterIds.size(); ++index)
        if (!mentioned[(size_t)index])
            tree.appendChild(juce::ValueTree("PARAM", {{"id", parameterIds[index]}, {"value", raw(index)}}),
                             nullptr);

    extractModulationState(tree);
    parameters.replaceState(tree);
}
