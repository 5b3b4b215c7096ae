// The processor's microtuning: loading and resetting it, and carrying it in the state tree that the
// host chunk and the preset files share.
#include "PluginProcessor.h"
#include "TuningState.h"

using namespace quorvastine;

juce::Result QuorvastineAudioProcessor::loadTuning(const juce::File& scale, const juce::File& mapping)
{
    Tuning loaded;
    // The result fills a separate Tuning and is published only on success, so a failed load keeps
    // the current tuning.
    const auto result = Tuning::fromFiles(scale, mapping, loaded);
    if (result.wasOk())
        setTuning(loaded);
    return result;
}

juce::Result QuorvastineAudioProcessor::loadTuningFiles(const juce::Array<juce::File>& files)
{
    juce::File scale, mapping;
    for (const auto& file : files)
    {
        // The semicolon list accepts either extension.
        if (!file.hasFileExtension("scl;kbm"))
            return juce::Result::fail(file.getFileName() +
                                      " is neither a scale (.scl) nor a keyboard mapping (.kbm)");
        // For example, [a.scl, b.kbm] gives scale a and mapping b, while [a.scl, c.scl] fails at c
        // because the scale slot is already taken.
        auto& slot = file.hasFileExtension("scl") ? scale : mapping;
        if (slot != juce::File())
            return juce::Result::fail("choose one .scl file and at most one .kbm file");
        slot = file;
    }
    // A lone .kbm and an empty list both end here, each with its own message.
    if (scale == juce::File())
        return juce::Result::fail(mapping != juce::File()
                                      ? "a keyboard mapping needs a scale (.scl) to go with it"
                                      : "no tuning file chosen");
    return loadTuning(scale, mapping);
}

void QuorvastineAudioProcessor::setTuning(const Tuning& newTuning)
{
    // Copying and publishing happen under one lock. getTuning therefore never sees a partly copied
    // tuning, and the published tables follow the order of the set calls.
    const juce::ScopedLock lock(tuningLock);
    tuning = newTuning;
    tuningTables.publish(tuning);
}

void QuorvastineAudioProcessor::resetTuning()
{
    setTuning(Tuning());
}

Tuning QuorvastineAudioProcessor::getTuning() const
{
    const juce::ScopedLock lock(tuningLock);
    return tuning;
}

juce::String QuorvastineAudioProcessor::getTuningName() const
{
    const juce::ScopedLock lock(tuningLock);
    return tuning.getName();
}

void QuorvastineAudioProcessor::appendTuningState(juce::ValueTree& tree) const
{
    const auto current = getTuning();
    if (current.isEqualTemperament())
        return;

    tree.appendChild(createTuningState(current), nullptr);
}

void QuorvastineAudioProcessor::extractTuningState(juce::ValueTree& tree)
{
    // The handle keeps the first TUNING child alive after it is removed from the tree, so that
    // child is the one read below.
    const auto child = tree.getChildWithName(tuningStateType);
    // Counting down keeps the indices still to be visited valid while children are removed. Every
    // duplicate goes, so none reaches the parameter state.
    for (int c = tree.getNumChildren(); --c >= 0;)
        if (tree.getChild(c).hasType(tuningStateType))
            tree.removeChild(c, nullptr);

    if (!child.isValid())
    {
        resetTuning();
        return;
    }

    Tuning loaded;
    if (readTuningState(child, loaded).wasOk())
        setTuning(loaded);
}
